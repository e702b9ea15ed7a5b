#include "OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace station {

QString FileWriteProblem(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) return "is a folder";
    const QString folder = info.absolutePath();
    if (const QFileInfo f(folder); !f.exists())
        return "its folder " + folder + " does not exist";
    else if (!f.isDir())
        return folder + " is not a folder";
    if (info.exists()) {
        // Opened for appending, and closed again: the file is neither truncated nor changed.
        QFile existing(path);
        if (!existing.open(QIODevice::WriteOnly | QIODevice::Append))
            return "cannot be written: " + existing.errorString();
    }
    // The JSON is written beside its target and renamed over it, a new report or results file is
    // made in the folder: a file made beside the target (and removed with the probe) shows that
    // the folder takes both.
    QTemporaryFile probe(QDir(folder).filePath(info.fileName() + ".XXXXXX"));
    if (!probe.open()) return "its folder " + folder + " cannot be written: " + probe.errorString();
    return {};
}

}  // namespace station
