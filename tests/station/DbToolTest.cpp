// The records of a fleet: each says which station tested which unit with which project; none is
// lost or stored twice when the database goes away during a series, when a run's JSON is imported
// again, or when a station's queue is sent by hand; projects get their template registered.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <lumora/database/Schema.h>
#include <lumora/platform/Database.h>
#include <lumora/platform/Settings.h>
#include <unistd.h>

#include "DbCommand.h"
#include "ResultQueue.h"
#include "ResultRecord.h"
#include "StationTestSupport.h"

namespace lumora::test {
namespace {

// Paths set at build time: the run program, the database tool and the examples directory.
const QString kRun = LUMORA_RUN_PROGRAM;
const QString kDbTool = LUMORA_DB_TOOL;
const QString kExamples = LUMORA_EXAMPLES;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs the database tool with the offscreen Qt platform in its environment so it needs no display,
// and returns its exit code and what it wrote.
TProgramRun Tool(const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return RunProgram(kDbTool, args, env);
}

// Joins the column named "v" of every row with "|", so each query in these tests names its one
// result "v"; no rows give "", and three rows of 14 give "14|14|14".
std::string Query(TDatabase& db, const AnsiString& sql) {
    TQuery q;
    q.SetDatabaseName(db.DatabaseName());
    q.SetSQL(sql);
    q.Open();
    std::string all;
    for (bool first = true; !q.Eof(); q.Next(), first = false) {
        if (!first) all += "|";
        all += q.FieldByName("v").AsString().ToUtf8();
    }
    q.Close();
    return all;
}

// For statements that return no rows, on a connection of its own to the same database.
void Exec(TDatabase& db, const AnsiString& sql) {
    TQuery q;
    q.SetDatabaseName(db.DatabaseName());
    q.SetSQL(sql);
    q.ExecSQL();
}

// A file that cannot be opened reads as empty, so a missing backup compares unequal to any real
// content.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::string Sha256(const QString& path) {
    return QCryptographicHash::hash(FileBytes(path), QCryptographicHash::Sha256).toHex().toStdString();
}

// The queue file for COM5, the port every run below uses, so SetUp and the tests can remove and
// read the same file.
QString QueueFile() { return station::TResultQueue::FileFor(ConfigDir().ToQString(), "COM5"); }

TEST(DbCommand, EachCommandIsReadWithItsArgumentsAndAWrongLineIsRefused) {
    using K = station::TDbCommand::TKind;
    const struct {
        QStringList args;
        std::optional<K> kind;  // nothing: refused
        const char* says;       // a field that must hold it, or the refusal's words
    } cases[] = {
        {{"init", "sqlite:a.db"}, K::Init, "sqlite:a.db"},
        {{"--language", "pl", "upgrade", "postgresql://u@h/db"}, K::Upgrade, "postgresql://u@h/db"},
        {{"schema", "oracle", "--language=en"}, K::Schema, "oracle"},
        {{"template", "sqlite:a.db", "p.kvt", "--again"}, K::Template, "p.kvt"},
        {{"queue", "q.db"}, K::QueueList, "q.db"},
        {{"queue", "q.db", "resend", "--refused", "--db", "sqlite:b.db"}, K::QueueResend, "sqlite:b.db"},
        {{"queue", "q.db", "export", "-"}, K::QueueExport, "-"},
        {{"import", "--db", "sqlite:a.db", "runs.json"}, K::Import, "runs.json"},
        {{"--help"}, K::Help, ""},
        {{}, std::nullopt, "no command"},
        {{"drop", "x"}, std::nullopt, "unknown command drop"},
        {{"init"}, std::nullopt, "needs the database's URL"},
        {{"init", "a", "b"}, std::nullopt, "needs the database's URL"},
        {{"template", "sqlite:a.db"}, std::nullopt, "the database's URL and the project"},
        {{"queue", "q.db", "export"}, std::nullopt, "export needs one file"},
        {{"queue", "q.db", "list", "--refused"}, std::nullopt, "with resend only"},
        {{"queue", "q.db", "purge"}, std::nullopt, "unknown queue action purge"},
        {{"import", "runs.json"}, std::nullopt, "--db URL"},
        {{"import", "runs.json", "--db"}, std::nullopt, "--db needs a URL"},
        {{"init", "--again", "sqlite:a.db"}, std::nullopt, "unknown option --again"},
        {{"upgrade", "postgresql://u:secret@h/db"}, std::nullopt, "password"},
        {{"import", "r.json", "--db", "postgresql://u:secret@h/db"}, std::nullopt, "password"},
    };
    // A refused line must give no command and an error holding says; an accepted one must have the
    // expected kind and says in one of its fields.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QString error;
        const auto command = station::ReadDbCommand(c.args, error);
        ASSERT_EQ(command.has_value(), c.kind.has_value()) << error.toStdString();
        if (!command) {
            EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
            continue;
        }
        EXPECT_EQ(command->Kind, *c.kind);
        // The fields are joined with spaces so says may sit in any of them; for Help, says is
        // empty, and an empty string is contained in any QString.
        const QString fields = QStringList{command->Url, command->Server, command->Project, command->Queue, command->File}.join(' ');
        EXPECT_TRUE(fields.contains(c.says)) << fields.toStdString();
    }
}

// A series of runs on PostgreSQL while the database goes away after the first.
TEST(FleetRecords, AServerGoneMidSeriesLosesNoRunAndTheQueueSendsEachOnce) {
    const char* cluster = std::getenv("LUMORA_TEST_PG");
    // Skipped unless LUMORA_TEST_PG holds a connection string for a PostgreSQL cluster.
    if (!cluster || !*cluster) GTEST_SKIP() << "LUMORA_TEST_PG is not set: no PostgreSQL cluster";
    // A queue left by an earlier test would change the counts of waiting and sent records below.
    QFile::remove(QueueFile());
    TDatabase admin;
    admin.SetConnectionString(cluster);
    admin.Open();
    // The process id in the name keeps concurrent runs apart; a database of that name left over is
    // dropped first.
    const std::string name = "lumora_series" + std::to_string(getpid());
    Exec(admin, ("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)").c_str());
    Exec(admin, ("CREATE DATABASE " + name).c_str());
    const QString url = QString(cluster) + "&dbname=" + QString::fromStdString(name);
    TDatabase results;
    results.SetConnectionString(AnsiString::FromQString(url));
    results.Open();
    // The schema is made before the series and the connection closed, so this test holds no
    // session on the database while the program runs.
    CreateSchema(results);
    results.Close();

    TSimTester tester("loopback,powered:0");
    ASSERT_TRUE(tester.Started());
    const QString project = kExamples + "/tester-steps.kvt";
    QProcess p;
    p.setProcessEnvironment(TesterEnvironment(tester));
    p.start(kRun, {project, "--port", "COM5", "--serial", "SN-S", "--hardware-version", "A", "--station", "line-2",
                   "--repeat", "3", "--db", url});
    ASSERT_TRUE(p.waitForStarted(10000));
    // The database goes away as the second run starts and stays away to the end of the series.
    QByteArray out;
    while (!out.contains("run 2 of 3") && p.waitForReadyRead(30000)) out += p.readAllStandardOutput();
    ASSERT_TRUE(out.contains("run 2 of 3")) << out.toStdString();
    // Refusing new connections and ending the open ones together keeps the program from reaching
    // the database again; ending the sessions alone would let it reconnect.
    Exec(admin, ("ALTER DATABASE " + name + " ALLOW_CONNECTIONS false").c_str());
    Exec(admin, ("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name + "'").c_str());
    ASSERT_TRUE(p.waitForFinished(120000));
    const std::string err = p.readAllStandardError().toStdString();
    out += p.readAllStandardOutput();
    // The series ends with exit code 3 when, as here, two of its records could not be stored, and
    // each of them is named on stderr.
    EXPECT_EQ(p.exitCode(), 3) << err;
    EXPECT_TRUE(out.contains("run 3 of 3")) << "the series goes on while the database is away\n" << out.toStdString();
    for (const char* run : {"run 2 ", "run 3 "})
        EXPECT_TRUE(Contains(err, std::string("the record of ") + run + "(serial SN-S) is not in the database yet")) << err;

    const TProgramRun listed = Tool({"queue", QueueFile()});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    // The two runs the database missed wait in the station's queue, none refused.
    EXPECT_TRUE(Contains(listed.out, "2 waiting, 0 refused")) << listed.out;

    // The server is back: the queue sent by hand stores each waiting run once, and a second send
    // stores nothing more.
    Exec(admin, ("ALTER DATABASE " + name + " ALLOW_CONNECTIONS true").c_str());
    // The first send stores the two waiting runs and the second finds nothing, so a record is
    // stored once however often the queue is sent.
    for (const char* says : {"2 sent, 0 waiting, 0 refused", "0 sent, 0 waiting, 0 refused"}) {
        const TProgramRun sent = Tool({"queue", QueueFile(), "resend"});
        EXPECT_EQ(sent.exitCode, 0) << sent.err << sent.out;
        EXPECT_TRUE(Contains(sent.out, says)) << sent.out;
    }
    results.Open();
    EXPECT_EQ(Query(results, "SELECT count(*) AS v FROM tests"), "3");
    // Three rows and three distinct run ids: the stored first run and the two sent from the queue,
    // with no duplicate.
    EXPECT_EQ(Query(results, "SELECT count(DISTINCT run_id) AS v FROM tests"), "3");
    // Who tested what, on every record; one measurement per step that ran (all 14 of the sample).
    EXPECT_EQ(Query(results, "SELECT DISTINCT station_name || ' ' || project_name || ' ' || project_hash AS v FROM tests"),
              "line-2 tester-steps.kvt " + Sha256(project));
    // Grouped per record and ordered by test_id, so each of the three runs shows its own count of
    // 14.
    EXPECT_EQ(Query(results, "SELECT count(*) AS v FROM test_measurements GROUP BY test_id ORDER BY test_id"), "14|14|14");
    results.Close();
    Exec(admin, ("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)").c_str());
}

// Each test gets a new temporary directory with an SQLite results.db and no queue file; Results
// opens the connection on first use and reuses it after.
class DbToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(QueueFile());
        url = "sqlite:" + dir.filePath("results.db");
    }
    TDatabase& Results() {
        if (!results.Connected()) {
            results.SetConnectionString(AnsiString::FromQString(url));
            results.Open();
        }
        return results;
    }
    QTemporaryDir dir;
    QString url;
    TDatabase results;
};

TEST_F(DbToolTest, ARunsJsonIsImportedOnceAndARecordTheDatabaseRefusesIsSaid) {
    // Three simulated meters, with a set VDC value given to meter 3.
    TSimTester tester("loopback", {"--meter", "1", "--meter", "2", "--meter", "3", "--meter-set", "3:value:VDC=0.0055"});
    ASSERT_TRUE(tester.Started());
    const QString json = dir.filePath("runs.json");
    const TProgramRun run = RunProgram(kRun,
                                       {kExamples + "/meter-steps.kvt", "--port", "COM5", "--serial", "SN-J",
                                        "--hardware-version", "A", "--station", "bench-1", "--repeat", "2", "--json", json},
                                       TesterEnvironment(tester));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Two runs for --repeat 2, each a separate object in the JSON's runs array.
    const QJsonArray runs = QJsonDocument::fromJson(FileBytes(json)).object()["runs"].toArray();
    ASSERT_EQ(runs.size(), 2);
    // The meters' values carry the limits they were judged against.
    QStringList limits;
    // Takes every float measurement of the first run that carries limits and keeps them as
    // "min..max".
    for (const QJsonValue m : runs[0].toObject()["record"].toObject()["measurements"].toArray())
        if (m["type"] == "F" && m.toObject().contains("min")) limits << m["min"].toString() + ".." + m["max"].toString();
    ASSERT_FALSE(limits.isEmpty()) << QJsonDocument(runs[0].toObject()).toJson().toStdString();

    // The first import stores both runs; the second finds both in the database already and stores
    // nothing.
    for (const char* says : {"2 stored, 0 in the database already", "0 stored, 2 in the database already"}) {
        const TProgramRun imported = Tool({"import", json, "--db", url});
        EXPECT_EQ(imported.exitCode, 0) << imported.err;
        EXPECT_TRUE(Contains(imported.out, says)) << imported.out;
    }
    EXPECT_EQ(Query(Results(), "SELECT count(*) AS v FROM tests WHERE station_name = 'bench-1'"), "2");
    // Each of the two runs stores as many measurements with limits as were counted in the first
    // run.
    EXPECT_EQ(Query(Results(), "SELECT count(*) AS v FROM test_measurements WHERE limit_min IS NOT NULL"),
              std::to_string(2 * limits.size()));

    // A record the database cannot hold (a serial number too long) is said, the others stored.
    QJsonObject doc = QJsonDocument::fromJson(FileBytes(json)).object();
    QJsonArray edited = doc["runs"].toArray();
    for (int i = 0; i < edited.size(); ++i) {
        QJsonObject r = edited[i].toObject(), record = r["record"].toObject();
        // New run ids so neither edited record counts as in the database already.
        record["run_id"] = QString("other-%1").arg(i);
        // A report number of 25 characters is too long for the database, so only the first record
        // is refused.
        if (i == 0) record["report_number"] = QString(25, 'X');
        r["record"] = record;
        edited[i] = r;
    }
    doc["runs"] = edited;
    QFile out(dir.filePath("edited.json"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(doc).toJson());
    out.close();
    const TProgramRun partly = Tool({"import", out.fileName(), "--db", url});
    EXPECT_EQ(partly.exitCode, 1);
    EXPECT_TRUE(Contains(partly.err, "run 1 (serial SN-J): the record cannot be stored: EReportNumberTooLong")) << partly.err;
    // One refused record makes the exit code 1 while the other is still stored, bringing the tests
    // table to three rows.
    EXPECT_TRUE(Contains(partly.out, "1 stored, 0 in the database already, 0 without a record, 1 not stored")) << partly.out;
    EXPECT_EQ(Query(Results(), "SELECT count(*) AS v FROM tests"), "3");

    const struct {
        const char* name;
        QByteArray text;
    } bad[] = {{"not JSON", "{"}, {"another program's JSON", R"({"program": "other", "runs": []})"}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        QFile f(dir.filePath("bad.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b.text);
        f.close();
        const TProgramRun refused = Tool({"import", f.fileName(), "--db", url});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(Contains(refused.err, "not the JSON results of lumora-run")) << refused.err;
    }
}

TEST_F(DbToolTest, AProjectsTemplateIsRegisteredOnceAndItsNumberWrittenIntoTheProject) {
    // A copy of base-steps.kvt in dir with the three project keys the template needs filled in.
    const QString project = ProjectVariant(dir, kExamples, "base-steps.kvt",
                                           {{"OracleNrDok", "DOC-17"}, {"OraclePCBName", "LB-2"}, {"OracleDeviceName", "Lamp board"}});
    const QByteArray before = FileBytes(project);
    const TProgramRun registered = Tool({"template", url, project});
    ASSERT_EQ(registered.exitCode, 0) << registered.err;
    EXPECT_TRUE(Contains(registered.out, "registered as template 1 with 3 measurement definitions")) << registered.out;
    // Only the number changed in the file (its encoding and line ends kept); the old file is the backup.
    QByteArray expected = before;
    // Only OracleTemplateNr changes, from 0 to 1, with its CRLF line end kept; the file as it was
    // is left beside it as .bak.
    expected.replace("OracleTemplateNr=0\r\n", "OracleTemplateNr=1\r\n");
    EXPECT_EQ(FileBytes(project), expected);
    EXPECT_EQ(FileBytes(project + ".bak"), before);
    EXPECT_EQ(Query(Results(), "SELECT documentation_number || ' ' || circuit_board_name || ' ' || device_name AS v FROM test_templates"),
              "DOC-17 LB-2 Lamp board");
    // Template 1 gets three measurement definitions, the count the tool reports.
    EXPECT_EQ(Query(Results(), "SELECT count(*) AS v FROM test_template_measurements WHERE test_template_id = 1"), "3");

    const TProgramRun again = Tool({"template", url, project});
    EXPECT_EQ(again.exitCode, 1);
    // A project that holds a template number is refused until --again, which registers a new one
    // (2) and writes that number in.
    EXPECT_TRUE(Contains(again.err, "registered already as template 1 (OracleTemplateNr); --again")) << again.err;
    const TProgramRun anew = Tool({"template", url, project, "--again"});
    EXPECT_EQ(anew.exitCode, 0) << anew.err;
    EXPECT_TRUE(Contains(FileBytes(project).toStdString(), "OracleTemplateNr=2\r\n"));

    // What the template needs from the project is named by its key; the file stays as it was.
    const struct {
        const char* key;
    } missing[] = {{"OracleNrDok"}, {"OraclePCBName"}, {"OracleDeviceName"}};
    for (const auto& m : missing) {
        SCOPED_TRACE(m.key);
        QTemporaryDir other;
        std::vector<std::pair<QByteArray, QByteArray>> keys{
            {"OracleNrDok", "DOC-17"}, {"OraclePCBName", "LB-2"}, {"OracleDeviceName", "Lamp board"}};
        // Each round blanks one of the three keys, and the error must name it and leave the file
        // unchanged.
        for (auto& [key, value] : keys)
            if (key == m.key) value = "";
        const QString bare = ProjectVariant(other, kExamples, "base-steps.kvt", keys);
        const QByteArray unchanged = FileBytes(bare);
        const TProgramRun refused = Tool({"template", url, bare});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(Contains(refused.err, std::string("the project's key ") + m.key + " (in [General]) is empty")) << refused.err;
        EXPECT_EQ(FileBytes(bare), unchanged);
    }

    // lumora-run registers a project that has no number yet on its first run with the database.
    TSimTester tester("loopback,powered:0");
    ASSERT_TRUE(tester.Started());
    QTemporaryDir third;
    const QString fresh = ProjectVariant(third, kExamples, "base-steps.kvt",
                                         {{"OracleNrDok", "DOC-18"}, {"OraclePCBName", "LB-3"}, {"OracleDeviceName", "Lamp"}});
    // Templates 1 and 2 are already in this database, so the first run registers template 3 and
    // writes it into the project; the second run finds it there and registers none.
    for (int round = 0; round < 2; ++round) {
        const TProgramRun run = RunProgram(kRun,
                                           {fresh, "--port", "COM5", "--serial", "SN-T", "--hardware-version", "A", "--db",
                                            url, "--register-template"},
                                           TesterEnvironment(tester));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Contains(run.err, "registered as template 3"), round == 0) << run.err;
    }
    // Both runs' records point at template 3.
    EXPECT_EQ(Query(Results(), "SELECT test_template_id AS v FROM tests ORDER BY test_id"), "3|3");
}

TEST_F(DbToolTest, AQueueIsListedExportedAndResentWithItsRefusedRecords) {
    // A record with one measurement whose last two fields, 4.75 and 5.25, come back below as its
    // stored limits.
    const auto record = [](const QString& runId, const QString& serial) {
        station::TRecordData r;
        r.RunId = runId;
        r.TemplateId = "0";
        r.ReportNumber = serial;
        r.HardwareVersion = "A";
        r.StartDate = 46370.5;
        r.DurationInSec = 2;
        r.Result = true;
        r.StationName = "line-1";
        r.Measurements.push_back({false, "4.98", "M1", "PASS", "4.75", "5.25"});
        return r;
    };
    {
        // The queue stays open in this scope, so the tool run inside it sees the queue held by
        // this process.
        station::TResultQueue queue;
        QString error;
        ASSERT_TRUE(queue.Open(QueueFile(), error)) << error.toStdString();
        ASSERT_TRUE(queue.Enqueue(record("run-a", "SN-A"), error, url));
        ASSERT_TRUE(queue.Enqueue(record("run-b", "SN-B"), error, url));
        // run-b is moved aside as refused with this reason, and run-a stays waiting.
        ASSERT_TRUE(queue.Refuse("run-b", "a constraint the database had then", error));

        // The queue belongs to the program that sends from it: resending waits for it to stop.
        const TProgramRun held = Tool({"queue", QueueFile(), "resend"});
        EXPECT_EQ(held.exitCode, 1);
        EXPECT_TRUE(Contains(held.err, "(process " + std::to_string(getpid()) + " on ")) << held.err;
        // Reading it does not.
        const TProgramRun listed = Tool({"queue", QueueFile(), "list"});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        EXPECT_TRUE(Contains(listed.out, "1 waiting, 1 refused")) << listed.out;
        EXPECT_TRUE(Contains(listed.out, "waiting  run-a  serial SN-A")) << listed.out;
        EXPECT_TRUE(Contains(listed.out, "refused  run-b  serial SN-B")) << listed.out;
        EXPECT_TRUE(Contains(listed.out, "reason: a constraint the database had then")) << listed.out;
    }
    // Out of the scope the queue is closed, so export and resend may take it.
    const TProgramRun exported = Tool({"queue", QueueFile(), "export", "-"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(exported.out)).object();
    EXPECT_EQ(doc["waiting"].toArray().size(), 1);
    const QJsonObject refused = doc["refused"].toArray().at(0).toObject()["record"].toObject();
    const QJsonObject waiting = doc["waiting"].toArray().at(0).toObject()["record"].toObject();
    EXPECT_EQ(refused["report_number"].toString(), "SN-B");
    EXPECT_EQ(waiting["measurements"].toArray().at(0).toObject()["max"].toString(), "5.25");

    // Without --refused the refused record stays aside; with it, it goes too; each once.
    const TProgramRun waitingOnly = Tool({"queue", QueueFile(), "resend"});
    // Without --refused, run-a is sent and run-b stays aside, and the exit code stays 1 while a
    // refused record remains.
    EXPECT_EQ(waitingOnly.exitCode, 1) << "a refused record is still there";
    EXPECT_TRUE(Contains(waitingOnly.out, "1 sent, 0 waiting, 1 refused")) << waitingOnly.out;
    const TProgramRun all = Tool({"queue", QueueFile(), "resend", "--refused"});
    EXPECT_EQ(all.exitCode, 0) << all.err;
    EXPECT_TRUE(Contains(all.out, "1 sent, 0 waiting, 0 refused")) << all.out;
    EXPECT_EQ(Query(Results(), "SELECT report_number || ' ' || station_name AS v FROM tests ORDER BY report_number"),
              "SN-A line-1|SN-B line-1");
    // Both records keep their limits as 4.75..5.25.
    EXPECT_EQ(Query(Results(), "SELECT limit_min || '..' || limit_max AS v FROM test_measurements"), "4.75..5.25|4.75..5.25");

    const struct {
        const char* name;
        QStringList args;
    } wrong[] = {{"no queue file", {"queue", dir.filePath("none.db")}},
                 {"unknown action", {"queue", QueueFile(), "drop"}},
                 {"export without a file", {"queue", QueueFile(), "export"}}};
    // A missing queue file, an unknown action and an export with no file each end with a nonzero
    // exit code.
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.name);
        EXPECT_NE(Tool(w.args).exitCode, 0);
    }
}

}  // namespace
}  // namespace lumora::test
