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
// A new SQLite database (one with no tables yet) gets the schema; other databases are left as
// they are. True when the schema was created.
bool EnsureSchema(TDatabase& database);
// Whether a test record can go into the (open) database: the tables it writes, with the columns it
// names, and the sequence of its keys. Empty when they are there, else the database's complaint
// about the first that is not. Reads no rows (each probe's condition is false), so it costs the
// same on any size of table; a table made before the measurement's verdict column passes, as the
// record writes such a table without it. The sequence is probed on SQLite and PostgreSQL only
// (an Oracle sequence cannot be named without drawing a value).
AnsiString RecordSchemaProblem(TDatabase& database);

}  // namespace lumora
