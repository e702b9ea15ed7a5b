#pragma once
// lumora-results' pages: what each route shows, as HTML (inline SVG charts, no script) or as the
// CSV of one of its tables. The same pages serve the browser (Server.h) and the static export
// (Export.h); only the links differ (TLinker).
//
// Routes and their parameters (anything else, or a value that cannot be read, is a bad request):
//   overview     period, from, to
//   pareto       project (required: a project's name, empty for the records without one), period...
//   measurement  project (required), step (a measurement's number: without it, the list of the
//                project's numeric steps), period...
//   runs         serial (its beginning), station, project, verdict (pass|fail), step (runs that
//                failed this step), page (from 1), period...
//   run          id (tests.test_id)
// period: today | 7d | 30d (default) | all | range (from, to: yyyy-mm-dd, both included; from or to
// alone imply a range open on the other side). Every page takes format=csv with table=ID: the
// table of that id as CSV.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QUrlQuery>
#include <stdexcept>

namespace results {

class TResultsDb;

// Where a page's links lead: the server's own routes, or the files of an export.
class TLinker {
public:
    virtual ~TLinker() = default;
    // The address of a route with its parameters (not yet escaped for HTML).
    virtual QString Link(const QString& route, const QUrlQuery& query) const = 0;
    // The address of the style sheet.
    virtual QString StyleSheet() const = 0;
    // Whether the pages may hold forms (a static export has no server to answer them).
    virtual bool Forms() const = 0;
};

struct TResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QByteArray fileName;  // for a CSV: the name it is saved under
};

// The page or CSV for a route ("overview", "runs", ...) and its parameters; today's date is the
// end of the relative periods. Never throws: a bad request is a 400 page, an unknown route or
// run a 404, a database failure a 503.
TResponse Respond(TResultsDb& db, const QString& route, const QUrlQuery& query, const TLinker& linker,
                  const QDate& today);

// The style sheet every page links.
QByteArray StyleSheetText();

// HTML escaping of a text from the database or a request (also quotes and apostrophes).
QString Html(const QString& text);

// The header every answer carries: no script, no frame, nothing from elsewhere.
extern const char* const kContentSecurityPolicy;

}  // namespace results
