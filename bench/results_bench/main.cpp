// results_bench: lumora-results' pages on a year of records. A fresh PostgreSQL database on the
// cluster LUMORA_TEST_PG names (scripts/pg-test-cluster) is made with the schema and the indexes
// `lumora-db upgrade` adds, and seeded here with RUNS runs (default 100,000) of 10 measurements
// each: 5 projects, 20 stations, one run every few minutes over the last 365 days, about 8 %
// failing one step, every 15th run a retest. Then each page is answered as the server answers it
// (the time inside the server, not the network's), median of 5 after one unmeasured.
//
//   results_bench [RUNS]
//
// Figures: results_seed (s); results_overview, results_pareto, results_measurement, results_runs,
// results_run (ms, the default period of 30 days; goal: each at most 200 ms); the same pages over
// the whole year (…_year, for information).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrlQuery>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <lumora/database/Schema.h>
#include <lumora/platform/Database.h>
#include <vector>

#include "Pages.h"
#include "ResultsDb.h"

using namespace lumora;

namespace {

class TBenchLinker : public results::TLinker {
public:
    QString Link(const QString& route, const QUrlQuery& q) const override { return u'/' + route + u'?' + q.toString(); }
    QString StyleSheet() const override { return QStringLiteral("/style.css"); }
    bool Forms() const override { return true; }
};

void Exec(TDatabase& db, const QString& sql) {
    QSqlQuery q(db.Connection());
    if (!q.exec(sql)) throw EDatabaseError(AnsiString::FromQString(q.lastError().text() + "\n" + sql));
}

// The cluster's URL with another database.
QString WithDatabase(QString url, const QString& name) {
    QUrl u(url);
    u.setPath(u'/' + name);
    return u.toString();
}

void Seed(TDatabase& db, int runs) {
    Exec(db, "SELECT setseed(0.42)");
    Exec(db, "INSERT INTO test_templates (test_template_id, documentation_number, circuit_board_name, device_name) "
             "SELECT p, 'DOC-' || p, 'B' || p, 'Device ' || p FROM generate_series(1, 5) p");
    Exec(db, "INSERT INTO test_template_measurements (test_template_id, measurement_no, description, value_type, value_float_min, "
             "value_float_max, unit, indicator_name) SELECT p, s, 'Step ' || s || ' of project ' || p, 'F', 4.75, 5.25, 'V', 'DMM' "
             "FROM generate_series(1, 5) p CROSS JOIN generate_series(1, 10) s");
    // fs: the step a run fails (about 8 % of the runs), else NULL.
    Exec(db, QStringLiteral("CREATE TEMP TABLE seed AS SELECT g, CASE WHEN random() < 0.08 THEN 1 + floor(random() * 10)::int END AS fs "
                            "FROM generate_series(1, %1) g").arg(runs));
    Exec(db, QStringLiteral(
                 "INSERT INTO tests (test_id, test_template_id, report_number, hardware_version, inspector_id, start_date, duration_in_sec, "
                 "result, run_id, station_name, project_name, project_hash) "
                 "SELECT g, 1 + g %% 5, 'P' || (g %% 5) || '-' || CASE WHEN g %% 15 = 0 THEN g - 5 ELSE g END, 'A1', 'op', "
                 "CAST(date_trunc('day', now()) + interval '20 hours' - (%1 - g) * (interval '365 days' / %1) AS timestamp(0)), 30, "
                 "CASE WHEN fs IS NULL THEN 'T' ELSE 'F' END, 'run-' || g, 'ST-' || (g * 7 %% 20), 'project-' || (g %% 5) || '.kvt', 'h' "
                 "FROM seed").arg(runs).replace("%%", "%"));
    Exec(db, "INSERT INTO test_measurements (test_id, measurement_no, value_type, value_float, indicator_id, verdict, limit_min, limit_max) "
             "SELECT g, s, 'F', CASE WHEN s = fs THEN 5.3 + random() * 0.2 ELSE 5 + (random() - 0.5) * 0.3 END, 'DMM-' || (g % 20), "
             "CASE WHEN s = fs THEN 'FAIL' ELSE 'PASS' END, 4.75, 5.25 FROM seed CROSS JOIN generate_series(1, 10) s");
    Exec(db, "ANALYZE");
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(100, std::atoi(argv[1])) : 100000;
    const char* cluster = std::getenv("LUMORA_TEST_PG");
    if (!cluster || !*cluster) {
        std::printf("results_bench skipped: LUMORA_TEST_PG is not set (scripts/pg-test-cluster start DIR)\n");
        return 0;
    }
    const QString name = QStringLiteral("results_bench_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    TDatabase admin;
    try {
        admin.SetDatabaseName("admin");
        admin.SetConnectionString(cluster);
        admin.Open();
        Exec(admin, "CREATE DATABASE " + name);
        double seedSeconds = 0;
        {
            TDatabase db;
            db.SetDatabaseName("bench");
            db.SetConnectionString(AnsiString::FromQString(WithDatabase(QString::fromUtf8(cluster), name)));
            QElapsedTimer seedTimer;
            seedTimer.start();
            db.Open();
            CreateSchema(db);
            UpgradeSchema(db);  // the indexes, as lumora-db upgrade makes them
            Seed(db, runs);
            seedSeconds = double(seedTimer.nsecsElapsed()) / 1e9;
            db.Close();
        }
        std::printf("results_bench: PostgreSQL, %d runs x 10 measurements over 365 days\n", runs);
        std::printf("results_seed: %.1f s\n", seedSeconds);

        results::TResultsDb reader(WithDatabase(QString::fromUtf8(cluster), name));
        const TBenchLinker linker;
        const QDate today = QDate::currentDate();
        struct TPage {
            const char* figure;
            QString route;
            QString query;
        };
        const std::vector<TPage> pages{
            {"results_overview", "overview", ""},
            {"results_pareto", "pareto", "project=project-1.kvt"},
            {"results_measurement", "measurement", "project=project-1.kvt&step=3"},
            {"results_runs", "runs", "station=ST-7"},
            {"results_run", "run", QStringLiteral("id=%1").arg(runs / 2)},
            {"results_overview_year", "overview", "period=all"},
            {"results_pareto_year", "pareto", "project=project-1.kvt&period=all"},
            {"results_measurement_year", "measurement", "project=project-1.kvt&step=3&period=all"},
            {"results_runs_year", "runs", "period=all&serial=P2-1"},
        };
        bool allGood = true;
        for (const TPage& p : pages) {
            std::vector<double> ms;
            for (int i = 0; i < 6; ++i) {
                QElapsedTimer t;
                t.start();
                const results::TResponse r = results::Respond(reader, p.route, QUrlQuery(p.query), linker, today);
                const double elapsed = double(t.nsecsElapsed()) / 1e6;
                if (r.status != 200) {
                    std::fprintf(stderr, "results_bench: %s answered %d\n", p.figure, r.status);
                    allGood = false;
                }
                if (i > 0) ms.push_back(elapsed);
            }
            const double median = Median(ms);
            const bool goal = QByteArray(p.figure).endsWith("_year") || median <= 200.0;
            std::printf("%s: %.1f ms%s\n", p.figure, median, goal ? "" : "  (over the goal of 200 ms)");
        }
        Exec(admin, "DROP DATABASE " + name + " WITH (FORCE)");
        return allGood ? 0 : 1;
    } catch (const Exception& e) {
        std::fprintf(stderr, "results_bench: %s\n", e.Message().ToUtf8().c_str());
        return 1;
    } catch (const results::EDbFailure& e) {
        std::fprintf(stderr, "results_bench: %s\n", e.what());
        return 1;
    }
}
