// lumora-run as a program: run against the simulated tester, its exit codes, its lines, its
// JSON (checked against the published schema), its records in the result database, its report,
// and Ctrl-C.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

#include "StationTestSupport.h"
#include "core/Pty.h"
#include "database/Schema.h"
#include "platform/Database.h"

using namespace lumora::test;

namespace {

const QString kRun = LUMORA_RUN_PROGRAM;
const QString kExamples = LUMORA_EXAMPLES;

QJsonObject ReadJson(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Rows of a query on an SQLite file, each as "a|b|c".
std::vector<std::string> SqliteRows(const QString& file, const QString& sql) {
    std::vector<std::string> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql)) {
                while (q.next()) {
                    QStringList cols;
                    for (int i = 0; i < q.record().count(); ++i) cols << q.value(i).toString();
                    rows.push_back(cols.join('|').toStdString());
                }
            } else {
                rows.push_back("error: " + q.lastError().text().toStdString());
            }
        }
    }
    QSqlDatabase::removeDatabase("check");
    return rows;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---- set-up errors -----------------------------------------------------------------------------

TEST(RunProgramTest, SetUpErrorsSayWhatAndWhere) {
    TSimTester tester("loopback,powered:0");
    ASSERT_TRUE(tester.Started());
    QTemporaryDir dir;
    const QString base = kExamples + "/base-steps.kvt";
    QFile empty(dir.filePath("empty.kvt"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write("[General]\r\nMeasNr=0\r\n");
    empty.close();
    const QString asksSerial = ProjectVariant(dir, kExamples, "base-steps.kvt", {{"PromptSerialNr", "1"}});
    ASSERT_FALSE(asksSerial.isEmpty());
    const struct {
        const char* name;
        QStringList args;
        int exit;
        std::string says;
    } cases[] = {
        {"unknown option", {base, "--frobnicate"}, 2, "unknown option --frobnicate"},
        {"no project", {"--port", "COM5"}, 2, "no project given"},
        {"two projects", {base, base}, 2, "one project only"},
        {"missing value", {base, "--db"}, 2, "--db needs a value"},
        {"bad repeat", {base, "--repeat", "0"}, 2, "--repeat needs a count from 1 to 1000000: 0"},
        {"missing file", {dir.filePath("nosuch.kvt"), "--port", "COM5"}, 2, "nosuch.kvt: no such file"},
        {"no steps", {empty.fileName(), "--port", "COM5"}, 2, "empty.kvt: not a project with steps"},
        {"missing port", {base, "--port", dir.filePath("no-tty")}, 2, "tester line " + dir.filePath("no-tty").toStdString()},
        {"unmapped port", {base, "--port", "COM0"}, 2, "tester line COM0"},
        {"serial asked, no terminal", {asksSerial, "--port", "COM5"}, 2, "give --serial (no terminal to ask on)"},
        {"record without hardware version", {base, "--port", "COM5", "--serial", "S", "--db", "sqlite:" + dir.filePath("r.db")},
         2, "base-steps.kvt: the project names no hardware version, which the database record needs: give --hardware-version"},
        {"record without serial", {base, "--port", "COM5", "--hardware-version", "A", "--db", "sqlite:" + dir.filePath("r.db")},
         2, "give --serial"},
        {"database unreachable",
         {base, "--port", "COM5", "--serial", "S", "--hardware-version", "A", "--db", "postgresql://nobody@127.0.0.1:1/none"}, 3,
         "database postgresql://nobody@127.0.0.1:1/none: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TProgramRun run = RunProgram(kRun, c.args, TesterEnvironment(tester));
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, c.exit) << run.err;
        EXPECT_TRUE(Contains(run.err, "lumora-run: ")) << run.err;
        EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
        // Nothing ran: no step line, no summary.
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

TEST(RunProgramTest, APasswordNeverRidesOnTheCommandLine) {
    for (const char* url : {"postgresql://user:s3cret@db.local/results", "postgres://user@db/results?password=s3cret",
                            "odbc:DSN=results;UID=station;PWD=s3cret"}) {
        SCOPED_TRACE(url);
        const TProgramRun run = RunProgram(kRun, {kExamples + "/base-steps.kvt", "--db", url},
                                           QProcessEnvironment::systemEnvironment());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(Contains(run.err, "holds a password")) << run.err;
        EXPECT_FALSE(Contains(run.err, "s3cret")) << run.err;
    }
}

// ---- runs on the simulated tester ------------------------------------------------------------

class TesterRun : public ::testing::Test {
protected:
    TProgramRun Run(const TSimTester& tester, QStringList args) {
        args << "--port" << "COM5";
        return RunProgram(kRun, args, TesterEnvironment(tester));
    }
    QString File(const char* name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(TesterRun, AWellWiredUnitPassesWithEveryOutput) {
    TSimTester tester("loopback,powered:0");
    ASSERT_TRUE(tester.Started());
    const TProgramRun run =
        Run(tester, {kExamples + "/tester-steps.kvt", "--serial", "SN-1", "--hardware-version", "A", "--db", "sqlite:" + File("results.db"),
                     "--json", File("run.json"), "--pdf", File("report.pdf"), "--results", File("results.kvt")});
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 15u) << run.out;
    // One line per step: index, verdict, type, title, and value, range and instrument when the
    // step has them.
    EXPECT_TRUE(Contains(lines[0], "  1  PASS  Other (O) 122")) << lines[0];
    EXPECT_TRUE(Contains(lines[11], " 12  PASS  DigitalIn (C?) 114")) << lines[11];
    EXPECT_TRUE(Contains(lines[11], "value: Wynik=1  range: Wynik=1")) << lines[11];
    EXPECT_TRUE(Contains(lines[13], " 14  PASS  PulseIn (P?) 121")) << lines[13];
    int identified = 0;
    for (const auto& l : lines) identified += Contains(l, "instrument: SIMTRON, M45, 123456, 1.7");
    EXPECT_GE(identified, 1) << run.out;
    EXPECT_TRUE(Contains(lines[14], "PASS: 14 steps passed  cycle ")) << lines[14];

    // JSON: valid against the schema, the same steps.
    EXPECT_EQ(SchemaErrors(File("run.json"), LUMORA_RUN_SCHEMA), "");
    const QJsonObject json = ReadJson(File("run.json"));
    const QJsonObject first = json["runs"].toArray()[0].toObject();
    EXPECT_EQ(first["verdict"].toString(), "PASS");
    EXPECT_EQ(first["serial"].toString(), "SN-1");
    const QJsonArray steps = first["steps"].toArray();
    ASSERT_EQ(steps.size(), 14);
    EXPECT_EQ(steps[11].toObject()["value"].toString(), "Wynik=1");
    EXPECT_EQ(steps[11].toObject()["code"].toInt(), 114);

    // The record, whole, in the database.
    EXPECT_EQ(SqliteRows(File("results.db"), "SELECT report_number, result FROM tests"),
              std::vector<std::string>{"SN-1|T"});
    EXPECT_EQ(SqliteRows(File("results.db"), "SELECT count(*) FROM test_measurements"), std::vector<std::string>{"14"});

    // The report and the results project.
    QFile pdf(File("report.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.read(5), "%PDF-");
    QFile results(File("results.kvt"));
    ASSERT_TRUE(results.open(QIODevice::ReadOnly));
    const QByteArray saved = results.readAll();
    EXPECT_TRUE(saved.contains("NumerSeryjny=SN-1\r\n"));
    EXPECT_TRUE(saved.contains("[Measurement14]"));
}

TEST_F(TesterRun, TheSchemaRejectsWhatItShould) {
    // The validator is not a formality: a document off the schema is refused.
    QFile f(File("bad.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"program": "lumora-run", "project_file": "p.kvt", "port": "COM1", "passed": 0,
               "runs": [{"project": "p", "serial": "", "inspector": "", "acceptor": "",
                         "started": "2026-12-13T10:00:00", "run": 1, "verdict": "MAYBE", "failed": 0,
                         "cycle_ms": 5, "steps": [{"index": 0, "code": 100, "type": "t", "title": "",
                                                   "verdict": "PASS", "value": ""}]}]})");
    f.close();
    const std::string errors = SchemaErrors(File("bad.json"), LUMORA_RUN_SCHEMA);
    EXPECT_TRUE(Contains(errors, "MAYBE")) << errors;
    EXPECT_TRUE(Contains(errors, "0 is less than the minimum of 1")) << errors;
    EXPECT_TRUE(Contains(errors, "should be non-empty") || Contains(errors, "is too short")) << errors;
}

TEST_F(TesterRun, ABadUnitFailsItsInputStepsAndTheRunGoesOnAsTheProjectSays) {
    TSimTester tester("loopback,powered:0,stuck:0,pwm-offset:-2");
    ASSERT_TRUE(tester.Started());
    // tester-steps.kvt does not stop on errors: every step runs.
    const TProgramRun run = Run(tester, {kExamples + "/tester-steps.kvt", "--serial", "SN-2", "--json",
                                         File("run.json"), "--hardware-version", "A", "--db", "sqlite:" + File("results.db")});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 15u) << run.out;
    EXPECT_TRUE(Contains(lines[11], " 12  FAIL  DigitalIn (C?) 114")) << lines[11];
    EXPECT_TRUE(Contains(lines[11], "value: Wynik=0  range: Wynik=1")) << lines[11];
    EXPECT_TRUE(Contains(lines[13], " 14  FAIL  PulseIn (P?) 121")) << lines[13];
    EXPECT_TRUE(Contains(lines[13], "value: Wynik=7")) << lines[13];
    EXPECT_TRUE(Contains(lines[14], "FAIL: 2 failed  cycle ")) << lines[14];
    EXPECT_EQ(SchemaErrors(File("run.json"), LUMORA_RUN_SCHEMA), "");
    EXPECT_EQ(ReadJson(File("run.json"))["runs"].toArray()[0].toObject()["failed"].toInt(), 2);
    // A failed unit is recorded as failed.
    EXPECT_EQ(SqliteRows(File("results.db"), "SELECT report_number, result FROM tests"),
              std::vector<std::string>{"SN-2|F"});
}

TEST_F(TesterRun, AProjectThatStopsOnErrorsStopsUnlessToldToKeepGoing) {
    TSimTester tester("loopback,powered:0,stuck:0");
    ASSERT_TRUE(tester.Started());
    const QString stops = ProjectVariant(dir, kExamples, "tester-steps.kvt", {{"StopOnError", "1"}});
    const struct {
        const char* name;
        bool keepGoing;
        std::size_t stepLines;
    } cases[] = {{"stops at the first failure", false, 12}, {"--keep-going", true, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args{stops, "--json", File("run.json")};
        if (c.keepGoing) args << "--keep-going";
        const TProgramRun run = Run(tester, args);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.Lines().size(), c.stepLines + 1) << run.out;
        EXPECT_EQ(SchemaErrors(File("run.json"), LUMORA_RUN_SCHEMA), "");
        const QJsonArray steps = ReadJson(File("run.json"))["runs"].toArray()[0].toObject()["steps"].toArray();
        ASSERT_EQ(steps.size(), 14);
        // Steps a stopped run did not reach say so.
        EXPECT_EQ(steps[12].toObject()["verdict"].toString(), c.keepGoing ? "PASS" : "NOT RUN");
        if (!c.keepGoing) {
            EXPECT_FALSE(steps[12].toObject().contains("value"));
        }
    }
}

TEST_F(TesterRun, RepeatedRunsAreEachRecordedAndReported) {
    TSimTester tester("loopback,powered:0");
    ASSERT_TRUE(tester.Started());
    const TProgramRun run = Run(tester, {kExamples + "/base-steps.kvt", "--serial", "SN-3", "--repeat", "3",
                                         "--hardware-version", "A", "--db", "sqlite:" + File("results.db"), "--json", File("runs.json")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(SqliteRows(File("results.db"), "SELECT count(*), min(result), max(result) FROM tests"),
              std::vector<std::string>{"3|T|T"});
    EXPECT_EQ(SqliteRows(File("results.db"), "SELECT count(*) FROM test_measurements"), std::vector<std::string>{"9"});
    EXPECT_EQ(SchemaErrors(File("runs.json"), LUMORA_RUN_SCHEMA), "");
    const QJsonObject json = ReadJson(File("runs.json"));
    EXPECT_EQ(json["runs"].toArray().size(), 3);
    EXPECT_EQ(json["passed"].toInt(), 3);
    EXPECT_EQ(json["runs"].toArray()[2].toObject()["run"].toInt(), 3);
}

TEST_F(TesterRun, TextFromTheProjectReachesTheTerminalWithItsControlCharactersWrittenOut) {
    TSimTester tester("loopback,powered:0");
    ASSERT_TRUE(tester.Started());
    // A title that would turn the terminal red, and an operator's message that would set the
    // terminal's window title.
    const QString project = ProjectVariant(dir, kExamples, "tester-steps.kvt",
                                           {{"Measurement1/DisplayTitle", "\x1b[31mCzerwony\x1b[0m"},
                                            {"Measurement3/TitleMessage", "Uwaga"},
                                            {"Measurement3/Message", "\x1b]0;tytul\x07"}});
    ASSERT_FALSE(project.isEmpty());
    const TProgramRun run = Run(tester, {project, "--yes", "--json", File("run.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(Contains(run.out + run.err, "\x1b")) << run.out << run.err;
    EXPECT_TRUE(Contains(run.Lines()[0], "  1  PASS  Other (O) 122  \\e[31mCzerwony\\e[0m")) << run.out;
    EXPECT_TRUE(Contains(run.err, "lumora-run: message Uwaga: \\e]0;tytul\\x07 (confirmed by --yes)")) << run.err;
    // The JSON keeps the text as it is (JSON writes it out its own way).
    EXPECT_EQ(ReadJson(File("run.json"))["runs"].toArray()[0].toObject()["steps"].toArray()[0].toObject()["title"].toString(),
              "\x1b[31mCzerwony\x1b[0m");
}

TEST_F(TesterRun, OutputsThatCannotBeWrittenEndInAReportError) {
    TSimTester tester("loopback,powered:0");
    ASSERT_TRUE(tester.Started());
    const QString nowhere = File("no-such-folder/x");
    const struct {
        const char* option;
        std::string says;
    } cases[] = {{"--pdf", "the report could not be printed"},
                 {"--json", "the JSON results could not be written"},
                 {"--results", "the results could not be saved"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const TProgramRun run = Run(tester, {kExamples + "/base-steps.kvt", c.option, nowhere});
        EXPECT_EQ(run.exitCode, 4) << run.err;
        EXPECT_TRUE(Contains(run.err, nowhere.toStdString() + ": " + c.says)) << run.err;
        // The run itself was done and shown.
        EXPECT_EQ(run.Lines().size(), 4u) << run.out;
    }
}

TEST_F(TesterRun, ARecordTheDatabaseRefusesHalfwayLeavesNothing) {
    TSimTester tester("loopback,powered:0");
    ASSERT_TRUE(tester.Started());
    // The schema is there, but the measurements cannot be written: the test's row goes in first
    // and must go out again with the rollback.
    const QString db = File("results.db");
    {
        QSqlDatabase conn = QSqlDatabase::addDatabase("QSQLITE", "prepare");
        conn.setDatabaseName(db);
        ASSERT_TRUE(conn.open());
        QSqlQuery q(conn);
        q.exec("PRAGMA user_version");
    }
    QSqlDatabase::removeDatabase("prepare");
    // Let the program create its schema with a first run, then break the measurements table.
    ASSERT_EQ(Run(tester, {kExamples + "/base-steps.kvt", "--serial", "SN-4", "--hardware-version", "A", "--db", "sqlite:" + db}).exitCode, 0);
    {
        QSqlDatabase conn = QSqlDatabase::addDatabase("QSQLITE", "prepare");
        conn.setDatabaseName(db);
        ASSERT_TRUE(conn.open());
        QSqlQuery q(conn);
        ASSERT_TRUE(q.exec("CREATE TRIGGER broken BEFORE INSERT ON test_measurements "
                           "BEGIN SELECT RAISE(ABORT, 'disk quota exceeded'); END"));
    }
    QSqlDatabase::removeDatabase("prepare");
    const TProgramRun run =
        Run(tester, {kExamples + "/base-steps.kvt", "--serial", "SN-5", "--hardware-version", "A", "--db", "sqlite:" + db, "--repeat", "2"});
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_TRUE(Contains(run.err, "database sqlite:" + db.toStdString() +
                                      ": the record of run 1 (serial SN-5) was not saved: ")) << run.err;
    EXPECT_TRUE(Contains(run.err, "disk quota exceeded")) << run.err;
    // The series stops at the database error.
    EXPECT_FALSE(Contains(run.out, "run 2 of 2")) << run.out;
    EXPECT_EQ(SqliteRows(db, "SELECT report_number FROM tests"), std::vector<std::string>{"SN-4"});
    EXPECT_EQ(SqliteRows(db, "SELECT count(*) FROM test_measurements"), std::vector<std::string>{"3"});
}

TEST_F(TesterRun, CtrlCStopsTheRunBeforeItsNextStepAndSavesNothing) {
    TSimTester tester("loopback,powered:0");
    ASSERT_TRUE(tester.Started());
    QProcess p;
    p.setProcessEnvironment(TesterEnvironment(tester));
    p.start(kRun, {kExamples + "/tester-steps.kvt", "--port", "COM5", "--serial", "SN-6",
                   "--hardware-version", "A", "--db", "sqlite:" + File("results.db"), "--json", File("run.json")});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Interrupted once its first step has ended.
    ASSERT_TRUE(p.waitForReadyRead(30000));
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 130);
    const QString out = p.readAllStandardOutput(), err = p.readAllStandardError();
    EXPECT_TRUE(err.contains("cancelled: nothing of this run is saved")) << err.toStdString();
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    EXPECT_LT(lines.size(), 15) << out.toStdString();
    EXPECT_TRUE(lines.last().startsWith("CANCELLED")) << out.toStdString();
    // Nothing in the database (the file may not even hold a table), the JSON says cancelled.
    const auto rows = SqliteRows(File("results.db"), "SELECT count(*) FROM tests");
    EXPECT_TRUE(rows.empty() || rows[0] == "0" || Contains(rows[0], "no such table")) << rows[0];
    EXPECT_EQ(SchemaErrors(File("run.json"), LUMORA_RUN_SCHEMA), "");
    EXPECT_EQ(ReadJson(File("run.json"))["runs"].toArray()[0].toObject()["verdict"].toString(), "CANCELLED");
    // The tester was left with its channel released: the step in progress ended its exchange.
    EXPECT_TRUE(Contains(tester.State(), "channel=0")) << tester.State();
}

}  // namespace

// ---- the result database on a PostgreSQL server -------------------------------------------------

class PostgresRun : public TesterRun {
protected:
    void SetUp() override {
        const char* url = std::getenv("LUMORA_TEST_PG");
        if (!url || !*url) GTEST_SKIP() << "LUMORA_TEST_PG is not set: no PostgreSQL cluster (scripts/pg-test-cluster start DIR)";
        admin.SetConnectionString(url);
        admin.Open();
        name = "lumora_run" + std::to_string(getpid());
        Exec(admin, ("DROP DATABASE IF EXISTS " + name).c_str());
        Exec(admin, ("CREATE DATABASE " + name).c_str());
        dbUrl = QString(url) + "&dbname=" + QString::fromStdString(name);
        results.SetConnectionString(lumora::AnsiString::FromQString(dbUrl));
        results.Open();
        lumora::CreateSchema(results);
    }
    void TearDown() override {
        if (name.empty()) return;
        results.Close();
        Exec(admin, ("ALTER DATABASE " + name + " ALLOW_CONNECTIONS true").c_str());
        Exec(admin, ("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)").c_str());
    }
    static void Exec(lumora::TDatabase& db, const lumora::AnsiString& sql) {
        lumora::TQuery q;
        q.SetDatabaseName(db.DatabaseName());
        q.SetSQL(sql);
        q.ExecSQL();
    }
    std::string Count(const char* table) {
        lumora::TQuery q;
        q.SetDatabaseName(results.DatabaseName());
        q.SetSQL(lumora::AnsiString("SELECT count(*) AS n FROM ") + table);
        q.Open();
        return q.FieldByName("n").AsString().str();
    }
    lumora::TDatabase admin, results;
    std::string name;
    QString dbUrl;
};

TEST_F(PostgresRun, TheRecordGoesToTheServerAndAServerGoneMidRunLeavesNothing) {
    TSimTester tester("loopback,powered:0");
    ASSERT_TRUE(tester.Started());
    const TProgramRun ok = Run(tester, {kExamples + "/base-steps.kvt", "--serial", "SN-7", "--hardware-version", "A",
                                        "--db", dbUrl});
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(Count("tests"), "1");
    EXPECT_EQ(Count("test_measurements"), "3");

    // The server goes away while the unit is tested: it closes the program's session and takes no
    // new one.
    QProcess p;
    p.setProcessEnvironment(TesterEnvironment(tester));
    p.start(kRun, {kExamples + "/tester-steps.kvt", "--port", "COM5", "--serial", "SN-8", "--hardware-version", "A",
                   "--db", dbUrl});
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(p.waitForReadyRead(30000));
    results.Close();
    Exec(admin, ("ALTER DATABASE " + name + " ALLOW_CONNECTIONS false").c_str());
    Exec(admin, ("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + name + "'").c_str());
    ASSERT_TRUE(p.waitForFinished(60000));
    const std::string err = p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), 3) << err;
    EXPECT_TRUE(Contains(err, "the record of run 1 (serial SN-8) was not saved")) << err;
    Exec(admin, ("ALTER DATABASE " + name + " ALLOW_CONNECTIONS true").c_str());
    results.Open();
    EXPECT_EQ(Count("tests"), "1");
    EXPECT_EQ(Count("test_measurements"), "3");
}

// ---- on a terminal ---------------------------------------------------------------------------

TEST(TerminalRunTest, OnATerminalTheRunAsksForWhatIsMissingAndForTheOperatorsConfirmation) {
    TSimTester tester("loopback,powered:0");
    ASSERT_TRUE(tester.Started());
    QTemporaryDir dir;
    // The project asks for the serial number, and its third step shows the operator a message.
    const QString project = ProjectVariant(dir, kExamples, "tester-steps.kvt",
                                           {{"PromptSerialNr", "1"},
                                            {"Measurement3/TitleMessage", "Uwaga"},
                                            {"Measurement3/Message", "Podlacz zasilanie"}});
    ASSERT_FALSE(project.isEmpty());
    const struct {
        const char* name;
        const char* confirm;
        int exit;
        const char* thirdStep;
    } cases[] = {{"confirmed", "\n", 0, "  3  PASS"}, {"refused: the operator stopped the run", "n\n", 130, "  3  CANCELLED"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lumora::sim::TPty terminal;
        QProcess p;
        p.setProcessEnvironment(TesterEnvironment(tester));
        p.setStandardInputFile(QString::fromStdString(terminal.Path()));
        p.start(kRun, {project, "--port", "COM5", "--json", dir.filePath("run.json")});
        ASSERT_TRUE(p.waitForStarted(10000));
        QByteArray err;
        const auto waitFor = [&](const QByteArray& text) {
            for (int i = 0; i < 300 && !err.contains(text); ++i) {
                p.waitForReadyRead(100);
                err += p.readAllStandardError();
            }
            return err.contains(text);
        };
        ASSERT_TRUE(waitFor("lumora-run: the serial number: ")) << err.toStdString();
        terminal.Write("SN-T\n");
        ASSERT_TRUE(waitFor("Uwaga: Podlacz zasilanie [Enter: yes/OK, n: no/cancel] ")) << err.toStdString();
        terminal.Write(c.confirm);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.exit) << err.toStdString();
        const QString out = p.readAllStandardOutput();
        EXPECT_TRUE(out.contains(c.thirdStep)) << out.toStdString();
        EXPECT_EQ(ReadJson(dir.filePath("run.json"))["runs"].toArray()[0].toObject()["serial"].toString(), "SN-T");
    }
}
