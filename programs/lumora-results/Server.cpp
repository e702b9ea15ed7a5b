/*
 * Answers the results pages over HTTP. Each request is checked in turn: its Host on a loopback
 * socket (421), then its method (405), then the fixed routes / and /style.css. Any other path goes
 * to Respond with the database, the query read as a form sends it, and today's date. Every answer
 * leaves through Send, whether a page, an error or the style sheet, so all carry the same security
 * and no-cache headers. TServerLinker writes the pages' links and FormQuery reads them back, so a
 * value survives the round trip.
 */
#include "Server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHostAddress>
#include <QTcpSocket>

namespace results {

// Each key and value is fully percent-encoded, so {project: "a+b c"} on route runs gives
// /runs?project=a%2Bb%20c, which FormQuery reads back as a+b c; an empty query gives /runs with no
// '?'.
QString TServerLinker::Link(const QString& route, const QUrlQuery& query) const {
    // Every reserved character encoded, '+' too: a form's query reads '+' as a blank.
    QStringList items;
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        items << QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value));
    return u'/' + route + (items.isEmpty() ? QString() : u'?' + items.join(u'&'));
}

QUrlQuery FormQuery(const QUrl& url) {
    QString raw = url.query(QUrl::FullyEncoded);
    // The '+' becomes %20 before QUrlQuery parses, as QUrlQuery leaves a '+' as it is:
    // ?project=a+b reads as "a b", while %2B still decodes to '+'.
    raw.replace(u'+', QStringLiteral("%20"));
    return QUrlQuery(raw);
}

TResultsServer::TResultsServer(TResultsDb& db, std::function<QDate()> today, QObject* parent)
    : QAbstractHttpServer(parent), db_(db), today_(std::move(today)) {}

namespace {

// Writes a whole answer. For HEAD the Content-Length still gives the body's size though no body is
// sent; fileName makes the browser save the answer as that file, and allow adds the Allow header
// that goes with 405.
void Send(const QHttpServerRequest& request, QHttpServerResponder&& responder, int status, const QByteArray& type,
          const QByteArray& body, const QByteArray& fileName = {}, bool allow = false) {
    responder.writeStatusLine(QHttpServerResponder::StatusCode(status));
    responder.writeHeader("Content-Type", type);
    responder.writeHeader("Content-Security-Policy", kContentSecurityPolicy);
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    responder.writeHeader("X-Frame-Options", "DENY");
    responder.writeHeader("Referrer-Policy", "no-referrer");
    responder.writeHeader("Cache-Control", "no-store");
    if (!fileName.isEmpty()) responder.writeHeader("Content-Disposition", "attachment; filename=\"" + fileName + "\"");
    if (allow) responder.writeHeader("Allow", "GET, HEAD");
    const bool head = request.method() == QHttpServerRequest::Method::Head;
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeBody(head ? QByteArray() : body);
}

}  // namespace

namespace {

// Whether a request that came in on a loopback address names this machine: a page of another
// site that had its name resolve to 127.0.0.1 (DNS rebinding) is not answered.
bool HostServed(const QHttpServerRequest& request, const QTcpSocket* socket) {
    if (!socket->localAddress().isLoopback()) return true;
    QString host = QString::fromLatin1(request.value("Host")).trimmed().toLower();
    if (host.isEmpty()) return true;  // HTTP/1.0: no browser
    // Only a loopback socket gets here: "[::1]:8080" becomes ::1 and "localhost:8080" becomes
    // localhost, and either is then accepted.
    if (host.startsWith(u'[')) host = host.mid(1, host.indexOf(u']') - 1);
    else host = host.section(u':', 0, 0);
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

}  // namespace

// The checks run in this order, so a foreign Host is refused before its method is looked at; each
// branch writes its answer and returns true.
bool TResultsServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const QString path = request.url().path();
    if (!HostServed(request, socket)) {
        Send(request, makeResponder(request, socket), 421, "text/plain; charset=utf-8",
             "lumora-results answers on this address only for localhost or 127.0.0.1.\n");
        return true;
    }
    if (request.method() != QHttpServerRequest::Method::Get && request.method() != QHttpServerRequest::Method::Head) {
        Send(request, makeResponder(request, socket), 405, "text/plain; charset=utf-8", "lumora-results is read-only: only GET and HEAD.\n", {}, true);
        return true;
    }
    if (path == QLatin1String("/")) {
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.writeStatusLine(QHttpServerResponder::StatusCode::SeeOther);
        responder.writeHeader("Location", "/overview");
        responder.writeHeader("Content-Security-Policy", kContentSecurityPolicy);
        responder.writeHeader("Content-Length", "0");
        responder.writeBody(QByteArray());
        return true;
    }
    if (path == QLatin1String("/style.css")) {
        Send(request, makeResponder(request, socket), 200, "text/css; charset=utf-8", StyleSheetText());
        return true;
    }
    const TServerLinker linker;
    // The route is the path without its leading '/', and today_ is asked on each request, so
    // relative periods follow the current date.
    const TResponse r = Respond(db_, path.mid(1), FormQuery(request.url()), linker, today_());
    Send(request, makeResponder(request, socket), r.status, r.contentType, r.body, r.fileName);
    return true;
}

void TResultsServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    Send(request, makeResponder(request, socket), 404, "text/plain; charset=utf-8", "Not found.\n");
}

}  // namespace results
