// gps-monitor [--port COMn|/dev/...] [--baud N]: shows what a GPS receiver reports, live.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "MonitorWindow.h"
#include "platform/Prompt.h"

namespace {

constexpr const char* kUsage =
    "usage: gps-monitor [--port P] [--baud N]\n"
    "Shows position, time, fix and satellites of a GPS receiver on a serial port (needs a display).\n"
    "  --port P   the receiver's port: COM1..COM256 or a device path; connects at start\n"
    "  --baud N   line speed, 110..256000 (default 4800)\n"
    "  --help     this text\n";

}  // namespace

int main(int argc, char** argv) {
    QString port;
    int baud = 4800;
    // Read before the application exists: without a display it would abort.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if ((a == "--port" || a == "--baud") && i + 1 < argc) {
            const std::string v = argv[++i];
            if (a == "--port") {
                port = QString::fromLocal8Bit(v.c_str());
                continue;
            }
            char* end = nullptr;
            const long b = std::strtol(v.c_str(), &end, 10);
            if (!v.empty() && *end == '\0' && b >= 110 && b <= 256000) {
                baud = static_cast<int>(b);
                continue;
            }
            std::fprintf(stderr, "gps-monitor: --baud: %s is not a line speed in 110..256000\n", v.c_str());
            return 2;
        }
        if (a == "--port" || a == "--baud")
            std::fprintf(stderr, "gps-monitor: %s needs a value\n%s", a.c_str(), kUsage);
        else
            std::fprintf(stderr, "gps-monitor: unknown %s %s\n%s", a.rfind("-", 0) == 0 ? "option" : "argument", a.c_str(), kUsage);
        return 2;
    }
    if (!lumora::DisplayAvailable()) {
        std::fprintf(stderr, "gps-monitor: no display for the window\n");
        return 2;
    }

    QApplication app(argc, argv);
    lumora::gpsmonitor::TMonitorWindow window(port.isEmpty() ? "COM1" : port, baud);
    window.show();
    if (!port.isEmpty()) window.Connect();
    return app.exec();
}
