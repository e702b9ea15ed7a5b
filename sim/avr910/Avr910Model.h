#pragma once
// The AVR910 programmer's firmware as a state machine: command bytes in, reply bytes out with the
// time the chip needs before them. It answers the commands this library sends (each behind an
// ESC, which the programmer ignores) and those other programs send for an "avr910" programmer
// (version queries, the device list, universal commands with four bytes), keeps the address
// register (auto-incremented by 'C', 'R', 'D' and 'd') and passes every memory access to the
// chip as serial-programming instructions. It keeps a log of every exchange for tests.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "avr910/AvrChip.h"
#include "core/DeviceHost.h"

namespace lumora::sim {

struct TAvr910Reply {
    int DelayUs = 0;  // after the piece before it (the first: after the command arrived)
    std::string Bytes;
};

struct TAvr910Exchange {
    std::string Command;  // with the ESC before it, when one came
    std::string Reply;
};

class TAvr910Model : public TDeviceModel {
public:
    explicit TAvr910Model(const TAvrPart& part);
    TAvrChip& Chip() { return chip_; }

    // The programmer's line speed; bytes sent at another one are noise to it (0: any speed).
    int Baud = 38400;
    // Faults.
    std::string Identity = "AVR ISP";   // the answer to 'S'
    char AutoIncrement = 'Y';           // the answer to 'a'
    std::set<char> NoAck;               // commands whose CR never comes
    bool Silent = false;                // answers nothing at all
    // Chip write times apply (off: every reply at once).
    bool WriteTimes = true;

    // Bytes in; the replies with their delays in microseconds.
    std::vector<TAvr910Reply> Feed(std::string_view data);
    // Device host interface: the same, delays rounded up to milliseconds.
    TOutputs OnBytes(std::string_view data) override;
    void OnLineSpeed(int baud) override { lineSpeed_ = baud; }

    const std::vector<TAvr910Exchange>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }
    bool InProgrammingMode() const { return progMode_; }
    char DeviceCode() const { return deviceCode_; }
    unsigned Address() const { return address_; }
    long NoiseBytes() const { return noise_; }

private:
    void Command(std::vector<TAvr910Reply>& out);
    std::uint8_t Spi(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, int& busyUs);

    TAvrChip chip_;
    std::string pending_;      // the command being received
    bool esc_ = false;
    bool progMode_ = false;
    char deviceCode_ = 0;
    unsigned address_ = 0;
    int lineSpeed_ = 0;
    long noise_ = 0;
    std::vector<TAvr910Exchange> log_;
};

// lumora-sim avr910 [options]
int RunAvr910(int argc, char** argv);

}  // namespace lumora::sim
