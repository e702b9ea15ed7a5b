// lumora-sim gps: a GPS receiver on a pseudo-terminal, or a recorded stream on standard output.
#include <QCoreApplication>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <sys/ioctl.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/Pty.h"
#include "gps/GpsDevice.h"
#include "gps/GpsMain.h"

namespace lumora::sim {

namespace {

constexpr const char* Usage =
    "usage: lumora-sim gps [options]\n"
    "A GPS receiver driving a loop under a moving sky, sending NMEA 0183 (GGA, GLL, GSA, GSV,\n"
    "RMC, VTG) with the current UTC date and time on a pseudo-terminal.\n"
    "  --link PATH          also make PATH a symbolic link to the port\n"
    "  --duration S         stop after S seconds (default: until interrupted)\n"
    "  --record N           write N epochs to standard output at once instead, and stop\n"
    "  --start ISO          with --record: the first epoch's UTC time (default: now)\n"
    "  --rate HZ            position epochs per second, 1..10 (default 1)\n"
    "  --talker XX          talker letters (default GP)\n"
    "  --lat D --lon D      start point in degrees (default 52.2297 21.0122)\n"
    "  --speed MPS          speed along the loop (default 12)\n"
    "  --seed N             seed of the fault generator\n"
    "faults, each a probability 0..1:\n"
    "  --bad-checksum P     per sentence: one character damaged, the checksum left as it was\n"
    "  --cut P              per sentence: cut short, without its line end\n"
    "  --noise P            per sentence: a run of random bytes before it\n"
    "  --burst P            per epoch: hold the output back and send --burst-epochs N at once\n";

volatile std::sig_atomic_t stopRequested = 0;

}  // namespace

int RunGps(int argc, char** argv) {
    std::vector<std::string> rest;
    std::string link, start;
    double duration = 0;
    long record = -1;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n%s", a.c_str(), Usage);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "-h" || a == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (a == "--link") link = value();
        else if (a == "--start") start = value();
        else if (a == "--duration") duration = std::atof(value().c_str());
        else if (a == "--record") record = std::atol(value().c_str());
        else rest.push_back(a);
    }
    TGpsOptions options;
    std::string error;
    if (!ParseGpsOptions(rest, options, error)) {
        std::fprintf(stderr, "%s\n%s", error.c_str(), Usage);
        return 2;
    }

    if (record >= 0) {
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
        for (long i = 0; i < record; ++i) {
            const std::string bytes = model.NextEpoch();
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        }
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    TPty pty;
    TGpsDevice device(options);
    device.SetUnread([&pty] {
        int waiting = 0;
        return ::ioctl(pty.NearFd(), FIONREAD, &waiting) == 0 ? waiting : 0;
    });
    TDeviceHost host(device, pty);
    if (!link.empty() && !pty.LinkAs(link)) {
        std::fprintf(stderr, "cannot create the link %s\n", link.c_str());
        return 1;
    }
    std::printf("gps on %s%s%s (%d Hz, talker %s)\n", pty.Path().c_str(), link.empty() ? "" : " linked as ", link.c_str(),
                device.Model().Options().RateHz, device.Model().Options().Talker.c_str());
    std::fflush(stdout);
    QCoreApplication* app = QCoreApplication::instance();
    // A signal only raises a flag; the event loop looks at it.
    std::signal(SIGTERM, [](int) { stopRequested = 1; });
    std::signal(SIGINT, [](int) { stopRequested = 1; });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, app, [] {
        if (stopRequested) QCoreApplication::quit();
    });
    watch.start(100);
    if (duration > 0) QTimer::singleShot(static_cast<int>(duration * 1000), app, &QCoreApplication::quit);
    return app->exec();
}

}  // namespace lumora::sim
