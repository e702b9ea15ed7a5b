// gps-monitor [--port COMn|/dev/...] [--baud N] [--language en|pl]: shows what a GPS receiver
// reports, live.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Language.h"
#include "MonitorWindow.h"
#include "QtNoise.h"
#include "platform/Prompt.h"

namespace {

// Gives tr() the GpsMonitor context that the usage text and messages are translated in.
struct GpsMonitor {
    Q_DECLARE_TR_FUNCTIONS(GpsMonitor)
};

// Only marked for translation here; it is translated at run time, once the language is installed.
constexpr const char* kUsage = QT_TRANSLATE_NOOP("GpsMonitor",
    "usage: gps-monitor [--port P] [--baud N] [--language L]\n"
    "Shows position, time, fix and satellites of a GPS receiver on a serial port (needs a display).\n"
    "  --port P       the receiver's port: COM1..COM256 or a device path; connects at start\n"
    "  --baud N       line speed, 110..256000 (default 4800)\n"
    "  --language L   the language of the window and the messages: en or pl (default: the\n"
    "                 Language setting of [Programs], else the system's locale)\n"
    "  --help         this text\n");

// Each message is one line on stderr, in UTF-8, behind the program's name.
void Say(const QString& text) { std::fputs(("gps-monitor: " + text + "\n").toUtf8().constData(), stderr); }

}  // namespace

int main(int argc, char** argv) {
    station::PrepareProgram();
    // The window needs a display; the help and the option errors do not (a widget application
    // without one would abort).
    const bool display = lumora::DisplayAvailable();
    // Either kind of application sits behind the same pointer, so language and option handling
    // work with or without a display.
    std::unique_ptr<QCoreApplication> app;
    if (display)
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    const QStringList args = app->arguments().mid(1);
    // The language goes in before the usage is translated, so both --help and the error messages
    // come out in the chosen language.
    if (QString error; !station::InstallLanguage(*app, station::LanguageOption(args), &error)) {
        Say(error);
        return 2;
    }
    const QString usage = GpsMonitor::tr(kUsage);
    QString port;
    int baud = 4800;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == "-h" || a == "--help") {
            std::fputs(usage.toUtf8().constData(), stdout);
            return 0;
        }
        // A value option consumes the next argument; when an option is repeated, the last value
        // wins.
        if ((a == "--port" || a == "--baud" || a == "--language") && i + 1 < args.size()) {
            const QString v = args[++i];
            if (a == "--language") continue;  // chosen above
            if (a == "--port") {
                port = v;
                continue;
            }
            bool ok = false;
            const int b = v.toInt(&ok);
            if (ok && b >= 110 && b <= 256000) {
                baud = b;
                continue;
            }
            Say(GpsMonitor::tr("--baud: %1 is not a line speed in 110..256000").arg(v));
            return 2;
        }
        // The --language=L form is skipped here just like --language and its value.
        if (a.startsWith("--language=")) continue;
        // A value option given as the last argument has no value to take.
        if (a == "--port" || a == "--baud" || a == "--language")
            Say(GpsMonitor::tr("%1 needs a value").arg(a) + "\n" + usage);
        else
            Say((a.startsWith('-') ? GpsMonitor::tr("unknown option %1") : GpsMonitor::tr("unknown argument %1")).arg(a) +
                "\n" + usage);
        return 2;
    }
    // --help and option errors are handled before this check, so they work without a display.
    if (!display) {
        Say(GpsMonitor::tr("no display for the window"));
        return 2;
    }

    // COM1 is only the field's starting text; the port is opened at start only when --port was
    // given.
    lumora::gpsmonitor::TMonitorWindow window(port.isEmpty() ? "COM1" : port, baud);
    window.show();
    if (!port.isEmpty()) window.Connect();
    return app->exec();
}
