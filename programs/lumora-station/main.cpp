// lumora-station: the operator's test station. See StationUsage (StationOptions.cpp).
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <lumora/platform/Palette.h>
#include <lumora/platform/Prompt.h>
#include <lumora/platform/Settings.h>
#include <lumora/serial/LineTrace.h>

#include "Language.h"
#include "QtNoise.h"
#include "ResultQueue.h"
#include "ResultSender.h"
#include "StationOptions.h"
#include "StationWindow.h"

using namespace lumora;
using namespace station;

namespace {
int Refuse(const QString& why) {
    std::fprintf(stderr, "lumora-station: %s\n", why.toUtf8().constData());
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    PrepareProgram();
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QString error;
    auto options = ReadStationOptions(args, error);
    if (!options || options->Help || !DisplayAvailable()) {
        // Said in the language chosen, without a window.
        QCoreApplication core(argc, argv);
        QString languageError;
        const bool languageOk = InstallLanguage(core, LanguageOption(args), &languageError);
        options = ReadStationOptions(args, error);
        if (!options)
            return Refuse(QCoreApplication::translate("station", "%1 (lumora-station --help tells the options)").arg(error));
        if (!languageOk) return Refuse(languageError);
        if (!options->Help)
            return Refuse(QCoreApplication::translate("station", "no display: set DISPLAY (or QT_QPA_PLATFORM=offscreen)"));
        std::fputs(StationUsage().toUtf8().constData(), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    if (!InstallLanguage(app, LanguageOption(args), &error)) return Refuse(error);
    RegisterAll();

    const TStationSettings settings = StationSettings(*options);
    if (!settings.DebugLog.isEmpty() && (!QDir().mkpath(settings.DebugLog) || !QFileInfo(settings.DebugLog).isWritable()))
        return Refuse(QCoreApplication::translate("station", "%1: the debug log's folder cannot be written").arg(settings.DebugLog));
    // What goes on every record is checked before anything is tested.
    if (const QString why = StationSettingsProblem(settings); !why.isEmpty()) return Refuse(why);

    // One queue per tester: a second program on the same tester is refused here.
    TResultQueue queue;
    const QString queueFile = TResultQueue::FileFor(ConfigDir().ToQString(), settings.Port);
    if (!queue.Open(queueFile, error)) return Refuse(QCoreApplication::translate("station", "the result queue cannot be opened: %1").arg(error));
    TResultSender sender(queue, settings.Database, settings.RetryMs);
    // The queue's state on standard output too, for whoever watches the station's log.
    QObject::connect(&sender, &TResultSender::Changed, [&sender] {
        std::printf("lumora-station: queue %d%s%s\n", sender.Waiting(), sender.LastError().isEmpty() ? "" : ": ",
                    sender.LastError().toUtf8().constData());
        std::fflush(stdout);
    });
    // The tester's line recorded from the start, when asked; outlives the window's port.
    TLineTrace trace;
    if (!settings.Trace.isEmpty()) {
        std::string why;
        if (!trace.Open(QFile::encodeName(settings.Trace).toStdString(), why))
            return Refuse(QCoreApplication::translate("station", "the trace (--trace or the Trace setting): %1")
                              .arg(QString::fromLocal8Bit(why.c_str())));
    }
    TStationWindow window(settings, queue, sender);
    if (trace.IsOpen()) window.RecordLine(&trace);
    window.ShowAsSet();
    // The database is looked at once the window shows (it says "checking" meanwhile); records left
    // from before (a database that was down, a station that was stopped) go first.
    QTimer::singleShot(0, &sender, &TResultSender::SendPending);
    return app.exec();
}
