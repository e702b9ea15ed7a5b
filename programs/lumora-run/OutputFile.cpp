#include "OutputFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace station {

namespace {
struct LumoraRun {
    Q_DECLARE_TR_FUNCTIONS(LumoraRun)
};
}  // namespace

QString FileWriteProblem(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) return LumoraRun::tr("is a folder");
    const QString folder = info.absolutePath();
    if (const QFileInfo f(folder); !f.exists())
        return LumoraRun::tr("its folder %1 does not exist").arg(folder);
    else if (!f.isDir())
        return LumoraRun::tr("%1 is not a folder").arg(folder);
    if (info.exists()) {
        // Opened for appending, and closed again: the file is neither truncated nor changed.
        QFile existing(path);
        if (!existing.open(QIODevice::WriteOnly | QIODevice::Append))
            return LumoraRun::tr("cannot be written: %1").arg(existing.errorString());
    }
    // The JSON is written beside its target and renamed over it, a new report or results file is
    // made in the folder: a file made beside the target (and removed with the probe) shows that
    // the folder takes both.
    QTemporaryFile probe(QDir(folder).filePath(info.fileName() + ".XXXXXX"));
    if (!probe.open()) return LumoraRun::tr("its folder %1 cannot be written: %2").arg(folder, probe.errorString());
    return {};
}

}  // namespace station
