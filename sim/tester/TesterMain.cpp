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

#include "avr910/Avr910Model.h"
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
        "  --fault CMD=KIND[:MS][*N]    KIND none|wrong|late|garbage|cut for the command head CMD\n"
        "                          (#R0, #C?, #G, *RST, ...); MS for late; N replies, 0 = all\n"
        "  --digital 0|1  --pulses N  --dial DIGITS  --qbus-absent\n"
        "  --programmer PART       an AVR910 programmer with this chip (lumora-sim avr910\n"
        "                          --help lists them) takes the line between #L1 and\n"
        "                          #UNLOCK_TESTER\n"
        "  --verbose               log every line to stderr\n");
}

bool ParseFault(const std::string& text, std::string& head, TFault& fault) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    head = text.substr(0, eq);
    std::string kind = text.substr(eq + 1);
    if (const auto star = kind.find('*'); star != std::string::npos) {
        fault.Count = std::atoi(kind.c_str() + star + 1);
        kind.erase(star);
    }
    if (const auto colon = kind.find(':'); colon != std::string::npos) {
        fault.DelayMs = std::atoi(kind.c_str() + colon + 1);
        kind.erase(colon);
    }
    static const struct { const char* name; TFaultKind kind; } kinds[] = {
        {"none", TFaultKind::NoReply}, {"wrong", TFaultKind::WrongReply}, {"late", TFaultKind::LateReply},
        {"garbage", TFaultKind::Garbage}, {"cut", TFaultKind::CutLine}};
    for (const auto& k : kinds)
        if (kind == k.name) {
            fault.Kind = k.kind;
            return true;
        }
    return false;
}

}  // namespace

int RunTester(int argc, char** argv) {
    TTesterModel model;
    std::vector<std::unique_ptr<TIdnInstrument>> instruments;
    std::unique_ptr<TAvr910Model> programmer;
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
        else if (a == "--qbus-absent") model.State().QConnected = false;
        else if (a == "--verbose") verbose = true;
        else if (a == "--programmer") {
            const std::string v = value();
            const TAvrPart* part = FindAvrPart(v);
            if (!part) {
                std::fprintf(stderr, "lumora-sim tester: unknown programmer part '%s'\n", v.c_str());
                return 2;
            }
            programmer = std::make_unique<TAvr910Model>(*part);
            model.AttachProgrammer(programmer.get());
        } else if (a == "--instrument" || a == "--prompt-instrument") {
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
    return QCoreApplication::exec();
}

}  // namespace lumora::sim
