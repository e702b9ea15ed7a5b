// lumora-sim tester: the tester box on a pseudo-terminal, with instruments on its channels.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/DeviceHost.h"
#include "core/Options.h"
#include "core/Pty.h"
#include "tester/TesterModel.h"

namespace lumora::sim {

namespace {

// "TARGET=KIND[:MS][*N]": a fault for TARGET (a command head, or a channel); false when the
// text is not one.
bool ParseFault(const std::string& text, std::string& head, TFault& fault) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    head = text.substr(0, eq);
    std::string kind = text.substr(eq + 1);
    long long n = 0;
    if (const auto star = kind.find('*'); star != std::string::npos) {
        if (!ParseWhole(kind.substr(star + 1), 0, 1'000'000, n)) return false;
        fault.Count = static_cast<int>(n);
        kind.erase(star);
    }
    if (const auto colon = kind.find(':'); colon != std::string::npos) {
        if (!ParseWhole(kind.substr(colon + 1), 0, 600'000, n)) return false;
        fault.DelayMs = static_cast<int>(n);
        kind.erase(colon);
    }
    return FaultKindNamed(kind, fault.Kind) && fault.Kind != TFaultKind::None;
}

}  // namespace

int RunTester(int argc, char** argv) {
    TTesterModel model;
    std::vector<std::unique_ptr<TIdnInstrument>> instruments;
    std::string link;
    bool verbose = false, qbusAbsent = false, silent = false, paced = false;
    auto instrument = [&](bool prompt) -> TTake {
        return [&, prompt](const std::string& v) -> std::string {
            const int ch = v.size() >= 2 && v[1] == '=' ? v[0] - '0' : 0;
            if (ch < 1 || ch > 9) return v + " is not CH=IDN with CH 1..9";
            instruments.push_back(std::make_unique<TIdnInstrument>(v.substr(2), prompt));
            model.Attach(ch, instruments.back().get());
            return {};
        };
    };
    const TOptions options = {
        {"--link", "PATH", "make PATH a symbolic link to the port", Text(link)},
        {"--baud", "N", "the tester's line speed (9600); bytes sent at another speed are noise to it, as on a real line",
         LineSpeed(model.State().Baud)},
        {"--delay", "MS", "wait before every reply (0)", Whole(0, 60'000, model.State().ReplyDelayMs)},
        {"--instrument", "CH=IDN", "instrument on channel CH (1..9) answering *IDN? with IDN", instrument(false)},
        {"--prompt-instrument", "CH=IDN", "the same, with a \"=>\" prompt line after each answer", instrument(true)},
        {"--fault", "CMD=KIND[:MS][*N]",
         "KIND none|wrong|late|garbage|cut|short|unknown|error for the command head CMD (#R0, #C?, #G, *RST, ...); "
         "MS for late; N replies, 0 = all (none: no reply, short: the first line cut but ended, unknown: \"?>\", "
         "error: \"!>\")",
         [&](const std::string& v) -> std::string {
             std::string head;
             TFault fault;
             if (!ParseFault(v, head, fault)) return v + " is not CMD=KIND[:MS][*N]";
             model.SetFault(head, fault);
             return {};
         }},
        {"--instrument-fault", "CH=KIND[:MS][*N]", "the same for the instrument on channel CH (1..9)",
         [&](const std::string& v) -> std::string {
             std::string target;
             TFault fault;
             long long channel = 0;
             if (!ParseFault(v, target, fault) || !ParseWhole(target, 1, 9, channel)) return v + " is not CH=KIND[:MS][*N]";
             model.SetInstrumentFault(static_cast<int>(channel), fault);
             return {};
         }},
        {"--silent", "", "the box is switched off: it answers nothing", Flag(silent)},
        {"--paced", "", "bytes travel at the line's speed (10 bits a character)", Flag(paced)},
        {"--digital", "0|1", "the digital input's level", Whole(0, 1, model.State().DigitalIn)},
        {"--pulses", "N", "the pulse inputs, 0..15", Whole(0, 15, model.State().PulsesIn)},
        {"--dial", "DIGITS", "the digits the dial capture reports", Text(model.State().DialDigits)},
        {"--qbus-absent", "", "no QBus device on the bus", Flag(qbusAbsent)},
        {"--verbose", "", "log every line to stderr", Flag(verbose)},
    };
    if (const int rc = ReadOptions("tester", "The tester box with instruments on its channels, on a pseudo-terminal.", options, argc, argv);
        rc >= 0)
        return rc;
    if (qbusAbsent) model.State().QConnected = false;
    model.State().Silent = silent;

    // Ctrl-C and kill end the loop, so that the link is removed; from before the link exists, so
    // that a signal at any moment after it finds the handler.
    QuitOnSignals();
    TPty pty;
    if (std::string why; !link.empty() && !pty.LinkAs(link, &why)) {
        std::fprintf(stderr, "lumora-sim tester: cannot link: %s\n", why.c_str());
        return 1;
    }
    TDeviceHost host(model, pty);
    host.SetPaced(paced);
    if (verbose)
        model.OnLine = [](int channel, const std::string& line) { std::fprintf(stderr, "tester[%d] < %s\n", channel, line.c_str()); };
    std::printf("%s\n", (link.empty() ? pty.Path() : link).c_str());
    std::fflush(stdout);
    return QCoreApplication::exec();
}

}  // namespace lumora::sim
