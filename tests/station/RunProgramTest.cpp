// lumora-run as a program: run against the simulated tester, its exit codes, its lines, its
// JSON (checked against the published schema), its records in the result database, its report,
// and Ctrl-C.
#include <gtest/gtest.h>

#include <QDir>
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
    TSimTester tester("loopback,powered:0", {"--verbose"});
    ASSERT_TRUE(tester.Started());
    QTemporaryDir dir;
    const QString base = kExamples + "/base-steps.kvt";
    QFile empty(dir.filePath("empty.kvt"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write("[General]\r\nMeasNr=0\r\n");
    empty.close();
    const QString asksSerial = ProjectVariant(dir, kExamples, "base-steps.kvt", {{"PromptSerialNr", "1"}});
    ASSERT_FALSE(asksSerial.isEmpty());
    QTemporaryDir other;
    const QString longVersion = ProjectVariant(other, kExamples, "base-steps.kvt", {{"OracleWersja", "Rev-B-2026x"}});
    ASSERT_FALSE(longVersion.isEmpty());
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
        {"no steps", {empty.fileName(), "--port", "COM5"}, 6, "empty.kvt: [General] MeasNr: error: MeasNr=\"0\" gives no steps"},
        {"missing port", {base, "--port", dir.filePath("no-tty")}, 2, "tester line " + dir.filePath("no-tty").toStdString()},
        {"unmapped port", {base, "--port", "COM0"}, 2, "tester line COM0"},
        {"serial asked, no terminal", {asksSerial, "--port", "COM5"}, 2, "give --serial (no terminal to ask on)"},
        {"record without hardware version", {base, "--port", "COM5", "--serial", "S", "--db", "sqlite:" + dir.filePath("r.db")},
         2, "base-steps.kvt: the project names no hardware version, which the database record needs: give --hardware-version"},
        {"record without serial", {base, "--port", "COM5", "--hardware-version", "A", "--db", "sqlite:" + dir.filePath("r.db")},
         2, "give --serial"},
        {"the project's hardware version too long for the record",
         {longVersion, "--port", "COM5", "--serial", "S", "--db", "sqlite:" + dir.filePath("r.db")}, 2,
         "base-steps.kvt: the project's value: the hardware version \"Rev-B-2026x\" is 11 characters; the record holds "
         "at most 10: give --hardware-version"},
        {"database unreachable",
         {base, "--port", "COM5", "--serial", "S", "--hardware-version", "A", "--db", "postgresql://nobody@127.0.0.1:1/none"}, 2,
         "database postgresql://nobody@127.0.0.1:1/none: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TProgramRun run = RunProgram(kRun, c.args, TesterEnvironment(tester));
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, c.exit) << run.err;
        EXPECT_TRUE(Contains(run.err, "lumora-run: ")) << run.err;
        EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
        // Nothing ran: no step line, no summary, and the tester heard nothing.
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(tester.Heard(), "");
    }
}

// ---- the project checker ---------------------------------------------------------------------

// The sample projects check clean; a project with an error is refused by --check (exit 6, the
// finding said) and is never run (the tester hears nothing); one with a warning only runs.
TEST(RunProgramTest, CheckFindsTheSamplesCleanAndAProjectWithAnErrorIsNeverRun) {
    QStringList voices;
#ifdef LUMORA_VOICES_DIR
    voices = {"--voices", LUMORA_VOICES_DIR};
#endif
    for (const QString& name : QDir(kExamples).entryList({"*.kvt", "*.tkvt"}, QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        if (voices.isEmpty() && name == "voice-dial.kvt") continue;
        const TProgramRun run = RunProgram(kRun, QStringList{"--check", kExamples + "/" + name} + voices, QProcessEnvironment::systemEnvironment());
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(run.out, (kExamples + "/" + name + ": clean\n").toStdString());
    }

    TSimTester tester("loopback,powered:0", {"--verbose"});
    ASSERT_TRUE(tester.Started());
    const struct {
        const char* name;
        const char* sample;
        std::vector<std::pair<QByteArray, QByteArray>> keys;
        int exit;
        std::string says;
    } cases[] = {
        {"unknown type", "base-steps.kvt", {{"Measurement2/ID", "199"}}, 6,
         "[Measurement2] ID: error: ID=199 is not a step type this station knows"},
        {"a step MeasNr names is missing", "base-steps.kvt", {{"MeasNr", "4"}}, 6, "[Measurement4]: error: MeasNr=4 names"},
        {"limits crossed", "meter-steps.kvt", {{"Measurement2/Min", "5,3"}}, 6,
         "[Measurement2] Min: error: the lower limit Min=\"5,3\" is above the upper limit Max=\"5.25\""},
        {"not a number", "tester-steps.kvt", {{"Measurement3/Wait", "1O"}}, 6, "[Measurement3] Wait: error: Wait=\"1O\" is not a whole number"},
        {"clamped", "meter-steps.kvt", {{"Measurement2/Range", "9"}}, 6,
         "[Measurement2] Range: error: Range=\"9\" is not a value a \"Fluke V (V?) 101\" step accepts: it would run with Range=\"5\""},
        {"the programmer's project missing", "programmer-steps.kvt", {}, 6,
         "[Measurement1]: error: the programmer project \""},
        {"a long wait is a warning", "base-steps.kvt", {{"Measurement1/Wait1", "700000"}}, 0,
         "[Measurement1] Wait1: warning: Wait1=\"700000\" ms is a wait of more than 10 minutes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString project = ProjectVariant(dir, kExamples, c.sample, c.keys);
        ASSERT_FALSE(project.isEmpty());
        const TProgramRun check = RunProgram(kRun, {"--check", project}, QProcessEnvironment::systemEnvironment());
        EXPECT_EQ(check.exitCode, c.exit) << check.out << check.err;
        EXPECT_TRUE(Contains(check.out, project.toStdString() + ": " + c.says)) << check.out;
        if (c.exit == 0) continue;
        const TProgramRun run = RunProgram(kRun, {project, "--port", "COM5", "--yes"}, TesterEnvironment(tester));
        EXPECT_EQ(run.exitCode, 6) << run.err;
        EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
        EXPECT_TRUE(Contains(run.err, "the project has errors (above); nothing was tested")) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(tester.Heard(), "");
    }
}

// ---- what the operator gives -----------------------------------------------------------------

TEST(RunProgramTest, OperatorValuesTheRecordCannotHoldAreRefusedBeforeTheTesterHearsALine) {
    TSimTester tester("loopback,powered:0", {"--verbose"});
    ASSERT_TRUE(tester.Started());
    QTemporaryDir dir;
    // The record keeps the inspector and the acceptor when the project asks for them.
    const QString project = ProjectVariant(dir, kExamples, "base-steps.kvt", {{"PromptSPR", "1"}, {"PromptACK", "1"}});
    ASSERT_FALSE(project.isEmpty());
    const QString db = dir.filePath("results.db");
    struct TField {
        const char* option;
        const char* name;
        QString good;  // at the column's length, with Polish letters
        int limit;
    };
    const TField fields[] = {{"--serial", "the serial number", "Żółć-ĄĘŚ-0123456789abc", 22},
                             {"--inspector", "the inspector", "Łukasz Żak", 10},
                             {"--acceptor", "the acceptor", "Ewa Ślązak", 10},
                             {"--hardware-version", "the hardware version", "Rev-ąęł-10", 10}};
    const auto args = [&](const char* option, const QString& value) {
        QStringList a{project, "--port", "COM5", "--db", "sqlite:" + db};
        for (const TField& f : fields) a << f.option << (f.option == option ? value : f.good);
        return a;
    };

    // Every field at its limit, Polish letters and all, goes into the record as given.
    const TProgramRun ok = RunProgram(kRun, args("", ""), TesterEnvironment(tester));
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(SqliteRows(db, "SELECT report_number, inspector_id, supervisor_id, hardware_version FROM tests"),
              std::vector<std::string>{"Żółć-ĄĘŚ-0123456789abc|Łukasz Żak|Ewa Ślązak|Rev-ąęł-10"});
    EXPECT_TRUE(Contains(tester.Heard(), "tester[0] < #R0"));

    // One character more, a control character, one Windows-1250 cannot hold, nothing but blanks.
    const struct {
        const char* option;
        QString value;
        std::string says;
    } cases[] = {
        {"--serial", "Żółć-ĄĘŚ-0123456789abcd", "is 23 characters; the record holds at most 22"},
        {"--serial", "SN\t1", "holds a tab at 3"},
        {"--serial", "日本語-😀", "holds \"日\" at 1, which Windows-1250 cannot hold"},
        {"--serial", " ", "\" \" is blank"},
        {"--inspector", "Łukasz Żak1", "is 11 characters; the record holds at most 10"},
        {"--inspector", "Jan\nKowal", "holds a line break at 4"},
        {"--inspector", "Ana 😀", "holds \"😀\" at 5, which Windows-1250 cannot hold"},
        {"--inspector", "   ", "is blank"},
        {"--acceptor", "Ewa Ślązak1", "is 11 characters; the record holds at most 10"},
        {"--acceptor", "Ewa\x1b[31m", "holds an escape character at 4"},
        {"--acceptor", "José Ñ", "holds \"Ñ\" at 6, which Windows-1250 cannot hold"},
        {"--acceptor", QString(QChar(0xA0)), "is blank"},
        {"--hardware-version", "Rev-ąęł-10b", "is 11 characters; the record holds at most 10"},
        {"--hardware-version", "A\x7f", "holds the control character U+007F at 2"},
        {"--hardware-version", "v½", "holds \"½\" at 2, which Windows-1250 cannot hold"},
        {"--hardware-version", " ", "is blank"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.value.toStdString());
        const TProgramRun run = RunProgram(kRun, args(c.option, c.value), TesterEnvironment(tester));
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_TRUE(Contains(run.err, "lumora-run: " + std::string(c.option) + ": ")) << run.err;
        EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(tester.Heard(), "");
    }
    EXPECT_EQ(SqliteRows(db, "SELECT count(*) FROM tests"), std::vector<std::string>{"1"});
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
    EXPECT_TRUE(Contains(lines[14], "FAIL: 2 failed (14 steps)  cycle ")) << lines[14];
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

TEST_F(TesterRun, OutputsThatCannotBeWrittenAreRefusedBeforeTheTesterHearsALine) {
    TSimTester tester("loopback,powered:0", {"--verbose"});
    ASSERT_TRUE(tester.Started());
    // An earlier run's outputs, which a refused run leaves as they are, a plain file and a folder.
    const std::pair<const char*, QString> kept[] = {
        {"--pdf", File("kept.pdf")}, {"--json", File("kept.json")}, {"--results", File("kept.kvt")}};
    for (const auto& [option, path] : kept) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("earlier ") + option);
    }
    QFile plain(File("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const struct {
        const char* option;
        QString path;
        QString says;
    } cases[] = {
        {"--pdf", File("no-such-folder/report.pdf"), "its folder " + File("no-such-folder") + " does not exist"},
        {"--json", File("folder"), "is a folder"},
        {"--results", File("plain.txt/results.kvt"), File("plain.txt") + " is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        // The other two outputs are the earlier ones: writable, and not to be touched.
        QStringList args{kExamples + "/base-steps.kvt", c.option, c.path};
        for (const auto& [option, path] : kept)
            if (std::string(option) != c.option) args << option << path;
        const TProgramRun run = Run(tester, args);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_TRUE(Contains(run.err, "lumora-run: " + (c.path + ": " + c.says).toStdString())) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(tester.Heard(), "");
        // No probe left behind, nothing truncated.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        for (const auto& [option, path] : kept) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("earlier ") + option);
        }
    }
}

TEST_F(TesterRun, ADatabaseThatCannotTakeTheRecordIsRefusedBeforeTheTesterHearsALine) {
    TSimTester tester("loopback,powered:0", {"--verbose"});
    ASSERT_TRUE(tester.Started());
    const QByteArray notes = "station notes, not a database\n";
    {
        QFile f(File("notes.db"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(notes);
    }
    {
        QSqlDatabase conn = QSqlDatabase::addDatabase("QSQLITE", "prepare");
        conn.setDatabaseName(File("other.db"));
        ASSERT_TRUE(conn.open());
        QSqlQuery q(conn);
        ASSERT_TRUE(q.exec("CREATE TABLE inventory (part TEXT)"));
    }
    QSqlDatabase::removeDatabase("prepare");
    const struct {
        const char* name;
        QString url;
        std::string says;
    } cases[] = {
        {"a file that is not a database", "sqlite:" + File("notes.db"), "file is not a database"},
        {"a database without the result tables", "sqlite:" + File("other.db"),
         "the result tables are not there (no such table: tests"},
        {"a URL of no database the station knows", "mysql://station@db/results", "Unsupported connection string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TProgramRun run = Run(tester, {kExamples + "/base-steps.kvt", "--serial", "SN-9", "--hardware-version", "A",
                                             "--db", c.url});
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_TRUE(Contains(run.err, "lumora-run: database " + c.url.toStdString() + ": ")) << run.err;
        EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(tester.Heard(), "");
    }
    EXPECT_TRUE(Contains(RunProgram(kRun, {kExamples + "/base-steps.kvt", "--port", "COM5", "--serial", "SN-9",
                                           "--hardware-version", "A", "--db", "sqlite:" + File("other.db")},
                                    TesterEnvironment(tester)).err,
                         "): run lumora-db init sqlite:" + File("other.db").toStdString() + "\n"));
    // Neither file was changed into a result database.
    QFile f(File("notes.db"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), notes);
    EXPECT_EQ(SqliteRows(File("other.db"), "SELECT group_concat(name) FROM sqlite_master WHERE type = 'table'"),
              std::vector<std::string>{"inventory"});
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

// A record the database cannot take now leaves nothing half-stored; it waits in the tester's
// queue while the series goes on (exit 3 says a record is missing), and the next run with the
// database mended sends it, once.
TEST_F(TesterRun, ARecordTheDatabaseRefusesHalfwayLeavesNothingAndIsSentByTheNextRun) {
    TSimTester tester("loopback,powered:0");
    ASSERT_TRUE(tester.Started());
    const QString db = File("results.db");
    // Let the program create its schema with a first run, then break the measurements table.
    ASSERT_EQ(Run(tester, {kExamples + "/base-steps.kvt", "--serial", "SN-4", "--hardware-version", "A", "--db", "sqlite:" + db}).exitCode, 0);
    const auto sql = [&](const char* statement) {
        {
            QSqlDatabase conn = QSqlDatabase::addDatabase("QSQLITE", "prepare");
            conn.setDatabaseName(db);
            ASSERT_TRUE(conn.open());
            QSqlQuery q(conn);
            ASSERT_TRUE(q.exec(statement)) << statement;
        }
        QSqlDatabase::removeDatabase("prepare");
    };
    sql("CREATE TRIGGER broken BEFORE INSERT ON test_measurements BEGIN SELECT RAISE(ABORT, 'disk quota exceeded'); END");
    const TProgramRun run =
        Run(tester, {kExamples + "/base-steps.kvt", "--serial", "SN-5", "--hardware-version", "A", "--db", "sqlite:" + db, "--repeat", "2"});
    EXPECT_EQ(run.exitCode, 3) << run.err;
    for (const char* which : {"run 1", "run 2"})
        EXPECT_TRUE(Contains(run.err, "database sqlite:" + db.toStdString() + ": the record of " + which +
                                          " (serial SN-5) is not in the database yet: ")) << run.err;
    EXPECT_TRUE(Contains(run.err, "disk quota exceeded")) << run.err;
    EXPECT_TRUE(Contains(run.err, "queue-COM5.db and the next run sends it")) << run.err;
    EXPECT_TRUE(Contains(run.out, "run 2 of 2")) << run.out;  // the series goes on
    EXPECT_EQ(SqliteRows(db, "SELECT report_number FROM tests"), std::vector<std::string>{"SN-4"});
    EXPECT_EQ(SqliteRows(db, "SELECT count(*) FROM test_measurements"), std::vector<std::string>{"3"});

    sql("DROP TRIGGER broken");
    const TProgramRun next =
        Run(tester, {kExamples + "/base-steps.kvt", "--serial", "SN-6", "--hardware-version", "A", "--db", "sqlite:" + db});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_TRUE(Contains(next.err, "2 records left waiting in")) << next.err;
    EXPECT_EQ(SqliteRows(db, "SELECT group_concat(report_number, ' ') FROM (SELECT report_number FROM tests ORDER BY test_id)"),
              std::vector<std::string>{"SN-4 SN-5 SN-5 SN-6"});
    EXPECT_EQ(SqliteRows(db, "SELECT count(*) FROM test_measurements"), std::vector<std::string>{"12"});
    // A record waiting for one database never goes to another.
    const QString other = File("other.db");
    sql("CREATE TRIGGER broken BEFORE INSERT ON test_measurements BEGIN SELECT RAISE(ABORT, 'disk quota exceeded'); END");
    EXPECT_EQ(Run(tester, {kExamples + "/base-steps.kvt", "--serial", "SN-7", "--hardware-version", "A", "--db", "sqlite:" + db}).exitCode, 3);
    EXPECT_EQ(Run(tester, {kExamples + "/base-steps.kvt", "--serial", "SN-8", "--hardware-version", "A", "--db", "sqlite:" + other}).exitCode, 0);
    EXPECT_EQ(SqliteRows(other, "SELECT group_concat(report_number) FROM tests"), std::vector<std::string>{"SN-8"});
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
        Exec(admin, ("DROP DATABASE IF EXISTS " + Bare() + " WITH (FORCE)").c_str());
    }
    // A second database, made by a test that wants one without the schema.
    std::string Bare() const { return name + "_bare"; }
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
    EXPECT_TRUE(Contains(err, "the record of run 1 (serial SN-8) is not in the database yet: ")) << err;
    EXPECT_TRUE(Contains(err, "the next run sends it")) << err;
    Exec(admin, ("ALTER DATABASE " + name + " ALLOW_CONNECTIONS true").c_str());
    results.Open();
    EXPECT_EQ(Count("tests"), "1");
    EXPECT_EQ(Count("test_measurements"), "3");

    // The server is back: the next run sends the waiting record first, and its own; once each.
    const TProgramRun next = Run(tester, {kExamples + "/base-steps.kvt", "--serial", "SN-9", "--hardware-version", "A",
                                          "--db", dbUrl});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(Count("tests"), "3");
    lumora::TQuery q;
    q.SetDatabaseName(results.DatabaseName());
    q.SetSQL("SELECT string_agg(report_number, ' ' ORDER BY test_id) AS s FROM tests");
    q.Open();
    EXPECT_EQ(q.FieldByName("s").AsString().ToUtf8(), "SN-7 SN-8 SN-9");
    q.Close();
}

TEST_F(PostgresRun, ADatabaseWithoutTheResultTablesIsRefusedBeforeTheTesterHearsALine) {
    TSimTester tester("loopback,powered:0", {"--verbose"});
    ASSERT_TRUE(tester.Started());
    // A database that never had the schema, and the results database without its key sequence.
    Exec(admin, ("CREATE DATABASE " + Bare()).c_str());
    const QString bareUrl = QString(std::getenv("LUMORA_TEST_PG")) + "&dbname=" + QString::fromStdString(Bare());
    Exec(results, "DROP SEQUENCE tests_seq");
    const struct {
        const char* name;
        QString url;
        const char* says;
    } cases[] = {{"no tables", bareUrl, "relation \"tests\" does not exist"},
                 {"no key sequence", dbUrl, "relation \"tests_seq\" does not exist"}};
    const QStringList args{kExamples + "/base-steps.kvt", "--serial", "SN-10", "--hardware-version", "A", "--db"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TProgramRun run = Run(tester, args + QStringList{c.url});
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_TRUE(Contains(run.err, "lumora-run: database " + c.url.toStdString() + ": the result tables are not there ("))
            << run.err;
        EXPECT_TRUE(Contains(run.err, c.says)) << run.err;
        EXPECT_TRUE(Contains(run.err, "): run lumora-db init " + c.url.toStdString() + "\n")) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(tester.Heard(), "");
    }
    // The schema made again (what lumora-db init does): the record goes in.
    lumora::CreateSchema(results);
    const TProgramRun run = Run(tester, args + QStringList{dbUrl});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Count("tests"), "1");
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
        ASSERT_TRUE(waitFor("lumora-run: serial number: ")) << err.toStdString();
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

TEST(TerminalRunTest, AnAnswerTheRecordCannotHoldIsRefusedAndAskedAgainBeforeTheTesterHearsALine) {
    TSimTester tester("loopback,powered:0", {"--verbose"});
    ASSERT_TRUE(tester.Started());
    QTemporaryDir dir;
    const QString project = ProjectVariant(dir, kExamples, "base-steps.kvt", {{"PromptSerialNr", "1"}});
    ASSERT_FALSE(project.isEmpty());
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
    const QByteArray question = "lumora-run: serial number: ";
    ASSERT_TRUE(waitFor(question)) << err.toStdString();
    terminal.Write("SN-0123456789-0123456789\n");
    ASSERT_TRUE(waitFor("the record holds at most 22\n" + question)) << err.toStdString();
    EXPECT_TRUE(err.contains("lumora-run: the serial number \"SN-0123456789-0123456789\" is 24 characters"))
        << err.toStdString();
    EXPECT_EQ(tester.Heard(), "");
    terminal.Write("SN-T2\n");
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(ReadJson(dir.filePath("run.json"))["runs"].toArray()[0].toObject()["serial"].toString(), "SN-T2");
    EXPECT_TRUE(Contains(tester.Heard(), "tester[0] < #R0"));
}

// The outputs are checked before the run; one whose folder goes away while the unit is tested
// still ends in a report error once the run is over.
TEST(TerminalRunTest, AnOutputFolderGoneDuringTheRunEndsInAReportError) {
    TSimTester tester("loopback,powered:0");
    ASSERT_TRUE(tester.Started());
    QTemporaryDir dir;
    // The third step waits for the operator, while the folder goes.
    const QString project = ProjectVariant(dir, kExamples, "tester-steps.kvt",
                                           {{"Measurement3/TitleMessage", "Uwaga"}, {"Measurement3/Message", "Gotowe?"}});
    ASSERT_FALSE(project.isEmpty());
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    const QString json = dir.filePath("out/run.json");
    lumora::sim::TPty terminal;
    QProcess p;
    p.setProcessEnvironment(TesterEnvironment(tester));
    p.setStandardInputFile(QString::fromStdString(terminal.Path()));
    p.start(kRun, {project, "--port", "COM5", "--json", json});
    ASSERT_TRUE(p.waitForStarted(10000));
    QByteArray err;
    for (int i = 0; i < 300 && !err.contains("Uwaga: Gotowe?"); ++i) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    ASSERT_TRUE(err.contains("Uwaga: Gotowe?")) << err.toStdString();
    ASSERT_TRUE(QDir(dir.filePath("out")).removeRecursively());
    terminal.Write("\n");
    ASSERT_TRUE(p.waitForFinished(30000));
    err += p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 4) << err.toStdString();
    EXPECT_TRUE(err.contains((json + ": the JSON results could not be written").toUtf8())) << err.toStdString();
    EXPECT_TRUE(QString(p.readAllStandardOutput()).contains("PASS: 14 steps passed"));
}
