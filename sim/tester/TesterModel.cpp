/*
 * Simulates the tester box byte by byte: OnBytes splits incoming bytes into CR/LF-ended lines, and
 * Line either routes a line to the instrument on the selected channel or answers it itself through
 * Head and Answer. Every reply passes through a fault table before it is returned with its delay.
 * After "#L1", Locked passes all following bytes to the attached programmer until "#UNLOCK_TESTER"
 * appears in the stream, which is then replayed through OnBytes. The half line, the lock state and
 * the selected channel persist between reads, so a command may arrive split over several calls.
 */
#include "tester/TesterModel.h"

#include <cctype>
#include <cstdio>
#include <utility>

namespace lumora::sim {

namespace {
constexpr std::size_t kMaxLine = 1024;  // the box's line buffer; a longer line is noise

bool IsHex(char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'); }
// True only when the hex digits run exactly to the end of s, so "#P" plus one digit must be three
// characters long; lowercase a-f do not count as hex.
bool AllHex(const std::string& s, std::size_t from, std::size_t n) {
    if (s.size() != from + n) return false;
    for (std::size_t i = from; i < s.size(); ++i)
        if (!IsHex(s[i])) return false;
    return true;
}
// Called only on spans that Head already checked with AllHex, so stoi meets only hex digits;
// "#G124" with from 3, n 2 gives 0x24 = 36.
int HexValue(const std::string& s, std::size_t from, std::size_t n) { return std::stoi(s.substr(from, n), nullptr, 16); }
bool DigitIn(const std::string& s, std::size_t at, char lo, char hi) { return at < s.size() && s[at] >= lo && s[at] <= hi; }
bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// Cuts lines ended by CR, LF or both; empty lines are skipped.
std::vector<std::string> CutLines(std::string& partial, std::string_view data) {
    std::vector<std::string> lines;
    for (char c : data) {
        // Each terminator ends the text gathered so far; in a CR LF pair the LF finds the buffer
        // empty, so no empty line results. Characters past kMaxLine are dropped, so an overlong
        // line arrives cut to its first 1024 characters rather than lost.
        if (c == '\r' || c == '\n') {
            if (!partial.empty()) lines.push_back(partial);
            partial.clear();
        } else if (partial.size() < kMaxLine) {
            partial += c;
        }
    }
    return lines;
}

// Only the first reply carries the delay, so a multi-line answer such as "#TEMP?" arrives as one
// late block; no replies give no outputs.
TOutputs Reply(const std::vector<std::string>& replies, int delay) {
    TOutputs out;
    for (std::size_t i = 0; i < replies.size(); ++i) out.push_back(TOutput{i == 0 ? delay : 0, replies[i] + "\r\n"});
    return out;
}
}  // namespace

// ---- instrument ----------------------------------------------------------------------------

TOutputs TIdnInstrument::OnBytes(std::string_view data) {
    std::vector<std::string> replies;
    // Every complete line is recorded, even one that gets no reply; without a prompt an unknown
    // line gets nothing back.
    for (const std::string& line : CutLines(partial_, data)) {
        heard_.push_back(line);
        if (line == "*IDN?") {
            replies.push_back(identity_);
            if (prompt_) replies.push_back("=>");
        } else if (prompt_) {
            replies.push_back("?>");
        }
    }
    return Reply(replies, 0);
}

// ---- tester --------------------------------------------------------------------------------

TTesterModel::TTesterModel() : initial_(state_) {}

// A null instrument detaches the channel, so lines routed to it afterwards get no reply.
void TTesterModel::Attach(int channel, TDeviceModel* instrument) {
    if (instrument)
        instruments_[channel] = instrument;
    else
        instruments_.erase(channel);
}

void TTesterModel::OnLineSpeed(int baud) {
    // A speed of 0 means none was set, which OnBytes treats as matching the box's baud.
    speed_ = baud;
    if (programmer_) programmer_->OnLineSpeed(baud);
}

std::string TTesterModel::Head(const std::string& l) {
    // Exact heads are checked first, so "#R0", "#Q?" and "#QR0" are filed under themselves rather
    // than under "#R" or "#Q".
    static const char* const exact[] = {"#R0", "#C?", "#P?", "#Q?", "#QR0", "#DS", "#DD?", "#DE", "#L1", "#UNLOCK_TESTER", "*RST", "#TEMP?", "#WER?", "*IDN?"};
    for (const char* e : exact)
        if (l == e) return e;
    if (l.size() == 3 && StartsWith(l, "#R") && DigitIn(l, 2, '1', '9')) return "#R";
    if (l.size() == 3 && StartsWith(l, "#C") && DigitIn(l, 2, '0', '1')) return "#C";
    if (StartsWith(l, "#P") && AllHex(l, 2, 1)) return "#P";
    if (l.size() == 3 && StartsWith(l, "#A") && DigitIn(l, 2, '0', '2')) return "#A";
    if (l.size() == 3 && StartsWith(l, "#V") && DigitIn(l, 2, '0', '5')) return "#V";
    if (StartsWith(l, "#M") && AllHex(l, 2, 3)) return "#M";
    if (l == "#B0" || l == "#B1" || l == "#BZ") return "#B";
    // Returns "#G" or "#I" taken from the line; "#G124" passes with index digit 1 and exactly two
    // hex digits.
    if ((StartsWith(l, "#G") || StartsWith(l, "#I")) && DigitIn(l, 2, '0', '9') && AllHex(l, 3, 2)) return l.substr(0, 2);
    if (StartsWith(l, "#U1") && AllHex(l, 3, 2)) return "#U";
    // "#Z21" passes: output 2, state 1.
    if (l.size() == 4 && StartsWith(l, "#Z") && DigitIn(l, 2, '0', '7') && DigitIn(l, 3, '0', '1')) return "#Z";
    // Any other line starting "#Q" goes to the QBus device, which judges it itself; "" falls to
    // "#ERR" in Answer.
    if (StartsWith(l, "#Q")) return "#Q";
    return "";
}

std::vector<std::string> TTesterModel::Answer(const std::string& l, int& extraDelay) {
    TTesterState& s = state_;
    const std::string head = Head(l);
    auto ok = [](const char* ack) { return std::vector<std::string>{ack}; };
    if (head == "#R0") {
        s.Channel = 0;
        return ok("#ROK");
    }
    if (head == "#R") {
        // Head allowed only '1'..'9' here, so the channel is 1..9.
        s.Channel = l[2] - '0';
        return ok("#ROK");
    }
    if (head == "#C?") return {std::to_string(s.Wiring.DigitalIn(s.DigitalIn, s.DigitalOut, s.Power))};
    if (head == "#C") {
        s.DigitalOut = l[2] - '0';
        return ok("#COK");
    }
    // Only the low four bits of the preset pulse count reach the wiring, keeping it within 0..15.
    if (head == "#P?") return {std::to_string(s.Wiring.PulsesIn(s.PulsesIn & 15, s.PulseOut, s.Power))};
    if (head == "#P") {
        s.PulseOut = HexValue(l, 2, 1);
        return ok("#POK");
    }
    if (head == "#A") {
        s.Analog = l[2] - '0';
        return ok("#AOK");
    }
    if (head == "#V") {
        s.Voltage = l[2] - '0';
        return ok("#VOK");
    }
    if (head == "#M") {
        // "#M1A3" gives Module 1, Pin1 10, Pin2 3.
        s.Module = HexValue(l, 2, 1);
        s.Pin1 = HexValue(l, 3, 1);
        s.Pin2 = HexValue(l, 4, 1);
        return ok("#MOK");
    }
    if (head == "#B") {
        s.Bus = l[2];
        return ok("#BOK");
    }
    if (head == "#G") {
        // The digit indexes the ten-entry array; "#G124" sets Generator[1] to 36.
        s.Generator[l[2] - '0'] = HexValue(l, 3, 2);
        return ok("#GOK");
    }
    if (head == "#I") {
        s.Load[l[2] - '0'] = HexValue(l, 3, 2);
        return ok("#IOK");
    }
    if (head == "#U") {
        s.Supply = HexValue(l, 3, 2);
        return ok("#UOK");
    }
    if (head == "#Z") {
        // Head range-checked both digits, so the index stays within the eight outputs; "#Z21" sets
        // Power[2] to 1.
        s.Power[l[2] - '0'] = l[3] - '0';
        return ok("#ZOK");
    }
    // The device gets the whole line, not just its head.
    if (head == "#Q?" || head == "#QR0" || head == "#Q") return {qbus_.Answer(l)};
    if (head == "#DS") {
        s.Capturing = true;
        // The device's clock and dial count at this moment mark the capture's start, so "#DD?"
        // reports only what was dialled afterwards.
        s.CaptureFrom = qbus_.Now();
        s.CaptureCount = qbus_.DialCount();
        return ok("#DOK");
    }
    // Without a running capture the reply is just the end character, e.g. "#".
    if (head == "#DD?") return {(s.Capturing ? qbus_.DialledSince(s.CaptureFrom, s.CaptureCount, qbus_.Now()) : std::string()) + s.DialEnd};
    if (head == "#DE") {
        s.Capturing = false;
        return ok("#DOK");
    }
    if (head == "#L1") {
        s.Locked = true;
        // Drops any release text left over from an earlier lock, so Locked searches only bytes
        // sent after this "#L1".
        lockedTail_.clear();
        return ok("#LOK");
    }
    // Outside a lock the release is still acknowledged; inside one, Locked catches it before it
    // gets here.
    if (head == "#UNLOCK_TESTER") return ok("#UNLOCKED");
    if (head == "*RST") {
        // Everything back to power-on, the settings of the simulation itself kept.
        TTesterState fresh = initial_;
        fresh.Baud = s.Baud;
        fresh.ReplyDelayMs = s.ReplyDelayMs;
        fresh.ResetMs = s.ResetMs;
        fresh.DigitalIn = s.DigitalIn;
        fresh.PulsesIn = s.PulsesIn;
        fresh.Wiring = s.Wiring;
        s = fresh;
        // Everything not copied above, such as Channel, Locked, the capture, Identity and changed
        // TemperatureLines, returns to the state the model was built with; the reset time is added
        // to the first reply's delay.
        extraDelay = s.ResetMs;
        return ok("End Reset");
    }
    if (head == "#TEMP?") return s.TemperatureLines;
    if (head == "#WER?") return s.VersionLines;
    if (head == "*IDN?") return {s.Identity};
    return {"#ERR"};
}

TOutputs TTesterModel::Line(const std::string& line) {
    // While a channel is selected, everything but the tester's own "#" commands is the
    // instrument's.
    const bool routed = state_.Channel != 0 && line[0] != '#';
    // CutLines never yields an empty line, so line[0] always exists; "*RST" and "*IDN?" on a
    // selected channel go to the instrument, as they do not start with '#'.
    if (OnLine) OnLine(routed ? state_.Channel : 0, line);
    if (routed) {
        const auto it = instruments_.find(state_.Channel);
        // No instrument on the selected channel: the line is swallowed without a reply.
        if (it == instruments_.end()) return {};
        // The instrument's faults are keyed by channel, not by command.
        return instrumentFaults_.Apply(state_.Channel, it->second->OnBytes(line + "\r\n"));
    }
    lines_.push_back(line);
    int extra = 0;
    std::vector<std::string> replies = Answer(line, extra);
    // A fault for the exact line goes before one for a QBus line's own head, and that before the
    // one for its head.
    std::string key = line;
    // An empty QBus head falls through to the tester's own head, which is itself "" for an unknown
    // line.
    if (!faults_.Has(key)) key = TQBusDevice::Head(line);
    if (key.empty() || !faults_.Has(key)) key = Head(line);
    return faults_.Apply(key, Reply(replies, state_.ReplyDelayMs + extra));
}

TOutputs TTesterModel::Locked(std::string_view data) {
    // The programmer has the line; the tester only listens for its release.
    static const std::string release = "#UNLOCK_TESTER";
    lockedTail_ += data;
    const std::size_t at = lockedTail_.find(release);
    if (at == std::string::npos) {
        TOutputs out = programmer_ ? programmer_->OnBytes(data) : TOutputs{};
        // The tail keeps only the last release-length characters, enough to find a release split
        // over reads such as "#UNLOCK" then "_TESTER"; all of this read, including a release's
        // start, already went to the programmer.
        if (lockedTail_.size() > release.size()) lockedTail_.erase(0, lockedTail_.size() - release.size());
        return out;
    }
    // What came before the release in this read was still the programmer's.
    const std::size_t before = at >= lockedTail_.size() - data.size() ? at - (lockedTail_.size() - data.size()) : 0;
    // Tail bytes from earlier reads were already forwarded, so only what precedes the release in
    // this read goes now: data "AB#UNLOCK_TESTER\r\n" on an empty tail gives at 2, before 2, "AB"
    // forwarded; with "#UNLOCK" left from the last read, at 0 lies in old bytes and before is 0.
    TOutputs out = programmer_ && before > 0 ? programmer_->OnBytes(data.substr(0, before)) : TOutputs{};
    std::string rest = lockedTail_.substr(at);
    lockedTail_.clear();
    state_.Locked = false;
    partial_.clear();
    // The release and what follows are replayed as tester input, so "#UNLOCK_TESTER" is answered
    // "#UNLOCKED"; partial_ was cleared so no half line from before the lock joins it.
    TOutputs more = OnBytes(rest);
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

TOutputs TTesterModel::OnBytes(std::string_view data) {
    // A box switched off takes nothing in: whatever was under way is lost with it.
    if (state_.Silent) {
        partial_.clear();
        return {};
    }
    if (state_.Locked) {
        // The LF of the "#L1" line, when it comes in a read of its own, is still the box's.
        if (std::exchange(lockLf_, false) && !data.empty() && data[0] == '\n') data.remove_prefix(1);
        return data.empty() ? TOutputs{} : Locked(data);
    }
    // Bytes sent at another speed reach the box as framing noise.
    if (speed_ != 0 && speed_ != state_.Baud) {
        // At a mismatched speed the whole read is reported on channel -1 and dropped, with any
        // half line.
        if (OnLine) OnLine(-1, std::to_string(data.size()) + " bytes at " + std::to_string(speed_) + " baud: noise");
        partial_.clear();
        return {};
    }
    TOutputs out;
    std::size_t used = 0;
    // Lines are cut one terminator at a time, not the whole read at once, so bytes after "#L1" are
    // never parsed as tester lines.
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n') continue;
        if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') continue;  // cut at the LF of a CR LF
        std::vector<std::string> lines = CutLines(partial_, data.substr(used, i + 1 - used));
        used = i + 1;
        for (const std::string& line : lines) {
            TOutputs part = Line(line);
            out.insert(out.end(), part.begin(), part.end());
        }
        // After "#L1" the rest of the bytes already belong to the programmer.
        if (state_.Locked) {
            if (used < data.size()) {
                TOutputs part = Locked(data.substr(used));
                out.insert(out.end(), part.begin(), part.end());
            } else {
                // The read ended at "#L1"'s terminator; if that was a CR, its LF may open the next
                // read and must not reach the programmer.
                lockLf_ = c == '\r';
            }
            return out;
        }
    }
    // No terminator remains, so this only keeps the unfinished text in partial_ for the next read.
    CutLines(partial_, data.substr(used));
    return out;
}

}  // namespace lumora::sim
