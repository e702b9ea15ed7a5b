// lumora-sim meter: the bench meter on a pseudo-terminal of its own.
#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "core/Control.h"
#include "core/DeviceHost.h"
#include "core/Options.h"
#include "core/Pty.h"
#include "meter/MeterModel.h"

namespace lumora::sim {

// Builds the meter model, turns its settings into command-line options, opens the pseudo-terminal,
// prints its path and runs the Qt event loop until a signal quits it; returns 1 when the link
// cannot be made.
int RunMeter(int argc, char** argv) {
    TMeterModel model;
    std::string link;
    bool paced = false, verbose = false;
    // Each setting of the model is an option of the same name.
    auto setting = [&](const char* verb) -> TTake {
        // verb is captured by value because this closure outlives the call to setting; model is
        // captured by reference and lives until RunMeter returns. An empty string means the
        // setting was taken, anything else is Configure's error.
        return [&model, verb](const std::string& v) {
            std::string error;
            return model.Configure(std::string(verb) + " " + v, error) ? std::string() : error;
        };
    };
    const TOptions options = {
        {"--link", "PATH", "make PATH a symbolic link to the port", Text(link)},
        {"--paced", "", "bytes travel at the line's speed (10 bits a character)", Flag(paced)},
        {"--value", "FUNC=V", "the true value of a function (VDC VAC ADC AAC OHMS FREQ)", setting("value")},
        {"--series", "FUNC=V,V,...", "one value per reading, then the true value again", setting("series")},
        {"--noise", "SIGMA", "gaussian noise on every reading", setting("noise")},
        {"--settle", "FUNC=MS", "time a reading needs to settle after the function or range changed", setting("settle")},
        {"--echo", "on|off", "echo every line before its reply", setting("echo")},
        {"--silent", "on|off", "answer nothing", setting("silent")},
        {"--ignore", "WORD*N", "acknowledge the next N commands WORD (RATE, RANGE, MAX, ...) and not carry them out",
         setting("ignore")},
        {"--overload", "N", "the next N readings are an overload, -1: all", setting("overload")},
        {"--fault", "WORD=KIND[:ARG][@K][*N]",
         "spoil the replies to the command WORD (MEAS1?, RATE, *IDN?): none|wrong|late|garbage|cut|short|unknown|error|text",
         setting("fault")},
        {"--identity", "TEXT", "the answer to *IDN?", setting("identity")},
        {"--verbose", "", "log every line to stderr", Flag(verbose)},
    };
    const std::string about = std::string("A bench multimeter on a pseudo-terminal.\nLines on stdin while it runs: state | ") +
                              TMeterModel::ConfigureHelp() + "; each is answered with one line on stdout.";
    // A result of 0 or more is the exit code to return at once; below 0 the run goes on.
    if (const int rc = ReadOptions("meter", about, options, argc, argv); rc >= 0) return rc;

    QuitOnSignals();
    TPty pty;
    // The link is made before the path is printed, so a caller that asked for a link is shown the
    // link and not the pseudo-terminal.
    if (std::string why; !link.empty() && !pty.LinkAs(link, &why)) {
        std::fprintf(stderr, "lumora-sim meter: cannot link: %s\n", why.c_str());
        return 1;
    }
    TDeviceHost host(model, pty);
    host.SetPaced(paced);
    // Flushed at once because stdout may be a pipe, where the line would otherwise stay in the
    // buffer.
    std::printf("%s\n", (link.empty() ? pty.Path() : link).c_str());
    std::fflush(stdout);
    // "state" reports the function, rate letter, auto as 0 or 1, range and MIN/MAX mode. Any other
    // line is a Configure setting, answered "ok" or "error: " with the reason.
    const auto control = ListenForControl([&](const std::string& line) {
        if (line == "state")
            return "function=" + model.Function() + " rate=" + std::string(1, model.Rate()) +
                   " auto=" + std::to_string(model.Auto() ? 1 : 0) + " range=" + std::to_string(model.Range()) +
                   " mod=" + std::to_string(model.Mod());
        std::string error;
        return model.Configure(line, error) ? std::string("ok") : "error: " + error;
    });
    // Logs each complete line from the port as OnBytes takes it.
    if (verbose) model.OnLine = [](const std::string& line) { std::fprintf(stderr, "meter < %s\n", line.c_str()); };
    return QCoreApplication::exec();
}

}  // namespace lumora::sim
