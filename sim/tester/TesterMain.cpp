// lumora-sim tester: the tester box on a pseudo-terminal, with instruments on its channels.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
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
        "  --fault CMD=KIND[:MS][*N]    KIND none|wrong|late|garbage|cut|short|unknown|error for\n"
        "                          the command head CMD (#R0, #C?, #G, *RST, ...); MS for late;\n"
        "                          N replies, 0 = all (none: no reply, short: first line cut but\n"
        "                          ended, unknown: \"?>\", error: \"!>\")\n"
        "  --instrument-fault CH=KIND[:MS][*N]   the same for the instrument on channel CH\n"
        "  --silent                the box is switched off: it answers nothing\n"
        "  --paced                 bytes travel at the line's speed (10 bits a character)\n"
        "  --digital 0|1  --pulses N  --dial DIGITS  --qbus-absent\n"
        "  --verbose               log every line to stderr\n");
}

// A whole decimal number within lo..hi, nothing else.
bool ParseNumber(const std::string& text, int lo, int hi, int& value) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stoi(text);
    return value >= lo && value <= hi;
}

// TARGET=KIND[:MS][*N]
bool ParseFault(const std::string& text, std::string& target, TFault& fault) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    target = text.substr(0, eq);
    std::string kind = text.substr(eq + 1);
    if (const auto star = kind.find('*'); star != std::string::npos) {
        if (!ParseNumber(kind.substr(star + 1), 0, 1000000, fault.Count)) return false;
        kind.erase(star);
    }
    if (const auto colon = kind.find(':'); colon != std::string::npos) {
        if (!ParseNumber(kind.substr(colon + 1), 0, 3600000, fault.DelayMs)) return false;
        kind.erase(colon);
    }
    return FaultKindNamed(kind, fault.Kind) && fault.Kind != TFaultKind::None;
}

}  // namespace

int RunTester(int argc, char** argv) {
    TTesterModel model;
    std::vector<std::unique_ptr<TIdnInstrument>> instruments;
    std::string link;
    bool verbose = false;
    bool paced = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "lumora-sim tester: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        auto number = [&](int lo, int hi) {
            const std::string v = value();
            int n = 0;
            if (!ParseNumber(v, lo, hi, n)) {
                std::fprintf(stderr, "lumora-sim tester: %s: bad value '%s' (%d..%d)\n", a.c_str(), v.c_str(), lo, hi);
                std::exit(2);
            }
            return n;
        };
        if (a == "--link") link = value();
        else if (a == "--baud") model.State().Baud = number(50, 4000000);
        else if (a == "--delay") model.State().ReplyDelayMs = number(0, 3600000);
        else if (a == "--digital") model.State().DigitalIn = number(0, 1);
        else if (a == "--pulses") model.State().PulsesIn = number(0, 15);
        else if (a == "--dial") model.State().DialDigits = value();
        else if (a == "--qbus-absent") model.State().QConnected = false;
        else if (a == "--silent") model.State().Silent = true;
        else if (a == "--paced") paced = true;
        else if (a == "--verbose") verbose = true;
        else if (a == "--instrument" || a == "--prompt-instrument") {
            const std::string v = value();
            const auto eq = v.find('=');
            const int ch = eq == 1 ? v[0] - '0' : 0;
            if (ch < 1 || ch > 9) {
                std::fprintf(stderr, "lumora-sim tester: %s: bad value '%s' (CH=IDN, CH 1..9)\n", a.c_str(), v.c_str());
                return 2;
            }
            instruments.push_back(std::make_unique<TIdnInstrument>(v.substr(2), a == "--prompt-instrument"));
            model.Attach(ch, instruments.back().get());
        } else if (a == "--fault" || a == "--instrument-fault") {
            std::string target;
            TFault fault;
            int channel = 0;
            const std::string v = value();
            const bool instrument = a == "--instrument-fault";
            if (!ParseFault(v, target, fault) || (instrument && !ParseNumber(target, 1, 9, channel))) {
                std::fprintf(stderr, "lumora-sim tester: %s: bad value '%s' (%s=KIND[:MS][*N])\n", a.c_str(), v.c_str(),
                             instrument ? "CH" : "CMD");
                return 2;
            }
            if (instrument)
                model.SetInstrumentFault(channel, fault);
            else
                model.SetFault(target, fault);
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
    host.SetPaced(paced);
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
    return QCoreApplication::exec();
}

}  // namespace lumora::sim
