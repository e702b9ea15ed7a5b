/*
 * Turns a device's option table into parsing and usage text. Each taker closes over a reference to
 * the caller's variable and writes it only after its strict parse succeeds, so the variables must
 * outlive the table. ApplyOptions matches each argument to a table entry by exact name and feeds
 * it the following argument when the entry wants a value; ReadOptions wraps that with --help and
 * error reporting. QuitOnSignals routes SIGINT and SIGTERM into the Qt event loop through a socket
 * pair that the signal handler writes to.
 */
#include "core/Options.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

#include "serial/BaudRate.h"

namespace lumora::sim {

// strtoll skips leading blanks but must stop exactly at the text's end, so "12" passes while
// "12abc" and "-" fail because end stops on a non-terminator; overflow is caught through ERANGE
// before lo..hi is checked.
bool ParseWhole(const std::string& text, long long lo, long long hi, long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // Cleared first because strtoll only sets errno on failure, so a stale ERANGE would otherwise
    // refuse a good value.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || errno == ERANGE || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool ParseNumber(const std::string& text, double lo, double hi, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The negated test also refuses NaN, since every comparison with NaN is false; "inf" parses
    // but fails the range.
    if (*end != '\0' || !(v >= lo && v <= hi)) return false;
    out = v;
    return true;
}

// out is written only when the value fits, so a refused value leaves the default in place; the
// cast to int relies on lo..hi lying within int.
TTake Whole(long long lo, long long hi, int& out) {
    return [lo, hi, &out](const std::string& v) -> std::string {
        long long n = 0;
        if (!ParseWhole(v, lo, hi, n)) return v + " is not a whole number in " + std::to_string(lo) + ".." + std::to_string(hi);
        out = static_cast<int>(n);
        return {};
    };
}

TTake Number(double lo, double hi, double& out) {
    return [lo, hi, &out](const std::string& v) -> std::string {
        if (ParseNumber(v, lo, hi, out)) return {};
        char range[64];
        // %g keeps the range short in the refusal, e.g. "0..1e+07" for the --duration bound.
        std::snprintf(range, sizeof range, "%g..%g", lo, hi);
        return v + " is not a number in " + range;
    };
}

TTake Text(std::string& out) {
    return [&out](const std::string& v) {
        out = v;
        return std::string();
    };
}

TTake Flag(bool& out) {
    return [&out](const std::string&) {
        out = true;
        return std::string();
    };
}

TTake LineSpeed(int& out) {
    return [&out](const std::string& v) -> std::string {
        long long n = 0;
        // The 0..1'000'000 bound keeps the cast to int in range before IsValidBaudRate is asked.
        if (ParseWhole(v, 0, 1'000'000, n) && IsValidBaudRate(static_cast<int>(n))) {
            out = static_cast<int>(n);
            return {};
        }
        std::string speeds;
        for (int b : kBaudRates) speeds += (speeds.empty() ? "" : ", ") + std::to_string(b);
        return v + " is not a line speed (" + speeds + ")";
    };
}

bool ApplyOptions(const TOptions& table, const std::vector<std::string>& args, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const TOption* option = nullptr;
        // No break: if two entries share a name the last one wins; heading rows have an empty
        // Name, never match, and so their empty Take is never called.
        for (const TOption& o : table)
            if (!o.Name.empty() && o.Name == a) option = &o;
        if (!option) {
            error = "unknown option " + a;
            return false;
        }
        std::string value;
        if (!option->Value.empty()) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value (" + option->Value + ")";
                return false;
            }
            // The next argument is taken whatever it looks like, so "--lat -5" gives "-5"; a
            // flag's taker gets an empty string.
            value = args[++i];
        }
        if (const std::string why = option->Take(value); !why.empty()) {
            error = a + ": " + why;
            return false;
        }
    }
    return true;
}

std::string OptionUsage(const std::string& device, const std::string& about, const TOptions& table) {
    std::string usage = "usage: lumora-sim " + device + " [options]\n" + about + "\n";
    for (const TOption& o : table) {
        if (o.Name.empty()) {
            usage += o.Help + "\n";
            continue;
        }
        std::string head = "  " + o.Name + (o.Value.empty() ? "" : " " + o.Value);
        // Pads the option column to 24 characters with at least one space: "  --rate HZ" (11
        // characters) becomes 24, while a 30-character head gets just one space.
        head.resize(std::max<std::size_t>(head.size() + 1, 24), ' ');
        usage += head + o.Help + "\n";
    }
    usage += "  --help                this text\n";
    return usage;
}

int ReadOptions(const std::string& device, const std::string& about, const TOptions& table, int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    // --help or -h anywhere wins, even where it would be another option's value, and nothing is
    // applied.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(OptionUsage(device, about, table).c_str(), stdout);
            return 0;
        }
    std::string error;
    // -1 means go on; options taken before a refused one stay set, but the caller is told to stop
    // with 2.
    if (ApplyOptions(table, args, error)) return -1;
    std::fprintf(stderr, "lumora-sim %s: %s\n%s", device.c_str(), error.c_str(), OptionUsage(device, about, table).c_str());
    return 2;
}

namespace {
// [0] is the read end watched by the notifier, [1] the write end used by the handler; -1 until
// QuitOnSignals sets them up.
int signalPair[2] = {-1, -1};
void OnSignal(int) {
    const char c = 1;
    // One byte is enough to wake the notifier, and write may be called from a handler where Qt may
    // not; the result is dropped because bytes already queued wake it just the same.
    [[maybe_unused]] auto n = ::write(signalPair[1], &c, 1);
}
}  // namespace

void QuitOnSignals() {
    // A second call, or a failed socketpair, leaves things as they are and the signals keep their
    // default action.
    if (signalPair[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPair) != 0) return;
    // Parented to the application object, which owns it; hence the application must exist before
    // this call.
    auto* quit = new QSocketNotifier(signalPair[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(quit, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
}

}  // namespace lumora::sim
