#pragma once
// The result database's schema scripts (the four tables and the two sequences), one per server.

#include <vector>

#include "platform/Database.h"

namespace lumora {

// The script's text for the server (Unknown gives the Oracle script).
AnsiString SchemaScript(TSqlServer server);
// The script cut into single statements (comments dropped), as drivers take them one by one.
std::vector<AnsiString> SchemaStatements(TSqlServer server);
// Runs the script of the database's server in one transaction; throws EDatabaseError.
void CreateSchema(TDatabase& database);
// A new SQLite database (one with no tables yet) gets the schema, as lumora-db init makes it
// (UpgradeSchema's indexes included); other databases are left as they are. True when the
// schema was created.
bool EnsureSchema(TDatabase& database);
// Whether a test record can go into the (open) database: the tables it writes, with the columns it
// names, and the sequence of its keys. Empty when they are there, else the database's complaint
// about the first that is not. Reads no rows (each probe's condition is false), so it costs the
// same on any size of table; a table made before the measurement's verdict column passes, as the
// record writes such a table without it. The sequence is probed on SQLite and PostgreSQL only
// (an Oracle sequence cannot be named without drawing a value).
AnsiString RecordSchemaProblem(TDatabase& database);

// Whether the (open) database's table has every one of the columns (a comma-separated list).
// Reads no rows.
bool HasColumns(TDatabase& database, const char* table, const char* columns);

// What a database made by an earlier version lacks of this version's schema, each added by one
// statement: the columns the records gained (run id, station, project, measurement verdict and
// limits) and the indexes over them.
struct TSchemaAddition {
    const char* Table;
    const char* Column;  // empty for an index
    const char* Index;   // empty for a column
    const char* Why;     // one line, for the upgrade's report
    const char* On = "";  // an index's columns
    bool Unique = false;  // whether the index is unique
};
const std::vector<TSchemaAddition>& SchemaAdditions();
// The statement that adds it on the server.
AnsiString AdditionSQL(const TSchemaAddition& addition, TSqlServer server);
// Adds to the (open) database what SchemaAdditions lists and it lacks, in one transaction (Oracle
// commits each ALTER by itself), and returns what was added ("tests.station_name", "index
// tests_run_id"); nothing when it has all. Throws EDatabaseError, leaving the database as it was
// (SQLite, PostgreSQL), when a statement fails or the result tables are not there.
std::vector<AnsiString> UpgradeSchema(TDatabase& database);

}  // namespace lumora
