#include "MessageFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora {

std::optional<QString> LoadMessageFile(const QString& path, QString* why) {
    auto fail = [why](const QString& text) -> std::optional<QString> {
        if (why) *why = text;
        return std::nullopt;
    };
    // Non-blocking, so that a FIFO without a writer cannot hold the open; then only a regular
    // file is read (not a device that never ends, not a folder).
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QString::fromUtf8("to nie jest zwykły plik"));
    }
    // A prefix is enough: a message is at most 250 characters, and any longer text is cut.
    QByteArray bytes(kMessageFileReadLimit, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, static_cast<std::size_t>(bytes.size() - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return fail(QString::fromLocal8Bit(std::strerror(err)));
        }
        if (n == 0) break;
        got += n;
    }
    ::close(fd);
    bytes.truncate(got);
    const bool whole = got < kMessageFileReadLimit;

    QString text;
    // UTF-8 when the bytes are valid UTF-8 (a BOM is dropped); otherwise the stations' code page.
    // A prefix may end inside a character: the decoder keeps that part back instead of failing.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, whole ? QStringDecoder::Flag::Stateless : QStringDecoder::Flag::Default);
    const QString asUtf8 = utf8(bytes);
    text = utf8.hasError() ? AnsiString::FromByteArray(bytes).ToQString() : asUtf8;
    // Lines as a memo holds them: any line end starts a new line, a final one adds none.
    text.replace("\r\n", "\n").replace('\r', '\n');
    if (whole && text.endsWith('\n')) text.chop(1);
    return text.replace("\n", "\r\n");
}

bool SaveMessageFile(const QString& path, const QString& text, QString* why) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (why) *why = f.errorString();
        return false;
    }
    const QStringList lines = text.split("\r\n");
    QByteArray out;
    if (!text.isEmpty())
        for (const QString& line : lines) out += AnsiString::FromQString(line).ToByteArray() + "\r\n";
    if (f.write(out) != out.size() || !f.commit()) {
        if (why) *why = f.errorString();
        return false;
    }
    return true;
}

}  // namespace lumora
