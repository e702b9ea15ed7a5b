// lumora-sim gps: a GPS receiver on a pseudo-terminal, or a recorded stream on standard output.
#include <QCoreApplication>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <sys/ioctl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/Pty.h"
#include "gps/GpsDevice.h"
#include "gps/GpsMain.h"

namespace lumora::sim {

namespace {

constexpr const char* About =
    "A GPS receiver driving a loop under a moving sky, sending NMEA 0183 (GGA, GLL, GSA, GSV,\n"
    "RMC, VTG) with the current UTC date and time on a pseudo-terminal.";

}  // namespace

int RunGps(int argc, char** argv) {
    std::string link, start;
    double duration = 0;
    int record = -1;
    TGpsOptions options;
    // The general options come first and the model's own are appended, so one usage text lists
    // them all; record stays -1 unless --record is given, and that is what selects the recording
    // path.
    TOptions table = {
        {"--link", "PATH", "also make PATH a symbolic link to the port", Text(link)},
        {"--duration", "S", "stop after S seconds (default: until interrupted)", Number(0, 1e7, duration)},
        {"--record", "N", "write N epochs to standard output at once instead, and stop", Whole(0, 100'000'000, record)},
        {"--start", "ISO", "with --record: the first epoch's UTC time (default: now)", Text(start)},
    };
    for (TOption& o : GpsModelOptions(options)) table.push_back(std::move(o));
    // 0 after --help and 2 after a refused option end the program here; -1 falls through.
    if (const int rc = ReadOptions("gps", About, table, argc, argv); rc >= 0) return rc;

    if (record >= 0) {
        // Without --start a recording begins at the current second rounded down, whereas the live
        // device starts at the next whole second.
        std::int64_t startMs = (UtcNowMs() / 1000) * 1000;
        if (!start.empty()) {
            const QDateTime t = QDateTime::fromString(QString::fromStdString(start), Qt::ISODateWithMs);
            if (!t.isValid()) {
                std::fprintf(stderr, "--start: %s is not an ISO date and time\n", start.c_str());
                return 2;
            }
            startMs = t.toMSecsSinceEpoch();
        }
        TGpsReceiverModel model(options, startMs);
        // Epochs are written back to back with no wall-clock pacing; while a burst holds epochs
        // back NextEpoch returns empty strings, and they appear together when the burst is
        // released.
        for (int i = 0; i < record; ++i) {
            const std::string bytes = model.NextEpoch();
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        }
        // Exit status 1 when buffered output cannot be flushed.
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    TPty pty;
    TGpsDevice device(options);
    // FIONREAD on the held near end counts the bytes the listener has not read yet; if the ioctl
    // fails the count is 0, so epochs keep going out.
    device.SetUnread([&pty] {
        int waiting = 0;
        return ::ioctl(pty.NearFd(), FIONREAD, &waiting) == 0 ? waiting : 0;
    });
    TDeviceHost host(device, pty);
    // From before the link exists: a signal at any moment after it ends the loop and removes it.
    QuitOnSignals();
    // A refused link ends the run with status 1; nothing has been linked, so there is nothing to
    // remove.
    if (std::string why; !link.empty() && !pty.LinkAs(link, &why)) {
        std::fprintf(stderr, "lumora-sim gps: cannot link: %s\n", why.c_str());
        return 1;
    }
    std::printf("gps on %s%s%s (%d Hz, talker %s)\n", pty.Path().c_str(), link.empty() ? "" : " linked as ", link.c_str(),
                device.Model().Options().RateHz, device.Model().Options().Talker.c_str());
    std::fflush(stdout);
    QCoreApplication* app = QCoreApplication::instance();
    // With no --duration the loop runs until SIGINT or SIGTERM.
    if (duration > 0) QTimer::singleShot(static_cast<int>(duration * 1000), app, &QCoreApplication::quit);
    return app->exec();
}

}  // namespace lumora::sim
