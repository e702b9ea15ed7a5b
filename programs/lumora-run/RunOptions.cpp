/*
 * Turns lumora-run's command line into TRunOptions and checks what can be checked before a tester
 * is touched. ReadRunOptions walks the arguments once and stores each value through a table of
 * pointers into the options. It then checks the collected values together; a failure returns
 * nothing and leaves the reason in error. OperatorOptionProblem is a separate, later check of the
 * four record fields given as options, and OptionOf names the option in its message.
 */
#include "RunOptions.h"

#include "DbUrl.h"
#include "StationName.h"

#include <QCoreApplication>
#include <utility>

namespace station {

namespace {
struct LumoraRun {
    Q_DECLARE_TR_FUNCTIONS(LumoraRun)
};
}  // namespace

// Translated where it is printed (main.cpp).
const char* const kRunUsage = QT_TRANSLATE_NOOP("LumoraRun",
    "usage: lumora-run PROJECT [options]\n"
    "       lumora-run --check PROJECT [--voices DIR]\n"
    "\n"
    "Runs a test project (.kvt) or template (.tkvt) on the tester and prints one line per step\n"
    "(index, verdict, type, title, value and range where the step has them, the instrument's\n"
    "identity, and why a step failed) and a summary line. Before each run the tester's line is\n"
    "opened again if it went away and the tester must answer; a run the station could not judge\n"
    "(the tester, an instrument or a file it needs failed) ends ERROR and is not saved.\n"
    "\n"
    "Before anything is sent the project is checked: a step that would not run or would run\n"
    "as another type, a value that is not a number or that the step would change, limits that\n"
    "cross, a file a step needs that is missing. Every finding is printed (FILE: [SECTION] KEY:\n"
    "error|warning: TEXT (RULE)); a project with an error is not run.\n"
    "\n"
    "  --check           only check the project and print the findings, without a tester\n"
    "                    (exit 0: no error, 6: errors; warnings are printed either way)\n"
    "  --port P          the tester's line: COM1..COM256 (default COM1) or a device path;\n"
    "                    COMn is $LUMORA_COMn, else the line \"COMn=PATH\" of\n"
    "                    ~/.config/lumora/ports, else /dev/ttyS(n-1)\n"
    "  --serial SN       the unit's serial number      } asked on the terminal when the\n"
    "  --inspector NAME  the inspector                 } project wants them and they are\n"
    "  --acceptor NAME   the acceptor                  } not given; no terminal: refused\n"
    "  --hardware-version V\n"
    "                    the unit's hardware version for the record (default: the project's)\n"
    "                    These four, given or answered, must fit the record's field: its length,\n"
    "                    printable Windows-1250 characters, not only blanks; a wrong answer is\n"
    "                    asked again, a wrong option refused before the tester hears a line\n"
    "  --yes             confirm the steps' operator messages (needed without a terminal)\n"
    "  --keep-going      run every step; without it a failure stops the run when the\n"
    "                    project says to stop on errors\n"
    "  --db URL          save each run's record: sqlite:PATH, postgresql://user@host:port/db,\n"
    "                    odbc:DSN=...; no password in the URL (PGPASSWORD, ~/.pgpass or the\n"
    "                    DSN give it); the database must answer and hold the result tables\n"
    "                    (lumora-db init URL makes them; a new SQLite file gets them at once);\n"
    "                    each record is first committed to the tester's queue in the\n"
    "                    configuration folder (queue-PORT.db, one program per tester)\n"
    "  --station NAME    the station's name on each record (default: the StationName\n"
    "                    setting of the station's settings, else the host's name)\n"
    "  --register-template\n"
    "                    with --db: a project whose OracleTemplateNr is 0 is registered in\n"
    "                    the database first (its template and measurement definitions) and\n"
    "                    the number written into the project file\n"
    "  --pdf FILE        print the report of the (last) run into a PDF file\n"
    "  --json FILE       write the results as JSON (one object per run, see\n"
    "                    lumora-run.schema.json)\n"
    "  --results FILE    save the project with the (last) run's results into FILE\n"
    "                    (before a run each output's folder must take a new file and an\n"
    "                    existing one must open for writing)\n"
    "  --voices DIR      the folder holding the voice-dial words' language folders\n"
    "                    (English/, Deutsch/, ...; default: beside the program)\n"
    "  --repeat N        run N times (soak runs); each run's lines are printed and, with --db,\n"
    "                    its record saved\n"
    "  --debug-log DIR   the steps write their debug entries into DIR/Debug.log\n"
    "  --trace FILE      record the tester's line into FILE: every byte each way with its\n"
    "                    time, the line's speed and mode, and the runs' and steps' markers;\n"
    "                    lumora-sim replay FILE answers as the recorded tester did\n"
    "  --language L      the language of the program's texts: en or pl (default: the\n"
    "                    Language setting of [Programs], else the system's locale)\n"
    "  -h, --help        this text\n"
    "  -v, --version     the program's version\n"
    "\n"
    "Ctrl-C (SIGINT) or SIGTERM cancels: a step's wait ends at once, the line in progress is\n"
    "answered or times out, no further step runs, the tester is released, and nothing of the\n"
    "cancelled run is saved.\n"
    "\n"
    "exit codes:\n"
    "  0    every run passed\n"
    "  1    a run failed: the unit is bad\n"
    "  2    set-up error (options, project, port, prompts, a value the record cannot hold,\n"
    "       an output file that cannot be written, a database that does not answer or has\n"
    "       no result tables); nothing was tested\n"
    "  3    a record of the series is not in the database: the database refused it (it is\n"
    "       kept aside in the tester's queue) or was away (it waits in the queue, and the\n"
    "       next run with --db on this tester sends it); the series goes on meanwhile\n"
    "  4    report error (the PDF, JSON or results file could not be written after the run)\n"
    "  5    station error: the tester, an instrument or a file a step needs failed, so the\n"
    "       unit was not judged; nothing of that run is saved\n"
    "  6    the project has errors (each printed); nothing was tested\n"
    "  130  cancelled\n");

// Stops at the first problem found. Flags may come in any order, and the project may stand
// anywhere among them.
std::optional<TRunOptions> ReadRunOptions(const QStringList& args, QString& error) {
    TRunOptions o;
    auto fail = [&error](const QString& why) -> std::optional<TRunOptions> {
        error = why;
        return std::nullopt;
    };
    // Options that take a value, and where it goes.
    struct TValued {
        const char* name;
        QString* text;
        std::optional<QString>* optional;
    };
    const TValued valued[] = {{"--port", &o.Port, nullptr},        {"--serial", nullptr, &o.Serial},
                              {"--inspector", nullptr, &o.Inspector}, {"--acceptor", nullptr, &o.Acceptor},
                              {"--hardware-version", nullptr, &o.HardwareVersion},
                              {"--db", &o.Db, nullptr},            {"--pdf", &o.Pdf, nullptr},
                              {"--json", &o.Json, nullptr},        {"--results", &o.Results, nullptr},
                              {"--voices", &o.Voices, nullptr},
                              {"--debug-log", &o.DebugLog, nullptr},
                              {"--trace", &o.Trace, nullptr},
                              {"--station", nullptr, &o.Station},
                              {"--language", &o.Language, nullptr},
                              {"--repeat", nullptr, nullptr}};
    QString repeat;
    bool projectSeen = false, onlyArguments = false;
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        // An argument without a leading '-', a lone "-", or anything after "--" is the project. A
        // second one fails, so a word written after a flag such as --yes counts as a second
        // project.
        if (onlyArguments || !arg.startsWith('-') || arg == "-") {
            if (projectSeen) return fail(LumoraRun::tr("one project only: %1").arg(arg));
            if (arg.isEmpty()) return fail(LumoraRun::tr("an empty project name"));
            o.Project = arg;
            projectSeen = true;
            continue;
        }
        // "--" itself is consumed; after it even "--help" is taken as the project's name.
        if (arg == "--") {
            onlyArguments = true;
            continue;
        }
        std::optional<QString> inlineValue;
        // Only a long option splits, at its first '=': --db=sqlite:a=b gives --db with the value
        // sqlite:a=b, while -h=x stays whole and is an unknown option.
        if (const int eq = arg.indexOf('='); arg.startsWith("--") && eq > 0) {
            inlineValue = arg.mid(eq + 1);
            arg.truncate(eq);
        }
        const TValued* v = nullptr;
        // The table is searched by exact name; no abbreviation is accepted.
        for (const auto& candidate : valued)
            if (arg == candidate.name) v = &candidate;
        if (v) {
            QString value;
            if (inlineValue) {
                value = *inlineValue;
            } else {
                // Without '=', the next argument is the value whatever it looks like, so --serial
                // --yes stores "--yes" as the serial.
                if (i + 1 >= args.size()) return fail(LumoraRun::tr("%1 needs a value").arg(arg));
                value = args[++i];
            }
            if (v->text)
                *v->text = value;
            else if (v->optional)
                *v->optional = value;
            else
                repeat = value;
            continue;
        }
        // A flag with an inline value, such as --yes=1, is refused rather than read as the flag.
        if (inlineValue) return fail(LumoraRun::tr("%1 takes no value").arg(arg));
        if (arg == "-h" || arg == "--help")
            o.Help = true;
        else if (arg == "-v" || arg == "--version")
            o.Version = true;
        else if (arg == "--keep-going")
            o.KeepGoing = true;
        else if (arg == "--yes")
            o.Confirm = true;
        else if (arg == "--check")
            o.Check = true;
        else if (arg == "--register-template")
            o.RegisterTemplate = true;
        else
            return fail(LumoraRun::tr("unknown option %1").arg(arg));
    }
    // Help and version skip every check below, so lumora-run --help needs no project or port.
    if (o.Help || o.Version) return o;
    // repeat stays null when --repeat was not given. An empty value from --repeat= is not null and
    // fails toInt, so it is refused with the count message; --repeat 5 gives Repeat 5, and
    // --repeat 0 is refused.
    if (!repeat.isNull()) {
        bool ok = false;
        o.Repeat = repeat.toInt(&ok);
        if (!ok || o.Repeat < 1 || o.Repeat > 1000000) return fail(LumoraRun::tr("--repeat needs a count from 1 to 1000000: %1").arg(repeat));
    }
    if (!projectSeen) return fail(LumoraRun::tr("no project given"));
    // A port given as empty, such as --port=, is refused here.
    if (o.Port.isEmpty()) return fail(LumoraRun::tr("--port needs a port name"));
    // A null field was never given and passes; one given as an empty text, as from --pdf=, is
    // refused.
    for (const QString* file : {&o.Db, &o.Pdf, &o.Json, &o.Results, &o.Voices, &o.DebugLog, &o.Trace})
        if (file->isNull() == false && file->isEmpty()) return fail(LumoraRun::tr("an empty file or URL after an option"));
    // StationNameProblem checks the name only when --station was given; the default name is not
    // checked here.
    if (o.Station)
        if (const QString why = StationNameProblem(*o.Station); !why.isEmpty()) return fail(LumoraRun::tr("--station: %1").arg(why));
    // Registering a template needs a database to register it in, so it is refused when no --db URL
    // was given.
    if (o.RegisterTemplate && o.Db.isEmpty()) return fail(LumoraRun::tr("--register-template needs --db"));
    if (UrlHasPassword(o.Db))
        return fail(LumoraRun::tr("the database URL holds a password, which the process list would show: give it "
                                  "through PGPASSWORD or ~/.pgpass (PostgreSQL) or the ODBC data source instead"));
    return o;
}

// Maps an operator field to the option that gives it, for error messages. HardwareVersion, and any
// value outside the listed cases, reach the return after the switch.
const char* OptionOf(lumora::TOperatorField field) {
    using lumora::TOperatorField;
    switch (field) {
        case TOperatorField::Serial: return "--serial";
        case TOperatorField::Inspector: return "--inspector";
        case TOperatorField::Acceptor: return "--acceptor";
        case TOperatorField::HardwareVersion: break;
    }
    return "--hardware-version";
}

// Returns the first problem among the operator fields given as options, in the order serial,
// inspector, acceptor, hardware version, as "--serial: " followed by the reason. Fields not given
// are skipped, and the result is empty when all given ones pass.
QString OperatorOptionProblem(const TRunOptions& o) {
    using lumora::TOperatorField;
    const std::pair<TOperatorField, const std::optional<QString>*> given[] = {
        {TOperatorField::Serial, &o.Serial},
        {TOperatorField::Inspector, &o.Inspector},
        {TOperatorField::Acceptor, &o.Acceptor},
        {TOperatorField::HardwareVersion, &o.HardwareVersion}};
    for (const auto& [field, value] : given) {
        if (!*value) continue;
        // lumora::OperatorInputProblem checks each value against its own field's rules, so a bad
        // option is refused before the tester hears a line.
        if (const QString why = lumora::OperatorInputProblem(field, **value); !why.isEmpty())
            return QString(OptionOf(field)) + ": " + why;
    }
    return {};
}

}  // namespace station
