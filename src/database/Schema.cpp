#include "database/Schema.h"

#include <memory>

namespace lumora {

namespace schema_scripts {
extern const char* const sqlite;
extern const char* const postgresql;
extern const char* const oracle;
}  // namespace schema_scripts

AnsiString SchemaScript(TSqlServer server) {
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
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line.compare(first, 2, "--") == 0) continue;
        std::size_t last = line.find_last_not_of(" \t\r");
        line = line.substr(0, last + 1);
        if (!current.empty()) current += '\n';
        if (line.back() == ';') {
            current += line.substr(0, line.size() - 1);
            statements.emplace_back(current);
            current.clear();
        } else {
            current += line;
        }
    }
    if (current.find_first_not_of(" \t\r\n") != std::string::npos) statements.emplace_back(current);
    return statements;
}

void CreateSchema(TDatabase& database) {
    database.Open();
    const std::vector<AnsiString> statements = SchemaStatements(database.Server());
    TQuery query;
    query.SetDatabaseName(database.DatabaseName());
    // Oracle commits each CREATE by itself; elsewhere a failure leaves nothing half made.
    const bool transactional = database.Server() != TSqlServer::Oracle;
    if (transactional) database.StartTransaction();
    try {
        for (const AnsiString& sql : statements) {
            query.SetSQL(sql);
            query.ExecSQL();
        }
        if (transactional) database.Commit();
    } catch (...) {
        if (database.InTransaction()) {
            try {
                database.Rollback();
            } catch (const Exception&) {
            }
        }
        throw;
    }
}

bool EnsureSchema(TDatabase& database) {
    if (database.Server() != TSqlServer::SQLite || database.InTransaction()) return false;
    TQuery query;
    query.SetDatabaseName(database.DatabaseName());
    query.SetSQL("SELECT count(*) AS tables FROM sqlite_master WHERE type = 'table'");
    query.Open();
    const bool empty = query.FieldByName("tables").AsInteger() == 0;
    query.Close();
    if (!empty) return false;
    CreateSchema(database);
    return true;
}

AnsiString RecordSchemaProblem(TDatabase& database) {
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
        return e.Message().IsEmpty() ? AnsiString("the database refused the probe") : e.Message();
    }
    return AnsiString();
}

}  // namespace lumora
