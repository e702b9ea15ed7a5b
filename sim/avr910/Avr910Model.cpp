/*
 * Simulates the programmer's command interpreter. Feed gathers incoming bytes into pending_ until
 * a command letter has all its argument bytes, then Command acts on it, mostly by sending
 * four-byte instructions to the owned TAvrChip through Spi, and queues the reply with the chip's
 * busy time. The address register address_ is set by 'A' and read and advanced by the memory
 * commands, so 'A' must come before them. Every completed command is logged with its reply, and
 * OnBytes turns the microsecond delays into whole milliseconds for the device host.
 */
#include "avr910/Avr910Model.h"

namespace lumora::sim {

namespace {

constexpr char kEsc = 0x1B;
constexpr char kCr = 0x0D;

// Bytes each command takes after its letter; unknown letters take none (and answer '?').
int ArgumentBytes(char c) {
    switch (c) {
        case 'T': case 'c': case 'C': case 'D': case 'l': case 'x': case 'y': return 1;
        case 'A': return 2;
        // ':' carries three instruction bytes and the fourth goes to the chip as zero, while '.'
        // carries all four.
        case ':': return 3;
        case '.': return 4;
        default: return 0;
    }
}

// These cast between char and byte without sign extension, so a byte such as 0x80 in an 'A'
// argument shifts into the address as 0x80, not as a negative value.
std::uint8_t U(char c) { return static_cast<std::uint8_t>(c); }
std::string B(std::uint8_t v) { return std::string(1, static_cast<char>(v)); }

}  // namespace

TAvr910Model::TAvr910Model(const TAvrPart& part) : chip_(part) {}

std::uint8_t TAvr910Model::Spi(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, int& busyUs) {
    const auto out = chip_.Instruction(b1, b2, b3, b4, busyUs);
    // The chip has already applied the write, so only the waiting time is dropped. The return
    // value is the last byte shifted out, where a read's data lands.
    if (!WriteTimes) busyUs = 0;
    return out[3];
}

std::vector<TAvr910Reply> TAvr910Model::Feed(std::string_view data) {
    std::vector<TAvr910Reply> out;
    // The whole chunk is rejected only when both speeds are known and differ; a line speed of 0
    // (never set) or a Baud of 0 accepts everything.
    if (lineSpeed_ != 0 && Baud != 0 && lineSpeed_ != Baud) {
        noise_ += static_cast<long>(data.size());
        return out;
    }
    for (char c : data) {
        // ESC counts only at a command boundary; inside arguments it is data, so 'A' followed by
        // 0x1B 0x00 sets the address to 0x1B00.
        if (pending_.empty()) {
            if (c == kEsc) {
                esc_ = true;  // the programmer ignores it
                continue;
            }
        }
        pending_ += c;
        // The first byte decides the length: "A" plus two bytes completes on its third byte, and
        // an unknown letter completes at once.
        if (static_cast<int>(pending_.size()) < 1 + ArgumentBytes(pending_[0])) continue;
        Command(out);
        pending_.clear();
        // Resetting here makes each log entry show only the ESC that came before its own letter.
        esc_ = false;
    }
    // Commands still run, so the chip, the address and the log change; only the replies are
    // dropped.
    if (Silent) out.clear();
    return out;
}

void TAvr910Model::Command(std::vector<TAvr910Reply>& out) {
    const std::string& p = pending_;
    const char cmd = p[0];
    int busy = 0;
    std::string reply;
    bool ack = true;  // the reply ends in CR
    // These read address_ each time they are called, so they use the value as it stands before
    // this command advances it.
    const auto hi = [&] { return static_cast<std::uint8_t>(address_ >> 8); };
    const auto lo = [&] { return static_cast<std::uint8_t>(address_ & 0xFF); };
    switch (cmd) {
        case 'S': reply = Identity; ack = false; break;
        case 'V': reply = "38"; ack = false; break;
        case 'v': reply = "10"; ack = false; break;
        case 'p': reply = "S"; ack = false; break;
        case 'a': reply = std::string(1, AutoIncrement); ack = false; break;
        case 't':
            // Each nonzero code is listed once, in table order, and a zero byte ends the list.
            for (const TAvrPart& part : AvrParts())
                for (char code : part.Codes)
                    if (code && reply.find(code) == std::string::npos) reply += code;
            reply += '\0';
            ack = false;
            break;
        case 'T': deviceCode_ = p[1]; break;
        case 'P':
            // The chip's answer is not checked; programming mode is entered regardless.
            Spi(0xAC, 0x53, 0x00, 0x00, busy);
            progMode_ = true;
            break;
        case 'L': progMode_ = false; break;
        case 'E': progMode_ = false; break;
        case 'e': Spi(0xAC, 0x80, 0x00, 0x00, busy); break;
        // For example, 'A' 0x01 0x20 sets the address to 0x0120.
        case 'A': address_ = (static_cast<unsigned>(U(p[1])) << 8) | U(p[2]); break;
        // 'c' loads the low byte and keeps the address, and 'C' loads the high byte and then
        // advances it, so each word is sent low byte first.
        case 'c': Spi(0x40, hi(), lo(), U(p[1]), busy); break;
        case 'C':
            Spi(0x48, hi(), lo(), U(p[1]), busy);
            address_ = (address_ + 1) & 0xFFFF;
            break;
        // This commits the page that holds the current word address.
        case 'm': Spi(0x4C, hi(), lo(), 0x00, busy); break;
        case 'R': {
            int b = 0;
            // Both reads use the same word, and the reply puts the high byte first. Their busy
            // time goes to the local b and is never reported.
            const std::uint8_t high = Spi(0x28, hi(), lo(), 0, b);
            const std::uint8_t low = Spi(0x20, hi(), lo(), 0, b);
            reply = B(high) + B(low);
            ack = false;
            address_ = (address_ + 1) & 0xFFFF;
            break;
        }
        case 'D':
            Spi(0xC0, hi(), lo(), U(p[1]), busy);
            address_ = (address_ + 1) & 0xFFFF;
            break;
        case 'd': {
            int b = 0;
            reply = B(Spi(0xA0, hi(), lo(), 0, b));
            ack = false;
            address_ = (address_ + 1) & 0xFFFF;
            break;
        }
        case 's': {
            int b = 0;
            // The signature is sent last byte first, index 2 down to 0.
            for (std::uint8_t n : {2, 1, 0}) reply += B(Spi(0x30, 0x00, n, 0x00, b));
            ack = false;
            break;
        }
        // The reply is the chip's last output byte; for a non-read instruction that is the echo of
        // the third byte.
        case ':': reply = B(Spi(U(p[1]), U(p[2]), U(p[3]), 0x00, busy)); break;
        case '.': reply = B(Spi(U(p[1]), U(p[2]), U(p[3]), U(p[4]), busy)); break;
        case 'l': case 'x': case 'y': break;  // old lock command, LEDs: acknowledged only
        default: reply = "?"; ack = false; break;
    }
    // Only commands left with ack true get the CR, and a letter listed in NoAck loses it.
    if (ack && !NoAck.count(cmd)) reply += kCr;
    log_.push_back({(esc_ ? std::string(1, kEsc) : std::string()) + p, reply});
    // An empty reply queues nothing, so its busy time is never reported.
    if (!reply.empty()) out.push_back({busy, reply});
}

TOutputs TAvr910Model::OnBytes(std::string_view data) {
    TOutputs out;
    // Rounding up keeps any wait from becoming zero: 4500 µs becomes 5 ms, and 0 stays 0.
    for (const TAvr910Reply& r : Feed(data)) out.push_back({(r.DelayUs + 999) / 1000, r.Bytes});
    return out;
}

}  // namespace lumora::sim
