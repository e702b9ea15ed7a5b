#pragma once
// Helpers of the GPS tests: sentences with their checksums, and a component that records what
// it reports.

#include <cstdio>
#include <string>
#include <vector>

#include "gps/Gps_nmea.h"

namespace lumora::test {

// "$" + body + "*hh" (no line end).
inline std::string Nmea(const std::string& body) {
    unsigned char sum = 0;
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "$" + body + tail;
}
inline std::string Line(const std::string& body) { return Nmea(body) + "\r\n"; }

// A receiver component fed directly, with every event it fires written down in order.
struct TRecordingGps {
    TGps_NMEA gps;
    std::vector<std::string> events;  // "complete:<frame>", "GGA", "position", "sat:<prn>/<status>", ...
    std::vector<std::string> frames;

    TRecordingGps() {
        gps.OnFrameComplete = [this](TObject*, const AnsiString& f) {
            frames.push_back(f.str());
            events.push_back("complete");
        };
        gps.OnFrameGPGGA = [this](TObject*, const AnsiString&) { events.push_back("GGA"); };
        gps.OnFrameGPGLL = [this](TObject*, const AnsiString&) { events.push_back("GLL"); };
        gps.OnFrameGPGSA = [this](TObject*, const AnsiString&) { events.push_back("GSA"); };
        gps.OnFrameGPGSV = [this](TObject*, const AnsiString&) { events.push_back("GSV"); };
        gps.OnFrameGPRMC = [this](TObject*, const AnsiString&) { events.push_back("RMC"); };
        gps.OnFrameGPVTG = [this](TObject*, const AnsiString&) { events.push_back("VTG"); };
        gps.OnFrameOther = [this](TObject*, const AnsiString&) { events.push_back("other"); };
        gps.OnPositionChange = [this](TObject*) { events.push_back("position"); };
        gps.OnSatelitaChange = [this](TObject*, TSatelita* s, int status) {
            events.push_back("sat:" + std::to_string(s->ID()) + "/" + std::to_string(status));
        };
        gps.OnSatelitaChangeComplete = [this](TObject*) { events.push_back("set"); };
    }
    void Feed(const std::string& bytes) { gps.Receive(bytes); }
    int Count(const std::string& what) const {
        int n = 0;
        for (const auto& e : events) n += e == what;
        return n;
    }
    void Forget() {
        events.clear();
        frames.clear();
    }
};

}  // namespace lumora::test
