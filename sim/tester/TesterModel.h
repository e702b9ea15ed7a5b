#pragma once
// The tester box as a state machine: lines in, replies out. It answers every command of its line
// protocol, keeps the state behind them, routes the line to the instrument on a selected channel
// ("#R" + digit), hands the line to a device programmer between "#L1" and "#UNLOCK_TESTER", and
// can be told to misbehave per command or per instrument (silence, a wrong, late, garbled or cut
// reply), or to be switched off altogether.

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/DeviceHost.h"
#include "core/Fault.h"
#include "tester/QBusDevice.h"
#include "tester/Wiring.h"

namespace lumora::sim {

// An instrument that answers "*IDN?" with its identity; one with a prompt follows every answer
// with "=>" and answers anything it does not know with "?>".
class TIdnInstrument : public TDeviceModel {
public:
    TIdnInstrument(std::string identity, bool prompt) : identity_(std::move(identity)), prompt_(prompt) {}
    TOutputs OnBytes(std::string_view data) override;
    const std::vector<std::string>& Heard() const { return heard_; }

private:
    std::string identity_;
    bool prompt_;
    std::string partial_;
    std::vector<std::string> heard_;
};

struct TTesterState {
    int Baud = 9600;  // the tester's own line speed; lines at another speed are noise to it
    bool Silent = false;  // switched off: hears nothing, answers nothing, instruments included
    int ReplyDelayMs = 0;
    int ResetMs = 50;
    int Channel = 0;
    bool Locked = false;  // the line belongs to the programmer
    TWiring Wiring;       // the device under test between the outputs and the inputs
    int DigitalIn = 0;    // "#C?" without a wiring that drives it
    int DigitalOut = 0;   // "#C" + 0/1
    int PulsesIn = 0;     // "#P?", 0..15, without a wiring that drives it
    int PulseOut = 0;     // "#P" + hex digit
    int Analog = 0;       // "#A" + 0..2
    int Voltage = 0;      // "#V" + 0..5
    int Module = 0, Pin1 = 0, Pin2 = 0;  // "#M" + three hex digits
    char Bus = 'Z';                      // '0', '1' or 'Z'
    int Generator[10] = {};              // "#G" + digit + level
    int Load[10] = {};                   // "#I" + digit + level
    int Supply = 0;                      // "#U1" + level
    int Power[8] = {};                   // "#Z" + output + state
    // Dial capture: the device's dialling is watched from "#DS" until "#DE".
    bool Capturing = false;
    std::int64_t CaptureFrom = 0;  // the device's clock at "#DS"
    std::size_t CaptureCount = 0;  // the numbers it had dialled by then
    char DialEnd = '#';
    std::vector<std::string> TemperatureLines = {"T1 24.5 C", "T2 25.0 C", "T3 23.8 C"};
    std::vector<std::string> VersionLines = {"TESTER-SIM 2.3", "BOOT 1.1", "QBUS 1.07", "2026-01-15"};
    std::string Identity = "LUMORA,TESTER-SIM,0001,2.3";
};

class TTesterModel : public TDeviceModel {
public:
    TTesterModel();
    TTesterState& State() { return state_; }
    // The device under test on the QBus, which also dials by voice.
    TQBusDevice& QBus() { return qbus_; }
    // Instruments and the programmer are not owned.
    void Attach(int channel, TDeviceModel* instrument);
    void AttachProgrammer(TDeviceModel* programmer) { programmer_ = programmer; }
    // Faults per command, named by the command's head: "#R", "#R0", "#C?", "#C", "#P?", "#P",
    // "#A", "#V", "#M", "#B", "#G", "#I", "#U", "#Z", "#Q?", "#QR0", "#Q", "#DS", "#DD?", "#DE",
    // "#L1", "#UNLOCK_TESTER", "*RST", "#TEMP?", "#WER?", "*IDN?" (the tester's own), by a QBus
    // line's own head ("#QAR", "#QNR?", ... as TQBusDevice::Head names them), which goes before
    // "#Q", or by one exact line ("#Z21", "#G124"), which goes before both.
    void SetFault(const std::string& command, TFault fault) { faults_.Set(command, fault); }
    // Faults of the instrument on a channel (1..9), on what it answers to the lines routed to it;
    // the count is of its replies.
    void SetInstrumentFault(int channel, TFault fault) { instrumentFaults_.Set(channel, fault); }
    // Both kinds.
    void ClearFaults() {
        faults_.Clear();
        instrumentFaults_.Clear();
    }
    // The head a line is filed under, or "" for a line the tester does not know.
    static std::string Head(const std::string& line);
    // Every line the tester itself took (not those passed to an instrument).
    const std::vector<std::string>& Lines() const { return lines_; }
    // Told of every line that arrives, with the channel it goes to (0: the tester itself; -1:
    // bytes sent at another speed, which the box cannot read).
    std::function<void(int channel, const std::string& line)> OnLine;

    TOutputs OnBytes(std::string_view data) override;
    void OnLineSpeed(int baud) override;

private:
    TOutputs Line(const std::string& line);
    // The replies (without line ends) to a line of the tester's own.
    std::vector<std::string> Answer(const std::string& line, int& extraDelay);
    TOutputs Locked(std::string_view data);

    TTesterState state_;
    TTesterState initial_;
    TQBusDevice qbus_;
    std::map<int, TDeviceModel*> instruments_;
    TDeviceModel* programmer_ = nullptr;
    TFaultTable<std::string> faults_;
    TFaultTable<int> instrumentFaults_;
    std::vector<std::string> lines_;
    std::string partial_;
    std::string lockedTail_;
    bool lockLf_ = false;  // "#L1" ended a read with its CR
    int speed_ = 0;
};

// lumora-sim tester [options]
int RunTester(int argc, char** argv);

}  // namespace lumora::sim
