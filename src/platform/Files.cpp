/*
 * Takes file names apart and does file work, using Qt for most checks and POSIX calls where a raw
 * descriptor is needed. The name helpers share LastSeparator, which returns the 1-based position
 * that AnsiString indexing uses. ExtractFilePath therefore keeps the separator, and
 * ExtractFileName starts right after it. Names reach Qt through the local 8-bit encoding. Folders
 * are returned with a trailing separator.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace lumora {

namespace {
// Returns 0 when there is no separator, so the path becomes SubString(1, 0) and the file name is
// the whole name: "a/b.txt" gives 2.
int LastSeparator(const AnsiString& name) {
    for (int i = name.Length(); i >= 1; --i)
        if (name[i] == '/' || name[i] == '\\') return i;
    return 0;
}
QString Q(const AnsiString& s) { return QString::fromLocal8Bit(s.c_str()); }
}  // namespace

AnsiString ExtractFilePath(const AnsiString& name) { return name.SubString(1, LastSeparator(name)); }

AnsiString ExtractFileName(const AnsiString& name) {
    return name.SubString(LastSeparator(name) + 1, name.Length());
}

AnsiString ExtractFileExt(const AnsiString& name) {
    const AnsiString file = ExtractFileName(name);
    // The search runs only within the file name, so "x.d/file" gives "" and "a.tar.gz" gives
    // ".gz".
    for (int i = file.Length(); i >= 1; --i)
        if (file[i] == '.') return file.SubString(i, file.Length());
    return AnsiString();
}

AnsiString IncludeTrailingPathDelimiter(const AnsiString& folder) {
    // An empty folder stays empty rather than becoming "/".
    if (folder.IsEmpty() || folder[folder.Length()] == '/' || folder[folder.Length()] == '\\') return folder;
    return folder + "/";
}

bool FileExists(const AnsiString& name) {
    const QFileInfo info(Q(name));
    return info.exists() && !info.isDir();
}

bool DeleteFile(const AnsiString& name) { return QFile::remove(Q(name)); }

bool RenameFile(const AnsiString& from, const AnsiString& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

bool CopyFile(const AnsiString& from, const AnsiString& to) {
    QFile in(Q(from));
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = in.readAll();
    // A read error is caught before the target is opened, so the target is left untouched.
    if (in.error() != QFileDevice::NoError) return false;
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    bool ok = true;
    while (left > 0) {
        // A write may take fewer bytes than asked, so the loop goes on from where it stopped and
        // retries on EINTR.
        const ssize_t n = ::write(fd, p, static_cast<std::size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        p += n;
        left -= n;
    }
    // Flushing before closing makes a true result mean the bytes are on disk. A failed close also
    // counts as failure.
    if (ok && ::fdatasync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    return ok;
}

bool FolderWritable(const AnsiString& folder) {
    const AnsiString dir = folder.IsEmpty() ? AnsiString(".") : folder;
    // Creating an entry needs both write and search permission on the folder.
    return ::access(dir.c_str(), W_OK | X_OK) == 0;
}

AnsiString ProgramDir() {
    // An empty variable is ignored.
    if (const char* over = std::getenv("LUMORA_PROGRAM_DIR"); over && *over) return IncludeTrailingPathDelimiter(over);
    // Without an application object, the current folder is used.
    if (!QCoreApplication::instance()) return AnsiString("./");
    return IncludeTrailingPathDelimiter(AnsiString(QCoreApplication::applicationDirPath().toLocal8Bit().toStdString()));
}

AnsiString UserDataDir() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + "/.local/share";
    const QString dir = base + "/lumora";
    QDir().mkpath(dir);
    return IncludeTrailingPathDelimiter(AnsiString(dir.toLocal8Bit().toStdString()));
}

}  // namespace lumora
