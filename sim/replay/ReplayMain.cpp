// lumora-sim replay TRACE: a tester on a pseudo-terminal that answers as a recorded station's
// tester did (lumora-run --trace). Departures are printed on stdout as they are found; at the end
// (SIGINT/SIGTERM) the recording's step lines that never came and a count.
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Control.h"
#include "core/DeviceHost.h"
#include "core/Options.h"
#include "core/Pty.h"
#include "replay/ReplayModel.h"

namespace lumora::sim {

// Reads the trace, builds the replay and serves it on a pseudo-terminal. It returns 2 for a bad
// call or an unreadable or empty trace, and 1 when the link cannot be made or any departure was
// found, including the lines Finish reports at the end; otherwise it returns 0. With --verdicts it
// prints and returns before any port exists.
int RunReplay(int argc, char** argv) {
    std::string link, timing = "recorded";
    bool strict = false, paced = false, verdicts = false;
    const TOptions options = {
        {"--link", "PATH", "make PATH a symbolic link to the port", Text(link)},
        {"--timing", "recorded|fast", "answer after the recorded delays (default) or at once",
         [&](const std::string& v) -> std::string {
             // A non-empty return is the complaint against the value, and timing keeps its
             // default; an empty return accepts the value.
             if (v != "recorded" && v != "fast") return v + " is not recorded or fast";
             timing = v;
             return {};
         }},
        {"--strict", "", "answer nothing where the station departs from the recording", Flag(strict)},
        {"--paced", "", "bytes travel at the line's speed (10 bits a character)", Flag(paced)},
        {"--verdicts", "", "print the recording's verdicts (each run's and each step's) and end", Flag(verdicts)},
    };
    const std::string about =
        "A tester answering as the one recorded in TRACE (lumora-run --trace) did, on a pseudo-terminal.\n"
        "Each line the station sends gets the reply the same line got at the same place of the run (the\n"
        "step and the line's order in it); a line that departs from the recording is said on stdout\n"
        "(\"departure: run R, step S (TYPE), line L: expected ..., heard ...\") and answered as the\n"
        "recording's next line was, or not at all with --strict. At the end (SIGINT/SIGTERM) the\n"
        "recording's lines that never came are said and a count printed. Exit 0: no departure, 1: some.";
    // The trace comes first; the options follow.
    std::string file;
    // Only a first argument that does not start with '-' is taken as the trace, and it is removed
    // before the options are read; otherwise file stays empty and the call ends with status 2
    // below.
    if (argc >= 1 && argv[0][0] != '-') {
        file = argv[0];
        --argc;
        ++argv;
    }
    // A non-negative status from ReadOptions (help, or a bad option) ends the call with that
    // status; a negative one goes on.
    if (const int rc = ReadOptions("replay TRACE", about, options, argc, argv); rc >= 0) return rc;
    if (file.empty()) {
        std::fprintf(stderr, "lumora-sim replay: no trace given (lumora-sim replay TRACE [options])\n");
        return 2;
    }
    QFile in(QString::fromLocal8Bit(file.c_str()));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "lumora-sim replay: %s: %s\n", file.c_str(), in.errorString().toLocal8Bit().constData());
        return 2;
    }
    const QByteArray text = in.readAll();
    std::vector<TTraceRecord> records;
    // The whole file is read and parsed at once; a parse failure gives its reason and status 2.
    if (std::string why; !ReadTrace(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), records, why)) {
        std::fprintf(stderr, "lumora-sim replay: %s: %s\n", file.c_str(), why.c_str());
        return 2;
    }
    // --verdicts needs only the parsed recording, so it is answered before any check that the
    // station said something.
    TReplayModel model(records, timing == "fast" ? TReplayModel::TTiming::Fast : TReplayModel::TTiming::Recorded, strict);
    if (verdicts) {
        for (const std::string& v : model.RecordedOutcomes()) std::printf("%s\n", v.c_str());
        return 0;
    }
    // A recording with no station lines leaves nothing to compare, so it is refused as bad input.
    if (model.Units().empty()) {
        std::fprintf(stderr, "lumora-sim replay: %s: the station said nothing in this recording\n", file.c_str());
        return 2;
    }
    // Each departure is flushed at once, so a reader of stdout sees it when it is found, not at
    // exit.
    model.OnDeparture = [](const std::string& text) {
        std::printf("departure: %s\n", text.c_str());
        std::fflush(stdout);
    };

    // Installed before the port and link exist, so a signal at any later moment ends the exec loop
    // and the lines below still run.
    QuitOnSignals();
    TPty pty;
    if (std::string why; !link.empty() && !pty.LinkAs(link, &why)) {
        std::fprintf(stderr, "lumora-sim replay: cannot link: %s\n", why.c_str());
        return 1;
    }
    TDeviceHost host(model, pty);
    host.SetPaced(paced);
    // The first line on stdout is where to connect: the link when one was asked for, else the
    // pseudo-terminal's own path.
    std::printf("%s\n", (link.empty() ? pty.Path() : link).c_str());
    std::fflush(stdout);
    QCoreApplication::exec();
    // Finish adds its departure for the step lines never heard, so the count and exit status below
    // include them.
    model.Finish();
    std::printf("replay: %d line(s) answered as recorded, %d departure(s)\n", model.Matched(), model.Departures());
    std::fflush(stdout);
    return model.Departures() == 0 ? 0 : 1;
}

}  // namespace lumora::sim
