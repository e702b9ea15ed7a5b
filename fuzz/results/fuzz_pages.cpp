// A request of any bytes ("route?query") to lumora-results' pages, on a small seeded database.
// Nothing crashes; every answer is a page, a CSV, a 400 or a 404 (a 503 would mean a request
// reached the database as something else than a bound value); no markup of the request comes
// back unescaped.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrlQuery>
#include <cstdint>
#include <cstdlib>
#include <lumora/database/Schema.h>
#include <lumora/platform/Database.h>

#include "Pages.h"
#include "ResultsDb.h"

using namespace results;

namespace {

class TPlainLinker : public TLinker {
public:
    QString Link(const QString& route, const QUrlQuery& query) const override { return "/" + route + "?" + query.toString(); }
    QString StyleSheet() const override { return "/style.css"; }
    bool Forms() const override { return true; }
};

// Made once and never destroyed: the session must not outlive the application at exit.
TResultsDb* gDb = nullptr;

void Seed(const QString& file) {
    lumora::TDatabase db;
    db.SetConnectionString(lumora::AnsiString::FromQString("sqlite:" + file));
    db.Open();
    lumora::CreateSchema(db);
    lumora::UpgradeSchema(db);
    lumora::TQuery q;
    q.SetDatabaseName(db.DatabaseName());
    for (const char* sql :
         {"INSERT INTO test_templates VALUES (1, 'DOC', 'PCB', 'Device', NULL)",
          "INSERT INTO test_template_measurements (test_template_id, measurement_no, description, value_type, "
          "value_float_min, value_float_max, unit) VALUES (1, 1, 'Supply <b>', 'F', 4.75, 5.25, 'V')",
          "INSERT INTO tests (test_id, test_template_id, report_number, hardware_version, start_date, duration_in_sec, "
          "result, run_id, station_name, project_name) VALUES (1, 1, 'SN<script>', 'A', '2026-12-01 10:00:00', 3, 'T', "
          "'r1', 'line-1', 'p.kvt'), (2, 1, 'SN2', 'A', '2026-12-02 10:00:00', 3, 'F', 'r2', 'line-2', 'p.kvt')",
          "INSERT INTO test_measurements (test_id, measurement_no, value_type, value_float, indicator_id, verdict, "
          "limit_min, limit_max) VALUES (1, 1, 'F', 5.0, 'M1', 'PASS', 4.75, 5.25), (2, 1, 'F', 5.5, 'M1', 'FAIL', 4.75, 5.25)"}) {
        q.SetSQL(sql);
        q.ExecSQL();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    new QCoreApplication(*argc, *argv);
    const QString file = QDir::temp().filePath(QString("fuzz_pages_%1.db").arg(QCoreApplication::applicationPid()));
    QFile::remove(file);
    Seed(file);
    gDb = new TResultsDb("sqlite:" + file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString request = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const int mark = request.indexOf('?');
    const QString route = mark < 0 ? request : request.left(mark);
    const QUrlQuery query(mark < 0 ? QString() : request.mid(mark + 1));
    const TPlainLinker linker;
    const TResponse r = Respond(*gDb, route, query, linker, QDate(2026, 12, 14));
    if (r.status != 200 && r.status != 400 && r.status != 404) std::abort();
    if (r.body.contains("<script")) std::abort();
    return 0;
}
