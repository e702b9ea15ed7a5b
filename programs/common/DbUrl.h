#pragma once
// Result-database URLs as the station programs take them (sqlite:PATH, postgresql://...,
// odbc:...). A password never travels in one: the process list and logs would show it. The
// server's own ways take it instead (PGPASSWORD or ~/.pgpass for PostgreSQL, the DSN's stored
// credentials or odbc.ini for ODBC).

#include <QString>

namespace station {

// Whether the URL carries a password (user:secret@host, password=..., PWD=...).
bool UrlHasPassword(const QString& url);
// The URL with any password replaced by "***", for messages.
QString RedactedUrl(const QString& url);

}  // namespace station
