#include "StationOptions.h"

#include "DbUrl.h"

namespace station {

const char* const kStationUsage =
    "usage: lumora-station [PROJECT] [--port P] [--db URL] [--debug-log DIR]\n"
    "\n"
    "The operator's test station: scan a unit's serial number, the project runs on the tester,\n"
    "the verdict shows, the record goes to the result database. Records wait in a local queue\n"
    "(station-queue.db in the configuration folder) while the database cannot be reached.\n"
    "\n"
    "Settings come from the section [Station] of settings.ini in $LUMORA_CONFIG_DIR (else\n"
    "~/.config/lumora): Project, Port (default COM1), Database, RetrySeconds (default 10),\n"
    "DebugLog (a folder).\n"
    "The options override them for this run:\n"
    "  PROJECT     the project (.kvt) or template (.tkvt) to open\n"
    "  --port P    the tester's line: COM1..COM256 or a device path\n"
    "  --db URL    the result database: sqlite:PATH, postgresql://user@host:port/db, odbc:DSN=...;\n"
    "              no password in the URL (PGPASSWORD, ~/.pgpass or the DSN give it)\n"
    "  --debug-log DIR  the steps write their debug entries into DIR/Debug.log\n"
    "  -h, --help  this text\n";

std::optional<TStationOptions> ReadStationOptions(const QStringList& args, QString& error) {
    TStationOptions o;
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        std::optional<QString>* target = nullptr;
        if (arg == "-h" || arg == "--help") {
            o.Help = true;
            continue;
        }
        std::optional<QString> inlineValue;
        if (const int eq = arg.indexOf('='); arg.startsWith("--") && eq > 0) {
            inlineValue = arg.mid(eq + 1);
            arg.truncate(eq);
        }
        if (arg == "--port")
            target = &o.Port;
        else if (arg == "--db")
            target = &o.Database;
        else if (arg == "--debug-log")
            target = &o.DebugLog;
        if (target) {
            if (!inlineValue && i + 1 >= args.size()) {
                error = arg + " needs a value";
                return std::nullopt;
            }
            *target = inlineValue ? *inlineValue : args[++i];
            continue;
        }
        if (arg.startsWith('-')) {
            error = "unknown option " + arg;
            return std::nullopt;
        }
        if (o.Project || arg.isEmpty()) {
            error = arg.isEmpty() ? QString("an empty project name") : "one project only: " + arg;
            return std::nullopt;
        }
        o.Project = arg;
    }
    if (o.Database && UrlHasPassword(*o.Database)) {
        error = "the database URL holds a password, which the process list would show: give it through "
                "PGPASSWORD or ~/.pgpass (PostgreSQL) or the ODBC data source instead";
        return std::nullopt;
    }
    return o;
}

}  // namespace station
