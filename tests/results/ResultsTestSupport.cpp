/*
 * Builds a fixed fleet of test runs, writes it into a result database with the test's own SQL, and
 * computes from the same runs the yields, failure Pareto and capability figures that the program's
 * pages should show. It also starts the program as a local server process, sends HTTP requests to
 * it, and reads HTML tables and CSV from its answers as plain text. MakeFleet comes first; its
 * result feeds both Seed and the Expected functions, and those functions count only runs inside
 * the fleet's period. The one shared state is the static network manager inside Http, which every
 * call reuses.
 */
#include "ResultsTestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>

namespace results::test {

const QString kProjectA = QStringLiteral("Zasilacz ZX-5");
// Holds markup, an entity and quotes. If a page escapes it, Unescape's replacing &amp; last gives
// back exactly this text, so a table cell can be compared with it directly.
const QString kProjectB = QStringLiteral("Sterownik <b>&amp;</b> \"S\"");
const QString kScriptSerial = QStringLiteral("<script>x()</script>");

namespace {

// Makes an SQL string literal by doubling each single quote, so a station name containing a quote
// still inserts as one value.
QString Quote(const QString& s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }
// Seventeen significant digits let a double round-trip through SQL text; an empty optional becomes
// an SQL NULL.
QString Num(std::optional<double> v) { return v ? QString::number(*v, 'g', 17) : QStringLiteral("NULL"); }

}  // namespace

TFleet MakeFleet() {
    TFleet f;
    f.steps = {
        {1, 1, "Napięcie zasilania", "V", "Multimetr", true, 4.75, 5.25},
        {1, 2, "Prąd spoczynkowy", "mA", "Multimetr", true, 10.0, 20.0},
        {1, 3, "Dioda <LED> świeci", "", "-Tester", false, std::nullopt, std::nullopt},
        {1, 4, "Przekaźnik", "", "-Tester", false, std::nullopt, std::nullopt},
        {2, 1, "Częstotliwość", "Hz", "Licznik", true, 999.0, 1001.0},
        {2, 2, "Próg zadziałania", "V", "Multimetr", true, 1.0, std::nullopt},
    };
    // The seed fixes every generated value. Each run draws from rng in the order shown, so adding,
    // removing or reordering a draw changes every later run.
    std::mt19937 rng(20261214);
    const QDateTime base(QDate(2026, 3, 2), QTime(6, 0));
    const QStringList stations{"ST-1", "ST-2", "ST-'3\""};
    for (int k = 0; k < 70; ++k) {
        TRun r;
        r.id = k + 1;
        // Every third run (k = 2, 5, 8, …) belongs to template 2 and project B: 23 of the 70 runs,
        // against 47 for project A.
        const bool b = k % 3 == 2;
        r.templateId = b ? 2 : 1;
        r.project = b ? kProjectB : kProjectA;
        // Two consecutive runs of a project share a serial, which makes retests. For example, k =
        // 0 and 1 both give ZX-00, and k = 2 and 5 both give STR-00 because 2/6 and 5/6 are both
        // 0.
        r.serial = b ? QStringLiteral("STR-%1").arg(k / 6, 2, 10, QChar(u'0')) : QStringLiteral("ZX-%1").arg(k / 3, 2, 10, QChar(u'0'));
        // A retest can move station. k = 0 gives (0*7/5)%3 = 0, which is ST-1, while k = 1 gives
        // 7/5 = 1, which is ST-2. ZX-00 therefore counts as two units when yields are grouped by
        // station.
        r.station = stations[(k * 7 / 5) % 3];
        // Runs start 97 minutes apart, so the 70 runs spread over several days and give the
        // per-day yields more than one row.
        r.start = base.addSecs(qint64(k) * 97 * 60).toString("yyyy-MM-dd HH:mm:ss");
        auto numeric = [&](int no, double value, std::optional<double> mn, std::optional<double> mx, const char* instrument) {
            // A missing limit never fails a value, so a step with only a minimum is checked on one
            // side.
            const bool ok = (!mn || value >= *mn) && (!mx || value <= *mx);
            r.measurements.push_back({no, true, value, {}, ok ? "PASS" : "FAIL", mn, mx, instrument});
        };
        auto text = [&](int no, bool ok) {
            r.measurements.push_back({no, false, 0, ok ? "Poprawny" : "Błędny", ok ? "PASS" : "FAIL", {}, {}, "T-1"});
        };
        if (!b) {
            // Gives values from 4.7 to about 5.2994, so the limits 4.75 to 5.25 can fail on either
            // side. For example, rng() % 1000 = 0 gives 4.7, which is FAIL.
            numeric(1, 5.0 + (double(rng() % 1000) - 500.0) / 1000.0 * 0.6, 4.75, 5.25, "DMM 34401A #7");
            // Gives values from 10.00 to 21.99, so any value above 20 fails.
            numeric(2, 10.0 + double(rng() % 1200) / 100.0, 10.0, 20.0, "DMM 34401A #7");
            text(3, rng() % 7 != 0);
            text(4, rng() % 5 != 0);
        } else {
            numeric(1, 1000.0 + (double(rng() % 300) - 150.0) / 100.0, 999.0, 1001.0, "CNT-90");
            // Gives values from 0.8 to 1.79 against a minimum of 1.0 only, so this step has no Cp
            // and a one-sided Cpk.
            numeric(2, 0.8 + double(rng() % 100) / 100.0, 1.0, std::nullopt, "DMM <2>");
        }
        // The run's result follows from its measurements: one FAIL makes the whole run fail.
        r.pass = std::all_of(r.measurements.begin(), r.measurements.end(), [](const TMeasurement& m) { return m.verdict == "PASS"; });
        f.runs.push_back(r);
    }
    // A serial an operator typed as markup; a step the station could not judge.
    TRun s;
    s.id = 71;
    s.serial = kScriptSerial;
    s.station = "ST-1";
    s.project = kProjectA;
    s.start = "2026-03-03 12:34:56";
    s.pass = false;
    // The ERROR verdict on step 4 is not a FAIL, so ExpectedPareto leaves it out, while the run's
    // pass stays false.
    s.measurements = {{1, true, 5.01, {}, "PASS", 4.75, 5.25, "DMM 34401A #7"},
                      {2, true, 12.5, {}, "PASS", 10.0, 20.0, "DMM 34401A #7"},
                      {3, false, 0, "Błędny", "FAIL", {}, {}, "T-1"},
                      {4, false, 0, "port closed", "ERROR", {}, {}, "T-1"}};
    f.runs.push_back(s);
    // Before the period: counted nowhere.
    TRun before = f.runs[0];
    before.id = 72;
    before.start = "2026-02-20 10:00:00";
    before.pass = false;
    before.measurements[0].value = 6.0;
    before.measurements[0].verdict = "FAIL";
    f.runs.push_back(before);
    // As an earlier version stored it: no station, no project.
    TRun old = f.runs[1];
    old.id = 73;
    old.serial = "OLD-1";
    old.station.reset();
    old.project.reset();
    old.start = "2026-03-04 09:00:00";
    f.runs.push_back(old);
    return f;
}

void Seed(lumora::TDatabase& db, const TFleet& fleet) {
    // Each statement gets its own query on the database's name. The statements run one by one, in
    // the order of the calls below.
    auto exec = [&](const QString& sql) {
        lumora::TQuery q;
        q.SetDatabaseName(db.DatabaseName());
        q.SetSQL(lumora::AnsiString::FromQString(sql));
        q.ExecSQL();
    };
    exec("INSERT INTO test_templates (test_template_id, documentation_number, circuit_board_name, device_name) VALUES "
         "(1, 'DOC-1', 'ZX5', 'Zasilacz'), (2, 'DOC-2', 'STR', 'Sterownik')");
    // The integers fill %1 and %2 one at a time. The multi-argument arg then fills the rest in one
    // pass, so a '%' inside a title is not taken as a placeholder.
    for (const TStep& s : fleet.steps)
        exec(QStringLiteral("INSERT INTO test_template_measurements (test_template_id, measurement_no, description, value_type, "
                            "value_float_min, value_float_max, unit, indicator_name) VALUES (%1, %2, %3, %4, %5, %6, %7, %8)")
                 .arg(s.templateId).arg(s.no)
                 .arg(Quote(s.title), Quote(s.numeric ? "F" : "S"), Num(s.min), Num(s.max), Quote(s.unit), Quote(s.instrument)));
    for (const TRun& r : fleet.runs) {
        // Report fields other than the id, template, start, result and run id are fixed. A missing
        // station or project is written as NULL, not as a quoted string.
        exec(QStringLiteral("INSERT INTO tests (test_id, test_template_id, report_number, hardware_version, inspector_id, start_date, "
                            "duration_in_sec, result, run_id, station_name, project_name, project_hash) VALUES "
                            "(%1, %2, %3, 'A1', 'jkowal', %4, 42, %5, %6, %7, %8, 'abc')")
                 .arg(r.id).arg(r.templateId)
                 .arg(Quote(r.serial), Quote(r.start), Quote(r.pass ? "T" : "F"), Quote(QStringLiteral("run-%1").arg(r.id)),
                      r.station ? Quote(*r.station) : "NULL", r.project ? Quote(*r.project) : "NULL"));
        // Numeric steps store value_float and leave value_string NULL; text steps do the reverse.
        for (const TMeasurement& m : r.measurements)
            exec(QStringLiteral("INSERT INTO test_measurements (test_id, measurement_no, value_type, value_float, value_string, "
                                "indicator_id, verdict, limit_min, limit_max) VALUES (%1, %2, %3, %4, %5, %6, %7, %8, %9)")
                     .arg(r.id).arg(m.no)
                     .arg(Quote(m.numeric ? "F" : "S"), m.numeric ? QString::number(m.value, 'g', 17) : "NULL",
                          m.numeric ? "NULL" : Quote(m.text), Quote(m.instrument), Quote(m.verdict), Num(m.min), Num(m.max)));
    }
}

QMap<QString, TYield> ExpectedYields(const TFleet& fleet, const QString& by) {
    // A unit: a serial of a project (at a station, per station). Its first and last run in the
    // period by start.
    std::map<QString, std::vector<const TRun*>> units;
    for (const TRun& r : fleet.runs) {
        if (!fleet.InPeriod(r)) continue;
        // The marker for a missing project sorts apart from real names, so old runs without a
        // project form their own units.
        const QString project = r.project.value_or("\x01none");
        QString key = project + u'\x02' + r.serial;
        // Grouping by station splits a serial tested at two stations into two units, each with its
        // own first and last run.
        if (by == "station") key = r.station.value_or("\x01none") + u'\x02' + key;
        units[key].push_back(&r);
    }
    auto label = [&](const TRun& r) {
        if (by == "project") return r.project ? *r.project : QStringLiteral("(no project)");
        if (by == "station") return r.station ? *r.station : QStringLiteral("(no station)");
        // Any other value of by groups by day, using the first ten characters of the start text.
        return r.start.left(10);
    };
    QMap<QString, TYield> out;
    for (auto& [key, runs] : units) {
        // Sorting on start and then id keeps runs with equal start times in id order, which
        // decides the first and last run.
        std::sort(runs.begin(), runs.end(), [](const TRun* a, const TRun* b) { return std::pair(a->start, a->id) < std::pair(b->start, b->id); });
        for (const TRun* r : runs) {
            // Runs and passes count under each run's own label. Units and first passes count under
            // the first run's label, and final passes under the last run's label. With by = "day",
            // a unit retested the next day is first-counted on one day and final-counted on the
            // next.
            TYield& y = out[label(*r)];
            ++y.runs;
            y.passed += r->pass;
        }
        TYield& first = out[label(*runs.front())];
        ++first.units;
        first.firstPass += runs.front()->pass;
        out[label(*runs.back())].finalPass += runs.back()->pass;
    }
    return out;
}

std::vector<TParetoRow> ExpectedPareto(const TFleet& fleet, const QString& project) {
    std::map<int, qint64> counts;
    // Comparing an optional with the project text never matches a run that has no project.
    for (const TRun& r : fleet.runs)
        if (fleet.InPeriod(r) && r.project == project)
            for (const TMeasurement& m : r.measurements)
                if (m.verdict == "FAIL") ++counts[m.no];
    std::vector<TParetoRow> rows;
    for (auto [step, n] : counts) rows.push_back({step, n});
    // The map yields steps in ascending order. stable_sort keeps that order among equal failure
    // counts, so ties list the lower step first.
    std::stable_sort(rows.begin(), rows.end(), [](const TParetoRow& a, const TParetoRow& b) { return a.failures > b.failures; });
    return rows;
}

TCapability ExpectedCapability(const TFleet& fleet, const QString& project, int step) {
    std::vector<double> v;
    std::optional<double> lo, hi;
    TCapability c;
    for (const TRun& r : fleet.runs)
        if (fleet.InPeriod(r) && r.project == project)
            for (const TMeasurement& m : r.measurements)
                if (m.no == step && m.numeric) {
                    v.push_back(m.value);
                    // The limits kept are those of the last matching measurement.
                    lo = m.min, hi = m.max;
                    if ((m.min && m.value < *m.min) || (m.max && m.value > *m.max)) ++c.outside;
                }
    c.n = qint64(v.size());
    double sum = 0;
    for (double x : v) sum += x;
    c.mean = sum / double(v.size());
    double sq = 0;
    for (double x : v) sq += (x - c.mean) * (x - c.mean);
    // Sample standard deviation, dividing by n − 1.
    c.sigma = std::sqrt(sq / double(v.size() - 1));
    // Cp needs both limits. Cpk takes the nearer limit when both exist, otherwise the one that
    // exists. With no limits, both stay empty.
    if (lo && hi) c.cp = (*hi - *lo) / (6 * c.sigma);
    if (lo && hi) c.cpk = std::min(*hi - c.mean, c.mean - *lo) / (3 * c.sigma);
    else if (lo) c.cpk = (c.mean - *lo) / (3 * c.sigma);
    else if (hi) c.cpk = (*hi - c.mean) / (3 * c.sigma);
    return c;
}

TServer::TServer(const QString& url, const QStringList& extra) {
    process_.setProgram(LUMORA_RESULTS_PROGRAM);
    QStringList args{"serve", "--db", url, "--language", "en"};
    // Unless the caller gives its own --listen, the server is asked for port 0, and the real port
    // is then read from its first output line.
    if (!extra.contains("--listen")) args << "--listen" << "0";
    process_.setArguments(args + extra);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(60000)) return;
    // The first line says where it serves; an ending program says nothing more.
    while (!process_.canReadLine() && process_.state() == QProcess::Running) process_.waitForReadyRead(60000);
    firstLine_ = QString::fromUtf8(process_.readLine()).trimmed();
    static const QRegularExpression where("http://([^/]+):(\\d+)/");
    const auto m = where.match(firstLine_);
    if (m.hasMatch()) port_ = quint16(m.captured(2).toUInt());
    // Records a test failure that does not stop the test, along with whatever the process wrote to
    // standard error.
    if (!Started()) ADD_FAILURE() << "lumora-results did not start: " << firstLine_.toStdString()
                                  << process_.readAllStandardError().toStdString();
}

TServer::~TServer() {
    process_.terminate();
    // Kills the process if it ignores terminate within 30 seconds. The second wait then collects
    // the killed process.
    if (!process_.waitForFinished(30000)) process_.kill();
    process_.waitForFinished(30000);
}

QString TServer::Url(const QString& pathAndQuery) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(pathAndQuery); }

THttpAnswer Http(const QString& url, const QByteArray& method) {
    // Created once and never deleted; every call shares it.
    static QNetworkAccessManager* manager = new QNetworkAccessManager;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(60000);  // a bound for a hung server, not a measure of speed
    // Methods other than GET and HEAD send the body "x=1".
    QNetworkReply* reply = manager->sendCustomRequest(request, method, method == "GET" || method == "HEAD" ? QByteArray() : QByteArray("x=1"));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A local event loop blocks until the reply finishes, without needing a running application
    // loop.
    if (!reply->isFinished()) loop.exec();
    THttpAnswer a;
    // Without an HTTP response, for example when the connection fails or times out, the attribute
    // is absent and status reads 0.
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    // Names are lower-cased. For a repeated header, the last value replaces the earlier ones.
    for (const auto& [name, value] : reply->rawHeaderPairs()) a.headers.insert(name.toLower(), value);
    reply->deleteLater();
    return a;
}

QString Unescape(QString t) {
    // &amp; is replaced last so that escaped entities survive one level. For example, "&amp;lt;"
    // becomes "&lt;", not "<".
    t.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&#39;", "'").replace("&amp;", "&");
    return t;
}

THtmlTable ReadTable(const QByteArray& html, const QString& id) {
    THtmlTable t;
    const QString text = QString::fromUtf8(html);
    // Non-greedy matching takes the table up to its first closing tag. The id is escaped, so
    // characters in it are matched literally.
    const QRegularExpression tableRe(QStringLiteral("<table id=\"%1\">(.*?)</table>").arg(QRegularExpression::escape(id)),
                                     QRegularExpression::DotMatchesEverythingOption);
    const auto m = tableRe.match(text);
    if (!m.hasMatch()) return t;
    t.found = true;
    const QString body = m.captured(1);
    static const QRegularExpression th("<th>(.*?)</th>"), tr("<tr>(.*?)</tr>"), td("<td[^>]*>(.*?)</td>"), tag("<[^>]*>"),
        href("href=\"([^\"]*)\"");
    for (auto it = th.globalMatch(body); it.hasNext();) t.headers << Unescape(it.next().captured(1));
    // Rows come only from text after the first <tbody>. A table without one yields headers but no
    // rows.
    const QString rows = body.section("<tbody>", 1);
    for (auto rit = tr.globalMatch(rows); rit.hasNext();) {
        const QString row = rit.next().captured(1);
        QStringList cells, links;
        for (auto cit = td.globalMatch(row); cit.hasNext();) {
            const QString cell = cit.next().captured(1);
            cells << Unescape(QString(cell).remove(tag));
            // Only the first href in a cell is kept; cells without one get an empty entry, so
            // links stays parallel to cells.
            const auto h = href.match(cell);
            links << (h.hasMatch() ? Unescape(h.captured(1)) : QString());
        }
        t.rows.push_back(cells);
        t.links.push_back(links);
    }
    return t;
}

std::vector<QStringList> ReadCsv(const QByteArray& csv) {
    QString s = QString::fromUtf8(csv);
    // Drops the byte-order mark so that it does not stick to the first field.
    if (s.startsWith(QChar(0xFEFF))) s.remove(0, 1);
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false, any = false;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one quote. Commas and line breaks inside
            // quotes stay part of the field.
            if (c == u'"' && i + 1 < s.size() && s[i + 1] == u'"') field += u'"', ++i;
            else if (c == u'"') quoted = false;
            else field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field, field.clear();
        } else if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') {
            row << field, field.clear();
            rows.push_back(row), row.clear();
            ++i;
        } else {
            field += c;
        }
        any = true;
    }
    // Keeps a last row without a closing CR LF. After a closing CR LF, field and row are empty, so
    // no extra row is added. For example, "a,\"b\"\"c\"\r\n" gives one row: a and b"c.
    if (any && (!field.isEmpty() || !row.isEmpty())) row << field, rows.push_back(row);
    return rows;
}

}  // namespace results::test
