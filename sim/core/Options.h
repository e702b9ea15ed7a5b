#pragma once
// The command lines of the simulated devices. Each device lists its options in a table; one
// parser applies them, refuses a value that does not parse naming the option, and makes the
// device's usage text from the same table.

#include <functional>
#include <string>
#include <vector>

namespace lumora::sim {

// Takes an option's value (empty for a flag); returns why it is refused, or nothing.
using TTake = std::function<std::string(const std::string& value)>;

struct TOption {
    std::string Name;   // "--auto-edit"; empty: Help is a heading line of the usage
    std::string Value;  // the value's name in the usage ("MS"); empty: a flag without a value
    std::string Help;
    TTake Take;
};
using TOptions = std::vector<TOption>;

// Takers for the usual kinds of value; each refusal names the range it wanted.
TTake Whole(long long lo, long long hi, int& out);
TTake Number(double lo, double hi, double& out);
TTake Text(std::string& out);
TTake Flag(bool& out);
// A line speed the serial components accept.
TTake LineSpeed(int& out);

// Strict readings: the whole text must be the number, within lo..hi.
bool ParseWhole(const std::string& text, long long lo, long long hi, long long& out);
bool ParseNumber(const std::string& text, double lo, double hi, double& out);

// Applies args to the table; false with why (naming the option) at the first that does not fit.
bool ApplyOptions(const TOptions& table, const std::vector<std::string>& args, std::string& error);
// "usage: lumora-sim DEVICE [options]", the device's description, then one line per option.
std::string OptionUsage(const std::string& device, const std::string& about, const TOptions& table);
// The front of a device's program (argv holds the options only): --help prints the usage and
// gives 0; an option that does not fit prints why and the usage on stderr and gives 2;
// otherwise -1: go on.
int ReadOptions(const std::string& device, const std::string& about, const TOptions& table, int argc, char** argv);

// SIGINT and SIGTERM end the application's event loop (through a socket pair: a signal handler
// may only write). Call once the application object exists.
void QuitOnSignals();

}  // namespace lumora::sim
