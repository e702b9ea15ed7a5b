// lumora-results serve against a database of known runs: each page's figures equal those computed
// here from the runs, its links lead to the right runs, every table's CSV equals the table, texts
// from the database stay text, nothing can be written, bad parameters are refused with a 400.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QRegularExpression>
#include <QUrlQuery>
#include <cmath>
#include <set>

#include "DatabaseTestSupport.h"
#include "ResultsDb.h"
#include "ResultsTestSupport.h"

using namespace results::test;
using lumora::test::Backend;
using lumora::test::ResultDatabaseTest;

namespace {

const QString kPeriod = QStringLiteral("period=range&from=2026-03-01&to=2026-03-31");

QString Enc(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

double Number(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : NAN;
}

// The run ids a runs page lists (the first column).
std::set<int> RunIds(const THtmlTable& t) {
    std::set<int> ids;
    for (const QStringList& row : t.rows) ids.insert(row[0].toInt());
    return ids;
}

class ResultsServerTest : public ResultDatabaseTest {
protected:
    void SetUp() override {
        ResultDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fleet_ = MakeFleet();
        Seed(Direct(), fleet_);
        server_ = std::make_unique<TServer>(QString::fromStdString(DatabaseUrl()));
        ASSERT_TRUE(server_->Started());
    }
    void TearDown() override {
        server_.reset();
        ResultDatabaseTest::TearDown();
    }
    THttpAnswer Get(const QString& pathAndQuery, const QByteArray& method = "GET") { return Http(server_->Url(pathAndQuery), method); }
    QByteArray Page(const QString& pathAndQuery) {
        const THttpAnswer a = Get(pathAndQuery);
        EXPECT_EQ(a.status, 200) << pathAndQuery.toStdString() << "\n" << a.body.toStdString();
        return a.body;
    }
    qint64 Count(const char* table) {
        return std::stoll(lumora::test::Scalar(Direct(), lumora::AnsiString("SELECT COUNT(*) AS n FROM ") + table));
    }

    TFleet fleet_;
    std::unique_ptr<TServer> server_;
};

INSTANTIATE_TEST_SUITE_P(Backends, ResultsServerTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL, Backend::OdbcPostgreSQL), lumora::test::BackendName);

TEST_P(ResultsServerTest, OverviewYieldsPerProjectStationAndDayEqualTheRuns) {
    const QByteArray html = Page("/overview?" + kPeriod);
    for (const QString by : {"project", "station", "day"}) {
        SCOPED_TRACE(by.toStdString());
        const QMap<QString, TYield> expected = ExpectedYields(fleet_, by);
        const THtmlTable t = ReadTable(html, by == "project" ? "projects" : by == "station" ? "stations" : "trend");
        ASSERT_TRUE(t.found);
        ASSERT_EQ(t.rows.size(), size_t(expected.size()));
        for (const QStringList& row : t.rows) {
            ASSERT_TRUE(expected.contains(row[0])) << row[0].toStdString();
            const TYield y = expected[row[0]];
            EXPECT_EQ(row[1].toLongLong(), y.runs) << row[0].toStdString();
            EXPECT_EQ(row[2].toLongLong(), y.passed) << row[0].toStdString();
            EXPECT_EQ(row[3].toLongLong(), y.units) << row[0].toStdString();
            EXPECT_NEAR(Number(row[4]), 100.0 * double(y.firstPass) / double(y.units), 0.006) << row[0].toStdString();
            EXPECT_NEAR(Number(row[5]), 100.0 * double(y.finalPass) / double(y.units), 0.006) << row[0].toStdString();
        }
    }
    // The run before the period counts nowhere: the figures above hold without it, and all
    // records hold it.
    const THtmlTable all = ReadTable(Page("/overview?period=all"), "projects");
    qint64 runs = 0;
    for (const QStringList& row : all.rows) runs += row[1].toLongLong();
    EXPECT_EQ(runs, qint64(fleet_.runs.size()));
}

TEST_P(ResultsServerTest, ParetoOrdersStepsByFailuresAndEachCountLeadsToItsRuns) {
    for (const QString& project : {kProjectA, kProjectB}) {
        SCOPED_TRACE(project.toStdString());
        const std::vector<TParetoRow> expected = ExpectedPareto(fleet_, project);
        ASSERT_FALSE(expected.empty());
        qint64 total = 0;
        for (const TParetoRow& r : expected) total += r.failures;
        const THtmlTable t = ReadTable(Page("/pareto?project=" + Enc(project) + "&" + kPeriod), "pareto");
        ASSERT_EQ(t.rows.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(t.rows[i][0].toInt(), expected[i].step);
            EXPECT_EQ(t.rows[i][4].toLongLong(), expected[i].failures);
            EXPECT_NEAR(Number(t.rows[i][5]), 100.0 * double(expected[i].failures) / double(total), 0.006);
            // The title comes from the registered template.
            for (const TStep& s : fleet_.steps) {
                if (s.templateId == (project == kProjectA ? 1 : 2) && s.no == expected[i].step) {
                    EXPECT_EQ(t.rows[i][1], s.title);
                }
            }
            // A click on the count lists exactly the runs of the period that failed this step.
            std::set<int> failed;
            for (const TRun& r : fleet_.runs)
                if (fleet_.InPeriod(r) && r.project == project)
                    for (const TMeasurement& m : r.measurements)
                        if (m.no == expected[i].step && m.verdict == "FAIL") failed.insert(r.id);
            const THtmlTable runs = ReadTable(Page(t.links[i][4]), "runs");
            EXPECT_EQ(RunIds(runs), failed) << t.links[i][4].toStdString();
        }
    }
}

TEST_P(ResultsServerTest, MeasurementCapabilityEqualsTheValues) {
    struct TCase { QString project; int step; };
    for (const TCase& c : {TCase{kProjectA, 1}, TCase{kProjectA, 2}, TCase{kProjectB, 1}, TCase{kProjectB, 2}}) {
        SCOPED_TRACE(c.project.toStdString() + " step " + std::to_string(c.step));
        const TCapability e = ExpectedCapability(fleet_, c.project, c.step);
        const QByteArray html = Page("/measurement?project=" + Enc(c.project) + "&step=" + QString::number(c.step) + "&" + kPeriod);
        const THtmlTable t = ReadTable(html, "statistics");
        ASSERT_TRUE(t.found);
        QMap<QString, QString> figure;
        for (const QStringList& row : t.rows) figure[row[0]] = row[1];
        EXPECT_EQ(figure["Count"].toLongLong(), e.n);
        EXPECT_NEAR(Number(figure["Mean"]), e.mean, std::abs(e.mean) * 1e-5);
        EXPECT_NEAR(Number(figure["Standard deviation"]), e.sigma, e.sigma * 1e-5);
        if (e.cp) {
            EXPECT_NEAR(Number(figure["Cp"]), *e.cp, 0.0006);
        } else {
            EXPECT_EQ(figure["Cp"], "—");
        }
        ASSERT_TRUE(e.cpk);
        EXPECT_NEAR(Number(figure["Cpk"]), *e.cpk, 0.0006);
        EXPECT_EQ(figure["Outside the limits"].toLongLong(), e.outside);
        EXPECT_EQ(ReadTable(html, "outside").rows.size(), size_t(e.outside));
        // Both charts are drawn, the limits among them.
        EXPECT_EQ(html.count("<svg"), 2);
        EXPECT_TRUE(html.contains("stroke=\"#c0392b\""));
    }
    // Without a step: the project's numeric steps, each leading to its page.
    const THtmlTable steps = ReadTable(Page("/measurement?project=" + Enc(kProjectA) + "&" + kPeriod), "steps");
    ASSERT_EQ(steps.rows.size(), 2u);
    EXPECT_EQ(steps.rows[0][1], "Napięcie zasilania");
    EXPECT_TRUE(steps.links[1][0].contains("step=2"));
}

TEST_P(ResultsServerTest, RunFiltersListTheMatchingRuns) {
    struct TCase {
        QString query;
        std::function<bool(const TRun&)> match;
    };
    const std::vector<TCase> cases{
        {"", [](const TRun&) { return true; }},
        {"serial=ZX-0", [](const TRun& r) { return r.serial.startsWith("ZX-0"); }},
        {"serial=" + Enc(kScriptSerial), [](const TRun& r) { return r.serial == kScriptSerial; }},
        {"station=" + Enc("ST-'3\""), [](const TRun& r) { return r.station == QString("ST-'3\""); }},
        {"project=" + Enc(kProjectB) + "&verdict=fail", [](const TRun& r) { return r.project == kProjectB && !r.pass; }},
        {"verdict=pass&station=ST-1", [](const TRun& r) { return r.pass && r.station == QString("ST-1"); }},
        // As a form sends a blank.
        {"project=Zasilacz+ZX-5", [](const TRun& r) { return r.project == kProjectA; }},
        {"serial=" + Enc("ZX-0%"), [](const TRun&) { return false; }},  // % is a character, not a pattern
        {"serial=" + Enc("x'; DELETE FROM tests; --"), [](const TRun&) { return false; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        std::set<int> expected;
        for (const TRun& r : fleet_.runs)
            if (fleet_.InPeriod(r) && c.match(r)) expected.insert(r.id);
        const QByteArray html = Page("/runs?" + kPeriod + (c.query.isEmpty() ? "" : "&" + c.query));
        EXPECT_EQ(RunIds(ReadTable(html, "runs")), expected);
        EXPECT_TRUE(html.contains(QStringLiteral("%1 runs,").arg(expected.size()).toUtf8()));
    }
    EXPECT_EQ(Count("tests"), qint64(fleet_.runs.size()));
}

TEST_P(ResultsServerTest, RunPageShowsEachMeasurementAndTheStationsError) {
    const TRun& run = fleet_.runs[70];  // the serial typed as markup, with a station error
    ASSERT_EQ(run.id, 71);
    const QByteArray html = Page("/run?id=71");
    const THtmlTable t = ReadTable(html, "measurements");
    ASSERT_EQ(t.rows.size(), run.measurements.size());
    for (size_t i = 0; i < run.measurements.size(); ++i) {
        const TMeasurement& m = run.measurements[i];
        const QStringList& row = t.rows[i];
        EXPECT_EQ(row[0].toInt(), m.no);
        if (m.numeric) {
            EXPECT_DOUBLE_EQ(Number(row[2]), m.value);
        }
        if (m.min) {
            EXPECT_DOUBLE_EQ(Number(row[4]), *m.min);
        }
        EXPECT_EQ(row[6], m.verdict);
        EXPECT_EQ(row[7], m.instrument);
    }
    EXPECT_EQ(t.rows[3][8], "station error: port closed");
    EXPECT_EQ(t.rows[2][1], "Dioda <LED> świeci");
    const THtmlTable head = ReadTable(html, "run");
    EXPECT_EQ(head.rows[0][1], kScriptSerial);
    EXPECT_EQ(Get("/run?id=9999").status, 404);
}

TEST_P(ResultsServerTest, TextsFromTheDatabaseAreShownAsText) {
    for (const QString& path : QStringList{"/runs?" + kPeriod, "/run?id=71", "/overview?" + kPeriod,
                                           "/pareto?project=" + Enc(kProjectB) + "&" + kPeriod, "/run?id=2"}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray html = Page(path);
        EXPECT_FALSE(html.contains("<script")) << html.toStdString();
        EXPECT_FALSE(html.contains("<b>"));
        EXPECT_FALSE(html.contains("<LED>"));
    }
    EXPECT_TRUE(Page("/run?id=71").contains("&lt;script&gt;x()&lt;/script&gt;"));
}

TEST_P(ResultsServerTest, EveryTablesCsvEqualsTheTable) {
    const QStringList pages{"/overview?" + kPeriod, "/pareto?project=" + Enc(kProjectA) + "&" + kPeriod,
                            "/measurement?project=" + Enc(kProjectA) + "&step=1&" + kPeriod, "/runs?" + kPeriod, "/run?id=71"};
    int tables = 0;
    for (const QString& page : pages) {
        const QByteArray html = Page(page);
        static const QRegularExpression id("<table id=\"([a-z]+)\">");
        for (auto it = id.globalMatch(QString::fromUtf8(html)); it.hasNext();) {
            const QString table = it.next().captured(1);
            SCOPED_TRACE((page + " " + table).toStdString());
            const THtmlTable t = ReadTable(html, table);
            const THttpAnswer csv = Get(page + "&format=csv&table=" + table);
            ASSERT_EQ(csv.status, 200);
            EXPECT_TRUE(csv.headers["content-type"].startsWith("text/csv"));
            const std::vector<QStringList> rows = ReadCsv(csv.body);
            ASSERT_EQ(rows.size(), t.rows.size() + 1);
            EXPECT_EQ(rows[0], t.headers);
            for (size_t i = 0; i < t.rows.size(); ++i) {
                QStringList cells = t.rows[i];
                // A text a spreadsheet would read as a formula is kept as text.
                for (QString& cell : cells)
                    if (!cell.isEmpty() && QString("=+-@").contains(cell[0]) && std::isnan(Number(cell))) cell.prepend(u'\'');
                EXPECT_EQ(rows[i + 1], cells);
            }
            ++tables;
        }
    }
    EXPECT_GE(tables, 9);
}

TEST_P(ResultsServerTest, NothingCanBeWritten) {
    // Through the server: no route takes anything but GET and HEAD.
    for (const QString path : {"/overview", "/pareto?project=x", "/measurement?project=x", "/runs", "/run?id=1", "/style.css", "/"}) {
        for (const QByteArray method : {"POST", "PUT", "DELETE", "PATCH"}) {
            const THttpAnswer a = Get(path, method);
            EXPECT_EQ(a.status, 405) << method.toStdString() << " " << path.toStdString();
        }
    }
    EXPECT_EQ(Count("tests"), qint64(fleet_.runs.size()));
    // The session itself refuses a write, whatever a query would try.
    results::TResultsDb db(QString::fromStdString(DatabaseUrl()));
    for (const char* sql : {"DELETE FROM tests", "INSERT INTO test_templates (test_template_id, documentation_number, circuit_board_name, "
                                                 "device_name) VALUES (9, 'x', 'x', 'x')",
                            "CREATE TABLE intruder (x INTEGER)", "UPDATE tests SET result = 'T'"}) {
        EXPECT_THROW(db.Run(sql), results::EDbFailure) << sql;
        // A refused statement leaves the session usable.
        EXPECT_NO_THROW(db.Run("SELECT COUNT(*) FROM tests"));
    }
    EXPECT_EQ(Count("tests"), qint64(fleet_.runs.size()));
    EXPECT_EQ(Count("test_templates"), 2);
}

// The server restarts (its sessions end): the next page comes from a new session.
TEST_P(ResultsServerTest, ASessionTheServerDroppedIsMadeAnew) {
    if (GetParam() == Backend::SQLite) GTEST_SKIP() << "an SQLite file has no server to drop a session";
    const QByteArray before = Page("/overview?" + kPeriod);
    // The program's session ended (every session of the database but the test's own two), waited
    // for until it has.
    const std::string mine = lumora::test::Scalar(Db(), "SELECT pg_backend_pid() AS n");
    EXPECT_EQ(lumora::test::Scalar(Direct(), lumora::AnsiString(
                                                 "SELECT count(CASE WHEN pg_terminate_backend(pid, 60000) THEN 1 END) AS n FROM pg_stat_activity "
                                                 "WHERE datname = current_database() AND pid NOT IN (pg_backend_pid(), " + mine + ")")),
              "1");
    const QByteArray after = Page("/overview?" + kPeriod);
    EXPECT_EQ(ReadTable(after, "projects").rows, ReadTable(before, "projects").rows);
    // Still read-only.
    EXPECT_EQ(Get("/runs?serial=" + Enc("x'; DELETE FROM tests; --") + "&" + kPeriod).status, 200);
    EXPECT_EQ(Count("tests"), qint64(fleet_.runs.size()));
}

TEST_P(ResultsServerTest, BadParametersGiveA400PageWithTheReason) {
    const QStringList bad{
        "/overview?period=yesterday", "/overview?period=range&from=2026-13-01", "/overview?from=2026-03-05&to=2026-03-01",
        "/overview?period=7d&from=2026-03-01", "/overview?colour=red", "/overview?period=all&period=7d",
        "/pareto", "/measurement?project=x&step=one", "/measurement?project=x&step=-1", "/runs?page=0", "/runs?page=99999999999",
        "/runs?verdict=maybe", "/runs?step=1.5", "/run", "/run?id=abc", "/run?id=1;DROP%20TABLE%20tests",
        "/overview?format=xml", "/overview?format=csv&table=nothing", "/overview?table=projects", "/runs?serial=a&serial=b",
    };
    for (const QString& path : bad) {
        const THttpAnswer a = Get(path);
        EXPECT_EQ(a.status, 400) << path.toStdString() << "\n" << a.body.toStdString();
        EXPECT_TRUE(a.body.contains("<p class=\"error\">")) << path.toStdString();
        EXPECT_FALSE(a.headers["content-security-policy"].isEmpty());
    }
    EXPECT_EQ(Get("/nowhere").status, 404);
    EXPECT_EQ(Count("tests"), qint64(fleet_.runs.size()));
}

TEST_P(ResultsServerTest, EveryAnswerForbidsScriptsAndFrames) {
    for (const QString& path : QStringList{"/overview", "/runs?" + kPeriod, "/run?id=1", "/run?id=1&format=csv&table=run", "/style.css",
                                           "/run?id=x"}) {
        const THttpAnswer a = Get(path);
        const QByteArray csp = a.headers["content-security-policy"];
        EXPECT_TRUE(csp.contains("default-src 'none'")) << path.toStdString();
        EXPECT_FALSE(csp.contains("script-src")) << path.toStdString();
        EXPECT_TRUE(csp.contains("frame-ancestors 'none'"));
        EXPECT_EQ(a.headers["x-content-type-options"], "nosniff");
    }
    // No script anywhere, no address outside the server.
    const QByteArray html = Page("/measurement?project=" + Enc(kProjectA) + "&step=1&" + kPeriod);
    EXPECT_FALSE(html.contains("<script"));
    EXPECT_FALSE(html.contains("src=\"http"));
    EXPECT_FALSE(html.contains("href=\"http"));
}

// A port alone listens on the loopback address only: another address of this machine is refused.
TEST_P(ResultsServerTest, ListensOnTheLoopbackAddressUnlessToldOtherwise) {
    EXPECT_TRUE(server_->FirstLine().contains(QStringLiteral("http://127.0.0.1:%1/").arg(server_->Port()))) << server_->FirstLine().toStdString();
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol) continue;
        QTcpSocket socket;
        socket.connectToHost(address, server_->Port());
        EXPECT_FALSE(socket.waitForConnected(30000)) << address.toString().toStdString();
    }
}

// The pages in Polish: the words change, the figures and the database's own texts do not.
TEST_P(ResultsServerTest, PagesSpeakTheChosenLanguage) {
    if (GetParam() != Backend::SQLite) GTEST_SKIP() << "the language is the program's, whatever the database";
    TServer polish(QString::fromStdString(DatabaseUrl()), {"--language", "pl"});
    ASSERT_TRUE(polish.Started());
    const QByteArray pl = Http(polish.Url("/overview?" + kPeriod)).body, en = Page("/overview?" + kPeriod);
    EXPECT_TRUE(pl.contains("<html lang=\"pl\">"));
    EXPECT_TRUE(pl.contains("<h1>Przegląd</h1>"));
    const THtmlTable a = ReadTable(pl, "projects"), b = ReadTable(en, "projects");
    EXPECT_EQ(a.headers[4], "Uzysk za pierwszym razem %");
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (size_t i = 0; i < a.rows.size(); ++i) EXPECT_EQ(a.rows[i].mid(1, 5), b.rows[i].mid(1, 5));  // the figures
    EXPECT_EQ(a.rows[0][0], "(bez projektu)");
    EXPECT_EQ(a.rows[1][0], kProjectB);
    const THttpAnswer bad = Http(polish.Url("/runs?verdict=maybe"));
    EXPECT_EQ(bad.status, 400);
    EXPECT_TRUE(bad.body.contains("parametr &quot;verdict&quot; musi być pass lub fail")) << bad.body.toStdString();
}

// A page of another site whose name was made to resolve to 127.0.0.1 reads nothing.
TEST_P(ResultsServerTest, AnotherHostNameOnTheLoopbackAddressIsNotAnswered) {
    struct TCase {
        const char* host;
        const char* status;
    };
    for (const TCase& c : {TCase{"evil.example", " 421 "}, TCase{"127.0.0.1.evil.example", " 421 "}, TCase{"localhost", " 200 "},
                           TCase{"127.0.0.1", " 200 "}, TCase{"LOCALHOST", " 200 "}}) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server_->Port());
        ASSERT_TRUE(socket.waitForConnected(30000));
        socket.write(("GET /overview?" + kPeriod + QStringLiteral(" HTTP/1.1\r\nHost: %1:%2\r\n\r\n").arg(QLatin1String(c.host)).arg(server_->Port()))
                         .toLatin1());
        // The answer: its headers, then as many bytes as they say.
        QByteArray answer;
        static const QRegularExpression length("(?i)content-length: *(\\d+)");
        auto complete = [&] {
            const qsizetype end = answer.indexOf("\r\n\r\n");
            const auto m = length.match(QString::fromLatin1(answer.left(end)));
            return end >= 0 && m.hasMatch() && answer.size() >= end + 4 + m.captured(1).toLongLong();
        };
        while (!complete() && socket.waitForReadyRead(30000)) answer += socket.readAll();
        EXPECT_TRUE(answer.startsWith(QByteArray("HTTP/1.1") + c.status)) << c.host << ": " << answer.left(80).toStdString();
        EXPECT_EQ(answer.contains("Zasilacz"), QByteArray(c.status) == " 200 ") << c.host;
    }
}

// A database made by an earlier version: no station, project, verdict or limit columns.
TEST(ResultsOldDatabase, PagesWorkOnTheEarliestSchema) {
    lumora::test::TTempCwd cwd;
    const QString path = QString::fromStdString(cwd.File("old.db"));
    {
        lumora::TDatabase db;
        db.SetDatabaseName("old");
        db.SetConnectionString(lumora::AnsiString::FromQString("sqlite:" + path));
        db.Open();
        for (const char* sql : {
                 "CREATE TABLE test_templates (test_template_id INTEGER PRIMARY KEY, documentation_number VARCHAR(20), "
                 "circuit_board_name VARCHAR(10), device_name VARCHAR(255), description VARCHAR(500))",
                 "CREATE TABLE test_template_measurements (test_template_id INTEGER, measurement_no INTEGER, description VARCHAR(500), "
                 "value_type CHAR(1), value_float_min NUMERIC, value_float_max NUMERIC, value_string VARCHAR(100), unit VARCHAR(5), "
                 "indicator_name VARCHAR(500))",
                 "CREATE TABLE tests (test_id INTEGER PRIMARY KEY, test_template_id INTEGER, report_number VARCHAR(22), "
                 "hardware_version VARCHAR(10), inspector_id VARCHAR(10), supervisor_id VARCHAR(10), start_date TEXT, "
                 "duration_in_sec INTEGER, result CHAR(1))",
                 "CREATE TABLE test_measurements (test_id INTEGER, measurement_no INTEGER, value_type CHAR(1), value_float NUMERIC, "
                 "value_string VARCHAR(100), indicator_id VARCHAR(100))",
                 "INSERT INTO test_template_measurements VALUES (1, 1, 'Napięcie', 'F', 4.5, 5.5, NULL, 'V', 'DMM')",
                 "INSERT INTO tests VALUES (1, 1, 'A1', 'h', 'i', NULL, '2026-03-02 10:00:00', 5, 'T'), "
                 "(2, 1, 'A1', 'h', 'i', NULL, '2026-03-02 11:00:00', 5, 'F'), (3, 1, 'A2', 'h', 'i', NULL, '2026-03-03 11:00:00', 5, 'T')",
                 "INSERT INTO test_measurements VALUES (1, 1, 'F', 5.0, NULL, 'D1'), (2, 1, 'F', 5.8, NULL, 'D1'), (3, 1, 'F', 5.1, NULL, 'D1')",
             }) {
            lumora::TQuery q;
            q.SetDatabaseName("old");
            q.SetSQL(sql);
            q.ExecSQL();
        }
    }
    TServer server("sqlite:" + path);
    ASSERT_TRUE(server.Started());
    const THtmlTable projects = ReadTable(Http(server.Url("/overview?" + kPeriod)).body, "projects");
    ASSERT_EQ(projects.rows.size(), 1u);
    EXPECT_EQ(projects.rows[0][0], "(no project)");
    EXPECT_EQ(projects.rows[0][1], "3");
    EXPECT_EQ(projects.rows[0][3], "2");  // units
    EXPECT_EQ(projects.rows[0][4], "100.00");  // both units passed their first run
    EXPECT_EQ(projects.rows[0][5], "50.00");   // A1's last run failed
    const THttpAnswer pareto = Http(server.Url("/pareto?project=&" + kPeriod));
    EXPECT_EQ(pareto.status, 200);
    EXPECT_TRUE(pareto.body.contains("lumora-db upgrade"));
    // The limits of the registered template judge the values of records that hold none.
    const QByteArray measurement = Http(server.Url("/measurement?project=&step=1&" + kPeriod)).body;
    QMap<QString, QString> figure;
    for (const QStringList& row : ReadTable(measurement, "statistics").rows) figure[row[0]] = row[1];
    EXPECT_EQ(figure["Count"], "3");
    EXPECT_EQ(figure["Outside the limits"], "1");
    EXPECT_EQ(Http(server.Url("/run?id=2")).status, 200);
    EXPECT_EQ(Http(server.Url("/runs?" + kPeriod)).status, 200);
}

}  // namespace
