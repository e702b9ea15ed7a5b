#include "DbUrl.h"

#include <QRegularExpression>

namespace station {

namespace {
// The places a password can hide: the user-info part of a postgresql:// URL, a password
// parameter of its query, a PWD or Password key of an ODBC connection string.
const QRegularExpression& Patterns() {
    static const QRegularExpression re(
        R"(^(postgres(?:ql)?://[^/@?]*?:)([^/@?]*)(@)|([?&]password=)([^&]*)()|((?:^odbc:|;)\s*(?:PWD|Password)\s*=\s*)(\{[^}]*\}|[^;]*)())",
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
}  // namespace

bool UrlHasPassword(const QString& url) {
    auto it = Patterns().globalMatch(url);
    while (it.hasNext()) {
        const auto m = it.next();
        for (int g : {2, 5, 8})
            if (m.capturedLength(g) > 0) return true;
    }
    return false;
}

QString RedactedUrl(const QString& url) {
    QString out;
    int from = 0;
    auto it = Patterns().globalMatch(url);
    while (it.hasNext()) {
        const auto m = it.next();
        for (int g : {2, 5, 8}) {
            if (m.capturedStart(g) < 0 || m.capturedLength(g) == 0) continue;
            out += url.mid(from, m.capturedStart(g) - from) + "***";
            from = m.capturedEnd(g);
        }
    }
    return out + url.mid(from);
}

}  // namespace station
