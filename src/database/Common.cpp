/*
 * Builds SQL literals, checks that number texts can go unquoted into statements, and appends
 * time-stamped lines to "tests.log". WriteTestsLog normally opens the file, writes one line and
 * closes it again. While a TTestsLogScope lives (scopeDepth above zero), the descriptor of the
 * first line is kept in scopeFd, and only the outermost scope's destructor closes it. TimeStamp
 * shares one formatted text among all writes within the same second.
 */
#include "database/Common.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

namespace lumora {

// Each apostrophe is doubled inside the quotes, e.g. O'Neil becomes 'O''Neil'. The empty text is
// returned unquoted, so a blank field stores NULL rather than ''.
AnsiString SqlQuote(const AnsiString& text) {
    if (text.IsEmpty()) return " NULL ";
    std::string out;
    out.reserve(static_cast<std::size_t>(text.Length()) + 2);
    out += '\'';
    for (char c : text.str()) {
        out += c;
        if (c == '\'') out += '\'';
    }
    out += '\'';
    return AnsiString(std::move(out));
}

AnsiString ValueTypeCode(std::uint8_t kind) {
    switch (kind) {
        case rvtFloat: return "F";
        case rvtString: return "S";
        default: return AnsiString();
    }
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The platform's default date-time text: the short date, a space, the long time (without the
// time zone Qt adds to it). Formatted once per second: a save writes hundreds of lines.
const std::string& TimeStamp() {
    static const QString format = [] {
        const QLocale locale = QLocale::system();
        QString time = locale.timeFormat(QLocale::LongFormat);
        // Drops each word made only of "t" letters (the zone) together with the blanks before it,
        // e.g. "HH:mm:ss t" becomes "HH:mm:ss".
        time.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
        return locale.dateFormat(QLocale::ShortFormat) + u' ' + time.trimmed();
    }();
    // The epoch clock needs no time zone lookup (which stats /etc/localtime on every call).
    static qint64 lastSecond = -1;
    static std::string last;
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    // The text is rebuilt only when the epoch second changes; every later call in that second
    // returns the cached string.
    if (second != lastSecond) {
        last = AnsiString::FromQString(QLocale::system().toString(QDateTime::currentDateTime(), format)).str();
        lastSecond = second;
    }
    return last;
}

}  // namespace

// Trace of "-1.5e+3": the sign is skipped, digits counts 1 and 5, then "e", "+" and 3, so i
// reaches n and the text passes. ".5" and "5." pass; ".", "1e", "e5" and the empty text fail.
bool IsFloatText(const AnsiString& text) {
    const std::string& s = text.str();
    std::size_t i = 0;
    const std::size_t n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && IsDigit(s[i])) ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && IsDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < n && IsDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == n;
}

// A lone sign fails because i already equals the size; the empty text fails the same way. There is
// no length limit.
bool IsIntegerText(const AnsiString& text) {
    const std::string& s = text.str();
    std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (!IsDigit(s[i])) return false;
    return true;
}

namespace {
// While a TTestsLogScope lives, the log stays open between lines (opened at its first line).
int scopeDepth = 0;
int scopeFd = -1;
std::string logFolder;
}  // namespace

void SetTestsLogFolder(const AnsiString& folder) { logFolder = QFile::encodeName(folder.ToQString()).toStdString(); }

TTestsLogScope::TTestsLogScope() { ++scopeDepth; }

TTestsLogScope::~TTestsLogScope() {
    // Only the last scope to end closes the file; a scope in which nothing was logged leaves
    // scopeFd at -1.
    if (--scopeDepth == 0 && scopeFd >= 0) {
        ::close(scopeFd);
        scopeFd = -1;
    }
}

int WriteTestsLog(const AnsiString& message, int level) {
    static const char* const levels[] = {"", "Error", "Warning", "Notice"};
    int fd = scopeFd;
    if (fd < 0) {
        const std::string path = logFolder.empty() ? std::string("tests.log") : logFolder + "/tests.log";
        // O_APPEND puts every write at the current end of the file, even when another process
        // appends too.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0) return 0;
        // Outside a scope the descriptor is closed again once the line is written.
        if (scopeDepth > 0) scopeFd = fd;
    }
    const std::string& stamp = TimeStamp();
    std::string line;
    line.reserve(stamp.size() + static_cast<std::size_t>(message.Length()) + 12);
    line += stamp;
    line += '\t';
    // A level outside 1..3 leaves the word empty but keeps both tabs, so the columns stay aligned.
    line += (level >= 1 && level <= 3) ? levels[level] : "";
    line += '\t';
    line += message.str();
    line += "\r\n";
    // One write per line, so that lines of two processes do not mix within a line.
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        // A failed write drops the rest of the line, yet the function still returns 1.
        if (n < 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (fd != scopeFd) ::close(fd);
    return 1;
}

int LogError(const AnsiString& message) { return WriteTestsLog(message, 1); }
int LogWarning(const AnsiString& message) { return WriteTestsLog(message, 2); }
int LogNotice(const AnsiString& message) { return WriteTestsLog(message, 3); }

}  // namespace lumora
