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

}  // namespace lumora
