/*
 * Simulates the QBus device under test. Answer turns each "#Q" line into one reply line, storing
 * setting values into TQBusState through a table of member pointers, and Head names the group a
 * line's faults belong to. Hear collects spoken words into a number, and DialNumber queues it with
 * a due time of now plus the dial latency. DialledSince reads that queue back by time window, so a
 * number counts only once its due time falls inside the window asked for.
 */
#include "tester/QBusDevice.h"

#include <cctype>
#include <chrono>
#include <cstring>

namespace lumora::sim {

namespace {
bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
// True only when exactly n characters follow `from` up to the string's end and all are uppercase
// hex; "0f" fails.
bool HexTail(const std::string& s, std::size_t from, std::size_t n) {
    if (s.size() != from + n) return false;
    for (std::size_t i = from; i < s.size(); ++i)
        if (!IsHex(s[i])) return false;
    return true;
}
// Called only after HexTail has checked two hex characters, so std::stoi has a valid number to
// read.
int Hex(const std::string& s, std::size_t from) { return std::stoi(s.substr(from, 2), nullptr, 16); }

// The settings lines: head, form, field.
enum class TForm { Flag, Level, Byte };
struct TSetting {
    const char* Head;
    TForm Form;
    // A member pointer lets Answer store any setting into its own field with one loop.
    int TQBusState::*Field;
};
// The order matters, because Head and Answer take the first head that prefixes the line.
const TSetting kSettings[] = {
    {"#QAR", TForm::Flag, &TQBusState::RadioMute},     {"#QAS", TForm::Flag, &TQBusState::Speaker},
    {"#QAM", TForm::Flag, &TQBusState::Microphone},    {"#QAL", TForm::Level, &TQBusState::SpeakerLevel},
    {"#QAB", TForm::Level, &TQBusState::MicrophoneLevel}, {"#QAN", TForm::Byte, &TQBusState::AudioFlags},
    {"#QB", TForm::Byte, &TQBusState::Beep},           {"#QI", TForm::Byte, &TQBusState::CradleID},
};
const char* const kQueries[] = {"#QNR?", "#QSV?", "#QDV?"};

// Whether the line is a well-formed setting of its kind; its value.
bool Parse(const std::string& l, const TSetting& s, int& value) {
    const std::size_t n = std::strlen(s.Head);
    switch (s.Form) {
        case TForm::Flag:
            // A flag is exactly one '0' or '1' after the head: "#QAR1" gives 1, while "#QAR" and
            // "#QAR10" are refused.
            if (l.size() != n + 1 || (l[n] != '0' && l[n] != '1')) return false;
            value = l[n] - '0';
            return true;
        case TForm::Level:
            // A level is a sign and two hex digits with a value of at most 99: "#QAL-1A" gives
            // -26, and "#QAL+64" (100) is refused.
            if (l.size() != n + 3 || (l[n] != '+' && l[n] != '-') || !HexTail(l, n + 1, 2) || Hex(l, n + 1) > 99)
                return false;
            value = (l[n] == '-' ? -1 : 1) * Hex(l, n + 1);
            return true;
        case TForm::Byte:
            // A byte is exactly two hex digits: "#QB0F" gives 15.
            if (!HexTail(l, n, 2)) return false;
            value = Hex(l, n);
            return true;
    }
    return false;
}
}  // namespace

TQBusDevice::TQBusDevice()
    : clock_([] {
          return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
      }) {}

std::string TQBusDevice::Head(const std::string& line) {
    for (const char* q : kQueries)
        if (line == q) return q;
    // "#QAx" before "#QB"/"#QI", which no "#QA" line starts with.
    for (const TSetting& s : kSettings)
        if (StartsWith(line, s.Head)) return s.Head;
    return "";
}

std::string TQBusDevice::Answer(const std::string& l) {
    TQBusState& s = state_;
    if (l == "#Q?") {
        // An absent device always reports "0". Otherwise ConnectAfter counts down once per query,
        // so 2 answers "0", "0", then "1".
        if (!s.Present) return "0";
        if (s.ConnectAfter > 0) {
            --s.ConnectAfter;
            return "0";
        }
        return "1";
    }
    // A device that is not there answers nothing the steps accept.
    if (!s.Present) return "#QERR";
    if (l == "#QR0") {
        ++s.Resets;
        return "#QOK";
    }
    for (const TSetting& setting : kSettings) {
        int value = 0;
        // A line with a known head but a malformed value matches nothing below and gets "#QERR".
        if (StartsWith(l, setting.Head) && Parse(l, setting, value)) {
            s.*setting.Field = value;
            return "#QOK";
        }
    }
    if (l == "#QNR?") return std::to_string(s.BoxID);
    if (l == "#QSV?") return s.SoftVersion;
    if (l == "#QDV?") return std::to_string(s.DriverVersion);
    return "#QERR";
}

std::string TQBusDevice::WordOfFile(const std::string& path) {
    // When there is no separator, npos + 1 wraps to 0, so a bare file name is taken whole.
    std::string name = path.substr(path.find_last_of("/\\") + 1);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The name is lowercased first, so "7.WAV" counts. A size under 5 refuses ".wav" with no word
    // before it.
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".wav") != 0) return "";
    name.resize(name.size() - 4);
    if (name == "dn" || name == "d" || name == "rd" || (name.size() == 1 && name[0] >= '0' && name[0] <= '9'))
        return name;
    return "";
}

void TQBusDevice::Hear(const std::string& word) {
    heard_.push_back(word);
    if (word == "dn") {
        collecting_ = true;
        number_.clear();
        digitIndex_ = 0;
    } else if (word.size() == 1 && word[0] >= '0' && word[0] <= '9') {
        if (!collecting_) return;
        ++digitIndex_;
        // A dropped digit still advances digitIndex_, so MisheardAt counts positions as spoken:
        // with DroppedAt 2 and MisheardAt 3, "1 2 3" gives "14".
        if (digitIndex_ == state_.DroppedAt) return;
        // A misheard digit becomes the next one modulo 10, so '9' is heard as '0'.
        number_ += digitIndex_ == state_.MisheardAt ? static_cast<char>('0' + (word[0] - '0' + 1) % 10) : word[0];
    } else if (word == "d") {
        if (!collecting_) return;
        collecting_ = false;
        lastNumber_ = number_;
        // "d" without an open "dn" is ignored. lastNumber_ is set even to an empty number, which
        // DialNumber then drops.
        DialNumber(number_);
    } else if (word == "rd") {
        collecting_ = false;
        // "rd" ends any number being collected and dials the last one closed by "d".
        DialNumber(lastNumber_);
    }
}

void TQBusDevice::DialNumber(const std::string& number) {
    if (state_.NeverDials || number.empty()) return;
    dialled_.push_back(TDialled{Now() + state_.DialLatencyMs, number});
}

std::string TQBusDevice::DialledSince(std::int64_t from, std::size_t fromCount, std::int64_t to) const {
    if (!state_.FixedDial.empty()) return state_.FixedDial;
    std::string digits;
    for (std::size_t i = 0; i < dialled_.size(); ++i) {
        const TDialled& d = dialled_[i];
        // A number due exactly at `from` counts only when its index is at least fromCount, the
        // DialCount taken then. With a count of 2, only the third and later entries due at that
        // millisecond count.
        if ((d.At > from || (d.At == from && i >= fromCount)) && d.At <= to) digits += d.Digits;
    }
    return digits;
}

}  // namespace lumora::sim
