// db_bench: TDBTest::Save of a record with 995 measurements, beside the same rows written by
// plain prepared statements in one transaction on the same connection, in the same run.
// SQLite always; PostgreSQL when LUMORA_TEST_PG names a cluster (scripts/pg-test-cluster).
//
//   db_bench [repetitions]
//
// Figures: rows per second (the test row and its measurements) and the ratio of the record's
// time to the plain inserts' time (goal: at most 1.5). "tests.log" goes to a temporary folder.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "database/DBTest.h"
#include "database/Schema.h"

using namespace lumora;

namespace {

// 995 measurements plus the test row make 996 rows per record.
constexpr int kMeasurements = 995;

struct Result {
    double saveMs;
    double plainMs;
};

// For an even count this returns the upper middle value, e.g. index 2 of four. The vector is never
// empty because main keeps the repetition count at 1 or more.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Turns a failed query step into EDatabaseError carrying the driver's text, which ends the run
// through main's catch.
void Check(bool ok, const QSqlQuery& q) {
    if (!ok) throw EDatabaseError(AnsiString::FromQString(q.lastError().text()));
}

// The same rows TDBTest::Save writes, through prepared statements with bound values.
void PlainInsert(TDatabase& db, const std::vector<std::unique_ptr<TDBTestMeasurement>>& ms) {
    // Writes everything in one transaction. The new test id is taken from tests_seq with the
    // dialect's own SQL, and seq is finished so it is released before the inserts run.
    QSqlDatabase c = db.Connection();
    if (!c.transaction()) throw EDatabaseError(AnsiString::FromQString(c.lastError().text()));
    QSqlQuery seq(c);
    Check(seq.exec(db.Dialect().NextValueSQL("tests_seq", "seq_value").ToQString()) && seq.next(), seq);
    const qlonglong id = seq.value(0).toLongLong();
    seq.finish();
    QSqlQuery test(c);
    Check(test.prepare(QStringLiteral(
              "INSERT INTO tests (test_id, test_template_id, report_number, hardware_version, inspector_id, "
              "supervisor_id, start_date, duration_in_sec, result) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")),
          test);
    // These values mirror the fields Run sets on the record. Supervisor is null, and the passed
    // result is stored as "T".
    test.addBindValue(id);
    test.addBindValue(17);
    test.addBindValue(QStringLiteral("2006/0042"));
    test.addBindValue(QStringLiteral("v1.2"));
    test.addBindValue(QStringLiteral("K1"));
    test.addBindValue(QVariant());
    // SQLite is given the start date as text, while other servers get a QDateTime.
    test.addBindValue(db.Server() == TSqlServer::SQLite ? QVariant(QStringLiteral("2006-03-07 09:05:03"))
                                                        : QVariant(QDateTime(QDate(2006, 3, 7), QTime(9, 5, 3))));
    test.addBindValue(125);
    test.addBindValue(QStringLiteral("T"));
    Check(test.exec(), test);
    QSqlQuery m(c);
    Check(m.prepare(QStringLiteral("INSERT INTO test_measurements (test_id, measurement_no, value_type, value_float, "
                                   "value_string, indicator_id) VALUES (?, ?, ?, ?, ?, ?)")),
          m);
    // measurement_no counts from 1. value_type is "F" or "S", and only the matching value column
    // is filled while the other is bound null.
    for (int i = 0; i < static_cast<int>(ms.size()); ++i) {
        const TDBTestMeasurement& x = *ms[static_cast<std::size_t>(i)];
        m.bindValue(0, id);
        m.bindValue(1, i + 1);
        m.bindValue(2, x.ValueType() == rvtFloat ? QStringLiteral("F") : QStringLiteral("S"));
        m.bindValue(3, x.ValueType() == rvtFloat ? QVariant(x.ValueFloat().ToDouble()) : QVariant());
        m.bindValue(4, x.ValueType() == rvtString ? QVariant(x.ValueString().ToQString()) : QVariant());
        m.bindValue(5, x.IndicatorId().ToQString());
        Check(m.exec(), m);
    }
    if (!c.commit()) throw EDatabaseError(AnsiString::FromQString(c.lastError().text()));
}

// Builds one record and times Save against PlainInsert. ms owns the measurements while the record
// holds raw pointers to them. Because ms is declared first, it is destroyed after record.
Result Run(const char* label, TDatabase& db, int reps) {
    db.Open();
    CreateSchema(db);
    std::vector<std::unique_ptr<TDBTestMeasurement>> ms;
    TDBTest record;
    record.SetDatabase(&db);
    record.SetTestTemplateId("17");
    record.SetReportNumber("2006/0042");
    record.SetHardwareVersion("v1.2");
    record.SetInspectorId("K1");
    record.SetStartDate(EncodeDate(2006, 3, 7) + EncodeTime(9, 5, 3, 0));
    record.SetDurationInSec(125);
    record.SetResult(true);
    for (int i = 0; i < kMeasurements; ++i) {
        auto m = std::make_unique<TDBTestMeasurement>();
        // Every fifth measurement (i = 4, 9, …) is a string such as "OK 4", which gives 199
        // strings and 796 floats such as "7.25". Indicator ids cycle through FLUKE45-0 to
        // FLUKE45-2.
        if (i % 5 == 4) {
            m->SetValueType(rvtString);
            m->SetValueString("OK " + IntToStr(i));
        } else {
            m->SetValueType(rvtFloat);
            m->SetValueFloat(IntToStr(i) + ".25");
        }
        m->SetIndicatorId("FLUKE45-" + IntToStr(i % 3));
        record.Measurements().push_back(m.get());
        ms.push_back(std::move(m));
    }
    // One untimed round of each warms caches and the server's plans.
    record.Save();
    PlainInsert(db, ms);
    std::vector<double> save, plain;
    QElapsedTimer t;
    // Save and the plain inserts alternate within each repetition, so both see the tables grow at
    // the same pace.
    for (int r = 0; r < reps; ++r) {
        t.start();
        record.Save();
        save.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        PlainInsert(db, ms);
        plain.push_back(t.nsecsElapsed() / 1e6);
    }
    const Result res{Median(save), Median(plain)};
    // 996 rows, so a median Save of 20 ms prints 996 / 20 × 1000 = 49,800 rows/s.
    const double rows = kMeasurements + 1;
    std::printf("%-12s Save        %8.2f ms  %9.0f rows/s\n", label, res.saveMs, rows / res.saveMs * 1000);
    std::printf("%-12s prepared    %8.2f ms  %9.0f rows/s\n", label, res.plainMs, rows / res.plainMs * 1000);
    std::printf("%-12s ratio Save/prepared %.2f (goal <= 1.5)\n", label, res.saveMs / res.plainMs);
    return res;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Defaults to 15 repetitions. A zero, negative or non-numeric argument gives 1.
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());  // tests.log and the SQLite file
    std::printf("db_bench: one record with %d measurements (%d rows), median of %d runs\n", kMeasurements,
                kMeasurements + 1, reps);
    try {
        TDatabase lite;
        lite.SetConnectionString(("sqlite:" + dir.filePath("bench.db")).toUtf8().constData());
        Run("SQLite", lite, reps);

        const char* pg = std::getenv("LUMORA_TEST_PG");
        // Without LUMORA_TEST_PG the run ends after SQLite with status 0.
        if (!pg || !*pg) {
            std::printf("PostgreSQL   skipped: LUMORA_TEST_PG is not set (scripts/pg-test-cluster start DIR)\n");
            return 0;
        }
        TDatabase admin;
        admin.SetConnectionString(pg);
        admin.Open();
        // The database name carries the process id, so separate runs on one cluster use different
        // databases.
        const std::string name = "lumora_bench_" + std::to_string(QCoreApplication::applicationPid());
        {
            QSqlQuery q(admin.Connection());
            if (!q.exec(QString::fromStdString("CREATE DATABASE " + name)))
                throw EDatabaseError(AnsiString::FromQString(q.lastError().text()));
        }
        {
            // The connection string is LUMORA_TEST_PG with "&dbname=" and the new name appended.
            // db is scoped so it is destroyed before the DROP below runs.
            TDatabase db;
            db.SetConnectionString((std::string(pg) + "&dbname=" + name).c_str());
            Run("PostgreSQL", db, reps);
        }
        QSqlQuery q(admin.Connection());
        // WITH (FORCE) drops the database even if connections remain. The drop's result is not
        // checked.
        q.exec(QString::fromStdString("DROP DATABASE " + name + " WITH (FORCE)"));
    } catch (const Exception& e) {
        std::fprintf(stderr, "db_bench: %s\n", e.Message().ToUtf8().c_str());
        return 1;
    }
    return 0;
}
