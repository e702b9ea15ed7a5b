#pragma once
// lumora-results' HTTP server: the pages of Pages.h at /overview, /pareto, /measurement, /runs,
// /run and the style sheet at /style.css; / leads to /overview. Only GET and HEAD: anything else
// is refused (405) on every route. Every answer carries the Content-Security-Policy of Pages.h and
// is never cached. A request that came in on a loopback address must name a loopback host
// (localhost, 127.0.0.1, [::1]), else 421.

#include <QAbstractHttpServer>
#include <QDate>
#include <functional>

#include "Pages.h"

namespace results {

class TResultsServer : public QAbstractHttpServer {
public:
    // `today` gives the end of the relative periods (the system's date unless a test says).
    TResultsServer(TResultsDb& db, std::function<QDate()> today, QObject* parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    TResultsDb& db_;
    std::function<QDate()> today_;
};

// The links of the server's pages.
class TServerLinker : public TLinker {
public:
    QString Link(const QString& route, const QUrlQuery& query) const override;
    QString StyleSheet() const override { return QStringLiteral("/style.css"); }
    bool Forms() const override { return true; }
};

// The parameters of a request's address as a form sends them: a '+' is a blank (a '+' typed is
// sent as %2B).
QUrlQuery FormQuery(const QUrl& url);

}  // namespace results
