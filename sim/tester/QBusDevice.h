#pragma once
// The device under test behind the tester's QBus relay: it takes its audio settings, beep and
// cradle identifier, reports whether it is connected, its box identifier and its software and
// driver versions; and it dials by voice. It hears words ("dn" opens a number, the digits "0".."9"
// follow, "d" dials it, "rd" dials the last number again) and dials what it heard a little later,
// unless told to mishear, drop a digit or never dial. The tester's dial capture asks it what it
// dialled in a span of time.
//
// The device keeps time by a clock it is given (milliseconds), so tests can drive it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumora::sim {

struct TQBusState {
    bool Present = true;  // a device on the bus at all
    int ConnectAfter = 0;  // the next "#Q?" queries answered "0" before it reports itself connected
    int RadioMute = 0, Speaker = 0, Microphone = 0;
    int SpeakerLevel = 0, MicrophoneLevel = 0;  // -99..99
    int AudioFlags = 0, Beep = 0, CradleID = 0;
    int Resets = 0;
    int BoxID = 17;
    std::string SoftVersion = "QB-1.07";
    int DriverVersion = 3;
    // Voice dialling.
    int DialLatencyMs = 300;  // from the closing (or redial) word to the number dialled
    int MisheardAt = 0;       // the k-th digit of a number is heard as the next digit (0: none)
    int DroppedAt = 0;        // the k-th digit of a number is not heard (0: none)
    bool NeverDials = false;
    std::string FixedDial;  // when set, the dial capture reports these digits whatever was heard
};

class TQBusDevice {
public:
    using TClock = std::function<std::int64_t()>;
    TQBusDevice();

    TQBusState& State() { return state_; }
    void SetClock(TClock clock) { clock_ = std::move(clock); }
    std::int64_t Now() const { return clock_(); }

    // The one reply line to a line starting with "#Q".
    std::string Answer(const std::string& line);
    // The name a "#Q" line's faults are filed under: "#QAR", "#QAS", "#QAM", "#QAL", "#QAB",
    // "#QAN", "#QB", "#QI", "#QNR?", "#QSV?", "#QDV?" ("" for any other line).
    static std::string Head(const std::string& line);

    // Hears a word: "dn", "0".."9", "d" or "rd"; anything else passes unheard.
    void Hear(const std::string& word);
    // The word a word file stands for, by its name ("<folder>/7.wav" is "7"); "" for none.
    static std::string WordOfFile(const std::string& path);
    // Every word heard, in order.
    const std::vector<std::string>& Heard() const { return heard_; }

    // How many numbers have been dialled (or are about to be, their latency still running).
    std::size_t DialCount() const { return dialled_.size(); }
    // The digits dialled from a moment until `to` (ms of the clock), in order. The moment is a
    // time and the dial count then: a number dialled at that very millisecond counts when it came
    // after it.
    std::string DialledSince(std::int64_t from, std::size_t fromCount, std::int64_t to) const;

private:
    void DialNumber(const std::string& number);

    TQBusState state_;
    TClock clock_;
    bool collecting_ = false;
    int digitIndex_ = 0;  // digits heard in the number being collected
    std::string number_, lastNumber_;
    std::vector<std::string> heard_;
    struct TDialled {
        std::int64_t At;
        std::string Digits;
    };
    std::vector<TDialled> dialled_;
};

}  // namespace lumora::sim
