// lumora-station: the operator's test station. See kStationUsage (StationOptions.cpp).
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <lumora/platform/Palette.h>
#include <lumora/platform/Prompt.h>
#include <lumora/platform/Settings.h>

#include "DbUrl.h"
#include "ResultQueue.h"
#include "ResultSender.h"
#include "StationOptions.h"
#include "StationWindow.h"

using namespace lumora;
using namespace station;

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QString error;
    const auto options = ReadStationOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "lumora-station: %s (lumora-station --help tells the options)\n", error.toUtf8().constData());
        return 2;
    }
    if (options->Help) {
        std::fputs(kStationUsage, stdout);
        return 0;
    }
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "lumora-station: no display: set DISPLAY (or QT_QPA_PLATFORM=offscreen)\n");
        return 2;
    }
    QApplication app(argc, argv);
    RegisterAll();

    TSettings stored("Station");
    TStationSettings settings;
    settings.Project = stored.ReadString("Project", "").ToQString();
    settings.Port = stored.ReadString("Port", "COM1").ToQString();
    settings.Database = stored.ReadString("Database", "").ToQString();
    settings.RetryMs = std::max(1, stored.ReadInteger("RetrySeconds", 10)) * 1000;
    if (options->Project) settings.Project = *options->Project;
    if (options->Port) settings.Port = *options->Port;
    if (options->Database) settings.Database = *options->Database;
    settings.DebugLog = options->DebugLog ? *options->DebugLog : stored.ReadString("DebugLog", "").ToQString();
    if (!settings.DebugLog.isEmpty() && (!QDir().mkpath(settings.DebugLog) || !QFileInfo(settings.DebugLog).isWritable())) {
        std::fprintf(stderr, "lumora-station: %s: the debug log's folder cannot be written\n", settings.DebugLog.toUtf8().constData());
        return 2;
    }
    if (UrlHasPassword(settings.Database)) {
        std::fprintf(stderr, "lumora-station: the Database setting holds a password: give it through PGPASSWORD, "
                             "~/.pgpass or the ODBC data source instead\n");
        return 2;
    }

    // One queue per tester: a second program on the same tester is refused here.
    TResultQueue queue;
    const QString queueFile = TResultQueue::FileFor(ConfigDir().ToQString(), settings.Port);
    if (!queue.Open(queueFile, error)) {
        std::fprintf(stderr, "lumora-station: the result queue cannot be opened: %s\n", error.toUtf8().constData());
        return 2;
    }
    TResultSender sender(queue, settings.Database, settings.RetryMs);
    // The queue's state on standard output too, for whoever watches the station's log.
    QObject::connect(&sender, &TResultSender::Changed, [&sender] {
        std::printf("lumora-station: queue %d%s%s\n", sender.Waiting(), sender.LastError().isEmpty() ? "" : ": ",
                    sender.LastError().toUtf8().constData());
        std::fflush(stdout);
    });
    TStationWindow window(settings, queue, sender);
    window.show();
    // Records left from before (a database that was down, a station that was stopped) go first.
    sender.SendPending();
    return app.exec();
}
