// gps-monitor [--port COMn|/dev/...] [--baud N]: shows what a GPS receiver reports, live.
#include <QApplication>
#include <QCommandLineParser>

#include "MonitorWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription("Shows position, time, fix and satellites of a GPS receiver on a serial port.");
    p.addHelpOption();
    p.addOption({"port", "The receiver's port: COM1..COM8 or a device path; connects at start.", "PORT"});
    p.addOption({"baud", "Line speed (default 4800).", "BAUD", "4800"});
    p.process(app);

    // Without --port the window starts on COM1 but does not connect. The baud comes from the
    // option's "4800" default, and a non-numeric value becomes 0 through toInt.
    lumora::gpsmonitor::TMonitorWindow window(p.isSet("port") ? p.value("port") : "COM1", p.value("baud").toInt());
    window.show();
    // Connects only when a port was given, after the window is shown.
    if (p.isSet("port")) window.Connect();
    return app.exec();
}
