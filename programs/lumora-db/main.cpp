// lumora-db: the result database's schema, the projects' templates in it, and the records that
// did not reach it (a station's queue, a runner's JSON). See kUsageText.
//
// A password is better given to PostgreSQL through PGPASSWORD or ~/.pgpass than in the URL,
// which other users can see in the process list: a URL with one is refused.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cstdio>
#include <lumora/database/Schema.h>
#include <lumora/platform/Database.h>
#include <lumora/platform/Palette.h>
#include <lumora/platform/Prompt.h>
#include <lumora/testing/ProjectCheck.h>
#include <lumora/testing/TestBox.h>
#include <limits>
#include <map>
#include <set>

#include "DbCommand.h"
#include "DbUrl.h"
#include "Language.h"
#include "QtNoise.h"
#include "ResultQueue.h"
#include "ResultRecord.h"
#include "ResultSender.h"

using namespace lumora;
using namespace station;

namespace {

// The exit codes that kUsageText lists: 0 done, 1 a database, file or record that failed, 2 wrong
// arguments; main also returns kBadUse when the --language value cannot be installed.
enum TExit { kDone = 0, kFailed = 1, kBadUse = 2 };

// Exists only to give tr() the translation context "LumoraDb", the same context that
// QT_TRANSLATE_NOOP marks kUsageText with, so that the marked text is found when it is translated
// at use.
struct LumoraDb {
    Q_DECLARE_TR_FUNCTIONS(LumoraDb)
};

// Only marked for translation here; it is translated each time it is printed: to stdout with kDone
// for the help command, to stderr with kBadUse from Usage.
const char* const kUsageText = QT_TRANSLATE_NOOP(
    "LumoraDb",
    "usage: lumora-db init URL\n"
    "       lumora-db upgrade URL\n"
    "       lumora-db schema sqlite|postgresql|oracle\n"
    "       lumora-db template URL PROJECT [--again]\n"
    "       lumora-db queue QUEUE [list]\n"
    "       lumora-db queue QUEUE resend [--db URL] [--refused]\n"
    "       lumora-db queue QUEUE export FILE.json|-\n"
    "       lumora-db import FILE.json --db URL\n"
    "every command also takes --language en|pl\n"
    "\n"
    "  init      creates the result tables and sequences and adds what an older version's\n"
    "            database lacks (on SQLite and PostgreSQL existing objects are kept)\n"
    "  upgrade   adds to a database made by an earlier version what this version's records\n"
    "            store (run id, station, project, measurement verdicts and limits, indexes),\n"
    "            in one transaction; running it again changes nothing; says what it added\n"
    "  schema    prints the script for sqlite, postgresql or oracle\n"
    "  template  registers the project's template and its measurement definitions and writes\n"
    "            the template's number into the project (OracleTemplateNr); a project that has\n"
    "            a number already is registered anew only with --again\n"
    "  queue     a station's queue of records waiting for the database (queue-PORT.db in the\n"
    "            programs' configuration folder): list shows the waiting and the refused\n"
    "            records; resend sends the waiting ones (to --db URL, else each to its own\n"
    "            database), with --refused the refused ones too, once their cause is mended;\n"
    "            export writes them all as JSON. resend needs the queue to itself: a station\n"
    "            or runner using it must be stopped first\n"
    "  import    stores the records of a lumora-run --json file; a record the database holds\n"
    "            already (its run id) is not stored again\n"
    "\n"
    "URL: sqlite:PATH | postgresql://user@host:port/db | odbc:DSN=...[;Dialect=oracle]\n"
    "exit codes: 0 done; 1 failed: a database or file that cannot be used, records not stored\n"
    "or sent (each said); 2 wrong arguments\n");

// Control characters are escaped so that names from files or databases cannot disturb the
// terminal; the flush keeps these lines in order with Fail's lines on stderr.
void Out(const QString& line) {
    std::fputs((EscapeControls(line) + "\n").toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Returns rc so that a caller can end with return Fail(...); QueueResend and Import also call it
// as a plain statement to report a record and go on.
int Fail(const QString& why, int rc = kFailed) {
    std::fputs(("lumora-db: " + EscapeControls(why) + "\n").toUtf8().constData(), stderr);
    std::fflush(stderr);
    return rc;
}

// The reason, when there is one, comes before the usage text; the result is kBadUse whatever Fail
// returned.
int Usage(const QString& why = QString()) {
    if (!why.isEmpty()) Fail(why);
    std::fputs(LumoraDb::tr(kUsageText).toUtf8().constData(), stderr);
    return kBadUse;
}

// Converts a QString to the AnsiString that the database and project calls take.
AnsiString A(const QString& s) { return AnsiString::FromQString(s); }

// The database named by the URL, opened; nothing (the reason said) when it cannot be.
bool OpenDatabase(TDatabase& db, const QString& url) {
    // Checked before any connection is tried; the comma operator drops Fail's exit code so that
    // the function can return false.
    if (UrlHasPassword(url))
        return Fail(LumoraDb::tr("the URL holds a password, which the process list would show: give it through "
                       "PGPASSWORD or ~/.pgpass (PostgreSQL) or the ODBC data source instead")),
               false;
    // Only Exception is caught, so any other thrown type passes to the caller; the message names
    // the URL through RedactedUrl.
    db.SetConnectionString(A(url));
    try {
        db.Open();
    } catch (const Exception& e) {
        return Fail(RedactedUrl(url) + ": " + e.Message().ToQString()), false;
    }
    return true;
}

int Init(const QString& url) {
    TDatabase db;
    if (!OpenDatabase(db, url)) return kFailed;
    try {
        // CreateSchema comes first and UpgradeSchema after it, so that a database made by an older
        // version also gains what it lacks, as the usage text says.
        CreateSchema(db);
        UpgradeSchema(db);
    } catch (const Exception& e) {
        return Fail(e.Message().ToQString());
    }
    // Names the dialect that the opened connection reports, for example the one chosen by
    // odbc:...;Dialect=oracle.
    Out(LumoraDb::tr("lumora-db: schema ready (%1)").arg(db.Dialect().Name()));
    return kDone;
}

int Upgrade(const QString& url) {
    TDatabase db;
    if (!OpenDatabase(db, url)) return kFailed;
    std::vector<AnsiString> added;
    try {
        // The list of what was added; an empty list means the database had this version's schema
        // already.
        added = UpgradeSchema(db);
    } catch (const Exception& e) {
        // "nothing was changed" rests on the usage text's word that the upgrade runs in one
        // transaction.
        return Fail(RedactedUrl(url) + ": " + e.Message().ToQString() + " " + LumoraDb::tr("(nothing was changed)"));
    }
    if (added.empty()) {
        Out(LumoraDb::tr("lumora-db: %1 has this version's schema already; nothing to add").arg(RedactedUrl(url)));
        return kDone;
    }
    for (const AnsiString& a : added) Out(LumoraDb::tr("added %1").arg(a.ToQString()));
    // For example, three additions print three "added" lines and then "upgraded (3 additions)".
    Out(LumoraDb::tr("lumora-db: %1 upgraded (%2 additions)").arg(RedactedUrl(url)).arg(added.size()));
    return kDone;
}

int Template(const QString& url, const QString& project, bool again) {
    const QFileInfo file(project);
    // Checked before any loading, so that a wrong path is reported as such and not as a load
    // error.
    if (!file.isFile()) return Fail(LumoraDb::tr("%1: no such project file").arg(project));
    TTestBox box;
    const AnsiString name = A(file.absoluteFilePath());
    // When the strict load fails, only the findings that are errors go to stderr; an empty
    // LastFileError is reported as a project with no steps.
    if (!box.LoadStrict(name)) {
        for (const TProjectFinding& f : box.Findings())
            if (f.IsError()) std::fputs((FindingLine(f) + "\n").toUtf8().constData(), stderr);
        const QString why = box.LastFileError().ToQString();
        return Fail(LumoraDb::tr("%1: the project cannot be registered: %2").arg(project, why.isEmpty() ? LumoraDb::tr("it has no steps") : why));
    }
    // A nonzero OracleTemplateNr marks a project that was registered already; without --again it
    // is refused before the database is even opened.
    if (box.OracleTemplateNr() != 0 && !again)
        return Fail(LumoraDb::tr("%1 is registered already as template %2 (OracleTemplateNr); --again registers it anew")
                        .arg(project)
                        .arg(box.OracleTemplateNr()));
    TDatabase db;
    // The database is opened only after the project has loaded and passed the number check.
    if (!OpenDatabase(db, url)) return kFailed;
    try {
        const int number = RegisterTemplate(box, db);
        Out(LumoraDb::tr("%1: registered as template %2 with %3 measurement definitions; OracleTemplateNr=%2 written into the project")
                .arg(project)
                .arg(number)
                .arg(box.Count()));
    } catch (const TStoreError& e) {
        // Only TStoreError is caught; its text goes through RedactedUrl in case it names the
        // database URL.
        return Fail(project + ": " + RedactedUrl(QString::fromUtf8(e.what())));
    }
    return kDone;
}

// The serial shown for a queued record is its ReportNumber; a record that RecordFromJson cannot
// read shows a placeholder, so the listing still goes on.
QString SerialOf(const QByteArray& json) {
    const auto record = RecordFromJson(json);
    return record ? record->ReportNumber : LumoraDb::tr("(unreadable record)");
}

// QJsonDocument::fromJson gives a null document for bad JSON, and object() of that is an empty
// object, so an unreadable record is exported as {}.
QJsonObject RecordObject(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

int QueueList(TResultQueue& queue) {
    QString error;
    const auto waiting = queue.Entries(error);
    const auto refused = queue.RefusedEntries(error);
    // One error string serves both reads and is checked once, after both of them.
    if (!error.isEmpty()) return Fail(error);
    Out(LumoraDb::tr("%1: %2 waiting, %3 refused").arg(queue.File()).arg(waiting.size()).arg(refused.size()));
    for (const auto& e : waiting)
        Out(LumoraDb::tr("waiting  %1  serial %2  queued %3  for %4  failed sends %5%6")
                .arg(e.RunId, SerialOf(e.Record), e.QueuedAt,
                     e.Destination.isEmpty() ? LumoraDb::tr("the sender's database") : RedactedUrl(e.Destination))
                .arg(e.Attempts)
                .arg(e.LastError.isEmpty() ? QString() : "  " + LumoraDb::tr("last error: %1").arg(RedactedUrl(e.LastError))));
    for (const auto& r : refused)
        Out(LumoraDb::tr("refused  %1  serial %2  refused %3  reason: %4")
                .arg(r.RunId, SerialOf(r.Record), r.RefusedAt, RedactedUrl(r.Reason)));
    return kDone;
}

// Every destination and error text passes through RedactedUrl before it is written; each record is
// embedded as a JSON object, not as a string.
int QueueExport(TResultQueue& queue, const QString& target) {
    QString error;
    const auto waiting = queue.Entries(error);
    const auto refused = queue.RefusedEntries(error);
    if (!error.isEmpty()) return Fail(error);
    QJsonArray w, r;
    for (const auto& e : waiting)
        w.append(QJsonObject{{"run_id", e.RunId},
                             {"queued_at", e.QueuedAt},
                             {"destination", RedactedUrl(e.Destination)},
                             {"failed_sends", e.Attempts},
                             {"last_error", RedactedUrl(e.LastError)},
                             {"record", RecordObject(e.Record)}});
    for (const auto& e : refused)
        r.append(QJsonObject{{"run_id", e.RunId},
                             {"refused_at", e.RefusedAt},
                             {"destination", RedactedUrl(e.Destination)},
                             {"reason", RedactedUrl(e.Reason)},
                             {"record", RecordObject(e.Record)}});
    const QByteArray json =
        QJsonDocument(QJsonObject{{"queue", queue.File()}, {"waiting", w}, {"refused", r}}).toJson(QJsonDocument::Indented);
    // With "-" nothing but the JSON goes to stdout (no summary line), so the output can be piped
    // as it is.
    if (target == "-") {
        std::fwrite(json.constData(), 1, json.size(), stdout);
        return kDone;
    }
    // QSaveFile replaces the target only on commit(), so a failed export leaves any file already
    // there unchanged; a short write counts as a failure.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(json) != json.size() || !out.commit())
        return Fail(LumoraDb::tr("%1: cannot be written: %2").arg(target, out.errorString()));
    Out(LumoraDb::tr("%1: %2 waiting and %3 refused records written").arg(target).arg(waiting.size()).arg(refused.size()));
    return kDone;
}

int QueueResend(TResultQueue& queue, const QString& url, bool refusedToo) {
    QString error;
    // Every refused record is first moved back to the waiting ones, so it is sent with them; the
    // first Requeue that fails stops the command.
    if (refusedToo) {
        for (const auto& r : queue.RefusedEntries(error))
            if (!queue.Requeue(r.RunId, error)) return Fail(error);
    }
    // The waiting records before sending, counted again afterwards to work out how many were sent.
    const auto before = queue.Entries(error);
    if (!error.isEmpty()) return Fail(error);
    // Each record goes to its own database, or to the one given for those that name none.
    std::set<QString> destinations;
    // With --db U, records naming no database or naming U go to U, and others go to their own
    // database; without --db, records naming none are not sent. Example: destinations "", U and V
    // give the set {U, V}.
    for (const auto& e : before) {
        if (!url.isEmpty() && (e.Destination.isEmpty() || e.Destination == url))
            destinations.insert(url);
        else if (!e.Destination.isEmpty())
            destinations.insert(e.Destination);
    }
    int refusedBefore = queue.RefusedCount();
    for (const QString& destination : destinations) {
        // A record's own destination may hold a password: the command then stops, although
        // destinations earlier in the set's sorted order may have been sent already.
        if (UrlHasPassword(destination)) return Fail(LumoraDb::tr("a database URL with a password is not used: %1").arg(RedactedUrl(destination)));
        TResultSender sender(queue, destination, std::numeric_limits<int>::max());
        sender.SendPending();
        // A destination that is not Ready is reported, but the loop goes on to the others.
        if (sender.State() != TDatabaseState::Ready) Fail(sender.LastError(), kFailed);
    }
    const auto after = queue.Entries(error);
    // Sent records are the drop in waiting ones less those newly refused: 5 before, 1 after and 1
    // more refused gives 3 sent.
    const int sent = static_cast<int>(before.size() - after.size()) - (queue.RefusedCount() - refusedBefore);
    // The hint about --db is given only when neither the record nor the command names a database.
    for (const auto& e : after)
        Fail(LumoraDb::tr("record %1 (serial %2) still waits: %3")
                 .arg(e.RunId, SerialOf(e.Record),
                      e.Destination.isEmpty() && url.isEmpty() ? LumoraDb::tr("it names no database: give --db URL")
                                                               : RedactedUrl(e.LastError)),
             kFailed);
    for (const auto& r : queue.RefusedEntries(error))
        Fail(LumoraDb::tr("record %1 (serial %2) refused: %3").arg(r.RunId, SerialOf(r.Record), RedactedUrl(r.Reason)), kFailed);
    Out(LumoraDb::tr("%1: %2 sent, %3 waiting, %4 refused").arg(queue.File()).arg(sent).arg(after.size()).arg(queue.RefusedCount()));
    // kDone only when nothing waits and nothing is refused, including refused records that were
    // there before this run.
    return after.empty() && queue.RefusedCount() == 0 ? kDone : kFailed;
}

int Queue(const TDbCommand& c) {
    // Checked first, so that a wrong path is reported as a missing queue file before Open is
    // tried.
    if (!QFileInfo(c.Queue).isFile()) return Fail(LumoraDb::tr("%1: no such queue file").arg(c.Queue));
    TResultQueue queue;
    QString error;
    // Reading leaves the queue to the program that sends from it; sending takes it over.
    const bool resend = c.Kind == TDbCommand::TKind::QueueResend;
    if (!queue.Open(c.Queue, error, resend)) return Fail(error);
    if (c.Kind == TDbCommand::TKind::QueueList) return QueueList(queue);
    if (c.Kind == TDbCommand::TKind::QueueExport) return QueueExport(queue, c.File);
    // Every other kind that reaches here is QueueResend; main sends only the three queue kinds to
    // Queue.
    return QueueResend(queue, c.Url, c.Refused);
}

int Import(const QString& file, const QString& url) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return Fail(LumoraDb::tr("%1: cannot be read: %2").arg(file, in.errorString()));
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &pe);
    // Only a JSON object with program "lumora-run" and an array "runs" is accepted; the reason is
    // the parser's own when the text is not JSON, otherwise the missing runs.
    if (pe.error != QJsonParseError::NoError || !doc.isObject() || doc.object().value("program").toString() != "lumora-run" ||
        !doc.object().value("runs").isArray())
        return Fail(LumoraDb::tr("%1: not the JSON results of lumora-run (%2)")
                        .arg(file, pe.error != QJsonParseError::NoError ? pe.errorString() : LumoraDb::tr("no \"runs\" of lumora-run")));
    TDatabase db;
    if (!OpenDatabase(db, url)) return kFailed;
    // The database is checked once, before any record, so that an unfit database fails the whole
    // import instead of each record failing.
    if (const TDatabaseCheck check = CheckRecordDatabase(db, url); check.State != TDatabaseState::Ready)
        return Fail(check.Reason);
    int stored = 0, present = 0, skipped = 0, failed = 0;
    for (const QJsonValue& v : doc.object().value("runs").toArray()) {
        const QJsonObject run = v.toObject();
        // The label that prefixes every line reported for this run.
        const QString which = LumoraDb::tr("run %1 (serial %2)").arg(run.value("run").toInt()).arg(run.value("serial").toString());
        if (!run.contains("record")) {
            // A run that did not judge the unit (a station error, a cancel) has no record.
            Out(LumoraDb::tr("%1: %2, no record").arg(which, run.value("verdict").toString()));
            ++skipped;
            continue;
        }
        QString why;
        // The record object is serialised again as compact JSON and read by RecordFromJson, which
        // fills why when the record cannot be read.
        const auto record = RecordFromJson(QJsonDocument(run.value("record").toObject()).toJson(QJsonDocument::Compact), &why);
        if (!record) {
            Fail(LumoraDb::tr("%1: the record cannot be read: %2").arg(which, why), kFailed);
            ++failed;
            continue;
        }
        try {
            // A record that is in the database already (by run id, says the usage text) counts as
            // present and is not saved again.
            if (RecordStored(*record, db)) {
                Out(LumoraDb::tr("%1: in the database already").arg(which));
                ++present;
                continue;
            }
            SaveRecord(*record, db);
            Out(LumoraDb::tr("%1: stored").arg(which));
            ++stored;
        } catch (const TStoreError& e) {
            Fail(which + ": " + RedactedUrl(QString::fromUtf8(e.what())), kFailed);
            ++failed;
        }
    }
    Out(LumoraDb::tr("lumora-db: %1 stored, %2 in the database already, %3 without a record, %4 not stored")
            .arg(stored)
            .arg(present)
            .arg(skipped)
            .arg(failed));
    // Runs without a record and records present already do not make the import fail; only records
    // that could not be read or stored do.
    return failed == 0 ? kDone : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareProgram();
    // Projects are loaded without a window: their fonts need a platform, an off-screen one.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program's name, so it takes none of its own options from the command line;
    // the arguments are read from argv below.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QString error;
    // The language is installed before the command is read, so usage errors are translated too; a
    // bad language value exits with kBadUse.
    if (!InstallLanguage(app, LanguageOption(args), &error)) return Fail(error, kBadUse);
    const auto command = ReadDbCommand(args, error);
    if (!command) return Usage(error);
    using K = TDbCommand::TKind;
    switch (command->Kind) {
        case K::Help:
            std::fputs(LumoraDb::tr(kUsageText).toUtf8().constData(), stdout);
            return kDone;
        case K::Schema: {
            // A server name that TSqlDialect does not know is a usage error, not a failure.
            const auto server = TSqlDialect::FromName(command->Server.toUtf8().constData());
            if (!server) return Usage(LumoraDb::tr("unknown server %1").arg(command->Server));
            std::fputs(SchemaScript(*server).ToUtf8().c_str(), stdout);
            return kDone;
        }
        case K::Init: return Init(command->Url);
        case K::Upgrade: return Upgrade(command->Url);
        case K::Template:
            // Called only for Template, the one command that loads a project.
            RegisterAll();
            // Nothing may wait for an answer: a project's question is refused.
            return Template(command->Url, command->Project, command->Again);
        case K::QueueList:
        case K::QueueResend:
        case K::QueueExport: return Queue(*command);
        case K::Import: return Import(command->File, command->Url);
    }
    // Reached only if Kind holds a value outside the enum.
    return kBadUse;
}
