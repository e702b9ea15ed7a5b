#pragma once
// What the lumora-results tests share: a fleet's runs made here (several stations, two projects,
// retested serials, texts that HTML would take for markup), written into a result database, and
// the figures the pages must show computed from the same runs; the program started as a server;
// HTTP requests; the tables of a page read back as text.

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/Database.h"

namespace results::test {

struct TMeasurement {
    int no = 0;
    bool numeric = true;
    double value = 0;
    QString text;
    QString verdict;
    std::optional<double> min, max;
    QString instrument;
};

struct TRun {
    int id = 0;
    int templateId = 1;
    QString serial;
    std::optional<QString> station, project;  // nothing: NULL, as an earlier version stored
    QString start;                             // yyyy-mm-dd hh:mm:ss
    bool pass = true;
    std::vector<TMeasurement> measurements;
};

struct TStep {
    int templateId, no;
    QString title, unit, instrument;
    bool numeric;
    std::optional<double> min, max;
};

struct TFleet {
    std::vector<TStep> steps;
    std::vector<TRun> runs;
    QString first = "2026-03-01", last = "2026-03-31";  // the period the tests look at
    bool InPeriod(const TRun& r) const { return r.start.left(10) >= first && r.start.left(10) <= last; }
};

extern const QString kProjectA, kProjectB, kScriptSerial;

// The runs: fixed, made by a seeded generator (its own arithmetic, no library distribution).
TFleet MakeFleet();
// Writes the templates and runs with plain INSERTs (the test's own SQL, not the program's).
void Seed(lumora::TDatabase& db, const TFleet& fleet);

// Figures computed from the runs.
struct TYield {
    qint64 runs = 0, passed = 0, units = 0, firstPass = 0, finalPass = 0;
};
// Key: a project's label ("(no project)" for none), a station's, or a day.
QMap<QString, TYield> ExpectedYields(const TFleet& fleet, const QString& by);  // "project", "station", "day"
struct TParetoRow {
    int step;
    qint64 failures;
};
std::vector<TParetoRow> ExpectedPareto(const TFleet& fleet, const QString& project);
struct TCapability {
    qint64 n = 0, outside = 0;
    double mean = 0, sigma = 0;
    std::optional<double> cp, cpk;
};
TCapability ExpectedCapability(const TFleet& fleet, const QString& project, int step);

// lumora-results serve on a free port of 127.0.0.1, ended with the object.
class TServer {
public:
    explicit TServer(const QString& url, const QStringList& extra = {});
    ~TServer();
    bool Started() const { return port_ > 0; }
    quint16 Port() const { return port_; }
    QString FirstLine() const { return firstLine_; }
    QString Url(const QString& pathAndQuery) const;

private:
    QProcess process_;
    quint16 port_ = 0;
    QString firstLine_;
};

struct THttpAnswer {
    int status = 0;
    QByteArray body;
    QMap<QByteArray, QByteArray> headers;  // lower-case names
};
THttpAnswer Http(const QString& url, const QByteArray& method = "GET");

// A table of a page by its id, as text (tags dropped, entities read).
struct THtmlTable {
    bool found = false;
    QStringList headers;
    std::vector<QStringList> rows;
    std::vector<QStringList> links;  // each cell's link, or empty
};
THtmlTable ReadTable(const QByteArray& html, const QString& id);
// CSV as written by the program (UTF-8 with a byte-order mark, CR LF lines, RFC 4180 quoting).
std::vector<QStringList> ReadCsv(const QByteArray& csv);
// HTML's entities of the page made plain.
QString Unescape(QString text);

}  // namespace results::test
