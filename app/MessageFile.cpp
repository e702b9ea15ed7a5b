#include "MessageFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace lumora {

std::optional<QString> LoadMessageFile(const QString& path, QString* why) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (why) *why = f.errorString();
        return std::nullopt;
    }
    QByteArray bytes = f.readAll();
    QString text;
    // UTF-8 when the bytes are valid UTF-8 (a BOM is dropped); otherwise the stations' code page.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8(bytes);
    text = utf8.hasError() ? AnsiString::FromByteArray(bytes).ToQString() : asUtf8;
    // Lines as a memo holds them: any line end starts a new line, a final one adds none.
    text.replace("\r\n", "\n").replace('\r', '\n');
    if (text.endsWith('\n')) text.chop(1);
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
