// lumora-sim tester: the tester box on a pseudo-terminal, with instruments on its channels.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "core/DeviceHost.h"
#include "core/Pty.h"
#include "tester/TesterModel.h"

namespace lumora::sim {

namespace {

int signalPipe[2] = {-1, -1};
void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}

void Usage() {
    std::printf(
        "usage: lumora-sim tester [options]\n"
        "  --link PATH             make PATH a symbolic link to the port\n"
        "  --baud N                the tester's line speed (9600); bytes sent at another speed\n"
        "                          are noise to it, as on a real line\n"
        "  --delay MS              wait before every reply (0)\n"
        "  --instrument CH=IDN     instrument on channel CH (1..9) answering *IDN? with IDN\n"
        "  --prompt-instrument CH=IDN   the same, with a \"=>\" prompt line after each answer\n"
        "  --fault CMD=KIND[:ARG][@K][*N]  KIND none|wrong|late|garbage|cut|text for the command\n"
        "                          head CMD (#R0, #C?, #G, *RST, ...) or one exact line (#Z21);\n"
        "                          ARG: MS for late, the reply line for text; the K sound replies\n"
        "                          before it pass; N replies spoiled, 0 = all\n"
        "  --wiring SPEC           the device under test: fixed (default) or a list of loopback,\n"
        "                          powered:K, stuck:0|1, pwm-offset:N\n"
        "  --reset-ms MS           time a reset takes (50)\n"
        "  --digital 0|1  --pulses N  --dial DIGITS  --qbus-absent\n"
        "  --verbose               log every line to stderr\n"
        "Lines on stdin while it runs: state | set digital|pulses|wiring|reset-ms|delay VALUE |\n"
        "fault CMD=KIND... | fault clear; each is answered with one line on stdout.\n");
}

// Takes a trailing mark + decimal number ("*2", "@3") off the text.
bool TakeCount(std::string& text, char mark, int& value) {
    const auto at = text.rfind(mark);
    if (at == std::string::npos || at + 1 >= text.size()) return false;
    for (std::size_t i = at + 1; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    value = std::atoi(text.c_str() + at + 1);
    text.erase(at);
    return true;
}

bool ParseFault(const std::string& text, std::string& head, TFault& fault) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    head = text.substr(0, eq);
    std::string kind = text.substr(eq + 1);
    TakeCount(kind, '*', fault.Count);
    TakeCount(kind, '@', fault.After);
    std::string arg;
    if (const auto colon = kind.find(':'); colon != std::string::npos) {
        arg = kind.substr(colon + 1);
        kind.erase(colon);
    }
    static const struct { const char* name; TFaultKind kind; } kinds[] = {
        {"none", TFaultKind::NoReply}, {"wrong", TFaultKind::WrongReply}, {"late", TFaultKind::LateReply},
        {"garbage", TFaultKind::Garbage}, {"cut", TFaultKind::CutLine}, {"text", TFaultKind::Text}};
    for (const auto& k : kinds)
        if (kind == k.name) {
            fault.Kind = k.kind;
            if (k.kind == TFaultKind::Text) fault.Text = arg;
            else if (!arg.empty()) fault.DelayMs = std::atoi(arg.c_str());
            return true;
        }
    return false;
}

std::string Joined(const int* values, int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += (i ? "," : "") + std::to_string(values[i]);
    return t;
}

// One line of the control channel; the answer line.
std::string Control(TTesterModel& model, const std::string& line) {
    TTesterState& s = model.State();
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (verb == "state" && rest.empty()) {
        return "channel=" + std::to_string(s.Channel) + " locked=" + std::to_string(s.Locked ? 1 : 0) +
               " digital-out=" + std::to_string(s.DigitalOut) + " pulse-out=" + std::to_string(s.PulseOut) +
               " analog=" + std::to_string(s.Analog) + " voltage=" + std::to_string(s.Voltage) +
               " module=" + std::to_string(s.Module) + " pin1=" + std::to_string(s.Pin1) + " pin2=" + std::to_string(s.Pin2) +
               " bus=" + std::string(1, s.Bus) + " generator=" + Joined(s.Generator + 1, 4) + " load=" + Joined(s.Load + 1, 2) +
               " supply=" + std::to_string(s.Supply) + " power=" + Joined(s.Power, 8) +
               " digital-in=" + std::to_string(s.Wiring.DigitalIn(s.DigitalIn, s.DigitalOut, s.Power)) +
               " pulses-in=" + std::to_string(s.Wiring.PulsesIn(s.PulsesIn, s.PulseOut, s.Power)) +
               " wiring=" + s.Wiring.Text();
    }
    if (verb == "set") {
        const auto sp = rest.find(' ');
        const std::string name = rest.substr(0, sp);
        const std::string value = sp == std::string::npos ? std::string() : rest.substr(sp + 1);
        char* end = nullptr;
        const long number = std::strtol(value.c_str(), &end, 10);
        const bool isNumber = !value.empty() && *end == '\0' && number >= 0;
        std::string error;
        if (name == "wiring") {
            if (!TWiring::Parse(value, s.Wiring, &error)) return "error: " + error;
        } else if (name == "digital" && isNumber && number <= 1) s.DigitalIn = static_cast<int>(number);
        else if (name == "pulses" && isNumber && number <= 15) s.PulsesIn = static_cast<int>(number);
        else if (name == "reset-ms" && isNumber) s.ResetMs = static_cast<int>(number);
        else if (name == "delay" && isNumber) s.ReplyDelayMs = static_cast<int>(number);
        else return "error: bad setting '" + rest + "'";
        return "ok";
    }
    if (verb == "fault") {
        if (rest == "clear") {
            model.ClearFaults();
            return "ok";
        }
        std::string head;
        TFault fault;
        if (!ParseFault(rest, head, fault)) return "error: bad fault '" + rest + "'";
        model.SetFault(head, fault);
        return "ok";
    }
    return "error: unknown command '" + line + "'";
}

}  // namespace

int RunTester(int argc, char** argv) {
    TTesterModel model;
    std::vector<std::unique_ptr<TIdnInstrument>> instruments;
    std::string link;
    bool verbose = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "lumora-sim tester: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--link") link = value();
        else if (a == "--baud") model.State().Baud = std::atoi(value().c_str());
        else if (a == "--delay") model.State().ReplyDelayMs = std::atoi(value().c_str());
        else if (a == "--digital") model.State().DigitalIn = std::atoi(value().c_str()) ? 1 : 0;
        else if (a == "--pulses") model.State().PulsesIn = std::atoi(value().c_str()) & 15;
        else if (a == "--dial") model.State().DialDigits = value();
        else if (a == "--reset-ms") model.State().ResetMs = std::atoi(value().c_str());
        else if (a == "--wiring") {
            std::string error;
            if (!TWiring::Parse(value(), model.State().Wiring, &error)) {
                std::fprintf(stderr, "lumora-sim tester: %s\n", error.c_str());
                return 2;
            }
        }
        else if (a == "--qbus-absent") model.State().QConnected = false;
        else if (a == "--verbose") verbose = true;
        else if (a == "--instrument" || a == "--prompt-instrument") {
            const std::string v = value();
            const auto eq = v.find('=');
            const int ch = eq == 1 ? v[0] - '0' : 0;
            if (ch < 1 || ch > 9) {
                std::fprintf(stderr, "lumora-sim tester: bad instrument '%s' (CH=IDN, CH 1..9)\n", v.c_str());
                return 2;
            }
            instruments.push_back(std::make_unique<TIdnInstrument>(v.substr(2), a == "--prompt-instrument"));
            model.Attach(ch, instruments.back().get());
        } else if (a == "--fault") {
            std::string head;
            TFault fault;
            const std::string v = value();
            if (!ParseFault(v, head, fault)) {
                std::fprintf(stderr, "lumora-sim tester: bad fault '%s'\n", v.c_str());
                return 2;
            }
            model.SetFault(head, fault);
        } else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "lumora-sim tester: unknown option '%s'\n", a.c_str());
            Usage();
            return 2;
        }
    }

    TPty pty;
    if (!link.empty() && !pty.LinkAs(link)) {
        std::fprintf(stderr, "lumora-sim tester: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
        return 1;
    }
    TDeviceHost host(model, pty);
    if (verbose)
        model.OnLine = [](int channel, const std::string& line) { std::fprintf(stderr, "tester[%d] < %s\n", channel, line.c_str()); };
    std::printf("%s\n", (link.empty() ? pty.Path() : link).c_str());
    std::fflush(stdout);

    // Ctrl-C and kill end the loop, so that the link is removed.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return 1;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    QSocketNotifier quit(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&quit, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    // The control channel: one command per line on stdin, one answer per line on stdout.
    std::string pending;
    QSocketNotifier control(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&control, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            control.setEnabled(false);  // no controller (or it went): the box runs on
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            std::printf("%s\n", Control(model, line).c_str());
            std::fflush(stdout);
        }
        if (pending.size() > 4096) pending.clear();
    });
    return QCoreApplication::exec();
}

}  // namespace lumora::sim
