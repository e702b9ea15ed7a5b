/*
 * Turns the station's command line into a TStationOptions and gives the --help text.
 * ReadStationOptions walks the arguments once, left to right. Each option with a value fills its
 * optional field, the one bare argument becomes the project, and the first bad argument stops the
 * walk with the reason in error. Fields left empty mean the option was not given, so
 * StationSettings can fall back to the stored setting for each.
 */
#include "StationOptions.h"

#include <QCoreApplication>

#include "DbUrl.h"

namespace station {

// The text is looked up in the translation context station, so it follows whatever translator the
// application has installed.
QString StationUsage() {
    return QCoreApplication::translate(
        "station",
        "usage: lumora-station [PROJECT] [--port P] [--db URL] [--station NAME] [--hardware-version V]\n"
        "                      [--fullscreen] [--language en|pl] [--debug-log DIR]\n"
        "\n"
        "The operator's test station: scan a unit's serial number, the project runs on the tester,\n"
        "the verdict shows, the record goes to the result database. Records wait in a local queue\n"
        "(queue-PORT.db in the configuration folder) while the database cannot be reached.\n"
        "\n"
        "Settings come from the section [Station] of settings.ini in $LUMORA_CONFIG_DIR (else\n"
        "~/.config/lumora): Project, Port (default COM1), Database, StationName (default: the host's\n"
        "name), HardwareVersion, FullScreen (0 or 1), RetrySeconds (default 10), DebugLog (a folder),\n"
        "RegisterTemplate (0 or 1: a project whose OracleTemplateNr is 0 is registered in the\n"
        "database at its first scan and the number written into the project file), Trace (a file).\n"
        "The options override them for this run:\n"
        "  PROJECT     the project (.kvt) or template (.tkvt) to open\n"
        "  --port P    the tester's line: COM1..COM256 or a device path\n"
        "  --db URL    the result database: sqlite:PATH, postgresql://user@host:port/db, odbc:DSN=...;\n"
        "              no password in the URL (PGPASSWORD, ~/.pgpass or the DSN give it)\n"
        "  --station NAME  the station's name on every record (default: the host's name)\n"
        "  --hardware-version V\n"
        "              the units' hardware version for the record, over the project's OracleWersja\n"
        "  --fullscreen    the window takes the whole screen (else it opens maximised)\n"
        "  --language L    en or pl (default: the Language setting of [Programs], else the system's\n"
        "                  locale)\n"
        "  --debug-log DIR  the steps write their debug entries into DIR/Debug.log\n"
        "  --trace FILE    the tester's line is recorded into FILE; lumora-sim replay FILE answers\n"
        "                  as the recorded tester did\n"
        "  -h, --help  this text\n");
}

// A later value of the same option replaces an earlier one (--port COM1 --port COM2 gives COM2);
// only the project may not repeat. error is written only when nothing is returned.
std::optional<TStationOptions> ReadStationOptions(const QStringList& args, QString& error) {
    TStationOptions o;
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        std::optional<QString>* target = nullptr;
        // Switches are matched before the = split below, so only their bare spellings set them
        // here.
        if (arg == "-h" || arg == "--help") {
            o.Help = true;
            continue;
        }
        if (arg == "--fullscreen") {
            o.FullScreen = true;
            continue;
        }
        std::optional<QString> inlineValue;
        // Only a long option with = splits: --port=COM3 gives arg --port and value COM3, while
        // -h=x stays whole and is refused below as unknown. An empty value after = (--port=) is
        // taken as given, not refused.
        if (const int eq = arg.indexOf('='); arg.startsWith("--") && eq > 0) {
            inlineValue = arg.mid(eq + 1);
            arg.truncate(eq);
            // Reached only through the inline form, such as --fullscreen=1, which the bare checks
            // above did not match.
            if (arg == "--fullscreen" || arg == "--help") {
                error = QCoreApplication::translate("station", "%1 takes no value").arg(arg);
                return std::nullopt;
            }
        }
        if (arg == "--port")
            target = &o.Port;
        else if (arg == "--db")
            target = &o.Database;
        else if (arg == "--debug-log")
            target = &o.DebugLog;
        else if (arg == "--trace")
            target = &o.Trace;
        else if (arg == "--station")
            target = &o.Station;
        else if (arg == "--hardware-version")
            target = &o.HardwareVersion;
        else if (arg == "--language")
            target = &o.Language;
        if (target) {
            // Without an inline value the value is the next argument, taken as it stands even when
            // it begins with a dash (--port --db makes --db the port).
            if (!inlineValue && i + 1 >= args.size()) {
                error = QCoreApplication::translate("station", "%1 needs a value").arg(arg);
                return std::nullopt;
            }
            *target = inlineValue ? *inlineValue : args[++i];
            continue;
        }
        // Any leftover argument that begins with a dash is refused, including a lone - or a --x=y
        // with an unknown name.
        if (arg.startsWith('-')) {
            error = QCoreApplication::translate("station", "unknown option %1").arg(arg);
            return std::nullopt;
        }
        if (o.Project || arg.isEmpty()) {
            error = arg.isEmpty() ? QCoreApplication::translate("station", "an empty project name")
                                  : QCoreApplication::translate("station", "one project only: %1").arg(arg);
            return std::nullopt;
        }
        o.Project = arg;
    }
    // Checked once after the walk, so it sees the last --db given.
    if (o.Database && UrlHasPassword(*o.Database)) {
        error = QCoreApplication::translate("station",
                                            "the database URL holds a password, which the process list would show: "
                                            "give it through PGPASSWORD or ~/.pgpass (PostgreSQL) or the ODBC data "
                                            "source instead");
        return std::nullopt;
    }
    return o;
}

}  // namespace station
