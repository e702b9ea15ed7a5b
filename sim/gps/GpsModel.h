#pragma once
// A simulated GPS receiver: a vehicle driving a loop under a 32-satellite constellation whose
// orbits turn with time, reported as an NMEA 0183 stream (GGA, GLL, GSA, GSV sets, RMC, VTG)
// with valid checksums and the current UTC date and time. Faults can be mixed into the bytes:
// wrong checksums, sentences cut short, noise, and bursts (epochs held back and sent at once).
//
// The model only produces bytes for a moment in time; the host decides when to send them.

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/Options.h"

namespace lumora::sim {

struct TGpsOptions {
    int RateHz = 1;               // position epochs per second, 1..10
    std::string Talker = "GP";    // two letters after '$'
    double StartLatitude = 52.2297;   // degrees, north positive
    double StartLongitude = 21.0122;  // degrees, east positive
    double SpeedMps = 12.0;       // along the loop
    double LoopSeconds = 600.0;   // one lap
    // Fault rates, each a probability per sentence (0..1).
    double BadChecksum = 0;
    double CutSentence = 0;
    double Noise = 0;             // a run of random bytes before the sentence
    // Bursts: with probability per epoch, hold the output back for BurstEpochs epochs and then
    // send it all at once.
    double Burst = 0;
    int BurstEpochs = 5;
    std::uint32_t Seed = 1;
};

// What the receiver knows about one satellite at an epoch.
struct TGpsSatellite {
    int Prn = 0;
    double Elevation = 0, Azimuth = 0;  // degrees
    int Cn0 = 0;                        // dB-Hz
    bool Used = false;
};

// The receiver's solution at an epoch, as the sentences report it.
struct TGpsFix {
    std::int64_t UtcMs = 0;  // milliseconds since 1970-01-01 UTC
    double Latitude = 0, Longitude = 0, AltitudeMsl = 0, GeoidSeparation = 0;
    double SpeedMps = 0, CourseDeg = 0;
    double Pdop = 0, Hdop = 0, Vdop = 0;
    bool Valid = false;
    std::vector<TGpsSatellite> InView;  // elevation order, highest first
    int UsedCount() const;
};

class TGpsReceiverModel {
public:
    explicit TGpsReceiverModel(const TGpsOptions& options, std::int64_t startUtcMs);

    const TGpsOptions& Options() const { return options_; }
    std::int64_t EpochMs() const { return 1000 / options_.RateHz; }

    // The solution at a moment (no state changes).
    TGpsFix FixAt(std::int64_t utcMs) const;
    // The clean sentences of one epoch, each ending in CR LF. GSA and the GSV set go out once
    // a second, with the first epoch of each second.
    std::vector<std::string> Sentences(const TGpsFix& fix) const;

    // The bytes to send at the next epoch (faults applied; empty while a burst is held back),
    // and the time of that epoch. Advances the model's clock by one epoch.
    std::string NextEpoch();
    std::int64_t NextEpochUtcMs() const { return nextMs_; }

    // "$" + body + "*hh\r\n"
    static std::string Sentence(const std::string& body);
    static unsigned char Checksum(const std::string& body);

private:
    std::string Faulty(std::string sentence);
    bool Chance(double p);

    TGpsOptions options_;
    std::int64_t startMs_;
    std::int64_t nextMs_;
    std::mt19937 rng_;
    std::string held_;
    int holdLeft_ = 0;
};

// The receiver's options of "lumora-sim gps", written into o as they are read.
TOptions GpsModelOptions(TGpsOptions& o);
// Those options from args into TGpsOptions; false with a message on error.
bool ParseGpsOptions(const std::vector<std::string>& args, TGpsOptions& options, std::string& error);

}  // namespace lumora::sim
