/*
 * Builds the result pages and their CSV tables from the test database. Respond checks a route's
 * parameters through TParams, calls one page builder, and renders the TPage it gets back either as
 * an HTML document inside Shell or as the CSV of one named table. Builders read the period with
 * ReadPeriod, query through TResultsDb with bound parameters, and assemble escaped HTML fragments,
 * inline SVG charts and TTable parts. Every link goes through the given TLinker, so different
 * linkers can name targets differently. Parameter errors and missing runs are thrown as
 * EBadRequest or ENotFound, and Respond turns them, together with EDbFailure, into error pages.
 */
#include "Pages.h"

#include <QCoreApplication>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "ResultsDb.h"

namespace results {

// The policy allows styles only from the same origin, images from it or from data: URLs, and forms
// posted only to it; it allows no scripts, no base element and no framing. The pages built here
// link one style sheet, draw charts as inline SVG and carry no script.
const char* const kContentSecurityPolicy =
    "default-src 'none'; style-src 'self'; img-src 'self' data:; form-action 'self'; base-uri 'none'; "
    "frame-ancestors 'none'";

namespace {

// Exists only as a translation context: LumoraResults::tr looks texts up under this name.
struct LumoraResults {
    Q_DECLARE_TR_FUNCTIONS(LumoraResults)
};

// ---- requests ------------------------------------------------------------------------------

class EBadRequest : public std::runtime_error {
public:
    // why_ keeps the translated text for the error page, while what() carries a std::string copy
    // of it.
    explicit EBadRequest(const QString& why) : std::runtime_error(why.toStdString()), why_(why) {}
    QString why_;
};
class ENotFound : public std::runtime_error {
public:
    explicit ENotFound(const QString& why) : std::runtime_error(why.toStdString()), why_(why) {}
    QString why_;
};

// Rows shown per page of the runs list.
constexpr int kRunsPerPage = 100;
// Only the last this many values are drawn in the run chart; the statistics and the histogram use
// all values.
constexpr int kRunChartPoints = 5000;
// At most this many out-of-limit values are listed, while their count covers all of them.
constexpr int kOutsideListed = 200;

// code is one of today, 7d, 30d, all or range; ReadPeriod fills from and to from it.
struct TPeriod {
    QString code = QStringLiteral("30d");
    QDate from, to;  // both included; null: open
};

// The parameters of a request, each given at most once and only those the route knows.
class TParams {
public:
    // Throws on the first unknown or repeated key, so ?period=7d&period=30d is rejected instead of
    // one value silently winning.
    TParams(const QUrlQuery& query, const QStringList& known) {
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
            if (!known.contains(key)) throw EBadRequest(LumoraResults::tr("unknown parameter \"%1\"").arg(key));
            if (values_.contains(key)) throw EBadRequest(LumoraResults::tr("the parameter \"%1\" is given twice").arg(key));
            values_.insert(key, value);
        }
    }
    bool Has(const QString& key) const { return values_.contains(key); }
    QString Text(const QString& key) const { return values_.value(key); }
    // Returns nullopt when the key is absent. A present value must parse fully as an integer
    // within [min, max], else EBadRequest is thrown. " 5" is refused for its spaces, and an empty
    // value is refused because toLongLong fails on it.
    std::optional<int> Number(const QString& key, int min, int max) const {
        if (!Has(key)) return std::nullopt;
        bool ok = false;
        const QString text = values_.value(key);
        const qlonglong n = text.toLongLong(&ok);
        // The parse into qlonglong comes before the range check, so large inputs such as
        // 99999999999 are refused by the range check instead of being narrowed to int.
        if (!ok || text.trimmed() != text || n < min || n > max)
            throw EBadRequest(LumoraResults::tr("the parameter \"%1\" must be a whole number from %2 to %3, not \"%4\"")
                                  .arg(key).arg(min).arg(max).arg(text));
        return int(n);
    }

private:
    QMap<QString, QString> values_;
};

// An absent or empty date gives a null QDate, which means an open end; any other text must be a
// valid yyyy-MM-dd date.
QDate ReadDate(const TParams& p, const QString& key) {
    if (!p.Has(key) || p.Text(key).isEmpty()) return QDate();
    const QDate d = QDate::fromString(p.Text(key), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) throw EBadRequest(LumoraResults::tr("the parameter \"%1\" must be a date yyyy-mm-dd, not \"%2\"").arg(key, p.Text(key)));
    return d;
}

// Without a period, giving from or to means range, and giving neither means 30d. The fixed periods
// count from today and include it: 7d is today minus six days through today, which makes seven
// days. from and to are refused with any code but range, and a range may leave either end open.
TPeriod ReadPeriod(const TParams& p, const QDate& today) {
    TPeriod period;
    const QDate from = ReadDate(p, QStringLiteral("from")), to = ReadDate(p, QStringLiteral("to"));
    QString code = p.Text(QStringLiteral("period"));
    if (code.isEmpty()) code = (from.isValid() || to.isValid()) ? QStringLiteral("range") : QStringLiteral("30d");
    period.code = code;
    if (code == QLatin1String("today")) period.from = period.to = today;
    else if (code == QLatin1String("7d")) period.from = today.addDays(-6), period.to = today;
    else if (code == QLatin1String("30d")) period.from = today.addDays(-29), period.to = today;
    else if (code == QLatin1String("all")) {}
    else if (code == QLatin1String("range")) {
        period.from = from;
        period.to = to;
        // A range whose start equals its end covers that single day and is accepted.
        if (from.isValid() && to.isValid() && from > to)
            throw EBadRequest(LumoraResults::tr("the period's start %1 is after its end %2").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate)));
    } else {
        throw EBadRequest(LumoraResults::tr("the parameter \"period\" must be today, 7d, 30d, all or range, not \"%1\"").arg(code));
    }
    if (code != QLatin1String("range") && (from.isValid() || to.isValid()))
        throw EBadRequest(LumoraResults::tr("from and to go only with period=range"));
    return period;
}

// The canonical query of a period, carried into links so that a followed page keeps the same
// period. from and to are added only for range, and only when they are set.
QUrlQuery PeriodQuery(const TPeriod& period) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("period"), period.code);
    if (period.code == QLatin1String("range")) {
        if (period.from.isValid()) q.addQueryItem(QStringLiteral("from"), period.from.toString(Qt::ISODate));
        if (period.to.isValid()) q.addQueryItem(QStringLiteral("to"), period.to.toString(Qt::ISODate));
    }
    return q;
}

// The span in words; an open end of a range reads as the first or the last record.
QString PeriodText(const TPeriod& p) {
    if (p.code == QLatin1String("all")) return LumoraResults::tr("all records");
    const QString from = p.from.isValid() ? p.from.toString(Qt::ISODate) : LumoraResults::tr("the first record");
    const QString to = p.to.isValid() ? p.to.toString(Qt::ISODate) : LumoraResults::tr("the last record");
    return LumoraResults::tr("%1 to %2").arg(from, to);
}

// The SQL condition of the period on tests.start_date, with its parameters.
QString PeriodSql(const TResultsDb& db, const TPeriod& p, QVariantList& binds) {
    // Each condition starts with AND, so the result is appended after WHERE 1 = 1 or another
    // condition. binds grows in the same order as the placeholders.
    QString sql;
    if (p.from.isValid()) {
        sql += QStringLiteral(" AND t.start_date >= ") + db.TimeParameter();
        binds << p.from.toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
    }
    if (p.to.isValid()) {
        sql += QStringLiteral(" AND t.start_date < ") + db.TimeParameter();
        // The end day counts in full by comparing against midnight of the next day with strictly
        // less, so a run late on the last day is still included.
        binds << p.to.addDays(1).toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
    }
    return sql;
}

// The records of a project: its name, or those without one (an empty name).
QString ProjectSql(const TResultsDb& db, const QString& project, QVariantList& binds) {
    // NULL never matches =, so the empty name selects IS NULL and binds nothing.
    if (project.isEmpty()) return QStringLiteral(" AND %1 IS NULL").arg(db.Project());
    binds << project;
    return QStringLiteral(" AND %1 = ?").arg(db.Project());
}

// ---- pages ---------------------------------------------------------------------------------

QString Num(double v, int decimals) { return QString::number(v, 'f', decimals); }
// Six significant digits, used for chart labels and the statistics.
QString Sig(double v) { return QString::number(v, 'g', 6); }
// A measured value or limit as stored (up to 10 significant digits).
QString Full(double v) { return QString::number(v, 'g', 10); }
// Two decimals, e.g. Percent(1, 3) gives "33.33". When whole is 0 the result is an empty cell
// instead of a division by zero.
QString Percent(qint64 part, qint64 whole) { return whole > 0 ? Num(100.0 * double(part) / double(whole), 2) : QString(); }

// When link is set, the text is wrapped in an anchor. number right-aligns the cell through the num
// class and exempts its text from the CSV formula guard. css adds further classes.
struct TCell {
    QString text;
    QString link;
    bool number = false;
    QString css;
};
TCell Text(const QString& text, const QString& link = {}) { return TCell{text, link, false, {}}; }
TCell Figure(const QString& text, const QString& link = {}) { return TCell{text, link, true, {}}; }
TCell Figure(qint64 n, const QString& link = {}) { return TCell{QString::number(n), link, true, {}}; }

// id names the table in a CSV request (table=id) and is also its HTML id. empty is shown instead
// of the table when there are no rows.
struct TTable {
    QString id;
    QString caption;
    QStringList headers;
    std::vector<std::vector<TCell>> rows;
    QString empty;  // said instead of an empty table
};

// A part holds either ready HTML or a table that is rendered later, so Respond can take one table
// as CSV without rendering the page.
struct TPart {
    QString html;                // made here, escaped
    std::optional<TTable> table;
};

struct TPage {
    QString title;
    std::vector<TPart> parts;
    void Add(const QString& html) { parts.push_back(TPart{html, std::nullopt}); }
    void Add(TTable table) { parts.push_back(TPart{QString(), std::move(table)}); }
};

// Handed to every builder. linker decides what links look like, and query is the source for CSV
// and paging links.
struct TContext {
    TResultsDb& db;
    const TLinker& linker;
    QString route;
    QUrlQuery query;  // the request's own parameters (for CSV links)
    QDate today;
};

QString Href(const TContext& c, const QString& route, const QUrlQuery& q) { return c.linker.Link(route, q); }

// q is taken by value and the copy returned, so the caller's query stays unchanged; chained calls
// such as With(With(pq, a, x), b, y) add several items.
QUrlQuery With(QUrlQuery q, const QString& key, const QString& value) {
    q.addQueryItem(key, value);
    return q;
}

// A NULL project or station is shown as a placeholder text instead of an empty cell.
QString ProjectLabel(const QVariant& v) { return v.isNull() ? LumoraResults::tr("(no project)") : v.toString(); }
QString StationLabel(const QVariant& v) { return v.isNull() ? LumoraResults::tr("(no station)") : v.toString(); }

// The form that chooses the period, keeping the page's other parameters.
// The period's choices as options of a select, the one in force selected.
QString PeriodOptions(const TPeriod& p) {
    // The options appear in this order; the one whose code equals the period's code is marked
    // selected.
    const QList<QPair<QString, QString>> choices{{"today", LumoraResults::tr("today")}, {"7d", LumoraResults::tr("7 days")}, {"30d", LumoraResults::tr("30 days")},
                                                 {"all", LumoraResults::tr("all")}, {"range", LumoraResults::tr("from–to")}};
    QString h;
    for (const auto& [code, label] : choices)
        h += QStringLiteral("<option value=\"%1\"%2>%3</option>").arg(code, p.code == code ? QStringLiteral(" selected") : QString(), Html(label));
    return h;
}

// The from and to dates of a range (filled when the range is in force) and the form's button.
QString PeriodRange(const TPeriod& p) {
    // The date fields are filled only while range is in force, so switching to range starts with
    // empty fields.
    return QStringLiteral("<label>%1 <input type=\"date\" name=\"from\" value=\"%2\"></label>"
                          " <label>%3 <input type=\"date\" name=\"to\" value=\"%4\"></label> <button type=\"submit\">%5</button>")
        .arg(Html(LumoraResults::tr("from")), p.code == "range" && p.from.isValid() ? p.from.toString(Qt::ISODate) : QString(),
             Html(LumoraResults::tr("to")), p.code == "range" && p.to.isValid() ? p.to.toString(Qt::ISODate) : QString(), Html(LumoraResults::tr("Show")));
}

QString PeriodForm(const TContext& c, const TPeriod& p, const QList<QPair<QString, QString>>& keep) {
    // Without forms the page shows only the period as text. With forms, the action is the route's
    // own link cut at '?', because a GET form replaces the query with its fields.
    if (!c.linker.Forms()) return QStringLiteral("<p class=\"period\">%1</p>").arg(Html(PeriodText(p)));
    QString h = QStringLiteral("<form class=\"period\" method=\"get\" action=\"%1\">").arg(Html(Href(c, c.route, {}).section(u'?', 0, 0)));
    // keep carries the page's other parameters, such as project and step, as hidden fields so that
    // changing the period keeps them.
    for (const auto& [k, v] : keep)
        h += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">").arg(Html(k), Html(v));
    h += QStringLiteral("<label>%1 <select name=\"period\">").arg(Html(LumoraResults::tr("Period")));
    h += PeriodOptions(p) + QStringLiteral("</select></label> ") + PeriodRange(p);
    h += QStringLiteral("</form><p class=\"period\">%1</p>").arg(Html(PeriodText(p)));
    return h;
}

// ---- charts (SVG drawn here: no script, nothing fetched) ------------------------------------

constexpr double kW = 720, kH = 240, kLeft = 56, kRight = 16, kTop = 12, kBottom = 36;

// Opens a kW by kH SVG with a white background; the label becomes the chart's accessible name.
QString SvgOpen(const QString& label) {
    return QStringLiteral("<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\" role=\"img\" aria-label=\"%3\">"
                          "<rect x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" fill=\"#ffffff\"/>")
        .arg(kW).arg(kH).arg(Html(label));
}
QString SvgText(double x, double y, const QString& text, const char* anchor = "middle", const char* color = "#333333") {
    return QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"11\" font-family=\"sans-serif\" text-anchor=\"%3\" fill=\"%4\">%5</text>")
        .arg(Num(x, 1), Num(y, 1), QLatin1String(anchor), QLatin1String(color), Html(text));
}
QString SvgLine(double x1, double y1, double x2, double y2, const char* color, double width = 1, bool dashed = false) {
    return QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" stroke=\"%5\" stroke-width=\"%6\"%7/>")
        .arg(Num(x1, 1), Num(y1, 1), Num(x2, 1), Num(y2, 1), QLatin1String(color), Num(width, 1),
             dashed ? QStringLiteral(" stroke-dasharray=\"5 3\"") : QString());
}
// The left and bottom axes around the plot area, which lies inside the kLeft, kRight, kTop and
// kBottom margins.
QString Axes() {
    return SvgLine(kLeft, kTop, kLeft, kH - kBottom, "#666666") + SvgLine(kLeft, kH - kBottom, kW - kRight, kH - kBottom, "#666666");
}

// Bars (left axis, counts) and a line (right axis, 0..100 %).
QString BarsAndLine(const QString& label, const QStringList& names, const std::vector<double>& bars,
                    const std::vector<double>& line, const QString& barLabel, const QString& lineLabel) {
    QString s = SvgOpen(label) + Axes();
    const double plotW = kW - kLeft - kRight, plotH = kH - kTop - kBottom;
    // bars must not be empty because max_element is dereferenced; callers add the chart only when
    // they have bars. The floor of 1 keeps all-zero bars from dividing by zero.
    const double maxBar = std::max(1.0, *std::max_element(bars.begin(), bars.end()));
    // Each bar gets an equal slot of the plot width, and the bar fills the middle 80 % of it. For
    // 30 days the slot is 648 / 30 = 21.6 units and the bar is 17.28 wide.
    const double step = plotW / double(bars.size());
    QString points;
    for (size_t i = 0; i < bars.size(); ++i) {
        const double h = plotH * bars[i] / maxBar, x = kLeft + step * double(i);
        s += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#4a7ab5\"><title>%5</title></rect>")
                 .arg(Num(x + step * 0.1, 1), Num(kH - kBottom - h, 1), Num(step * 0.8, 1), Num(h, 1),
                      Html(names[int(i)] + QStringLiteral(": ") + QString::number(bars[i])));
        // Line points sit at the slot centres. NaN entries are skipped, so the polyline joins
        // across them.
        if (i < line.size() && !std::isnan(line[i]))
            points += QStringLiteral("%1,%2 ").arg(Num(x + step / 2, 1), Num(kH - kBottom - plotH * line[i] / 100.0, 1));
    }
    if (!points.isEmpty())
        s += QStringLiteral("<polyline points=\"%1\" fill=\"none\" stroke=\"#d08a1e\" stroke-width=\"2\"/>").arg(points.trimmed());
    s += SvgText(kLeft - 4, kTop + 8, QString::number(maxBar), "end");
    s += SvgText(kLeft - 4, kH - kBottom, QStringLiteral("0"), "end");
    s += SvgText(kW - kRight, kTop + 8, QStringLiteral("100 %"), "end", "#d08a1e");
    // A name under every bar, or under every n-th where they would crowd.
    const int every = std::max(1, int(std::ceil(double(names.size()) * (names.first().size() > 4 ? 80.0 : 24.0) / plotW)));
    for (int i = 0; i < names.size(); i += every)
        s += SvgText(kLeft + step * (i + 0.5), kH - kBottom + 14, names[i]);
    s += SvgText(kLeft, kH - 6, QStringLiteral("■ ") + barLabel, "start", "#4a7ab5");
    s += SvgText(kW - kRight, kH - 6, QStringLiteral("— ") + lineLabel, "end", "#d08a1e");
    return s + QStringLiteral("</svg>");
}

// ---- overview ------------------------------------------------------------------------------

struct TYield {
    qint64 runs = 0, passed = 0, units = 0, firstPass = 0, finalPass = 0;
};

// Runs, passed runs, units (a serial of a project), units whose first run in the period passed
// and units whose last run passed, grouped by `group` (an SQL expression over the run r).
std::vector<std::pair<QVariant, TYield>> Yields(TResultsDb& db, const TPeriod& period, const QString& group,
                                                const QString& partition) {
    QVariantList binds;
    const QString where = PeriodSql(db, period, binds);
    // The inner query numbers each unit's runs by start time and counts them. The outer query sums
    // per group: units counts the rows numbered 1, first-pass counts those of them that passed,
    // and final yield counts the rows numbered n that passed. For example, a unit that fails and
    // then passes adds 2 runs, 1 passed, 1 unit, 0 first-pass and 1 final pass.
    const QString sql = QStringLiteral(
        "SELECT g, COUNT(*), SUM(CASE WHEN res = 'T' THEN 1 ELSE 0 END), SUM(CASE WHEN k_first = 1 THEN 1 ELSE 0 END), "
        "SUM(CASE WHEN k_first = 1 AND res = 'T' THEN 1 ELSE 0 END), SUM(CASE WHEN k_first = n AND res = 'T' THEN 1 ELSE 0 END) "
        "FROM (SELECT %1 AS g, t.result AS res, "
        // One sort for both: the last run is the one numbered as many as the unit has.
        "ROW_NUMBER() OVER (PARTITION BY %2 ORDER BY t.start_date, t.test_id) AS k_first, "
        "COUNT(*) OVER (PARTITION BY %2) AS n "
        "FROM tests t WHERE 1 = 1%3) r GROUP BY g ORDER BY g")
                            .arg(group, partition, where);
    QSqlQuery q = db.Run(sql, binds);
    std::vector<std::pair<QVariant, TYield>> out;
    // Each result row is one group, in the order of g; g is NULL for runs whose grouping
    // expression is NULL.
    while (q.next()) {
        TYield y;
        y.runs = q.value(1).toLongLong();
        y.passed = q.value(2).toLongLong();
        y.units = q.value(3).toLongLong();
        y.firstPass = q.value(4).toLongLong();
        y.finalPass = q.value(5).toLongLong();
        out.emplace_back(q.value(0), y);
    }
    return out;
}

QStringList YieldHeaders(const QString& first) {
    return {first, LumoraResults::tr("Runs"), LumoraResults::tr("Passed runs"), LumoraResults::tr("Units"), LumoraResults::tr("First-pass yield %"), LumoraResults::tr("Final yield %")};
}
std::vector<TCell> YieldCells(const TYield& y, const QString& runsLink) {
    return {Figure(y.runs, runsLink), Figure(y.passed), Figure(y.units), Figure(Percent(y.firstPass, y.units)),
            Figure(Percent(y.finalPass, y.units))};
}

TPage Overview(const TContext& c, const TParams& p) {
    const TPeriod period = ReadPeriod(p, c.today);
    const QUrlQuery pq = PeriodQuery(period);
    TPage page;
    page.title = LumoraResults::tr("Overview");
    page.Add(PeriodForm(c, period, {}));
    const QString project = c.db.Project(), station = c.db.Station();

    TTable projects{QStringLiteral("projects"), LumoraResults::tr("Per project"), YieldHeaders(LumoraResults::tr("Project")) << LumoraResults::tr("Failure Pareto") << LumoraResults::tr("Measurements"), {}, LumoraResults::tr("No runs in the period.")};
    qint64 allRuns = 0;
    // A unit here is a serial within a project, because the partition is project and serial.
    for (const auto& [name, y] : Yields(c.db, period, project, project + QStringLiteral(", t.report_number"))) {
        const QString key = name.isNull() ? QString() : name.toString();
        std::vector<TCell> row{Text(ProjectLabel(name))};
        // Runs without a project get no runs link, because an empty project parameter means no
        // filter in Runs.
        const QString runs = name.isNull() ? QString() : Href(c, "runs", With(pq, "project", key));
        for (TCell& cell : YieldCells(y, runs)) row.push_back(cell);
        // The Pareto and measurement links pass an empty project for runs without one, and there
        // ProjectSql turns it into IS NULL.
        row.push_back(Text(LumoraResults::tr("Pareto"), Href(c, "pareto", With(pq, "project", key))));
        row.push_back(Text(LumoraResults::tr("Measurements"), Href(c, "measurement", With(pq, "project", key))));
        projects.rows.push_back(row);
        allRuns += y.runs;
    }
    TTable stations{QStringLiteral("stations"), LumoraResults::tr("Per station"), YieldHeaders(LumoraResults::tr("Station")), {}, LumoraResults::tr("No runs in the period.")};
    for (const auto& [name, y] :
         Yields(c.db, period, station, station + QStringLiteral(", ") + project + QStringLiteral(", t.report_number"))) {
        std::vector<TCell> row{Text(StationLabel(name))};
        const QString runs = name.isNull() ? QString() : Href(c, "runs", With(pq, "station", name.toString()));
        for (TCell& cell : YieldCells(y, runs)) row.push_back(cell);
        stations.rows.push_back(row);
    }
    TTable days{QStringLiteral("trend"), LumoraResults::tr("Per day"), YieldHeaders(LumoraResults::tr("Day")), {}, LumoraResults::tr("No runs in the period.")};
    QStringList names;
    std::vector<double> bars, line;
    // Runs are grouped by day, but units stay partitioned by project and serial over the whole
    // period. A unit therefore counts in units and first-pass on the day of its first run only,
    // and in final yield on the day of its last run.
    for (const auto& [day, y] : Yields(c.db, period, c.db.DayOf("t.start_date"), project + QStringLiteral(", t.report_number"))) {
        std::vector<TCell> row{Text(day.toString())};
        QUrlQuery dq;
        // A day's runs link is a one-day range and replaces the overview's own period.
        dq.addQueryItem("period", "range");
        dq.addQueryItem("from", day.toString());
        dq.addQueryItem("to", day.toString());
        for (TCell& cell : YieldCells(y, Href(c, "runs", dq))) row.push_back(cell);
        days.rows.push_back(row);
        names << day.toString();
        bars.push_back(double(y.runs));
        // A day can have runs but no units when all its runs belong to units first tested earlier;
        // its point is NaN and left out of the line.
        line.push_back(y.units > 0 ? 100.0 * double(y.firstPass) / double(y.units) : NAN);
    }
    page.Add(QStringLiteral("<p class=\"summary\">%1</p>").arg(Html(LumoraResults::tr("%1 runs in the period.").arg(allRuns))));
    page.Add(std::move(projects));
    page.Add(std::move(stations));
    // The chart is added only when there are days, because BarsAndLine needs at least one bar.
    if (!bars.empty())
        page.Add(QStringLiteral("<h2>%1</h2>").arg(Html(LumoraResults::tr("Daily trend"))) +
                 BarsAndLine(LumoraResults::tr("Runs and first-pass yield per day"), names, bars, line, LumoraResults::tr("runs"), LumoraResults::tr("first-pass yield")));
    page.Add(std::move(days));
    return page;
}

// ---- failure Pareto ------------------------------------------------------------------------

QString RequiredProject(const TParams& p) {
    // A present but empty project is allowed and means the runs without a project.
    if (!p.Has("project")) throw EBadRequest(LumoraResults::tr("the parameter \"project\" is missing"));
    return p.Text("project");
}

// The codes F and S are shown as words; any other code is shown as stored, trimmed.
QString TypeText(const QVariant& valueType) {
    const QString v = valueType.toString().trimmed();
    return v == QLatin1String("F") ? LumoraResults::tr("numeric") : v == QLatin1String("S") ? LumoraResults::tr("text") : v;
}

TPage Pareto(const TContext& c, const TParams& p) {
    const QString project = RequiredProject(p);
    const TPeriod period = ReadPeriod(p, c.today);
    const QUrlQuery pq = PeriodQuery(period);
    TPage page;
    page.title = LumoraResults::tr("Failure Pareto: %1").arg(project.isEmpty() ? LumoraResults::tr("(no project)") : project);
    page.Add(PeriodForm(c, period, {{"project", project}}));
    if (!c.db.HasVerdicts()) page.Add(QStringLiteral("<p class=\"note\">%1</p>").arg(Html(LumoraResults::tr("This database stores no verdicts of measurements: lumora-db upgrade adds them for the records to come."))));
    QVariantList binds;
    QString where = ProjectSql(c.db, project, binds);
    where += PeriodSql(c.db, period, binds);
    // Counts failed measurements per step, most failures first and ties by step number. The MAX
    // aggregates pick one title, type and instrument from the joined rows of each step.
    const QString sql = QStringLiteral(
        "SELECT m.measurement_no, COUNT(*), MAX(tm.description), MAX(m.value_type), MAX(tm.indicator_name) "
        "FROM tests t JOIN test_measurements m ON m.test_id = t.test_id "
        "LEFT JOIN test_template_measurements tm ON tm.test_template_id = t.test_template_id AND tm.measurement_no = m.measurement_no "
        "WHERE %1 = 'FAIL'%2 GROUP BY m.measurement_no ORDER BY COUNT(*) DESC, m.measurement_no")
                            .arg(c.db.Verdict(), where);
    QSqlQuery q = c.db.Run(sql, binds);
    struct TRow { int step; qint64 count; QString title, type, instrument; };
    std::vector<TRow> rows;
    qint64 total = 0;
    while (q.next()) {
        TRow r{q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toString(), TypeText(q.value(3)), q.value(4).toString()};
        total += r.count;
        rows.push_back(r);
    }
    TTable t{QStringLiteral("pareto"), LumoraResults::tr("Failures by step"),
             {LumoraResults::tr("Step"), LumoraResults::tr("Title"), LumoraResults::tr("Type"), LumoraResults::tr("Instrument"), LumoraResults::tr("Failures"), LumoraResults::tr("Share %"), LumoraResults::tr("Cumulative %")},
             {}, LumoraResults::tr("No failed measurements in the period.")};
    qint64 cumulative = 0;
    QStringList names;
    std::vector<double> bars, line;
    for (const TRow& r : rows) {
        cumulative += r.count;
        // The count links to the runs of this project and period in which this step failed.
        QUrlQuery runs = With(With(pq, "project", project), "step", QString::number(r.step));
        t.rows.push_back({Figure(r.step), Text(r.title.isEmpty() ? LumoraResults::tr("step %1").arg(r.step) : r.title), Text(r.type), Text(r.instrument),
                          Figure(r.count, Href(c, "runs", runs)), Figure(Percent(r.count, total)), Figure(Percent(cumulative, total))});
        names << QString::number(r.step);
        bars.push_back(double(r.count));
        // total is positive whenever a row exists, because each grouped count is at least 1; the
        // cumulative line ends at 100 %.
        line.push_back(100.0 * double(cumulative) / double(total));
    }
    page.Add(QStringLiteral("<p class=\"summary\">%1</p>").arg(Html(LumoraResults::tr("%1 failed measurements in the period.").arg(total))));
    if (!bars.empty()) page.Add(BarsAndLine(LumoraResults::tr("Failures by step"), names, bars, line, LumoraResults::tr("failures"), LumoraResults::tr("cumulative share")));
    page.Add(std::move(t));
    return page;
}

// ---- measurement ---------------------------------------------------------------------------

struct TStats {
    qint64 n = 0;
    double mean = NAN, sigma = NAN, min = NAN, max = NAN, cp = NAN, cpk = NAN;
};

// Uses the sample standard deviation (n − 1). Cp needs both limits, while Cpk uses whichever
// limits are present and takes the nearer one. Both stay NaN when sigma is NaN or 0. Example:
// values 9, 10, 11 with limits 7 and 13 give mean 10, sigma 1, Cp = 6 / 6 = 1 and Cpk = min(3, 3)
// / 3 = 1.
TStats Statistics(const std::vector<double>& v, std::optional<double> lsl, std::optional<double> usl) {
    TStats s;
    s.n = qint64(v.size());
    if (v.empty()) return s;
    double sum = 0;
    for (double x : v) sum += x;
    s.mean = sum / double(v.size());
    double sq = 0;
    for (double x : v) sq += (x - s.mean) * (x - s.mean);
    s.sigma = v.size() > 1 ? std::sqrt(sq / double(v.size() - 1)) : NAN;
    s.min = *std::min_element(v.begin(), v.end());
    s.max = *std::max_element(v.begin(), v.end());
    if (s.sigma > 0) {
        if (lsl && usl) s.cp = (*usl - *lsl) / (6 * s.sigma);
        // Without any limit cpk stays INFINITY, and the isfinite check then leaves it NaN.
        double cpk = INFINITY;
        if (usl) cpk = std::min(cpk, (*usl - s.mean) / (3 * s.sigma));
        if (lsl) cpk = std::min(cpk, (s.mean - *lsl) / (3 * s.sigma));
        if (std::isfinite(cpk)) s.cpk = cpk;
    }
    return s;
}

// NaN prints as a dash. A negative decimals value selects six significant digits instead of a
// fixed count of decimals.
QString Maybe(double v, int decimals = -1) {
    if (std::isnan(v)) return QStringLiteral("—");
    return decimals < 0 ? Sig(v) : Num(v, decimals);
}

QString Histogram(const std::vector<double>& values, std::optional<double> lsl, std::optional<double> usl, double mean) {
    // values must not be empty. The axis spans the values and any limits, padded by 5 % on each
    // side; when all of them are one number, the span is widened by 1 first so it is never zero.
    double lo = *std::min_element(values.begin(), values.end()), hi = *std::max_element(values.begin(), values.end());
    if (lsl) lo = std::min(lo, *lsl);
    if (usl) hi = std::max(hi, *usl);
    if (hi <= lo) hi = lo + 1;
    const double pad = (hi - lo) * 0.05;
    lo -= pad, hi += pad;
    // Twice Sturges' count, clamped to 5 to 60 bins. For 100 values: ceil(log2 100 + 1) =
    // ceil(7.64) = 8, doubled to 16 bins.
    const int bins = std::clamp(int(std::ceil(std::log2(double(values.size())) + 1)) * 2, 5, 60);
    std::vector<qint64> counts(size_t(bins), 0);
    // The clamp keeps every value inside the first or last bin even when rounding at the edges
    // would give an index outside the range.
    for (double x : values) counts[size_t(std::clamp(int((x - lo) / (hi - lo) * bins), 0, bins - 1))]++;
    // maxCount is at least 1 because every value falls into some bin.
    const double maxCount = double(*std::max_element(counts.begin(), counts.end()));
    const double plotW = kW - kLeft - kRight, plotH = kH - kTop - kBottom;
    auto X = [&](double v) { return kLeft + plotW * (v - lo) / (hi - lo); };
    QString s = SvgOpen(LumoraResults::tr("Histogram of the values")) + Axes();
    for (int i = 0; i < bins; ++i) {
        const double h = plotH * double(counts[size_t(i)]) / maxCount;
        const double x0 = lo + (hi - lo) * i / bins, x1 = lo + (hi - lo) * (i + 1) / bins;
        // Bars keep a 1-unit gap but are never narrower than 0.5, so they stay visible when there
        // are many bins.
        s += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#4a7ab5\"><title>%5 – %6: %7</title></rect>")
                 .arg(Num(X(x0) + 0.5, 1), Num(kH - kBottom - h, 1), Num(std::max(0.5, X(x1) - X(x0) - 1), 1), Num(h, 1), Sig(x0), Sig(x1))
                 .arg(counts[size_t(i)]);
    }
    if (lsl) s += SvgLine(X(*lsl), kTop, X(*lsl), kH - kBottom, "#c0392b", 2) + SvgText(X(*lsl), kH - kBottom + 26, LumoraResults::tr("min %1").arg(Sig(*lsl)), "middle", "#c0392b");
    if (usl) s += SvgLine(X(*usl), kTop, X(*usl), kH - kBottom, "#c0392b", 2) + SvgText(X(*usl), kH - kBottom + 26, LumoraResults::tr("max %1").arg(Sig(*usl)), "middle", "#c0392b");
    // The mean is drawn as a dashed line over the bars.
    s += SvgLine(X(mean), kTop, X(mean), kH - kBottom, "#2e8b57", 1, true);
    s += SvgText(kLeft, kH - kBottom + 14, Sig(lo), "start") + SvgText(kW - kRight, kH - kBottom + 14, Sig(hi), "end");
    s += SvgText(kLeft - 4, kTop + 8, QString::number(qint64(maxCount)), "end");
    return s + QStringLiteral("</svg>");
}

QString RunChart(const std::vector<double>& values, std::optional<double> lsl, std::optional<double> usl) {
    double lo = *std::min_element(values.begin(), values.end()), hi = *std::max_element(values.begin(), values.end());
    if (lsl) lo = std::min(lo, *lsl);
    if (usl) hi = std::max(hi, *usl);
    if (hi <= lo) hi = lo + 1;
    const double pad = (hi - lo) * 0.05;
    lo -= pad, hi += pad;
    const double plotW = kW - kLeft - kRight, plotH = kH - kTop - kBottom;
    auto Y = [&](double v) { return kH - kBottom - plotH * (v - lo) / (hi - lo); };
    // Points are spread evenly over the plot width in run order. n is at least 1, so a single
    // value sits at the left edge instead of dividing by zero.
    const double n = double(std::max<size_t>(values.size() - 1, 1));
    QString s = SvgOpen(LumoraResults::tr("The values in the order of the runs")) + Axes();
    if (lsl) s += SvgLine(kLeft, Y(*lsl), kW - kRight, Y(*lsl), "#c0392b", 1.5, true);
    if (usl) s += SvgLine(kLeft, Y(*usl), kW - kRight, Y(*usl), "#c0392b", 1.5, true);
    QString points;
    points.reserve(int(values.size()) * 14);
    for (size_t i = 0; i < values.size(); ++i) points += Num(kLeft + plotW * double(i) / n, 1) + u',' + Num(Y(values[i]), 1) + u' ';
    s += QStringLiteral("<polyline points=\"%1\" fill=\"none\" stroke=\"#4a7ab5\" stroke-width=\"1\"/>").arg(points.trimmed());
    // The axis is labelled with the span before padding, which is the lowest and highest of the
    // values and the limits.
    s += SvgText(kLeft - 4, Y(hi - pad) + 4, Sig(hi - pad), "end") + SvgText(kLeft - 4, Y(lo + pad) + 4, Sig(lo + pad), "end");
    return s + QStringLiteral("</svg>");
}

// A NULL or non-numeric limit gives no limit.
std::optional<double> Limit(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// Shown when the request has no step. It lists the numeric steps with their value counts, and each
// step links to its own measurement page.
TPage StepList(const TContext& c, const QString& project, const TPeriod& period) {
    TPage page;
    page.title = LumoraResults::tr("Measurements: %1").arg(project.isEmpty() ? LumoraResults::tr("(no project)") : project);
    page.Add(PeriodForm(c, period, {{"project", project}}));
    QVariantList binds;
    QString where = ProjectSql(c.db, project, binds);
    where += PeriodSql(c.db, period, binds);
    QSqlQuery q = c.db.Run(QStringLiteral(
        "SELECT m.measurement_no, COUNT(*), MAX(tm.description), MAX(tm.unit) FROM tests t "
        "JOIN test_measurements m ON m.test_id = t.test_id "
        "LEFT JOIN test_template_measurements tm ON tm.test_template_id = t.test_template_id AND tm.measurement_no = m.measurement_no "
        "WHERE m.value_type = 'F' AND m.value_float IS NOT NULL%1 GROUP BY m.measurement_no ORDER BY m.measurement_no").arg(where), binds);
    TTable t{QStringLiteral("steps"), LumoraResults::tr("Numeric steps"), {LumoraResults::tr("Step"), LumoraResults::tr("Title"), LumoraResults::tr("Unit"), LumoraResults::tr("Values")}, {},
             LumoraResults::tr("No numeric values in the period.")};
    const QUrlQuery pq = With(PeriodQuery(period), "project", project);
    while (q.next()) {
        const int step = q.value(0).toInt();
        const QString link = Href(c, "measurement", With(pq, "step", QString::number(step)));
        const QString title = q.value(2).toString();
        t.rows.push_back({Figure(step, link), Text(title.isEmpty() ? LumoraResults::tr("step %1").arg(step) : title, link), Text(q.value(3).toString()),
                          Figure(q.value(1).toLongLong())});
    }
    page.Add(std::move(t));
    return page;
}

TPage Measurement(const TContext& c, const TParams& p) {
    const QString project = RequiredProject(p);
    const TPeriod period = ReadPeriod(p, c.today);
    const std::optional<int> step = p.Number("step", 0, 1000000);
    if (!step) return StepList(c, project, period);
    // The step is bound first because its placeholder comes before the project and period
    // placeholders in the SQL.
    QVariantList binds{*step};
    QString where = ProjectSql(c.db, project, binds);
    where += PeriodSql(c.db, period, binds);
    // Rows come in run order, so the limits of the last row are the latest ones, and they are the
    // ones used for Cp and Cpk.
    QSqlQuery q = c.db.Run(QStringLiteral(
        "SELECT t.test_id, t.start_date, t.report_number, m.value_float, %1, %2, tm.value_float_min, tm.value_float_max, "
        "tm.description, tm.unit FROM tests t JOIN test_measurements m ON m.test_id = t.test_id "
        "LEFT JOIN test_template_measurements tm ON tm.test_template_id = t.test_template_id AND tm.measurement_no = m.measurement_no "
        "WHERE m.measurement_no = ? AND m.value_type = 'F' AND m.value_float IS NOT NULL%3 ORDER BY t.start_date, t.test_id")
                               .arg(c.db.LimitMin(), c.db.LimitMax(), where), binds);
    std::vector<double> values;
    struct TOutside { qint64 id; QString when, serial; double value; std::optional<double> min, max; };
    std::vector<TOutside> outside;
    qint64 outsideCount = 0;
    std::optional<double> lsl, usl;
    QString title, unit;
    bool limitsChanged = false, first = true;
    while (q.next()) {
        const double v = q.value(3).toDouble();
        values.push_back(v);
        // A record's own limits; a record without them (an earlier version's) has its template's.
        std::optional<double> mn = Limit(q.value(4)), mx = Limit(q.value(5));
        if (!mn && !mx) mn = Limit(q.value(6)), mx = Limit(q.value(7));
        // Any change between consecutive rows, including a limit that appears or disappears, sets
        // the note about changed limits.
        if (!first && (mn != lsl || mx != usl)) limitsChanged = true;
        first = false;
        lsl = mn, usl = mx;
        if (!q.value(8).isNull()) title = q.value(8).toString();
        if (!q.value(9).isNull()) unit = q.value(9).toString();
        // Each value is judged against its own row's limits, not against the latest ones.
        if ((mn && v < *mn) || (mx && v > *mx)) {
            ++outsideCount;
            outside.push_back({q.value(0).toLongLong(), TimeText(q.value(1)), q.value(2).toString(), v, mn, mx});
            // Only the latest kOutsideListed entries are kept, by dropping the oldest one;
            // outsideCount still counts them all.
            if (outside.size() > size_t(kOutsideListed)) outside.erase(outside.begin());
        }
    }
    TPage page;
    const QString stepName = title.isEmpty() ? LumoraResults::tr("step %1").arg(*step) : LumoraResults::tr("step %1, %2").arg(*step).arg(title);
    page.title = LumoraResults::tr("Measurement: %1, %2").arg(project.isEmpty() ? LumoraResults::tr("(no project)") : project, stepName);
    page.Add(PeriodForm(c, period, {{"project", project}, {"step", QString::number(*step)}}));
    const TStats s = Statistics(values, lsl, usl);
    TTable stats{QStringLiteral("statistics"), LumoraResults::tr("Statistics"), {LumoraResults::tr("Figure"), LumoraResults::tr("Value")}, {}, {}};
    auto add = [&](const QString& name, const QString& value) { stats.rows.push_back({Text(name), Figure(value)}); };
    add(LumoraResults::tr("Count"), QString::number(s.n));
    add(LumoraResults::tr("Mean"), Maybe(s.mean));
    add(LumoraResults::tr("Standard deviation"), Maybe(s.sigma));
    add(LumoraResults::tr("Minimum"), Maybe(s.min));
    add(LumoraResults::tr("Maximum"), Maybe(s.max));
    add(LumoraResults::tr("Lower limit"), lsl ? Sig(*lsl) : QStringLiteral("—"));
    add(LumoraResults::tr("Upper limit"), usl ? Sig(*usl) : QStringLiteral("—"));
    add(LumoraResults::tr("Cp"), Maybe(s.cp, 3));
    add(LumoraResults::tr("Cpk"), Maybe(s.cpk, 3));
    add(LumoraResults::tr("Outside the limits"), QString::number(outsideCount));
    add(LumoraResults::tr("Unit"), unit);
    page.Add(std::move(stats));
    if (limitsChanged)
        page.Add(QStringLiteral("<p class=\"note\">%1</p>").arg(Html(LumoraResults::tr("The limits changed in the period: Cp and Cpk use the latest ones; each value is judged against its own record's limits."))));
    if (!values.empty()) {
        page.Add(QStringLiteral("<h2>%1</h2>").arg(Html(LumoraResults::tr("Histogram"))) + Histogram(values, lsl, usl, s.mean));
        // Takes at most the last kRunChartPoints values; for example, 12000 values give the last
        // 5000 together with a note.
        std::vector<double> recent(values.end() - std::min<std::ptrdiff_t>(std::ptrdiff_t(values.size()), kRunChartPoints), values.end());
        QString head = QStringLiteral("<h2>%1</h2>").arg(Html(LumoraResults::tr("Run chart")));
        if (recent.size() < values.size()) head += QStringLiteral("<p class=\"note\">%1</p>").arg(Html(LumoraResults::tr("The last %1 values.").arg(recent.size())));
        page.Add(head + RunChart(recent, lsl, usl));
    }
    TTable out{QStringLiteral("outside"), LumoraResults::tr("Values outside the limits"),
               {LumoraResults::tr("Run"), LumoraResults::tr("Start"), LumoraResults::tr("Serial"), LumoraResults::tr("Value"), LumoraResults::tr("Lower limit"), LumoraResults::tr("Upper limit")}, {},
               LumoraResults::tr("No value outside the limits.")};
    // Rows are added in reverse, so the newest value outside the limits is listed first.
    for (auto it = outside.rbegin(); it != outside.rend(); ++it)
        out.rows.push_back({Figure(it->id, Href(c, "run", QUrlQuery{{"id", QString::number(it->id)}})), Text(it->when), Text(it->serial),
                            Figure(Full(it->value)), Figure(it->min ? Full(*it->min) : QString()), Figure(it->max ? Full(*it->max) : QString())});
    if (outsideCount > kOutsideListed) out.caption += u' ' + LumoraResults::tr("(the last %1)").arg(kOutsideListed);
    page.Add(std::move(out));
    return page;
}

// ---- runs ----------------------------------------------------------------------------------

QString VerdictText(const QString& result) {
    // The stored verdicts T and F are shown as words; any other value is shown as stored.
    return result.trimmed() == QLatin1String("T") ? LumoraResults::tr("passed") : result.trimmed() == QLatin1String("F") ? LumoraResults::tr("failed") : result;
}

TPage Runs(const TContext& c, const TParams& p) {
    const TPeriod period = ReadPeriod(p, c.today);
    const QString serial = p.Text("serial"), station = p.Text("station"), project = p.Text("project"), verdict = p.Text("verdict");
    if (!verdict.isEmpty() && verdict != QLatin1String("pass") && verdict != QLatin1String("fail"))
        throw EBadRequest(LumoraResults::tr("the parameter \"verdict\" must be pass or fail, not \"%1\"").arg(verdict));
    const std::optional<int> step = p.Number("step", 0, 1000000);
    // Without a page number the first page is shown.
    const int pageNo = p.Number("page", 1, 1000000).value_or(1);
    QVariantList binds;
    QString where = PeriodSql(c.db, period, binds);
    if (!serial.isEmpty()) {
        QString pattern = serial;
        // The ! character escapes LIKE's wildcards so the serial matches literally as a prefix;
        // for example, A_1 becomes the pattern A!_1%.
        pattern.replace(u'!', QStringLiteral("!!")).replace(u'%', QStringLiteral("!%")).replace(u'_', QStringLiteral("!_"));
        where += QStringLiteral(" AND t.report_number LIKE ? ESCAPE '!'");
        binds << pattern + u'%';
    }
    if (!station.isEmpty()) where += QStringLiteral(" AND %1 = ?").arg(c.db.Station()), binds << station;
    if (!project.isEmpty()) where += QStringLiteral(" AND %1 = ?").arg(c.db.Project()), binds << project;
    if (!verdict.isEmpty()) where += QStringLiteral(" AND t.result = ?"), binds << QString(verdict == QLatin1String("pass") ? "T" : "F");
    // Keeps only the runs in which the given step has a FAIL verdict.
    if (step)
        where += QStringLiteral(" AND EXISTS (SELECT 1 FROM test_measurements m WHERE m.test_id = t.test_id AND m.measurement_no = ? AND %1 = 'FAIL')")
                     .arg(c.db.Verdict()),
            binds << *step;
    // The count uses the same conditions and binds as the list, so the page count matches the
    // filter.
    QSqlQuery count = c.db.Run(QStringLiteral("SELECT COUNT(*) FROM tests t WHERE 1 = 1") + where, binds);
    const qint64 total = count.next() ? count.value(0).toLongLong() : 0;
    // %1 is the offset and %2 the row count in both forms; page 3, for example, gives offset 200
    // and 100 rows.
    const QString paging = c.db.Server() == TServer::Oracle ? QStringLiteral(" OFFSET %1 ROWS FETCH NEXT %2 ROWS ONLY")
                                                            : QStringLiteral(" LIMIT %2 OFFSET %1");
    QSqlQuery q = c.db.Run(QStringLiteral("SELECT t.test_id, t.start_date, t.report_number, %1, %2, t.result, t.duration_in_sec, "
                                          "t.hardware_version, t.inspector_id FROM tests t WHERE 1 = 1%3 ORDER BY t.start_date DESC, t.test_id DESC")
                                   .arg(c.db.Project(), c.db.Station(), where) +
                               paging.arg(qint64(pageNo - 1) * kRunsPerPage).arg(kRunsPerPage),
                           binds);
    TPage page;
    page.title = LumoraResults::tr("Runs");
    QList<QPair<QString, QString>> keep;
    if (step) keep.append({"step", QString::number(*step)});
    // The filter form is built only when the linker offers forms; otherwise the page has no
    // filter.
    if (c.linker.Forms()) {
        QString f = QStringLiteral("<form class=\"filter\" method=\"get\" action=\"%1\">").arg(Html(Href(c, "runs", {}).section(u'?', 0, 0)));
        auto input = [&](const char* name, const QString& label, const QString& value) {
            f += QStringLiteral("<label>%1 <input type=\"text\" name=\"%2\" value=\"%3\"></label> ").arg(Html(label), QLatin1String(name), Html(value));
        };
        input("serial", LumoraResults::tr("Serial"), serial);
        input("station", LumoraResults::tr("Station"), station);
        input("project", LumoraResults::tr("Project"), project);
        f += QStringLiteral("<label>%1 <select name=\"verdict\"><option value=\"\">%2</option><option value=\"pass\"%3>%4</option>"
                            "<option value=\"fail\"%5>%6</option></select></label> ")
                 .arg(Html(LumoraResults::tr("Verdict")), Html(LumoraResults::tr("any")), verdict == "pass" ? " selected" : "", Html(LumoraResults::tr("passed")),
                      verdict == "fail" ? " selected" : "", Html(LumoraResults::tr("failed")));
        if (step) f += QStringLiteral("<input type=\"hidden\" name=\"step\" value=\"%1\">").arg(*step);
        f += QStringLiteral("<select name=\"period\">") + PeriodOptions(period) + QStringLiteral("</select> ") + PeriodRange(period) +
             QStringLiteral("</form>");
        page.Add(f);
    }
    QString summary = LumoraResults::tr("%1 runs, %2.").arg(total).arg(PeriodText(period));
    if (step) summary += u' ' + LumoraResults::tr("Only the runs in which step %1 failed.").arg(*step);
    page.Add(QStringLiteral("<p class=\"summary\">%1</p>").arg(Html(summary)));
    TTable t{QStringLiteral("runs"), QString(),
             {LumoraResults::tr("Run"), LumoraResults::tr("Start"), LumoraResults::tr("Serial"), LumoraResults::tr("Project"), LumoraResults::tr("Station"), LumoraResults::tr("Verdict"), LumoraResults::tr("Duration s"),
              LumoraResults::tr("Hardware"), LumoraResults::tr("Inspector")},
             {}, LumoraResults::tr("No runs match.")};
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        const QString link = Href(c, "run", QUrlQuery{{"id", QString::number(id)}});
        TCell v = Text(VerdictText(q.value(5).toString()));
        v.css = q.value(5).toString().trimmed() == QLatin1String("T") ? QStringLiteral("pass") : QStringLiteral("fail");
        t.rows.push_back({Figure(id, link), Text(TimeText(q.value(1))), Text(q.value(2).toString(), link), Text(ProjectLabel(q.value(3))),
                          Text(StationLabel(q.value(4))), v, Figure(q.value(6).toLongLong()), Text(q.value(7).toString()), Text(q.value(8).toString())});
    }
    page.Add(std::move(t));
    // Pages of the list: the request's own parameters with another page number.
    const qint64 pages = (total + kRunsPerPage - 1) / kRunsPerPage;
    if (pages > 1) {
        // Starts from the request's own query so its filters carry over. page, format and table
        // are removed so that the neighbour links lead to HTML pages.
        QUrlQuery base = c.query;
        base.removeAllQueryItems("page");
        base.removeAllQueryItems("format");
        base.removeAllQueryItems("table");
        QString nav = QStringLiteral("<p class=\"pages\">") + Html(LumoraResults::tr("Page %1 of %2").arg(pageNo).arg(pages));
        if (pageNo > 1) nav += QStringLiteral(" <a href=\"%1\">%2</a>").arg(Html(Href(c, "runs", With(base, "page", QString::number(pageNo - 1)))), Html(LumoraResults::tr("previous")));
        if (pageNo < pages) nav += QStringLiteral(" <a href=\"%1\">%2</a>").arg(Html(Href(c, "runs", With(base, "page", QString::number(pageNo + 1)))), Html(LumoraResults::tr("next")));
        page.Add(nav + QStringLiteral("</p>"));
    }
    return page;
}

TPage Run(const TContext& c, const TParams& p) {
    if (!p.Has("id")) throw EBadRequest(LumoraResults::tr("the parameter \"id\" is missing"));
    // Number cannot return nullopt here, because the presence of id was checked just before.
    const qint64 id = *p.Number("id", 0, 2147483647);
    QSqlQuery h = c.db.Run(QStringLiteral("SELECT t.test_id, t.report_number, %1, %2, t.start_date, t.duration_in_sec, t.result, %3, "
                                          "t.hardware_version, t.inspector_id, t.supervisor_id, %4, t.test_template_id FROM tests t WHERE t.test_id = ?")
                                   .arg(c.db.Project(), c.db.Station(), c.db.RunId(), c.db.Hash()),
                           {id});
    // A missing run is an ENotFound, which becomes a 404 page.
    if (!h.next()) throw ENotFound(LumoraResults::tr("There is no run %1.").arg(id));
    TPage page;
    page.title = LumoraResults::tr("Run %1: %2").arg(id).arg(h.value(1).toString());
    TTable head{QStringLiteral("run"), QString(), {LumoraResults::tr("Field"), LumoraResults::tr("Value")}, {}, {}};
    auto add = [&](const QString& name, const QString& value) { head.rows.push_back({Text(name), Text(value)}); };
    add(LumoraResults::tr("Serial"), h.value(1).toString());
    add(LumoraResults::tr("Project"), ProjectLabel(h.value(2)));
    add(LumoraResults::tr("Station"), StationLabel(h.value(3)));
    add(LumoraResults::tr("Start"), TimeText(h.value(4)));
    add(LumoraResults::tr("Duration s"), h.value(5).toString());
    add(LumoraResults::tr("Verdict"), VerdictText(h.value(6).toString()));
    add(LumoraResults::tr("Run id"), h.value(7).toString());
    add(LumoraResults::tr("Hardware"), h.value(8).toString());
    add(LumoraResults::tr("Inspector"), h.value(9).toString());
    add(LumoraResults::tr("Supervisor"), h.value(10).toString());
    add(LumoraResults::tr("Project hash"), h.value(11).toString());
    add(LumoraResults::tr("Template"), h.value(12).toString());
    page.Add(std::move(head));
    QSqlQuery q = c.db.Run(QStringLiteral(
        "SELECT m.measurement_no, m.value_type, m.value_float, m.value_string, m.indicator_id, %1, %2, %3, tm.description, tm.unit "
        "FROM test_measurements m JOIN tests t ON t.test_id = m.test_id "
        "LEFT JOIN test_template_measurements tm ON tm.test_template_id = t.test_template_id AND tm.measurement_no = m.measurement_no "
        "WHERE m.test_id = ? ORDER BY m.measurement_no").arg(c.db.Verdict(), c.db.LimitMin(), c.db.LimitMax()), {id});
    TTable t{QStringLiteral("measurements"), LumoraResults::tr("Measurements"),
             {LumoraResults::tr("Step"), LumoraResults::tr("Title"), LumoraResults::tr("Value"), LumoraResults::tr("Unit"), LumoraResults::tr("Lower limit"), LumoraResults::tr("Upper limit"), LumoraResults::tr("Verdict"),
              LumoraResults::tr("Instrument"), LumoraResults::tr("Outcome")},
             {}, LumoraResults::tr("The record holds no measurements.")};
    while (q.next()) {
        const int step = q.value(0).toInt();
        // The value type F marks a numeric step; all other steps show their string value.
        const bool numeric = q.value(1).toString().trimmed() == QLatin1String("F");
        const QString verdict = q.value(5).toString();
        auto limit = [&](int i) { return q.value(i).isNull() ? QString() : Full(q.value(i).toDouble()); };
        QString value = numeric ? (q.value(2).isNull() ? QString() : Full(q.value(2).toDouble())) : q.value(3).toString();
        // A step the station could not judge: its text is the reason, not a value.
        QString outcome;
        // For ERROR or CANCELLED, the string of a text step holds the reason. It moves from Value
        // to Outcome, while a numeric value stays in its column.
        if (verdict == QLatin1String("ERROR")) outcome = LumoraResults::tr("station error"), value = numeric ? value : QString();
        else if (verdict == QLatin1String("CANCELLED")) outcome = LumoraResults::tr("cancelled"), value = numeric ? value : QString();
        if (!outcome.isEmpty() && !q.value(3).isNull() && !numeric) outcome += QStringLiteral(": ") + q.value(3).toString();
        TCell v = Text(verdict);
        // PASS and FAIL get their colours; every other verdict gets the other class.
        v.css = verdict == QLatin1String("PASS") ? QStringLiteral("pass") : verdict == QLatin1String("FAIL") ? QStringLiteral("fail")
                                                                                                              : QStringLiteral("other");
        const QString title = q.value(8).toString();
        t.rows.push_back({Figure(step), Text(title.isEmpty() ? LumoraResults::tr("step %1").arg(step) : title), Figure(value), Text(q.value(9).toString()),
                          Figure(limit(6)), Figure(limit(7)), v, Text(q.value(4).toString()), Text(outcome)});
    }
    page.Add(std::move(t));
    return page;
}

// ---- rendering -----------------------------------------------------------------------------

QString RenderTable(const TContext& c, const TTable& t) {
    QString h = QStringLiteral("<section class=\"table\">");
    if (!t.caption.isEmpty()) h += QStringLiteral("<h2>%1</h2>").arg(Html(t.caption));
    // A table without rows but with an empty text shows only that text, with no CSV link.
    if (t.rows.empty() && !t.empty.isEmpty()) return h + QStringLiteral("<p class=\"empty\">%1</p></section>").arg(Html(t.empty));
    h += QStringLiteral("<table id=\"%1\"><thead><tr>").arg(Html(t.id));
    for (const QString& name : t.headers) h += QStringLiteral("<th>%1</th>").arg(Html(name));
    h += QStringLiteral("</tr></thead><tbody>");
    for (const auto& row : t.rows) {
        h += QStringLiteral("<tr>");
        for (const TCell& cell : row) {
            QString cls = cell.number ? QStringLiteral("num") : QString();
            if (!cell.css.isEmpty()) cls += (cls.isEmpty() ? QString() : QStringLiteral(" ")) + cell.css;
            h += cls.isEmpty() ? QStringLiteral("<td>") : QStringLiteral("<td class=\"%1\">").arg(cls);
            h += cell.link.isEmpty() ? Html(cell.text) : QStringLiteral("<a href=\"%1\">%2</a>").arg(Html(cell.link), Html(cell.text));
            h += QStringLiteral("</td>");
        }
        h += QStringLiteral("</tr>");
    }
    h += QStringLiteral("</tbody></table>");
    // The CSV link is the request's query with format=csv and table=id, replacing any earlier
    // format and table values.
    QUrlQuery csv = c.query;
    csv.removeAllQueryItems("format");
    csv.removeAllQueryItems("table");
    csv.addQueryItem("format", "csv");
    csv.addQueryItem("table", t.id);
    h += QStringLiteral("<p class=\"csv\"><a href=\"%1\">%2</a></p>").arg(Html(Href(c, c.route, csv)), Html(LumoraResults::tr("CSV")));
    return h + QStringLiteral("</section>");
}

QString Shell(const TContext& c, const QString& title, const QString& body) {
    const QUrlQuery none;
    // The lang attribute is the translation of the text "en". The body is inserted unescaped
    // because builders escape their own parts.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\"><head><meta charset=\"utf-8\"><title>%2 – lumora-results</title>"
                          "<link rel=\"stylesheet\" href=\"%3\"></head><body><nav><a href=\"%4\">%5</a> <a href=\"%6\">%7</a></nav>"
                          "<main><h1>%2</h1>%8</main></body></html>\n")
        .arg(LumoraResults::tr("en"), Html(title), Html(c.linker.StyleSheet()), Html(Href(c, "overview", none)), Html(LumoraResults::tr("Overview")),
             Html(Href(c, "runs", none)), Html(LumoraResults::tr("Runs")), body);
}

QByteArray Csv(const TTable& t) {
    auto field = [](const TCell& cell) {
        QString v = cell.text;
        // A text a spreadsheet would take for a formula stays text.
        if (!cell.number && !v.isEmpty() && QStringLiteral("=+-@\t\r").contains(v.front())) v.prepend(u'\'');
        // A field containing a quote, comma, line break or semicolon is quoted, with its quotes
        // doubled; for example, a"b,c becomes "a""b,c".
        if (v.contains(u'"') || v.contains(u',') || v.contains(u'\n') || v.contains(u'\r') || v.contains(u';'))
            v = u'"' + v.replace(u'"', QStringLiteral("\"\"")) + u'"';
        return v;
    };
    QString out;
    QStringList head;
    for (const QString& h : t.headers) head << field(Text(h));
    // Every line ends with CRLF, including the last one.
    out += head.join(u',') + QStringLiteral("\r\n");
    for (const auto& row : t.rows) {
        QStringList cells;
        for (const TCell& cell : row) cells << field(cell);
        out += cells.join(u',') + QStringLiteral("\r\n");
    }
    return "\xEF\xBB\xBF" + out.toUtf8();
}

TResponse HtmlResponse(int status, QString html) {
    return TResponse{status, "text/html; charset=utf-8", html.toUtf8(), {}};
}

TResponse ErrorPage(const TContext& c, int status, const QString& title, const QString& why) {
    return HtmlResponse(status, Shell(c, title, QStringLiteral("<p class=\"error\">%1</p>").arg(Html(why))));
}

}  // namespace

QString Html(const QString& text) {
    QString out = text.toHtmlEscaped();
    // toHtmlEscaped handles <, >, & and double quotes. Single quotes are escaped as well, so a
    // value stays closed inside an attribute of either quote kind.
    out.replace(u'\'', QStringLiteral("&#39;"));
    return out;
}

QByteArray StyleSheetText() {
    return "body{font-family:sans-serif;margin:0;color:#222;background:#fafafa}"
           "nav{background:#2c3e50;padding:8px 16px}nav a{color:#fff;margin-right:16px;text-decoration:none;font-weight:bold}"
           "main{padding:8px 16px}h1{font-size:1.4em}h2{font-size:1.1em;margin-top:1.2em}"
           "table{border-collapse:collapse;background:#fff;margin:4px 0}th,td{border:1px solid #ccc;padding:3px 8px;text-align:left}"
           "th{background:#eef2f6}td.num{text-align:right;font-variant-numeric:tabular-nums}"
           "td.pass{color:#1e7b34}td.fail{color:#b02a2a;font-weight:bold}td.other{color:#8a6d00;font-weight:bold}"
           "svg.chart{width:100%;max-width:720px;display:block;border:1px solid #ddd;margin:6px 0}"
           "form{margin:6px 0}label{margin-right:8px}p.note{color:#8a6d00}p.error{color:#b02a2a;font-weight:bold}"
           "p.csv{margin:2px 0 10px 0;font-size:0.9em}p.period{color:#555}\n";
}

TResponse Respond(TResultsDb& db, const QString& route, const QUrlQuery& query, const TLinker& linker, const QDate& today) {
    TContext c{db, linker, route, query, today};
    // Every route except run accepts these keys, each adding its own; run accepts only id, format
    // and table.
    const QStringList period{"period", "from", "to", "format", "table"};
    try {
        TPage page;
        if (route == QLatin1String("overview")) page = Overview(c, TParams(query, period));
        else if (route == QLatin1String("pareto")) page = Pareto(c, TParams(query, QStringList(period) << "project"));
        else if (route == QLatin1String("measurement")) page = Measurement(c, TParams(query, QStringList(period) << "project" << "step"));
        else if (route == QLatin1String("runs"))
            page = Runs(c, TParams(query, QStringList(period) << "serial" << "station" << "project" << "verdict" << "step" << "page"));
        else if (route == QLatin1String("run")) page = Run(c, TParams(query, {"id", "format", "table"}));
        else return ErrorPage(c, 404, LumoraResults::tr("Not found"), LumoraResults::tr("There is no page %1.").arg(route));

        const QString format = query.queryItemValue("format");
        if (format.isEmpty() || format == QLatin1String("html")) {
            // table without format=csv is a bad request instead of being ignored.
            if (query.hasQueryItem("table")) throw EBadRequest(LumoraResults::tr("table goes only with format=csv"));
            QString body;
            for (const TPart& part : page.parts) body += part.table ? RenderTable(c, *part.table) : part.html;
            return HtmlResponse(200, Shell(c, page.title, body));
        }
        if (format != QLatin1String("csv")) throw EBadRequest(LumoraResults::tr("the parameter \"format\" must be html or csv, not \"%1\"").arg(format));
        const QString id = query.queryItemValue("table");
        for (const TPart& part : page.parts)
            if (part.table && part.table->id == id) return TResponse{200, "text/csv; charset=utf-8", Csv(*part.table), (route + u'-' + id + ".csv").toUtf8()};
        QStringList ids;
        for (const TPart& part : page.parts) if (part.table) ids << part.table->id;
        // The error names the tables this page offers, so a wrong table id can be corrected.
        throw EBadRequest(LumoraResults::tr("the parameter \"table\" must name one of this page's tables (%1), not \"%2\"").arg(ids.join(", "), id));
    } catch (const EBadRequest& e) {
        return ErrorPage(c, 400, LumoraResults::tr("Bad request"), e.why_);
    } catch (const ENotFound& e) {
        return ErrorPage(c, 404, LumoraResults::tr("Not found"), e.why_);
    } catch (const EDbFailure& e) {
        // A database failure becomes a 503 page that shows the failure's message.
        return ErrorPage(c, 503, LumoraResults::tr("The result database did not answer"), QString::fromStdString(e.what()));
    }
}

}  // namespace results
