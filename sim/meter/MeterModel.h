#pragma once
// A bench multimeter's remote interface: one command per line, a query answered by its reply line
// and a prompt line, a setting by a prompt line ("=>" done, "?>" not a command, "!>" not possible
// now). It measures DC and AC volts and amperes, resistance and frequency at three reading rates
// with their ranges, ranges itself or keeps a fixed range, records a minimum or maximum, and
// writes readings in engineering notation ("+1.2345E+0", overload "+1E+9").
//
// What it measures is the test's: a true value per function, optionally with noise or as a
// scripted series (one value per reading). It can be told to misbehave: silent, echoing each
// line, spoiling the replies to a command (late, garbled, a wrong prompt, ...), ignoring a setting
// a number of times, or overloaded.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/DeviceHost.h"
#include "core/Fault.h"

namespace lumora::sim {

struct TMeterFunction {
    const char* Name;          // the command that selects it, and what FUNC1? answers
    int SettleMs;              // before a reading is steady after the function or range changed
    std::vector<double> Full;  // full scale of ranges 1..N at the medium and fast rates
    std::vector<double> Slow;  // the same at the slow rate
};
// The functions the meter knows, in a table; nullptr when the name is not one.
const TMeterFunction* FindMeterFunction(const std::string& name);

class TMeterModel : public TDeviceModel {
public:
    explicit TMeterModel(std::string identity = "LUMORA-SIM, METER45, 0001, 1.6 D1.0");

    TOutputs OnBytes(std::string_view data) override;

    // ---- what the meter measures --------------------------------------------------------
    void SetValue(const std::string& function, double value) { values_[function] = value; }
    double Value(const std::string& function) const;
    // One value per reading taken, before the true value comes back.
    void SetSeries(const std::string& function, std::vector<double> values);
    void SetNoise(double sigma) { noise_ = sigma; }

    // ---- misbehaving ------------------------------------------------------------------
    void SetSilent(bool v) { silent_ = v; }
    void SetEcho(bool v) { echo_ = v; }
    // The next `times` commands with this word ("RATE", "RANGE", "MAX", ...) are acknowledged and
    // not carried out.
    void Ignore(const std::string& word, int times) { ignore_[word] = times; }
    // The next `readings` readings are an overload (-1: all of them).
    void SetOverload(int readings) { overload_ = readings; }
    // Spoils the replies to a command, by its first word ("MEAS1?", "RATE", "*IDN?").
    void SetFault(const std::string& word, TFault fault) { faults_.Set(word, fault); }
    void ClearFaults() {
        faults_.Clear();
        ignore_.clear();
        overload_ = 0;
    }
    void SetSettle(const std::string& function, int ms) { settle_[function] = ms; }

    // One setting in words, as the command lines and control channels give it:
    //   value FUNC=V | series FUNC=V,V,... | noise SIGMA | settle FUNC=MS | echo on|off |
    //   silent on|off | ignore WORD*N | overload N (-1: always) | fault WORD=KIND[:ARG][@K][*N] |
    //   fault clear | identity TEXT
    // (a ":" may stand for the blank after the first word). False with why when it is not one.
    bool Configure(const std::string& setting, std::string& error);
    static const char* ConfigureHelp();

    // ---- what it is doing ---------------------------------------------------------------
    std::string Function() const { return function_->Name; }
    char Rate() const { return rate_; }
    bool Auto() const { return auto_; }
    int Range() const { return range_; }
    int Mod() const { return recording_ ? shown_ : 0; }
    // Every line it heard, kept and told.
    const std::vector<std::string>& Heard() const { return heard_; }
    std::function<void(const std::string& line)> OnLine;
    // A steady clock in milliseconds (a test may put its own).
    std::function<std::int64_t()> Clock;

    // The reading period at a rate letter, in milliseconds.
    static int PeriodMs(char rate);

private:
    // The reply lines and prompt to one command, and how long before they come.
    struct TAnswer {
        std::vector<std::string> Lines;
        std::string Prompt = "=>";
        int DelayMs = 0;
    };
    TAnswer Command(const std::string& line);
    void Reset();
    void Changed();  // function or range changed: the reading settles again
    double Sample();
    std::string Reading(double value);
    const std::vector<double>& Ranges() const;
    bool Ignored(const std::string& word);

    std::string identity_;
    const TMeterFunction* function_;
    char rate_ = 'M';
    bool auto_ = true;
    int range_ = 1;
    bool recording_ = false;
    int shown_ = 0;  // 1 MIN, 2 MAX
    double min_ = 0, max_ = 0, last_ = 0;
    bool haveLast_ = false;
    std::int64_t changedAt_ = 0;

    std::map<std::string, double> values_;
    std::map<std::string, std::deque<double>> series_;
    std::map<std::string, int> settle_;
    double noise_ = 0;
    std::mt19937 random_{1234};

    bool silent_ = false, echo_ = false;
    std::map<std::string, int> ignore_;
    int overload_ = 0;
    TFaultTable<std::string> faults_;

    std::string partial_;
    std::vector<std::string> heard_;
};

// lumora-sim meter [options]
int RunMeter(int argc, char** argv);

}  // namespace lumora::sim
