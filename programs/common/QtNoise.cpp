#include "QtNoise.h"

#include <QDir>
#include <lumora/database/Common.h>
#include <lumora/platform/Settings.h>
#include <QtGlobal>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace station {

namespace {
QtMessageHandler gPrevious = nullptr;

void Filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (IsQtNoise(context.category, message)) return;
    if (gPrevious)
        gPrevious(type, context, message);
    else
        qt_message_output(type, context, message);
}

// A folder only we can enter, as Qt wants a runtime folder: ours, a folder, mode 0700.
bool Private(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    return (st.st_mode & 07777) == 0700 || ::chmod(path.c_str(), 0700) == 0;
}

void RuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    const std::string base = QDir::tempPath().toStdString() + "/lumora-runtime-" + std::to_string(::geteuid());
    if ((::mkdir(base.c_str(), 0700) == 0 || errno == EEXIST) && Private(base)) {
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(base));
        return;
    }
    // Someone else's, or not a folder: a fresh one of our own.
    std::string fresh = base + "-XXXXXX";
    if (::mkdtemp(fresh.data())) qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(fresh));
}
}  // namespace

bool IsQtNoise(const char* category, const QString& message) {
    // Qt's platform plugins say these through the default category; a program of ours never
    // writes them.
    if (category && qstrcmp(category, "default") != 0 && qstrncmp(category, "qt.", 3) != 0) return false;
    static const char* const kNotices[] = {
        "This plugin does not support raise()",
        "This plugin does not support propagateSizeHints()",
        "This plugin does not support grabbing the keyboard",
        "This plugin does not support grabbing the mouse",
        "This plugin does not support setParent!",
    };
    for (const char* notice : kNotices)
        if (message == QLatin1String(notice)) return true;
    return false;
}

void PrepareQt() {
    RuntimeFolder();
    gPrevious = qInstallMessageHandler(Filter);
}

void PrepareProgram() {
    PrepareQt();
    lumora::SetTestsLogFolder(lumora::ConfigDir());
}

}  // namespace station
