// lumora-results: the result database's runs, yields, failures and measurement capability, in
// the browser (serve) or as a folder of pages (export). Read-only; see kUsageText.
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <cstdio>
#include <optional>

#include "DbUrl.h"
#include "Export.h"
#include "Language.h"
#include "QtNoise.h"
#include "ResultsDb.h"
#include "Server.h"

using namespace results;
using namespace station;

namespace {

// The process's exit codes, as kUsageText lists them.
enum TExit { kDone = 0, kFailed = 1, kBadUse = 2 };

struct LumoraResults {
    Q_DECLARE_TR_FUNCTIONS(LumoraResults)
};

// Only marked for translation here; it is translated where --help prints it.
const char* const kUsageText = QT_TRANSLATE_NOOP(
    "LumoraResults",
    "usage: lumora-results serve --db URL [--listen [ADDRESS:]PORT]\n"
    "       lumora-results export --db URL --html FOLDER [--period today|7d|30d|all]\n"
    "                             [--from yyyy-mm-dd] [--to yyyy-mm-dd]\n"
    "every command also takes --language en|pl\n"
    "\n"
    "  serve   answers the pages in the browser: overview (yields per project, station and\n"
    "          day), failure Pareto, measurement capability, runs and each run; every table\n"
    "          also as CSV. Listens on 127.0.0.1:8080 unless told otherwise (a port alone:\n"
    "          on 127.0.0.1; port 0: any free one); says where on its first line. Reads only:\n"
    "          the database is never changed\n"
    "  export  writes the same pages for the period (default 30d) into FOLDER, index.html first\n"
    "\n"
    "URL: sqlite:PATH | postgresql://user@host:port/db | odbc:DSN=...\n"
    "a password goes in PGPASSWORD, ~/.pgpass or the DSN, never in the URL\n"
    "exit codes: 0 done; 1 failed: the database or the folder cannot be used; 2 wrong arguments\n");

// Each line is flushed at once, so a program reading the pipe sees the serving line before
// app.exec blocks.
void Out(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}
void Err(const QString& line) {
    std::fputs((QStringLiteral("lumora-results: ") + line + u'\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
}

struct TOptions {
    QString command, db, listen = QStringLiteral("127.0.0.1:8080"), html;
    QUrlQuery period;
    bool help = false;
};

// Returns the options, or nothing with error set. --help or -h counts only as the first argument,
// and every other option takes a value. main already read the language from the same list, so here
// it is only taken out.
std::optional<TOptions> ReadOptions(QStringList args, QString* error) {
    TOptions o;
    auto fail = [&](const QString& why) {
        *error = why;
        return std::nullopt;
    };
    // --language (read before) may stand anywhere.
    for (int i = 0; i < args.size();) {
        // "--language" takes its value with it; as the last argument, with no value after it, only
        // the option itself is removed.
        if (args[i] == QLatin1String("--language")) args.remove(i, std::min<qsizetype>(2, args.size() - i));
        else if (args[i].startsWith(QLatin1String("--language="))) args.remove(i);
        else ++i;
    }
    if (args.isEmpty()) return fail(LumoraResults::tr("no command given"));
    if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        o.help = true;
        return o;
    }
    o.command = args.takeFirst();
    if (o.command != QLatin1String("serve") && o.command != QLatin1String("export"))
        return fail(LumoraResults::tr("unknown command %1").arg(o.command));
    QStringList periodKeys;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        const QStringList valued{"--db", "--listen", "--html", "--period", "--from", "--to"};
        if (!valued.contains(a)) return fail(LumoraResults::tr("unknown option %1").arg(a));
        // An empty value is refused like a missing one, so --db "" fails here rather than at the
        // database.
        if (i + 1 >= args.size() || args[i + 1].isEmpty()) return fail(LumoraResults::tr("%1 needs a value").arg(a));
        const QString v = args[++i];
        // --db goes with both commands, --listen only with serve and --html only with export. For
        // export, --period, --from and --to are kept as query items named period, from and to, as
        // a page's address carries them.
        if (a == QLatin1String("--db")) o.db = v;
        else if (a == QLatin1String("--listen") && o.command == QLatin1String("serve")) o.listen = v;
        else if (a == QLatin1String("--html") && o.command == QLatin1String("export")) o.html = v;
        else if (o.command == QLatin1String("export") && a != QLatin1String("--listen") && a != QLatin1String("--html"))
            o.period.addQueryItem(a.mid(2), v);
        else return fail(LumoraResults::tr("%1 does not go with %2").arg(a, o.command));
    }
    if (o.db.isEmpty()) return fail(LumoraResults::tr("%1 needs --db URL").arg(o.command));
    if (UrlHasPassword(o.db))
        return fail(LumoraResults::tr("the URL holds a password, which others could read in the process list: give it through "
                                      "PGPASSWORD, ~/.pgpass or the DSN"));
    if (o.command == QLatin1String("export") && o.html.isEmpty()) return fail(LumoraResults::tr("export needs --html FOLDER"));
    // Without --period the export covers 30 days, or the given range when --from or --to is there.
    if (o.command == QLatin1String("export") && !o.period.hasQueryItem("period"))
        o.period.addQueryItem("period", o.period.hasQueryItem("from") || o.period.hasQueryItem("to") ? "range" : "30d");
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareProgram();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString error;
    // The language is installed before the options are read, so their error messages come out
    // translated.
    if (!InstallLanguage(app, LanguageOption(args), &error)) {
        Err(error);
        return kBadUse;
    }
    const auto options = ReadOptions(args, &error);
    if (!options) {
        Err(LumoraResults::tr("%1 (lumora-results --help tells the options)").arg(error));
        return kBadUse;
    }
    if (options->help) {
        std::fputs(LumoraResults::tr(kUsageText).toUtf8().constData(), stdout);
        return kDone;
    }
    QHostAddress address;
    quint16 port = 0;
    if (options->command == QLatin1String("serve")) {
        // A port alone listens on 127.0.0.1.
        const QString listen = options->listen.contains(u':') ? options->listen : QStringLiteral("127.0.0.1:") + options->listen;
        const int colon = listen.lastIndexOf(u':');
        bool ok = colon > 0;
        const uint p = ok ? listen.mid(colon + 1).toUInt(&ok) : 0;
        QString host = listen.left(colon);
        if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
        if (!ok || p > 65535 || !address.setAddress(host)) {
            Err(LumoraResults::tr("--listen needs ADDRESS:PORT (such as 127.0.0.1:8080), not %1").arg(options->listen));
            return kBadUse;
        }
        port = quint16(p);
    }
    std::unique_ptr<TResultsDb> db;
    try {
        db = std::make_unique<TResultsDb>(options->db);
    } catch (const EDbFailure& e) {
        // The URL is shown redacted in the message.
        Err(LumoraResults::tr("the database %1 cannot be read: %2").arg(RedactedUrl(options->db), QString::fromStdString(e.what())));
        return kFailed;
    }
    if (options->command == QLatin1String("export")) {
        // The period is read as the pages read it: a bad one stops here, before any file.
        const TExportResult r = ExportPages(*db, options->html, options->period, QDate::currentDate());
        if (!r.error.isEmpty()) {
            Err(LumoraResults::tr("cannot write %1").arg(r.error));
            return kFailed;
        }
        Out(LumoraResults::tr("%n file(s) written to %1", nullptr, r.files).arg(options->html));
        // A partial export still ends with kDone; only this warning tells that the period held
        // more pages.
        if (!r.complete) Err(LumoraResults::tr("the export stopped at its limit of files: choose a shorter period"));
        return kDone;
    }
    TResultsServer server(*db, [] { return QDate::currentDate(); });
    // listen returns the bound port, or 0 on failure; with port 0 the system picks one, and the
    // message below prints the port it chose.
    const quint16 bound = server.listen(address, port);
    if (bound == 0) {
        Err(LumoraResults::tr("cannot listen on %1").arg(options->listen));
        return kFailed;
    }
    // An IPv6 address is bracketed so that the printed URL can be opened as it is.
    const QString shown = address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']' : address.toString();
    Out(LumoraResults::tr("serving http://%1:%2/ (read-only; Ctrl-C ends)").arg(shown).arg(bound));
    return app.exec();
}
