/*
 * Parses lumora-db's arguments into a TDbCommand. --language and its value are dropped, the first
 * remaining argument is the command, and the rest is split into the options that command accepts
 * and plain words. Each command then checks its word count and fills its fields. Any failure
 * returns nullopt with a translated reason in error; a URL that carries a password is refused
 * after parsing.
 */
#include "DbCommand.h"

#include <QCoreApplication>

#include "DbUrl.h"

namespace station {

namespace {
struct LumoraDb {
    Q_DECLARE_TR_FUNCTIONS(LumoraDb)
};
}  // namespace

std::optional<TDbCommand> ReadDbCommand(const QStringList& given, QString& error) {
    auto fail = [&error](const QString& why) -> std::optional<TDbCommand> {
        error = why;
        return std::nullopt;
    };
    QStringList args;
    for (int i = 0; i < given.size(); ++i) {
        // A --language in last place has no value to skip; the loop simply ends.
        if (given[i] == "--language")
            ++i;  // its value goes too
        else if (!given[i].startsWith("--language="))
            args << given[i];
    }
    TDbCommand c;
    if (args.isEmpty()) return fail(LumoraDb::tr("no command given"));
    const QString command = args.takeFirst();
    using K = TDbCommand::TKind;
    if (command == "-h" || command == "--help") {
        if (!args.isEmpty()) return fail(LumoraDb::tr("--help takes no arguments"));
        // Help gives back c untouched; no kind is set here.
        return c;
    }
    // The words after the command, each once; options of the command where it has them.
    QStringList words;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // --db is accepted only for import and queue; with any other command it falls through to
        // "unknown option".
        if (a == "--db" && (command == "import" || command == "queue")) {
            if (i + 1 >= args.size() || args[i + 1].isEmpty()) return fail(LumoraDb::tr("--db needs a URL"));
            c.Url = args[++i];
        } else if (a == "--again" && command == "template") {
            c.Again = true;
        } else if (a == "--refused" && command == "queue") {
            c.Refused = true;
        } else if (a.startsWith("--") && a != "--") {
            return fail(LumoraDb::tr("unknown option %1").arg(a));
        } else if (a.isEmpty()) {
            return fail(LumoraDb::tr("an empty argument"));
        } else {
            words << a;
        }
    }
    const auto count = [&](int n) { return words.size() == n; };
    if (command == "init" || command == "upgrade") {
        if (!count(1)) return fail(LumoraDb::tr("%1 needs the database's URL").arg(command));
        c.Kind = command == "init" ? K::Init : K::Upgrade;
        c.Url = words[0];
    } else if (command == "schema") {
        if (!count(1)) return fail(LumoraDb::tr("schema needs the server: sqlite, postgresql or oracle"));
        c.Kind = K::Schema;
        c.Server = words[0];
    } else if (command == "template") {
        if (!count(2)) return fail(LumoraDb::tr("template needs the database's URL and the project"));
        c.Kind = K::Template;
        c.Url = words[0];
        c.Project = words[1];
    } else if (command == "queue") {
        if (words.isEmpty()) return fail(LumoraDb::tr("queue needs the queue's file"));
        c.Queue = words.takeFirst();
        // With no action, the queue is listed. Example: "queue q.db export out.json" gives
        // QueueExport with File out.json, while "queue q.db resend x" fails with "unexpected
        // argument x".
        const QString action = words.isEmpty() ? QStringLiteral("list") : words.takeFirst();
        if (action == "list" && words.isEmpty())
            c.Kind = K::QueueList;
        else if (action == "resend" && words.isEmpty())
            c.Kind = K::QueueResend;
        else if (action == "export" && words.size() == 1)
            c.Kind = K::QueueExport, c.File = words[0];
        else if (action == "export")
            return fail(LumoraDb::tr("export needs one file (or - for standard output)"));
        else if (action != "list" && action != "resend")
            return fail(LumoraDb::tr("unknown queue action %1: list, resend or export").arg(action));
        else
            return fail(LumoraDb::tr("unexpected argument %1").arg(words[0]));
        // --db and --refused are parsed for every queue action, but only resend may keep them.
        if ((!c.Url.isEmpty() || c.Refused) && c.Kind != K::QueueResend)
            return fail(LumoraDb::tr("--db and --refused go with resend only"));
    } else if (command == "import") {
        // import takes its URL only from --db; a second plain word is rejected.
        if (!count(1) || c.Url.isEmpty()) return fail(LumoraDb::tr("import needs the JSON file and --db URL"));
        c.Kind = K::Import;
        c.File = words[0];
    } else {
        return fail(LumoraDb::tr("unknown command %1").arg(command));
    }
    // Checked once, whichever command filled Url.
    if (UrlHasPassword(c.Url))
        return fail(LumoraDb::tr("the URL holds a password, which the process list would show: give it through "
                       "PGPASSWORD or ~/.pgpass (PostgreSQL) or the ODBC data source instead"));
    return c;
}

}  // namespace station
