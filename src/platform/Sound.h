#pragma once
// Sound output: the outputs of the machine with their names, full volume on one of them, playing
// a WAV file to its end on the chosen output, and stopping. The default works over ALSA; tests
// and hosts install another (a scripted one below).
//
// Playing is synchronous: Play returns when the last sample has been played (or when it failed).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/AnsiString.h"

namespace lumora {

struct TSoundOutput {
    AnsiString Name;    // the name shown to people ("USB Audio Device, USB Audio")
    std::string Device; // what the output is opened by (an ALSA PCM name)
    std::string Card;   // the sound card it belongs to ("" for an output of no card)
};

enum class TVolumeResult {
    Set,      // the output plays at full volume now
    NoMixer,  // the output has no volume control (nothing to set)
    Failed,   // it has one and it could not be set
};

class TSound {
public:
    virtual ~TSound() = default;
    // The outputs; false when they cannot be listed at all.
    virtual bool ListOutputs(std::vector<TSoundOutput>& outputs) = 0;
    virtual TVolumeResult SetMaxVolume(const TSoundOutput& output) = 0;
    // The output Play uses from now on (until then: the system's default output).
    virtual void Select(const TSoundOutput& output) = 0;
    // Plays the file to its end; false when it is missing, not a playable WAV, or the output
    // fails.
    virtual bool Play(const AnsiString& file) = 0;
    // Stops whatever plays; false when the output cannot be reached.
    virtual bool Stop() = 0;
    // Why the last call failed (or what it noticed, such as a missing mixer).
    const std::string& LastError() const { return lastError_; }

protected:
    bool Fail(std::string why) {
        lastError_ = std::move(why);
        return false;
    }
    std::string lastError_;
};

// The sound output the library uses; the ALSA one until another is installed.
TSound& Sound();
// Installs a sound output; returns the previous one. Passing nothing restores the default.
std::unique_ptr<TSound> SetSound(std::unique_ptr<TSound> sound);

// Sound over ALSA. The outputs are the PCMs ALSA lists with a description (its first line is the
// name); an output of a card plays through the card's format-converting device; the volume is
// set on every playback control of the card's mixer.
class TAlsaSound : public TSound {
public:
    bool ListOutputs(std::vector<TSoundOutput>& outputs) override;
    TVolumeResult SetMaxVolume(const TSoundOutput& output) override;
    void Select(const TSoundOutput& output) override { device_ = PlaybackDevice(output); }
    bool Play(const AnsiString& file) override;
    bool Stop() override;
    // The PCM a listed output is played through.
    static std::string PlaybackDevice(const TSoundOutput& output);
    // Makes ALSA read its configuration again at its next use (listing the outputs does it too).
    static void Reload();

private:
    std::string device_ = "default";
};

// A sound output driven by a test: outputs as given, failures on demand, and a record of every
// file played. Playing checks that the file is a readable WAV and takes no time.
class TScriptedSound : public TSound {
public:
    std::vector<TSoundOutput> Outputs;
    bool ListFails = false;
    TVolumeResult Volume = TVolumeResult::Set;
    bool StopFails = false;
    std::function<void(const AnsiString& file)> OnPlay;  // told of each file played

    struct TPlayed {
        AnsiString File;
        std::int64_t AtMs;  // the tick count when it started
    };
    const std::vector<TPlayed>& Played() const { return played_; }
    const TSoundOutput& Selected() const { return selected_; }
    int Stops() const { return stops_; }

    bool ListOutputs(std::vector<TSoundOutput>& outputs) override;
    TVolumeResult SetMaxVolume(const TSoundOutput& output) override;
    void Select(const TSoundOutput& output) override { selected_ = output; }
    bool Play(const AnsiString& file) override;
    bool Stop() override;

private:
    std::vector<TPlayed> played_;
    TSoundOutput selected_;
    int stops_ = 0;
};

}  // namespace lumora
