// What the station programs do when the station, not the unit, fails: a tester that is off or
// goes away, garbage on the line, a file a step needs that is missing. Such a run ends ERROR
// (lumora-run exits 5), says why, saves nothing and leaves the tester released; a unit out of
// limits still fails as before. Ctrl-C and SIGTERM end a step's long wait at once, and a run
// after a crashed one starts from a released tester.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <csignal>
#include <string>
#include <vector>

#include "StationTestSupport.h"
#include "platform/Application.h"

using namespace lumora;
using namespace lumora::test;

namespace {

const QString kRun = LUMORA_RUN_PROGRAM;
const QString kExamples = LUMORA_EXAMPLES;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The rows of a query on an SQLite file, columns joined by "|" (none when the file is missing).
std::vector<std::string> Rows(const QString& file, const QString& sql) {
    std::vector<std::string> rows;
    if (!QFile::exists(file)) return rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "outcome-peek");
        db.setDatabaseName(file);
        QSqlQuery q(db);
        if (db.open() && q.exec(sql))
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i) cells << (q.value(i).isNull() ? "NULL" : q.value(i).toString());
                rows.push_back(cells.join('|').toStdString());
            }
    }
    QSqlDatabase::removeDatabase("outcome-peek");
    return rows;
}

QJsonObject FirstRun(const QString& jsonFile) {
    QFile f(jsonFile);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object()["runs"].toArray()[0].toObject();
}

class StationErrorTest : public ::testing::Test {
protected:
    QString File(const char* name) const { return dir.filePath(name); }
    QStringList Outputs() const { return {"--db", "sqlite:" + File("results.db"), "--json", File("run.json")}; }
    // lumora-run started (not awaited) on the simulated tester as COM5.
    void Start(QProcess& p, const TSimTester& tester, QStringList args) {
        p.setProcessEnvironment(TesterEnvironment(tester));
        p.start(kRun, args << "--port" << "COM5" << "--serial" << "SN-E" << "--hardware-version" << "A");
        ASSERT_TRUE(p.waitForStarted(10000));
        p.closeWriteChannel();
    }
    // Reads the process's output until it holds `text` (at most 30 s).
    bool WaitForOutput(QProcess& p, QByteArray& out, const QByteArray& text) {
        for (int i = 0; i < 300 && !out.contains(text); ++i) {
            p.waitForReadyRead(100);
            out += p.readAllStandardOutput();
        }
        return out.contains(text);
    }
    QTemporaryDir dir;
};

TEST_F(StationErrorTest, EachFailureEndsWithItsOutcomeAndReasonAndOnlyAJudgedUnitIsSaved) {
    // (A file a step needs that is missing is refused before the run, by the project checker:
    // RunProgramTest; the step's own station error for it is in the programmer step's tests.)
    const struct {
        const char* name;
        QString wiring;
        QStringList sim;
        QString project;
        int exit;
        const char* line;     // a step line, or the summary
        const char* reason;   // in the run's reason
        bool saved;
        bool releasedAfter;   // the tester answers and is back at channel 0, unlocked
    } cases[] = {
        {"the tester switched off", "loopback,powered:0", {"--silent"}, kExamples + "/tester-steps.kvt", 5,
         "ERROR: 14 not run", R"(tester did not answer "#R0" with "#ROK" on COM5 within 500 ms)", false, false},
        {"garbage from the tester", "loopback,powered:0", {"--fault", "#Z=garbage*0"}, kExamples + "/tester-steps.kvt",
         5, "  2  ERROR  Power (Z) 123", R"(step 2 Power (Z) 123: tester answered ")", false, true},
        {"a wrong acknowledgement", "loopback,powered:0", {"--fault", "#Z=wrong*0"}, kExamples + "/tester-steps.kvt", 5,
         "  2  ERROR  Power (Z) 123", R"(on COM5, expected "#ZOK")", false, true},
        {"the unit out of limits", "loopback,powered:0,stuck:0", {}, kExamples + "/tester-steps.kvt", 1,
         " 12  FAIL  DigitalIn (C?) 114", R"(step 12 DigitalIn (C?) 114: the unit gave "Wynik=0", expected "Wynik=1")", true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(File("results.db"));
        QFile::remove(File("run.json"));
        TSimTester tester(c.wiring, c.sim);
        ASSERT_TRUE(tester.Started());
        const TProgramRun run = RunProgram(kRun, QStringList{c.project, "--port", "COM5", "--serial", "SN-E",
                                                             "--hardware-version", "A"} + Outputs(),
                                           TesterEnvironment(tester));
        EXPECT_EQ(run.exitCode, c.exit) << run.err;
        EXPECT_TRUE(Contains(run.out, c.line)) << run.out;
        const QJsonObject json = FirstRun(File("run.json"));
        EXPECT_EQ(json["verdict"].toString(), c.exit == 5 ? "ERROR" : "FAIL");
        EXPECT_TRUE(Contains(json["reason"].toString().toStdString(), c.reason)) << json["reason"].toString().toStdString();
        EXPECT_EQ(SchemaErrors(File("run.json"), LUMORA_RUN_SCHEMA), "");
        // A station error never becomes a record of the unit; a failed unit is recorded.
        const auto tests = Rows(File("results.db"), "SELECT report_number, result FROM tests");
        EXPECT_EQ(tests, c.saved ? std::vector<std::string>{"SN-E|F"} : std::vector<std::string>{});
        if (c.exit == 5) {
            EXPECT_TRUE(Contains(run.err, "station error: the unit was not judged")) << run.err;
        }
        if (c.releasedAfter) {
            EXPECT_TRUE(Contains(tester.State(), "channel=0 locked=0")) << tester.State();
        }
    }
}

TEST_F(StationErrorTest, TheStepsDebugLogGoesWhereTheOptionSays) {
    TSimTester tester("loopback,powered:0", {"--fault", "#Z=wrong*0"});
    ASSERT_TRUE(tester.Started());
    const QString logs = File("logs");
    const TProgramRun run = RunProgram(kRun, {kExamples + "/tester-steps.kvt", "--port", "COM5", "--serial", "SN-D",
                                              "--debug-log", logs},
                                       TesterEnvironment(tester));
    EXPECT_EQ(run.exitCode, 5) << run.err;
    QFile log(logs + "/Debug.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << run.err;
    const std::string entries = log.readAll().toStdString();
    EXPECT_TRUE(Contains(entries, "Power (Z) 123\r\nBlad 1 ZOK - #ERR")) << entries;
    // A folder that cannot be written is refused before anything is tested.
    QFile blocker(File("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const TProgramRun refused = RunProgram(kRun, {kExamples + "/tester-steps.kvt", "--port", "COM5", "--serial",
                                                  "SN-D", "--debug-log", File("blocker") + "/logs"},
                                           TesterEnvironment(tester));
    EXPECT_EQ(refused.exitCode, 2) << refused.err;
    EXPECT_TRUE(Contains(refused.err, "debug log")) << refused.err;
}

TEST_F(StationErrorTest, ARunThatStopsOnAFailureRecordsTheStepsItDidNotRunAsNotRun) {
    TSimTester tester("loopback,powered:0,stuck:0");
    ASSERT_TRUE(tester.Started());
    const QString project = ProjectVariant(dir, kExamples, "tester-steps.kvt", {{"StopOnError", "1"}});
    const TProgramRun run = RunProgram(
        kRun, QStringList{project, "--port", "COM5", "--serial", "SN-S", "--hardware-version", "A"} + Outputs(),
        TesterEnvironment(tester));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Contains(run.out, "FAIL: 1 failed, 2 not run")) << run.out;
    // The run's record: the failed step with its verdict, the two it never reached with no value
    // and no instrument (NULL), nothing of an earlier run.
    EXPECT_EQ(Rows(File("results.db"),
                   "SELECT measurement_no, verdict, coalesce(value_string, value_float), indicator_id FROM test_measurements "
                   "WHERE measurement_no >= 12 ORDER BY measurement_no"),
              (std::vector<std::string>{"12|FAIL|0|SIMTRON, M45, 123456, 1.7", "13|NOT RUN|NULL|NULL",
                                        "14|NOT RUN|NULL|NULL"}));
    EXPECT_EQ(Rows(File("results.db"), "SELECT count(*) FROM test_measurements WHERE verdict = 'PASS'"),
              std::vector<std::string>{"11"});
}

TEST_F(StationErrorTest, ATesterUnpluggedMidStepEndsTheRunAsAnErrorAtOnce) {
    // The meter sample's steps take seconds each; the tester goes away during the second.
    TSimTester tester("fixed", {"--meter", "1", "--meter", "2", "--meter", "3", "--meter-set", "3:value:VDC=0.0055"});
    ASSERT_TRUE(tester.Started());
    QProcess p;
    Start(p, tester, QStringList{kExamples + "/meter-steps.kvt"} + Outputs());
    QByteArray out;
    ASSERT_TRUE(WaitForOutput(p, out, "  1  PASS")) << out.toStdString();
    const auto killed = TickCount64();
    tester.Kill();
    ASSERT_TRUE(p.waitForFinished(60000));
    // Five more meter steps, each timing out on a dead line, would take far longer than this.
    EXPECT_LT(TickCount64() - killed, 30000);
    out += p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 5) << p.readAllStandardError().toStdString();
    EXPECT_TRUE(Contains(out.toStdString(), "tester line COM5 lost")) << out.toStdString();
    EXPECT_TRUE(Contains(out.toStdString(), "ERROR: 1 station error")) << out.toStdString();
    EXPECT_TRUE(Rows(File("results.db"), "SELECT * FROM tests").empty());
}

TEST_F(StationErrorTest, ASignalEndsALongWaitAtOnceAndReleasesTheTester) {
    // Step 3 routes the tester's line to channel 2 and then waits a minute.
    const QString project = ProjectVariant(dir, kExamples, "tester-steps.kvt",
                                           {{"Measurement3/Numer", "2"}, {"Measurement3/Wait", "60000"}});
    ASSERT_FALSE(project.isEmpty());
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        QFile::remove(File("results.db"));
        TSimTester tester("loopback,powered:0");
        ASSERT_TRUE(tester.Started());
        QProcess p;
        Start(p, tester, QStringList{project} + Outputs());
        QByteArray out;
        ASSERT_TRUE(WaitForOutput(p, out, "  2  PASS")) << out.toStdString();
        // The step has routed the line and is waiting.
        for (int i = 0; i < 100 && !Contains(tester.State(), "channel=2"); ++i) WaitFor(20, false);
        ASSERT_TRUE(Contains(tester.State(), "channel=2")) << tester.State();
        const auto sent = TickCount64();
        ::kill(static_cast<pid_t>(p.processId()), signal);
        ASSERT_TRUE(p.waitForFinished(60000));
        // A bound only the minute's wait reaches (the run ends within a line's time-out).
        EXPECT_LT(TickCount64() - sent, 20000);
        out += p.readAllStandardOutput();
        EXPECT_EQ(p.exitCode(), 130);
        EXPECT_TRUE(Contains(out.toStdString(), "  3  CANCELLED  RSSet (R) 115")) << out.toStdString();
        EXPECT_TRUE(Contains(out.toStdString(), "CANCELLED: cancelled during step 3, 11 not run")) << out.toStdString();
        // Released before the program said CANCELLED, and nothing saved.
        EXPECT_TRUE(Contains(tester.State(), "channel=0 locked=0")) << tester.State();
        EXPECT_TRUE(Rows(File("results.db"), "SELECT * FROM tests").empty());
    }
}

TEST_F(StationErrorTest, ARunAfterACrashedOneStartsFromAReleasedTester) {
    TSimTester tester("loopback,powered:0");
    ASSERT_TRUE(tester.Started());
    // A run killed while step 3 holds the line on channel 2 (a crash: nothing releases it).
    const QString routed = ProjectVariant(dir, kExamples, "tester-steps.kvt",
                                          {{"Measurement3/Numer", "2"}, {"Measurement3/Wait", "60000"}});
    QProcess p;
    Start(p, tester, {routed});
    QByteArray out;
    ASSERT_TRUE(WaitForOutput(p, out, "  2  PASS")) << out.toStdString();
    for (int i = 0; i < 100 && !Contains(tester.State(), "channel=2"); ++i) WaitFor(20, false);
    p.kill();
    p.waitForFinished(10000);
    ASSERT_TRUE(Contains(tester.State(), "channel=2")) << tester.State();
    // The next run's first step asks its identity before anything routes the line: it must be
    // the tester's, not the instrument's left on channel 2.
    QTemporaryDir other;
    const QString plain = ProjectVariant(other, kExamples, "tester-steps.kvt", {{"Measurement1/Reset", "0"}});
    const TProgramRun run = RunProgram(
        kRun, QStringList{plain, "--port", "COM5", "--serial", "SN-C", "--hardware-version", "A"} + Outputs(),
        TesterEnvironment(tester));
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    const QJsonArray steps = FirstRun(File("run.json"))["steps"].toArray();
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps[0].toObject()["instrument"].toString(), "LUMORA, TESTER-SIM, 0001, 2.3");
    EXPECT_EQ(Rows(File("results.db"), "SELECT indicator_id FROM test_measurements WHERE measurement_no = 1"),
              std::vector<std::string>{"LUMORA, TESTER-SIM, 0001, 2.3"});
}

}  // namespace
