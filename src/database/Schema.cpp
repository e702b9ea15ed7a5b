/*
 * Creates and upgrades the result database's tables and indexes. SchemaStatements splits the
 * server's script into statements, which CreateSchema runs through RunStatements; EnsureSchema
 * does this only for an empty SQLite database. RecordSchemaProblem and HasColumns probe with WHERE
 * 1 = 0 queries, while HasIndex asks the catalogue. UpgradeSchema uses them to find which
 * SchemaAdditions entries are missing before any transaction starts, then adds just those, in list
 * order. Oracle and an unknown server share Oracle's script, column types and index catalogue, and
 * upgrades on them run outside a transaction.
 */
#include "database/Schema.h"

#include <memory>

#include "database/Common.h"

namespace lumora {

namespace schema_scripts {
extern const char* const sqlite;
extern const char* const postgresql;
extern const char* const oracle;
}  // namespace schema_scripts

AnsiString SchemaScript(TSqlServer server) {
    // Oracle and Unknown both fall through to the Oracle script.
    switch (server) {
        case TSqlServer::SQLite: return schema_scripts::sqlite;
        case TSqlServer::PostgreSQL: return schema_scripts::postgresql;
        case TSqlServer::Oracle:
        case TSqlServer::Unknown: break;
    }
    return schema_scripts::oracle;
}

std::vector<AnsiString> SchemaStatements(TSqlServer server) {
    // The scripts hold no procedural blocks: a statement ends with a semicolon at a line's end.
    std::vector<AnsiString> statements;
    std::string current;
    const std::string text = SchemaScript(server).str();
    std::size_t pos = 0;
    // Example: "CREATE TABLE a (\n  x int\n);\n-- note\nCREATE INDEX i ON a (x);" gives "CREATE
    // TABLE a (\n  x int\n)" and "CREATE INDEX i ON a (x)". The comment line is skipped, lines are
    // joined by line breaks, and each final semicolon is dropped.
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        // After the last line, pos becomes size + 1, which ends the loop.
        pos = end + 1;
        std::size_t first = line.find_first_not_of(" \t\r");
        // Blank lines, and lines whose first non-blank characters are --, are dropped; a -- later
        // in a line stays.
        if (first == std::string::npos || line.compare(first, 2, "--") == 0) continue;
        std::size_t last = line.find_last_not_of(" \t\r");
        line = line.substr(0, last + 1);
        if (!current.empty()) current += '\n';
        // The line cannot be empty here, since it holds at least its first non-blank character, so
        // back() is defined. A semicolon in the middle of a line does not split.
        if (line.back() == ';') {
            current += line.substr(0, line.size() - 1);
            statements.emplace_back(current);
            current.clear();
        } else {
            current += line;
        }
    }
    // Text after the last semicolon is still kept as one statement, unless it is only whitespace.
    if (current.find_first_not_of(" \t\r\n") != std::string::npos) statements.emplace_back(current);
    return statements;
}

namespace {
// Runs the statements in order, in one transaction when `transactional` (a failure then rolls
// back what went before it); throws what the database threw.
void RunStatements(TDatabase& database, const std::vector<AnsiString>& statements, bool transactional) {
    TQuery query;
    query.SetDatabaseName(database.DatabaseName());
    // Without a transaction each statement stands alone, and those run before a failure stay
    // applied.
    if (transactional) database.StartTransaction();
    try {
        for (const AnsiString& sql : statements) {
            query.SetSQL(sql);
            query.ExecSQL();
        }
        if (transactional) database.Commit();
    } catch (...) {
        // A rollback error is swallowed so that the rethrow below carries the original failure.
        if (database.InTransaction()) {
            try {
                database.Rollback();
            } catch (const Exception&) {
            }
        }
        throw;
    }
}
}  // namespace

void CreateSchema(TDatabase& database) {
    database.Open();
    // Oracle commits each CREATE by itself; elsewhere a failure leaves nothing half made.
    RunStatements(database, SchemaStatements(database.Server()), database.Server() != TSqlServer::Oracle);
}

bool EnsureSchema(TDatabase& database) {
    // Only an SQLite database outside a transaction is considered, because CreateSchema starts a
    // transaction of its own.
    if (database.Server() != TSqlServer::SQLite || database.InTransaction()) return false;
    TQuery query;
    query.SetDatabaseName(database.DatabaseName());
    query.SetSQL("SELECT count(*) AS tables FROM sqlite_master WHERE type = 'table'");
    query.Open();
    // Any table at all, even one unrelated to the results, counts as not empty and leaves the
    // database untouched.
    const bool empty = query.FieldByName("tables").AsInteger() == 0;
    query.Close();
    if (!empty) return false;
    CreateSchema(database);
    // With the indexes lumora-db init gives a database.
    UpgradeSchema(database);
    // True only when the schema was created here.
    return true;
}

AnsiString RecordSchemaProblem(TDatabase& database) {
    // With WHERE 1 = 0 no rows come back, but the statement still fails if a table or a named
    // column is missing.
    std::vector<AnsiString> probes = {
        "SELECT test_id, test_template_id, report_number, hardware_version, inspector_id, supervisor_id, "
        "start_date, duration_in_sec, result FROM tests WHERE 1 = 0",
        "SELECT test_id, measurement_no, value_type, value_float, value_string, indicator_id "
        "FROM test_measurements WHERE 1 = 0"};
    switch (database.Server()) {
        case TSqlServer::SQLite: probes.emplace_back("SELECT last_value FROM tests_seq WHERE 1 = 0"); break;
        // The name is resolved as the statement is read, whatever its condition; it needs no
        // right on the sequence beyond the one nextval needs.
        case TSqlServer::PostgreSQL: probes.emplace_back("SELECT 'tests_seq'::regclass WHERE 1 = 0"); break;
        // Oracle and Unknown get no sequence probe.
        case TSqlServer::Oracle:
        case TSqlServer::Unknown: break;
    }
    try {
        TQuery query;
        query.SetDatabaseName(database.DatabaseName());
        for (const AnsiString& sql : probes) {
            query.SetSQL(sql);
            query.Open();
            query.Close();
        }
    } catch (const Exception& e) {
        // Probing stops at the first failure and returns its message; an empty result means every
        // probe passed.
        return e.Message().IsEmpty() ? AnsiString("the database refused the probe") : e.Message();
    }
    return AnsiString();
}

bool HasColumns(TDatabase& database, const char* table, const char* columns) {
    TQuery probe;
    probe.SetDatabaseName(database.DatabaseName());
    probe.SetSQL(AnsiString("SELECT ") + columns + " FROM " + table + " WHERE 1 = 0");
    try {
        probe.Open();
        probe.Close();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// Each added column's type on SQLite and PostgreSQL, and on Oracle.
struct TColumnType {
    const char* column;
    const char* portable;
    const char* oracle;
};
// AdditionSQL looks these up by column name. The verdict check lists the non-empty verdicts that
// TDBTestMeasurement::SetVerdict accepts, and nine characters fit the longest of them, CANCELLED.
constexpr TColumnType kColumnTypes[] = {
    {"run_id", "varchar(40)", "VARCHAR2(40 CHAR)"},
    {"station_name", "varchar(64)", "VARCHAR2(64 CHAR)"},
    {"project_name", "varchar(255)", "VARCHAR2(255 CHAR)"},
    {"project_hash", "varchar(64)", "VARCHAR2(64 CHAR)"},
    {"verdict", "varchar(9) CHECK (verdict IN ('PASS', 'FAIL', 'NOT RUN', 'ERROR', 'CANCELLED'))",
     "VARCHAR2(9 CHAR) CHECK (verdict IN ('PASS', 'FAIL', 'NOT RUN', 'ERROR', 'CANCELLED'))"},
    {"limit_min", "numeric", "NUMBER"},
    {"limit_max", "numeric", "NUMBER"},
};

// Whether the index exists: asked of the server's catalogue (an index cannot be probed by a query).
bool HasIndex(TDatabase& database, const char* index) {
    AnsiString sql;
    switch (database.Server()) {
        case TSqlServer::SQLite: sql = "SELECT count(*) AS n FROM sqlite_master WHERE type = 'index' AND name = "; break;
        case TSqlServer::PostgreSQL: sql = "SELECT count(*) AS n FROM pg_indexes WHERE schemaname = current_schema() AND indexname = "; break;
        case TSqlServer::Oracle:
        case TSqlServer::Unknown: sql = "SELECT count(*) AS n FROM user_indexes WHERE index_name = "; break;
    }
    // Oracle keeps unquoted names upper case in user_indexes, so the name is upper-cased for
    // Oracle and Unknown; SQLite and PostgreSQL compare it as given.
    const bool upper = database.Server() == TSqlServer::Oracle || database.Server() == TSqlServer::Unknown;
    TQuery query;
    query.SetDatabaseName(database.DatabaseName());
    query.SetSQL(sql + SqlQuote(upper ? AnsiString::FromQString(QString(index).toUpper()) : AnsiString(index)));
    query.Open();
    const bool found = query.FieldByName("n").AsInteger() > 0;
    query.Close();
    return found;
}

}  // namespace

const std::vector<TSchemaAddition>& SchemaAdditions() {
    // Built once, on the first call. Order matters: run_id comes before the unique index on it,
    // because UpgradeSchema emits statements in this order. tests_run_id is the only entry marked
    // true.
    static const std::vector<TSchemaAddition> additions = {
        {"tests", "run_id", "", "the run a record came from: a record sent twice is stored once"},
        {"tests", "", "tests_run_id", "one record per run id (NULLs apart)", "run_id", true},
        {"tests", "station_name", "", "the station that tested the unit"},
        {"tests", "project_name", "", "the project file the unit was tested with"},
        {"tests", "project_hash", "", "the SHA-256 of that file's content"},
        {"test_measurements", "verdict", "", "each measurement's own verdict"},
        {"test_measurements", "limit_min", "", "the lower limit a numeric value was judged against"},
        {"test_measurements", "limit_max", "", "the upper limit a numeric value was judged against"},
        {"tests", "", "tests_start_date", "the runs of a period, newest first (lumora-results' overview and runs)",
         "start_date"},
        {"tests", "", "tests_project_start", "a project's runs of a period (lumora-results' Pareto and measurement)",
         "project_name, start_date"},
        {"tests", "", "tests_station_start", "a station's runs of a period (lumora-results' runs by station)",
         "station_name, start_date"},
        {"tests", "", "tests_report_number", "a unit's runs by its serial", "report_number"},
    };
    return additions;
}

AnsiString AdditionSQL(const TSchemaAddition& a, TSqlServer server) {
    const bool oracle = server == TSqlServer::Oracle || server == TSqlServer::Unknown;
    // Example: tests_run_id gives CREATE UNIQUE INDEX tests_run_id ON tests (run_id).
    if (*a.Index) {
        return AnsiString(a.Unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + a.Index + " ON " + a.Table + " (" + a.On + ")";
    }
    // Example: run_id gives ALTER TABLE tests ADD COLUMN run_id varchar(40) on SQLite and
    // PostgreSQL, and ALTER TABLE tests ADD (run_id VARCHAR2(40 CHAR)) on Oracle.
    for (const TColumnType& t : kColumnTypes)
        if (std::string_view(t.column) == a.Column)
            return oracle ? AnsiString("ALTER TABLE ") + a.Table + " ADD (" + a.Column + " " + t.oracle + ")"
                          : AnsiString("ALTER TABLE ") + a.Table + " ADD COLUMN " + a.Column + " " + t.portable;
    // A column entry with no row in kColumnTypes fails here, while UpgradeSchema is still building
    // statements, so none of them run.
    throw EDatabaseError(AnsiString("No type known for the column ") + a.Column + ".");
}

std::vector<AnsiString> UpgradeSchema(TDatabase& database) {
    database.Open();
    const AnsiString missing = RecordSchemaProblem(database);
    // Without the base tables, nothing is added.
    if (!missing.IsEmpty()) throw EDatabaseError("The result tables are not there (" + missing + "): run lumora-db init first.");
    // What is missing is found before the transaction: on PostgreSQL a failed probe would end it.
    std::vector<const TSchemaAddition*> todo;
    for (const TSchemaAddition& a : SchemaAdditions())
        if (*a.Index ? !HasIndex(database, a.Index) : !HasColumns(database, a.Table, a.Column)) todo.push_back(&a);
    std::vector<AnsiString> done;
    // When nothing is missing, an empty list is returned without starting a transaction.
    if (todo.empty()) return done;
    std::vector<AnsiString> statements;
    for (const TSchemaAddition* a : todo) {
        statements.push_back(AdditionSQL(*a, database.Server()));
        // The returned names read like tests.run_id or index tests_run_id.
        done.push_back(*a->Index ? AnsiString("index ") + a->Index : AnsiString(a->Table) + "." + a->Column);
    }
    // On Oracle and Unknown each statement stands alone, so a failure keeps the additions made
    // before it; on the other servers either all are added or none.
    RunStatements(database, statements,
                  database.Server() != TSqlServer::Oracle && database.Server() != TSqlServer::Unknown);
    return done;
}

}  // namespace lumora
