// The operator's station, offscreen, with a scripted operator: a scanned serial number runs the
// project on the simulated tester, the verdict shows and the record reaches the database; a
// database that is away keeps the record in the queue until it is back, and a record is in the
// database once whatever happened to the station between sending and noting it sent.
//
// This file includes the library as the station does (<lumora/...>), never by its source paths.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <lumora/platform/Application.h>
#include <lumora/platform/Database.h>
#include <lumora/platform/Palette.h>
#include <lumora/platform/Printer.h>
#include <lumora/database/Schema.h>
#include <lumora/platform/Prompt.h>

#include "Language.h"
#include "ResultQueue.h"
#include "ResultRecord.h"
#include "ResultSender.h"
#include "StationOptions.h"
#include "StationTestSupport.h"
#include "StationWindow.h"

using namespace lumora;
using namespace lumora::test;
using namespace station;

namespace {

const QString kExamples = LUMORA_EXAMPLES;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One value of a query on an SQLite file ("" when the query fails).
QString SqliteValue(const QString& file, const QString& sql) {
    QString value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "peek");
        db.setDatabaseName(file);
        QSqlQuery q(db);
        if (db.open() && q.exec(sql) && q.next()) value = q.value(0).toString();
    }
    QSqlDatabase::removeDatabase("peek");
    return value;
}

// Waits with the event loop running until the condition holds (at most ms).
bool Eventually(const std::function<bool()>& condition, int ms = 10000) {
    const auto deadline = TickCount64() + ms;
    while (!condition()) {
        if (TickCount64() > deadline) return false;
        WaitFor(20);
    }
    return true;
}

TRecordData SampleRecord(const QString& serial) {
    TRecordData r;
    r.RunId = NewRunId();
    r.TemplateId = "1";
    r.ReportNumber = serial;
    r.HardwareVersion = "A";
    r.StartDate = 46000.5;
    r.DurationInSec = 3;
    r.Result = true;
    r.Measurements = {{false, "1.5", "M1"}, {true, "Poprawny", "T"}};
    return r;
}

class StationTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAll();
        // The station's texts in English (their plurals come from the English catalogue).
        ASSERT_TRUE(InstallLanguage(*QCoreApplication::instance(), "en", nullptr));
        prompt = dynamic_cast<TScriptedPrompt*>(&Prompt());
        ASSERT_NE(prompt, nullptr);
        QString error;
        ASSERT_TRUE(queue.Open(dir.filePath("queue.db"), error)) << error.toStdString();
    }
    void TearDown() override {
        unsetenv("LUMORA_COM5");
        tester.reset();
    }
    // The simulated tester, wired as `wiring`, as COM5 (its line linked as `link` when given).
    bool StartTester(const char* wiring, const QStringList& extra = {}, const QString& link = {}) {
        tester.reset();
        tester = std::make_unique<TSimTester>(wiring, extra, link);
        if (!tester->Started()) return false;
        setenv("LUMORA_COM5", tester->Link().toLocal8Bit().constData(), 1);
        return true;
    }
    // The project with the hardware version its records need.
    QString Project(const char* sample) { return ProjectVariant(dir, kExamples, sample, {{"OracleWersja", "A"}}); }
    void Scan(TStationWindow& window, const char* serial) {
        // A scanner types the code and Enter, as a keyboard does.
        QTest::keyClicks(window.SerialField(), serial);
        QTest::keyClick(window.SerialField(), Qt::Key_Return);
    }
    QString Db() const { return dir.filePath("results.db"); }
    // Does `what` once while step `index` waits on the tester (at the first pass of the event loop
    // inside the step), whatever the machine's speed.
    static void DuringStep(TStationWindow& window, int index, std::function<void()> what) {
        auto shown = window.Box().OnEventBeforeRead;
        window.Box().OnEventBeforeRead = [&window, shown, index, what](TObject* sender, TTest* step, int at) {
            shown(sender, step, at);
            if (at == index) QTimer::singleShot(0, &window, what);
        };
    }

    QTemporaryDir dir;
    TScriptedPrompt* prompt = nullptr;
    TResultQueue queue;
    std::unique_ptr<TSimTester> tester;
};

TEST_F(StationTest, AScannedSerialRunsTheProjectShowsTheVerdictAndSavesTheRecord) {
    ASSERT_TRUE(StartTester("loopback,powered:0"));
    TResultSender sender(queue, "sqlite:" + Db(), 200);
    TStationSettings settings{Project("tester-steps.kvt"), "COM5", "sqlite:" + Db(), 200};
    TStationWindow window(settings, queue, sender);
    window.show();
    ASSERT_EQ(window.Steps()->rowCount(), 14);
    // The states each row goes through while the run is on.
    std::vector<QString> states;
    QObject::connect(window.Steps(), &QTableWidget::itemChanged, [&](QTableWidgetItem* item) {
        const QString state = QString::number(item->row() + 1) + item->text();
        if (item->column() == 3 && !item->text().isEmpty() && (states.empty() || states.back() != state))
            states.push_back(state);
    });
    Scan(window, "SN-100");
    EXPECT_EQ(window.Verdict()->text(), "PASS");
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[0], "1...");
    EXPECT_EQ(states[1], "1PASS");
    EXPECT_EQ(states.back(), "14PASS");
    EXPECT_EQ(window.Steps()->item(11, 4)->text(), "Wynik=1");
    EXPECT_EQ(window.Steps()->item(11, 6)->text(), "SIMTRON, M45, 123456, 1.7");
    // The record went through the queue to the database, and the field waits for the next unit.
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(SqliteValue(Db(), "SELECT report_number || result FROM tests"), "SN-100T");
    EXPECT_EQ(SqliteValue(Db(), "SELECT count(*) FROM test_measurements"), "14");
    EXPECT_TRUE(window.SerialField()->text().isEmpty());
    EXPECT_TRUE(window.DatabaseState()->text().contains("0 records waiting")) << window.DatabaseState()->text().toStdString();
    EXPECT_TRUE(prompt->History().empty());
}

TEST_F(StationTest, AFailingUnitShowsFailAndIsRecordedAsFailed) {
    ASSERT_TRUE(StartTester("loopback,powered:0,stuck:0"));
    TResultSender sender(queue, "sqlite:" + Db(), 200);
    TStationWindow window({Project("tester-steps.kvt"), "COM5", "sqlite:" + Db(), 200}, queue, sender);
    Scan(window, "SN-101");
    EXPECT_EQ(window.Verdict()->text(), "FAIL");
    EXPECT_EQ(window.Steps()->item(11, 3)->text(), "FAIL");
    EXPECT_EQ(SqliteValue(Db(), "SELECT report_number || result FROM tests"), "SN-101F");
}

TEST_F(StationTest, WithTheSettingAProjectWithoutATemplateIsRegisteredAtItsFirstScanOnly) {
    ASSERT_TRUE(StartTester("loopback,powered:0"));
    const struct {
        const char* name;
        bool setting;
        const char* templates;  // registered in the database after two scans
        const char* records;    // the records' template numbers
        const char* fileSays;   // the project file's key afterwards
    } cases[] = {{"setting on", true, "1", "1|1", "OracleTemplateNr=1\r\n"},
                 {"setting off", false, "0", "0|0", "OracleTemplateNr=0\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir here;
        const QString db = here.filePath("results.db");
        const QString project = ProjectVariant(here, kExamples, "base-steps.kvt",
                                               {{"OracleWersja", "A"}, {"OracleNrDok", "DOC-1"}, {"OraclePCBName", "LB"},
                                                {"OracleDeviceName", "Lamp"}});
        TResultQueue own;
        QString error;
        ASSERT_TRUE(own.Open(here.filePath("queue.db"), error)) << error.toStdString();
        TResultSender sender(own, "sqlite:" + db, 200);
        TStationSettings settings{project, "COM5", "sqlite:" + db, 200};
        settings.RegisterTemplate = c.setting;
        TStationWindow window(settings, own, sender);
        for (const char* serial : {"SN-R1", "SN-R2"}) {
            Scan(window, serial);
            EXPECT_EQ(window.Verdict()->text(), "PASS") << serial;
        }
        EXPECT_EQ(SqliteValue(db, "SELECT count(*) FROM test_templates"), c.templates);
        EXPECT_EQ(SqliteValue(db, "SELECT group_concat(test_template_id, '|') FROM (SELECT test_template_id FROM tests ORDER BY test_id)"),
                  c.records);
        QFile file(project);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains(c.fileSays));
    }
}

TEST_F(StationTest, TheOperatorsMessagesAndQuestionsComeAsDialogs) {
    ASSERT_TRUE(StartTester("loopback,powered:0"));
    // The inspector is asked for, and the third step shows a message first.
    const QString project = ProjectVariant(dir, kExamples, "tester-steps.kvt",
                                           {{"OracleWersja", "A"},
                                            {"PromptSPR", "1"},
                                            {"Measurement3/TitleMessage", "Uwaga"},
                                            {"Measurement3/Message", "Podlacz zasilanie"}});
    TResultSender sender(queue, "sqlite:" + Db(), 200);
    TStationWindow window({project, "COM5", "sqlite:" + Db(), 200}, queue, sender);
    prompt->QueueInput(AnsiString("Kowalski"));
    prompt->QueueMessageAnswer(mrOk);
    Scan(window, "SN-107");
    EXPECT_EQ(window.Verdict()->text(), "PASS");
    ASSERT_EQ(prompt->History().size(), 2u);
    EXPECT_EQ(prompt->History()[0].kind, TScriptedPrompt::Shown::Input);
    EXPECT_EQ(prompt->History()[1].kind, TScriptedPrompt::Shown::Message);
    EXPECT_EQ(prompt->History()[1].text, "Podlacz zasilanie");
    EXPECT_EQ(SqliteValue(Db(), "SELECT inspector_id FROM tests"), "Kowalski");

    // The next unit: the operator declines the message, which stops the run; nothing is recorded.
    prompt->ClearHistory();
    prompt->QueueMessageAnswer(mrCancel);
    Scan(window, "SN-108");
    EXPECT_EQ(window.Verdict()->text(), "CANCELLED");
    EXPECT_EQ(window.Steps()->item(2, 3)->text(), "CANCELLED");
    EXPECT_EQ(SqliteValue(Db(), "SELECT count(*) FROM tests"), "1");
}

TEST_F(StationTest, ATesterThatIsOffShowsAStationErrorAndStoresNothing) {
    ASSERT_TRUE(StartTester("loopback,powered:0", {"--silent"}));
    TResultSender sender(queue, "sqlite:" + Db(), 200);
    TStationWindow window({Project("tester-steps.kvt"), "COM5", "sqlite:" + Db(), 200}, queue, sender);
    Scan(window, "SN-OFF");
    EXPECT_EQ(window.Verdict()->text(), "ERROR");
    EXPECT_TRUE(window.VerdictReason()->text().contains(R"(tester did not answer "#R0" with "#ROK" on COM5)"))
        << window.VerdictReason()->text().toStdString();
    EXPECT_EQ(window.Steps()->item(0, 3)->text(), "not run");
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(SqliteValue(Db(), "SELECT count(*) FROM tests"), "");
}

TEST_F(StationTest, ATesterThatWentAwayAndCameBackIsOpenedAgainForTheNextScan) {
    const QString link = dir.filePath("tester");
    ASSERT_TRUE(StartTester("loopback,powered:0", {}, link));
    TResultSender sender(queue, "sqlite:" + Db(), 200);
    TStationWindow window({Project("tester-steps.kvt"), "COM5", "sqlite:" + Db(), 200}, queue, sender);
    Scan(window, "SN-201");
    ASSERT_EQ(window.Verdict()->text(), "PASS");
    // The adapter re-plugged: the simulator killed and started again on the same link.
    tester->Kill();
    ASSERT_TRUE(StartTester("loopback,powered:0", {}, link));
    Scan(window, "SN-202");
    EXPECT_EQ(window.Verdict()->text(), "PASS") << window.VerdictReason()->text().toStdString();
    EXPECT_TRUE(Eventually([&] { return SqliteValue(Db(), "SELECT count(*) FROM tests") == "2"; }));
    EXPECT_EQ(SqliteValue(Db(), "SELECT group_concat(result) FROM tests"), "T,T");
}

TEST_F(StationTest, CancelStopsTheRunAndRecordsNothing) {
    ASSERT_TRUE(StartTester("loopback,powered:0"));
    TResultSender sender(queue, "sqlite:" + Db(), 200);
    TStationWindow window({Project("tester-steps.kvt"), "COM5", "sqlite:" + Db(), 200}, queue, sender);
    // The operator presses Cancel while the first step waits.
    DuringStep(window, 1, [&window] {
        EXPECT_TRUE(window.CancelButton()->isEnabled());
        window.CancelButton()->click();
    });
    Scan(window, "SN-109");
    EXPECT_EQ(window.Verdict()->text(), "CANCELLED");
    EXPECT_EQ(window.Steps()->item(1, 3)->text(), "not run");  // the second step never ran
    // The tester is given back before the verdict shows.
    EXPECT_NE(tester->State().find("channel=0 locked=0"), std::string::npos) << tester->State();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(SqliteValue(Db(), "SELECT count(*) FROM tests"), "");
    EXPECT_FALSE(window.CancelButton()->isEnabled());
}

TEST_F(StationTest, ClosingTheWindowMidRunStopsTheRunThenCloses) {
    ASSERT_TRUE(StartTester("loopback,powered:0"));
    TResultSender sender(queue, "sqlite:" + Db(), 200);
    TStationWindow window({Project("tester-steps.kvt"), "COM5", "sqlite:" + Db(), 200}, queue, sender);
    window.show();
    bool refused = false;
    DuringStep(window, 1, [&] { refused = !window.close() && window.isVisible(); });
    Scan(window, "SN-111");
    EXPECT_TRUE(refused);  // not while the step ran
    EXPECT_EQ(window.Verdict()->text(), "CANCELLED");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.Steps()->item(1, 3)->text(), "not run");
}

TEST_F(StationTest, WhatStopsARunBeforeItStartsIsSaidInADialog) {
    ASSERT_TRUE(StartTester("loopback,powered:0"));
    const struct {
        const char* name;
        QString project, port;
        const char* says;
    } cases[] = {
        {"no hardware version for the record", kExamples + "/base-steps.kvt", "COM5", "set the project's key OracleWersja"},
        {"no tester line", Project("base-steps.kvt"), dir.filePath("no-tester"), "cannot be opened: Port nie istnieje"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompt->ClearHistory();
        TResultSender sender(queue, "sqlite:" + Db(), 200);
        TStationWindow window({c.project, c.port, "sqlite:" + Db(), 200}, queue, sender);
        Scan(window, "SN-110");
        ASSERT_EQ(prompt->Messages().size(), 1u);
        EXPECT_TRUE(prompt->Messages()[0].ToQString().contains(QString::fromUtf8(c.says)))
            << prompt->Messages()[0].ToUtf8();
        EXPECT_EQ(window.Verdict()->text(), "");
        EXPECT_EQ(queue.Count(), 0);
    }
}

TEST_F(StationTest, AProjectWithAnErrorIsNotOpenedAndNothingRuns) {
    ASSERT_TRUE(StartTester("loopback,powered:0", {"--verbose"}));
    QTemporaryDir other;
    const QString bad = ProjectVariant(other, kExamples, "base-steps.kvt", {{"OracleWersja", "A"}, {"Measurement2/ID", "199"}});
    ASSERT_FALSE(bad.isEmpty());
    TResultSender sender(queue, "sqlite:" + Db(), 200);
    {
        // Named at start: refused, every finding said; no project, so a scan runs nothing.
        TStationWindow window({bad, "COM5", "sqlite:" + Db(), 200}, queue, sender);
        ASSERT_EQ(prompt->Messages().size(), 1u);
        const QString said = prompt->Messages()[0].ToQString();
        EXPECT_TRUE(said.startsWith("The project " + bad + " has errors and is not opened:")) << said.toStdString();
        EXPECT_TRUE(said.contains("[Measurement2] ID: error: ID=199 is not a step type")) << said.toStdString();
        EXPECT_EQ(window.Box().Count(), 0);
        Scan(window, "SN-120");
        EXPECT_EQ(window.Verdict()->text(), "");
        EXPECT_EQ(tester->Heard(), "");
    }
    prompt->ClearHistory();
    // Opened over a good project: refused, and the good one stays and runs.
    TStationWindow window({Project("base-steps.kvt"), "COM5", "sqlite:" + Db(), 200}, queue, sender);
    ASSERT_EQ(window.Box().Count(), 3);
    EXPECT_FALSE(window.OpenProject(bad));
    EXPECT_EQ(prompt->Messages().size(), 1u);
    EXPECT_EQ(window.Box().Count(), 3);
    EXPECT_EQ(window.Box().Get(2)->Identyfikator(), 100);
    EXPECT_EQ(tester->Heard(), "");
    Scan(window, "SN-121");
    EXPECT_EQ(window.Verdict()->text(), "PASS");
}

TEST_F(StationTest, AScannedNumberTheRecordCannotHoldIsRefusedUnderTheFieldAndNothingRuns) {
    ASSERT_TRUE(StartTester("loopback,powered:0", {"--verbose"}));
    TResultSender sender(queue, "sqlite:" + Db(), 200);
    TStationWindow window({Project("base-steps.kvt"), "COM5", "sqlite:" + Db(), 200}, queue, sender);
    const struct {
        const char* name;
        QString typed;  // as the scanner types it; set at once when it is no key's
        bool keys;
        const char* says;
    } cases[] = {
        {"too long", "SN-0123456789-0123456789", true, "is 24 characters; the record holds at most 22"},
        {"blanks", "   ", true, "is blank"},
        {"not Windows-1250", "SN-日本語-😀", false, "which Windows-1250 cannot hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.keys) {
            Scan(window, c.typed.toUtf8().constData());
        } else {
            window.SerialField()->setText(c.typed);
            QTest::keyClick(window.SerialField(), Qt::Key_Return);
        }
        // The field says why, is marked, and keeps the number selected for the next scan.
        EXPECT_FALSE(window.SerialProblem()->isHidden());
        EXPECT_TRUE(window.SerialProblem()->text().startsWith("Serial number not accepted: "))
            << window.SerialProblem()->text().toStdString();
        EXPECT_TRUE(window.SerialProblem()->text().contains(c.says)) << window.SerialProblem()->text().toStdString();
        EXPECT_TRUE(window.SerialField()->property("refused").toBool());
        EXPECT_EQ(window.SerialField()->selectedText(), c.typed);
        // Nothing ran.
        EXPECT_EQ(window.Verdict()->text(), "");
        EXPECT_EQ(tester->Heard(), "");
        EXPECT_TRUE(prompt->History().empty());
    }
    // The next scan replaces the refused number and runs.
    Scan(window, "SN-0123456789-01234567");
    EXPECT_EQ(window.Verdict()->text(), "PASS");
    EXPECT_TRUE(window.SerialProblem()->isHidden());
    EXPECT_FALSE(window.SerialField()->property("refused").toBool());
    EXPECT_EQ(SqliteValue(Db(), "SELECT report_number FROM tests"), "SN-0123456789-01234567");
}

TEST_F(StationTest, AnInspectorTheRecordCannotHoldIsRefusedInADialogAndNothingRuns) {
    ASSERT_TRUE(StartTester("loopback,powered:0", {"--verbose"}));
    const QString project = ProjectVariant(dir, kExamples, "base-steps.kvt", {{"OracleWersja", "A"}, {"PromptSPR", "1"}});
    TResultSender sender(queue, "sqlite:" + Db(), 200);
    TStationWindow window({project, "COM5", "sqlite:" + Db(), 200}, queue, sender);
    prompt->QueueInput(AnsiString("Kowalski-Nowak"));
    Scan(window, "SN-112");
    ASSERT_EQ(prompt->Messages().size(), 1u);
    EXPECT_TRUE(prompt->Messages()[0].ToQString().startsWith("Not accepted: the inspector \"Kowalski-Nowak\" "
                                                             "is 14 characters; the record holds at most 10"))
        << prompt->Messages()[0].ToUtf8();
    EXPECT_EQ(window.Verdict()->text(), "");
    EXPECT_EQ(tester->Heard(), "");
    // Asked again at the next Enter.
    prompt->QueueInput("Kowalski"_ansi);
    QTest::keyClick(window.SerialField(), Qt::Key_Return);
    EXPECT_EQ(window.Verdict()->text(), "PASS");
    EXPECT_EQ(SqliteValue(Db(), "SELECT report_number || ' ' || inspector_id FROM tests"), "SN-112 Kowalski");
}

// The band across the top says, from across the room, whether records can reach the database,
// how many wait and how many the database refused for good; its "state" gives its colour.
TEST_F(StationTest, TheStatusBandSaysTheDatabasesStateAndTheRecordsWaitingAndRefused) {
    {
        QFile notes(dir.filePath("notes.db"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("station notes, not a database\n");
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
        db.setDatabaseName(dir.filePath("other.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE inventory (part TEXT)"));
    }
    QSqlDatabase::removeDatabase("other");
    const QString tooLong = "SN-0123456789-0123456789";  // a record the database refuses for good
    const struct {
        const char* name;
        QString url;
        QStringList queued;  // records waiting before the station starts
        const char* shows;
        const char* state;
        const char* why;  // under the headline
    } cases[] = {
        {"no database set", "", {"SN-1"}, "Database: none set  ·  1 record waiting", "off", "no database is set"},
        {"a new SQLite file gets the schema", "sqlite:" + Db(), {}, "Database: ready  ·  0 records waiting", "ready", ""},
        {"records sent at start", "sqlite:" + dir.filePath("sent.db"), {"SN-2", "SN-3"},
         "Database: ready  ·  0 records waiting", "ready", ""},
        {"a record refused for good", "sqlite:" + dir.filePath("refusing.db"), {"SN-4", tooLong},
         "Database: ready  ·  0 records waiting  ·  1 refused", "error", "EReportNumberTooLong"},
        {"no result tables", "sqlite:" + dir.filePath("other.db"), {"SN-5"},
         "Database: no result tables (lumora-db init)  ·  1 record waiting", "error", "run lumora-db init sqlite:"},
        {"not a database", "sqlite:" + dir.filePath("notes.db"), {}, "Database: no connection  ·  0 records waiting",
         "error", "file is not a database"},
        {"no server", "postgresql://nobody@127.0.0.1:1/none", {"SN-6", "SN-7"},
         "Database: no connection  ·  2 records waiting", "error", "database postgresql://"},
        {"not a database URL", "mysql://station@db/results", {}, "Database: wrong address  ·  0 records waiting",
         "error", "Unsupported connection string"},
        {"a bare word", "foo", {}, "Database: wrong address  ·  0 records waiting", "error", "foo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir own;
        TResultQueue q;
        QString error;
        ASSERT_TRUE(q.Open(own.filePath("queue.db"), error)) << error.toStdString();
        for (const QString& serial : c.queued) ASSERT_TRUE(q.Enqueue(SampleRecord(serial), error, c.url));
        TResultSender sender(q, c.url, 200);
        TStationWindow window({Project("base-steps.kvt"), "COM5", c.url, 200}, q, sender);
        if (!c.url.isEmpty()) {
            EXPECT_TRUE(window.DatabaseState()->text().startsWith("Database: checking...")) << window.DatabaseState()->text().toStdString();
            EXPECT_EQ(window.DatabaseState()->property("state").toString(), "waiting");
        }
        // What the station does at its start.
        sender.SendPending();
        EXPECT_EQ(window.DatabaseState()->text(), QString::fromUtf8(c.shows)) << window.DatabaseState()->text().toStdString() << " | " << window.DatabaseReason()->text().toStdString();
        EXPECT_EQ(window.DatabaseState()->property("state").toString(), c.state);
        EXPECT_TRUE(window.DatabaseReason()->text().contains(c.why)) << window.DatabaseReason()->text().toStdString();
        EXPECT_TRUE(window.DatabaseState()->font().pointSize() >= 20);
    }
}

// The band on a PostgreSQL server: a database without the result tables, then with them, then
// a record made and sent while the band watches.
TEST_F(StationTest, TheStatusBandFollowsAPostgreSQLDatabaseFromNoTablesToReady) {
    const char* cluster = std::getenv("LUMORA_TEST_PG");
    if (!cluster || !*cluster) GTEST_SKIP() << "LUMORA_TEST_PG is not set: no PostgreSQL cluster (scripts/pg-test-cluster start DIR)";
    auto exec = [](TDatabase& db, const std::string& sql) {
        TQuery q;
        q.SetDatabaseName(db.DatabaseName());
        q.SetSQL(AnsiString(sql.c_str()));
        q.ExecSQL();
    };
    TDatabase admin;
    admin.SetConnectionString(cluster);
    admin.Open();
    const std::string name = "lumora_station" + std::to_string(getpid());
    exec(admin, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    exec(admin, "CREATE DATABASE " + name);
    const QString url = QString(cluster) + "&dbname=" + QString::fromStdString(name);
    ASSERT_TRUE(StartTester("loopback,powered:0"));
    {
        TResultSender sender(queue, url, 200);
        TStationWindow window({Project("base-steps.kvt"), "COM5", url, 200}, queue, sender);
        sender.SendPending();
        EXPECT_EQ(window.DatabaseState()->text(), "Database: no result tables (lumora-db init)  ·  0 records waiting");
        EXPECT_EQ(window.DatabaseState()->property("state").toString(), "error");
        EXPECT_TRUE(window.DatabaseReason()->text().contains("run lumora-db init postgresql://"))
            << window.DatabaseReason()->text().toStdString();
        Scan(window, "SN-PG-1");
        EXPECT_EQ(window.Verdict()->text(), "PASS");
        EXPECT_EQ(window.DatabaseState()->text(), "Database: no result tables (lumora-db init)  ·  1 record waiting");
        {
            TDatabase results;
            results.SetConnectionString(AnsiString::FromQString(url));
            results.Open();
            CreateSchema(results);
        }
        // The sender's next look.
        sender.SendPending();
        EXPECT_EQ(window.DatabaseState()->text(), "Database: ready  ·  0 records waiting");
        EXPECT_EQ(window.DatabaseState()->property("state").toString(), "ready");
        EXPECT_EQ(window.DatabaseReason()->text(), "");
    }
    exec(admin, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

TEST_F(StationTest, ADatabaseWithoutTheResultTablesQueuesTheRecordsUntilItHasThem) {
    ASSERT_TRUE(StartTester("loopback,powered:0"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
        db.setDatabaseName(Db());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE inventory (part TEXT)"));
    }
    QSqlDatabase::removeDatabase("other");
    TResultSender sender(queue, "sqlite:" + Db(), 200);
    TStationWindow window({Project("base-steps.kvt"), "COM5", "sqlite:" + Db(), 200}, queue, sender);
    sender.SendPending();
    Scan(window, "SN-113");
    EXPECT_EQ(window.Verdict()->text(), "PASS");
    EXPECT_EQ(queue.Count(), 1);
    EXPECT_TRUE(window.DatabaseState()->text().contains("no result tables")) << window.DatabaseState()->text().toStdString();
    // The schema is made (lumora-db init): the next attempt sends the record.
    {
        TDatabase db;
        db.SetConnectionString(AnsiString::FromQString("sqlite:" + Db()));
        db.Open();
        CreateSchema(db);
    }
    ASSERT_TRUE(Eventually([&] { return queue.Count() == 0; }));
    EXPECT_TRUE(window.DatabaseState()->text().startsWith("Database: ready")) << window.DatabaseState()->text().toStdString();
    EXPECT_EQ(SqliteValue(Db(), "SELECT report_number FROM tests"), "SN-113");
}

TEST_F(StationTest, ADatabaseAwayKeepsTheRecordQueuedUntilItIsBackThenSendsItOnce) {
    ASSERT_TRUE(StartTester("loopback,powered:0"));
    // The database's folder is not there yet: it cannot be opened.
    const QString later = dir.filePath("later/results.db");
    TResultSender sender(queue, "sqlite:" + later, 200);
    TStationWindow window({Project("base-steps.kvt"), "COM5", "sqlite:" + later, 200}, queue, sender);
    Scan(window, "SN-102");
    EXPECT_EQ(window.Verdict()->text(), "PASS");
    EXPECT_EQ(queue.Count(), 1);
    EXPECT_TRUE(window.DatabaseState()->text().contains("no connection")) << window.DatabaseState()->text().toStdString();
    EXPECT_TRUE(window.DatabaseState()->text().contains("1 record waiting"));
    // Attempts come and go while it is away; the record stays.
    WaitFor(600);
    EXPECT_EQ(queue.Count(), 1);
    // Back: the next attempt sends it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("later"));
    ASSERT_TRUE(Eventually([&] { return queue.Count() == 0; }));
    EXPECT_TRUE(window.DatabaseState()->text().contains("0 records waiting"));
    EXPECT_TRUE(window.DatabaseState()->text().startsWith("Database: ready"));
    sender.SendPending();
    EXPECT_EQ(SqliteValue(later, "SELECT count(*) FROM tests WHERE report_number = 'SN-102'"), "1");
}

TEST_F(StationTest, ARecordSavedButNotYetTakenOutOfTheQueueIsNotSentAgain) {
    // The station ended between the database's commit and the queue's delete.
    const TRecordData record = SampleRecord("SN-103");
    QString error;
    ASSERT_TRUE(queue.Enqueue(record, error));
    ASSERT_TRUE(queue.Enqueue(record, error));  // queued twice under one run id: one copy
    EXPECT_EQ(queue.Count(), 1);
    {
        TDatabase db;
        db.SetConnectionString(AnsiString::FromQString("sqlite:" + Db()));
        SaveRecord(record, db);
    }
    TResultSender sender(queue, "sqlite:" + Db(), 200);
    sender.SendPending();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(SqliteValue(Db(), "SELECT count(*) FROM tests WHERE report_number = 'SN-103'"), "1");
    EXPECT_EQ(SqliteValue(Db(), "SELECT count(*) FROM test_measurements"), "2");
}

TEST_F(StationTest, AnUnreadableQueueEntryIsPutAsideAndDoesNotHoldUpTheOthers) {
    QString error;
    ASSERT_TRUE(queue.Enqueue(SampleRecord("SN-104"), error));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "spoil");
        db.setDatabaseName(dir.filePath("queue.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("INSERT INTO queue (run_id, queued_at, record) VALUES ('x', 'now', '{\"run_id\": 5')"));
    }
    QSqlDatabase::removeDatabase("spoil");
    ASSERT_TRUE(queue.Enqueue(SampleRecord("SN-105"), error));
    TResultSender sender(queue, "sqlite:" + Db(), 200);
    sender.SendPending();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.RefusedCount(), 1);
    EXPECT_TRUE(sender.LastRefusal().startsWith("record x refused: the queued record cannot be read")) << sender.LastRefusal().toStdString();
    EXPECT_EQ(SqliteValue(Db(), "SELECT count(*) FROM tests"), "2");
}

// A record the database can never take (a serial number longer than its field) moves to the
// refused table with the reason and the records behind it are sent; put back after the mend, it
// goes in. A record refused while the database answers is put aside after a few attempts.
TEST_F(StationTest, ARecordTheDatabaseRefusesForGoodIsPutAsideAndTheNextAreSent) {
    QString error;
    TRecordData tooLong = SampleRecord("SN-0123456789-0123456789");
    ASSERT_TRUE(queue.Enqueue(tooLong, error));
    ASSERT_TRUE(queue.Enqueue(SampleRecord("SN-201"), error));
    TResultSender sender(queue, "sqlite:" + Db(), 200);
    sender.SendPending();
    EXPECT_EQ(queue.Count(), 0);
    const auto refused = queue.RefusedEntries(error);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].RunId, tooLong.RunId);
    EXPECT_TRUE(refused[0].Reason.contains("EReportNumberTooLong")) << refused[0].Reason.toStdString();
    EXPECT_EQ(SqliteValue(Db(), "SELECT group_concat(report_number) FROM tests"), "SN-201");
    EXPECT_EQ(sender.State(), TDatabaseState::Ready);

    // The database refuses every measurement while it answers: tried, then put aside; the
    // record after it is tried each time too.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "break");
        db.setDatabaseName(Db());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TRIGGER broken BEFORE INSERT ON test_measurements WHEN NEW.indicator_id = 'M1' "
                           "BEGIN SELECT RAISE(ABORT, 'refused by a rule'); END"));
    }
    QSqlDatabase::removeDatabase("break");
    TRecordData ruled = SampleRecord("SN-202");
    ASSERT_TRUE(queue.Enqueue(ruled, error));
    for (int i = 1; i <= TResultSender::kAttemptsBeforeRefusal; ++i) {
        EXPECT_EQ(queue.Count(), 1) << i;
        sender.SendPending();
    }
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.RefusedCount(), 2);
    EXPECT_TRUE(sender.LastRefusal().contains("refused by a rule")) << sender.LastRefusal().toStdString();

    // Mended and put back: sent once.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "mend");
        db.setDatabaseName(Db());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("DROP TRIGGER broken"));
    }
    QSqlDatabase::removeDatabase("mend");
    ASSERT_TRUE(queue.Requeue(ruled.RunId, error)) << error.toStdString();
    sender.SendPending();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.RefusedCount(), 1);
    EXPECT_EQ(SqliteValue(Db(), "SELECT count(*) FROM tests WHERE report_number = 'SN-202'"), "1");
}

// One queue per tester: a second program on it is refused, naming the first; a queue file an
// older version left is taken over once.
TEST_F(StationTest, AQueueIsHeldByOneProgramAndAnOlderQueueIsTakenOver) {
    const QString config = dir.filePath("config");
    ASSERT_TRUE(QDir().mkpath(config));
    QString error;
    {
        TResultQueue legacy;
        ASSERT_TRUE(legacy.Open(config + "/station-queue.db", error, false)) << error.toStdString();
        ASSERT_TRUE(legacy.Enqueue(SampleRecord("SN-301"), error));
    }
    const QString file = TResultQueue::FileFor(config, "COM5");
    EXPECT_EQ(QFileInfo(file).fileName(), "queue-COM5.db");
    EXPECT_EQ(QFileInfo(TResultQueue::FileFor(config, "/dev/serial/by-id/usb-X if00")).fileName(),
              "queue-dev-serial-by-id-usb-X-if00.db");
    TResultQueue first;
    ASSERT_TRUE(first.Open(file, error)) << error.toStdString();
    EXPECT_EQ(first.Count(), 1);
    EXPECT_FALSE(QFileInfo::exists(config + "/station-queue.db"));
    // The station as a second program on the same tester.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUMORA_CONFIG_DIR", config);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const TProgramRun second = RunProgram(LUMORA_STATION_PROGRAM, {"--port", "COM5"}, env, 30000);
    EXPECT_EQ(second.exitCode, 2);
    EXPECT_TRUE(Contains(second.err, "queue-COM5.db is in use by")) << second.err;
    EXPECT_TRUE(Contains(second.err, "(process " + std::to_string(QCoreApplication::applicationPid()))) << second.err;
    // Nor a second queue object in this program.
    TResultQueue again;
    EXPECT_FALSE(again.Open(file, error));
}

// The station as a program, killed while its send waits on a database another connection holds:
// the record stays queued, nothing of it is in the database, and after the restart it is there
// once.
TEST_F(StationTest, AStationKilledWhileSendingSendsTheRecordOnceAfterItsRestart) {
    const QString config = dir.filePath("config");
    ASSERT_TRUE(QDir().mkpath(config));
    // The station holds its queue; the test only looks into it.
    TResultQueue stationQueue;
    QString error;
    ASSERT_TRUE(stationQueue.Open(TResultQueue::FileFor(config, dir.filePath("no-tester")), error, false)) << error.toStdString();
    ASSERT_TRUE(stationQueue.Enqueue(SampleRecord("SN-106"), error));
    {
        // The database exists with an older record.
        TDatabase db;
        db.SetConnectionString(AnsiString::FromQString("sqlite:" + Db()));
        SaveRecord(SampleRecord("SN-OLD"), db);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUMORA_CONFIG_DIR", config);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const QStringList args{"--db", "sqlite:" + Db(), "--port", dir.filePath("no-tester")};

    {
        // Another writer holds the database while the station sends.
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
        holder.setDatabaseName(Db());
        ASSERT_TRUE(holder.open());
        QSqlQuery q(holder);
        ASSERT_TRUE(q.exec("BEGIN IMMEDIATE"));
        QProcess station;
        station.setProcessEnvironment(env);
        station.start(LUMORA_STATION_PROGRAM, args);
        ASSERT_TRUE(station.waitForStarted(10000));
        WaitFor(1500, false);
        ::kill(static_cast<pid_t>(station.processId()), SIGKILL);
        ASSERT_TRUE(station.waitForFinished(10000));
        ASSERT_TRUE(q.exec("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase("holder");
    EXPECT_EQ(SqliteValue(Db(), "SELECT count(*) FROM tests WHERE report_number = 'SN-106'"), "0");
    EXPECT_EQ(stationQueue.Count(), 1);

    QProcess station;
    station.setProcessEnvironment(env);
    station.start(LUMORA_STATION_PROGRAM, args);
    ASSERT_TRUE(station.waitForStarted(10000));
    QByteArray out;
    ASSERT_TRUE(Eventually([&] {
        station.waitForReadyRead(50);
        out += station.readAllStandardOutput();
        return out.contains("lumora-station: queue 0\n");
    }, 30000)) << out.toStdString() << station.readAllStandardError().toStdString();
    station.terminate();
    station.waitForFinished(10000);
    EXPECT_EQ(SqliteValue(Db(), "SELECT count(*) FROM tests WHERE report_number = 'SN-106'"), "1");
    EXPECT_EQ(stationQueue.Count(), 0);
}

// Where the record's hardware version comes from: the station's (--hardware-version or the
// HardwareVersion setting) over the project's OracleWersja; without either, or with one the
// record cannot hold, nothing runs and the dialog names what to set.
TEST_F(StationTest, TheStationsHardwareVersionGoesOverTheProjectsAndARefusalNamesWhatToSet) {
    ASSERT_TRUE(StartTester("loopback,powered:0", {"--verbose"}));
    const struct {
        const char* name;
        const char* project;  // OracleWersja
        const char* station;  // the station's setting
        const char* recorded;  // empty: refused
        std::vector<const char*> says;
        bool database = true;  // else the record only waits in the queue, and needs it all the same
    } cases[] = {
        {"the project's", "A", "", "A", {}},
        {"the station's over the project's", "A", "B2", "B2", {}},
        {"the station's where the project has none", "", "C", "C", {}},
        {"the station's over one the record cannot hold", "VERSION-TOO-LONG", "D", "D", {}},
        {"neither", "", "", "", {"OracleWersja", "--hardware-version", "HardwareVersion setting"}},
        {"neither, with no database set", "", "", "", {"OracleWersja", "--hardware-version", "HardwareVersion setting"},
         false},
        {"the project's too long", "VERSION-TOO-LONG", "", "",
         {"is 16 characters; the record holds at most 10", "the project's key OracleWersja", "--hardware-version"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompt->ClearHistory();
        QTemporaryDir own;
        const QString project = ProjectVariant(own, kExamples, "base-steps.kvt", {{"OracleWersja", c.project}});
        const QString db = c.database ? "sqlite:" + own.filePath("results.db") : QString();
        TResultSender sender(queue, db, 200);
        TStationSettings settings{project, "COM5", db, 200};
        settings.HardwareVersion = c.station;
        TStationWindow window(settings, queue, sender);
        const QString serial = QString("SN-HW-%1").arg(++n);
        tester->Heard();  // what the runs before said
        Scan(window, serial.toUtf8().constData());
        if (*c.recorded) {
            EXPECT_EQ(window.Verdict()->text(), "PASS");
            EXPECT_TRUE(prompt->Messages().empty());
            EXPECT_EQ(SqliteValue(own.filePath("results.db"), "SELECT hardware_version FROM tests"), c.recorded);
            continue;
        }
        ASSERT_EQ(prompt->Messages().size(), 1u);
        const QString said = prompt->Messages()[0].ToQString();
        for (const char* part : c.says) EXPECT_TRUE(said.contains(part)) << said.toStdString();
        // The banner says the scan tested nothing, and the tester heard nothing.
        EXPECT_EQ(window.Verdict()->text(), "");
        EXPECT_EQ(window.VerdictFor()->text(), serial + ": not tested");
        EXPECT_EQ(window.VerdictReason()->text(), said);
        EXPECT_EQ(tester->Heard(), "");
        EXPECT_EQ(queue.Count(), 0);
    }
}

// The settings of a run: the [Station] section of settings.ini, each option over its setting.
TEST_F(StationTest, OptionsGoOverTheSettingsAndWhatARecordCannotHoldIsRefusedNamingTheOption) {
    const QString config = dir.filePath("config");
    ASSERT_TRUE(QDir().mkpath(config));
    const QByteArray oldConfig = qgetenv("LUMORA_CONFIG_DIR");
    qputenv("LUMORA_CONFIG_DIR", config.toLocal8Bit());
    auto stored = [&](const QByteArray& ini) {
        QFile f(config + "/settings.ini");
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write("[Station]\n" + ini) == ini.size() + 10;
    };
    const struct {
        const char* name;
        QByteArray ini;
        QStringList args;
        const char* station, *version;
        bool fullScreen;
        const char* problem;  // empty: none
    } cases[] = {
        {"defaults", "", {}, "", "", false, ""},
        {"settings", "StationName=Line-3\nHardwareVersion=R2\nFullScreen=1\n", {}, "Line-3", "R2", true, ""},
        {"options over settings", "StationName=Line-3\nHardwareVersion=R2\n",
         {"--station", "Line-4", "--hardware-version=R5", "--fullscreen"}, "Line-4", "R5", true, ""},
        {"a version the record cannot hold", "", {"--hardware-version", "R-0123456789"}, "", "R-0123456789", false,
         "--hardware-version or the HardwareVersion setting: the hardware version \"R-0123456789\" is 12 characters"},
        {"a blank station name", "StationName=\" \"\n", {}, " ", "", false, "--station or the StationName setting:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(stored(c.ini));
        QString error;
        const auto options = ReadStationOptions(c.args, error);
        ASSERT_TRUE(options) << error.toStdString();
        const TStationSettings s = StationSettings(*options);
        EXPECT_EQ(s.StationName, *c.station ? QString(c.station) : DefaultStationName());
        EXPECT_EQ(s.HardwareVersion, c.version);
        EXPECT_EQ(s.FullScreen, c.fullScreen);
        const QString problem = StationSettingsProblem(s);
        EXPECT_EQ(problem.isEmpty(), !*c.problem) << problem.toStdString();
        if (*c.problem) EXPECT_TRUE(problem.startsWith(c.problem)) << problem.toStdString();
    }
    qputenv("LUMORA_CONFIG_DIR", oldConfig);
    const struct {
        QStringList args;
        const char* error;
    } wrong[] = {
        {{"--station"}, "--station needs a value"},
        {{"--hardware-version"}, "--hardware-version needs a value"},
        {{"--full-screen"}, "unknown option --full-screen"},
    };
    for (const auto& w : wrong) {
        QString error;
        EXPECT_FALSE(ReadStationOptions(w.args, error));
        EXPECT_EQ(error, w.error);
    }
}

// The program says what stops it at start, and its help, in the language chosen.
TEST_F(StationTest, TheProgramRefusesWhatTheRecordCannotHoldAtStartInTheLanguageChosen) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LUMORA_CONFIG_DIR", dir.filePath("config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LANG", "C");
    env.remove("LC_ALL");
    env.remove("LC_MESSAGES");
    const struct {
        const char* name;
        QStringList args;
        int exitCode;
        const char* out, *err;
    } cases[] = {
        {"help", {"--help"}, 0, "  --hardware-version V", ""},
        {"help in Polish", {"--help", "--language", "pl"}, 0, "użycie: lumora-station", ""},
        {"a hardware version too long", {"--hardware-version", "R-0123456789", "--port", dir.filePath("none")}, 2, "",
         "lumora-station: --hardware-version or the HardwareVersion setting: the hardware version"},
        {"a station name too long", {"--station", QString(65, 'S'), "--port", dir.filePath("none")}, 2, "",
         "lumora-station: --station or the StationName setting: "},
        {"an unknown option, in Polish", {"--full-screen", "--language=pl"}, 2, "",
         "lumora-station: nieznana opcja --full-screen (lumora-station --help podaje opcje)"},
        {"a value to a switch", {"--fullscreen=1"}, 2, "", "lumora-station: --fullscreen takes no value"},
        {"a language that is not one", {"--language", "de"}, 2, "", "\"de\" is not a language"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TProgramRun run = RunProgram(LUMORA_STATION_PROGRAM, c.args, env, 30000);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_TRUE(Contains(run.out, c.out)) << run.out;
        EXPECT_TRUE(Contains(run.err, c.err)) << run.err;
    }
}

// The verdict names the unit it belongs to and when it was given; a scan that starts nothing
// takes the last unit's verdict off the screen and says why.
TEST_F(StationTest, TheVerdictNamesItsUnitAndAnIgnoredScanTakesTheLastVerdictOff) {
    ASSERT_TRUE(StartTester("loopback,powered:0"));
    TResultSender sender(queue, "sqlite:" + Db(), 200);
    TStationWindow window({Project("base-steps.kvt"), "COM5", "sqlite:" + Db(), 200}, queue, sender);
    const struct {
        const char* name;
        const char* typed;
        const char* verdict;
        const char* belongsTo;  // a pattern
    } cases[] = {
        {"a unit", "SN-301", "PASS", "^Unit SN-301  ·  \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"},
        {"an empty Enter", "", "", "^Empty scan ignored: scan the unit's serial number$"},
        {"the next unit", "SN-302", "PASS", "^Unit SN-302  ·  \\d{4}-"},
        {"a number the record cannot hold", "SN-0123456789-0123456789", "",
         "^Serial number not accepted: nothing was tested$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scan(window, c.typed);
        EXPECT_EQ(window.Verdict()->text(), c.verdict);
        EXPECT_TRUE(QRegularExpression(c.belongsTo).match(window.VerdictFor()->text()).hasMatch())
            << window.VerdictFor()->text().toStdString();
        EXPECT_FALSE(window.VerdictFor()->isHidden());
    }

    // A scan during a run is said under the running unit's banner; the run goes on for it.
    window.SerialField()->clear();
    QString duringRun, fieldDuringRun, bannerDuringRun;
    QTimer::singleShot(0, &window, [&] {
        Scan(window, "SN-399");
        duringRun = window.VerdictReason()->text();
        fieldDuringRun = window.SerialField()->text();
        bannerDuringRun = window.Verdict()->text() + " " + window.VerdictFor()->text();
    });
    Scan(window, "SN-303");
    EXPECT_EQ(duringRun, "Scan ignored: the unit SN-303 is still being tested. Scan the next unit after its verdict.");
    EXPECT_EQ(fieldDuringRun, "SN-303");
    EXPECT_TRUE(bannerDuringRun.startsWith("TEST Unit SN-303  ·  testing since ")) << bannerDuringRun.toStdString();
    EXPECT_EQ(window.Verdict()->text(), "PASS");
    EXPECT_TRUE(window.VerdictFor()->text().startsWith("Unit SN-303  ·  ")) << window.VerdictFor()->text().toStdString();
    EXPECT_EQ(SqliteValue(Db(), "SELECT group_concat(report_number) FROM tests"), "SN-301,SN-302,SN-303");
}

// Each button is enabled only when it can act: the report's only for a finished run of the
// project that is open, not after a cancel or a run that stopped before its first step.
TEST_F(StationTest, ButtonsAreEnabledOnlyWhenTheyCanAct) {
    ASSERT_TRUE(StartTester("loopback,powered:0"));
    TResultSender sender(queue, "sqlite:" + Db(), 200);
    TStationWindow window({QString(), "COM5", "sqlite:" + Db(), 200}, queue, sender);
    auto buttons = [&window] {
        QStringList on;
        for (QPushButton* b : {window.OpenButton(), window.CancelButton(), window.PreviewButton(), window.PrintButton()})
            if (b->isEnabled()) on << b->text();
        return on.join(", ");
    };
    const QString idle = "Open project...", report = "Open project..., Report preview, Print report";
    EXPECT_EQ(buttons(), idle) << "no project";
    ASSERT_TRUE(window.OpenProject(Project("tester-steps.kvt")));
    EXPECT_EQ(buttons(), idle) << "loaded";
    QString running;
    QTimer::singleShot(0, &window, [&] { running = buttons(); });
    Scan(window, "SN-401");
    EXPECT_EQ(running, "Cancel") << "running";
    EXPECT_EQ(window.Verdict()->text(), "PASS");
    EXPECT_EQ(buttons(), report) << "finished";

    // Cancelled at the first step's start.
    window.Box().OnEventBeforeRead = [&window](TObject*, TTest*, int) { window.CancelButton()->click(); };
    Scan(window, "SN-402");
    EXPECT_EQ(window.Verdict()->text(), "CANCELLED");
    EXPECT_EQ(buttons(), idle) << "cancelled";
    window.Box().OnEventBeforeRead = nullptr;
    Scan(window, "SN-403");
    EXPECT_EQ(buttons(), report) << "finished again";

    // The tester gone before the first step: an error with no step run.
    tester->Kill();
    Scan(window, "SN-404");
    EXPECT_EQ(window.Verdict()->text(), "ERROR");
    EXPECT_EQ(buttons(), idle) << "error before any step";
    ASSERT_TRUE(StartTester("loopback,powered:0"));
    ASSERT_TRUE(window.OpenProject(Project("base-steps.kvt")));
    EXPECT_EQ(buttons(), idle) << "another project loaded";
}

// The report's PDF is offered as Raport_<serial>_<date>.pdf in the documents folder.
TEST_F(StationTest, TheReportsPdfIsNamedAfterTheUnitAndTheDayInTheDocumentsFolder) {
    const QDate day(2026, 12, 14);
    const struct {
        const char* serial;
        const char* file;
    } names[] = {
        {"SN-100", "Raport_SN-100_2026-12-14.pdf"},
        {"SN/12:3", "Raport_SN_12_3_2026-12-14.pdf"},
        {"A\\B*C?\"<>|", "Raport_A_B_C______2026-12-14.pdf"},
        {" ŻÓŁW 7.1 ", "Raport_ŻÓŁW_7.1_2026-12-14.pdf"},
        {"", "Raport_2026-12-14.pdf"},
    };
    for (const auto& n : names) EXPECT_EQ(ReportFileName(QString::fromUtf8(n.serial), day), QString::fromUtf8(n.file)) << n.serial;

    ASSERT_TRUE(StartTester("loopback,powered:0"));
    TResultSender sender(queue, "sqlite:" + Db(), 200);
    TStationWindow window({Project("base-steps.kvt"), "COM5", "sqlite:" + Db(), 200}, queue, sender);
    Scan(window, "SN/7:1");
    ASSERT_EQ(window.Verdict()->text(), "PASS");
    const QString expected = ReportFileName("SN/7:1", QDate::currentDate());
    // The dialog offers the name; cancelled, nothing is printed.
    prompt->QueuePrint(std::nullopt);
    window.PrintButton()->click();
    ASSERT_FALSE(prompt->History().empty());
    EXPECT_EQ(prompt->History().back().caption.ToQString(), QFileInfo(expected).completeBaseName());
    EXPECT_EQ(Printer().QtPrinter()->outputFileName(),
              QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(expected));
    // Taken: the report is in the file the dialog gave.
    prompt->QueuePrint(AnsiString::FromQString(dir.filePath(expected)));
    window.PrintButton()->click();
    EXPECT_GT(QFileInfo(dir.filePath(expected)).size(), 1000);
}

// Full screen when asked, else maximised on the station's screen.
TEST_F(StationTest, TheWindowOpensFullScreenWhenAskedElseMaximised) {
    TResultSender sender(queue, QString(), 200);
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full screen" : "maximised");
        TStationSettings settings{QString(), "COM5", QString(), 200};
        settings.FullScreen = full;
        TStationWindow window(settings, queue, sender);
        window.ShowAsSet();
        EXPECT_EQ(window.isFullScreen(), full);
        EXPECT_EQ(window.isMaximized(), !full);
    }
}

// The tester's line is tried at start and kept: one another program holds, or one that is not
// there, is said in the band before any scan.
TEST_F(StationTest, TheTesterLineIsTriedAtStartAndKept) {
    ASSERT_TRUE(StartTester("loopback,powered:0"));
    TLineCom other;
    TResultSender sender(queue, QString(), 200);
    const struct {
        const char* name;
        QString port;
        bool held;  // by another program first
        const char* shows;
        const char* why;
        const char* state;
    } cases[] = {
        {"free", "COM5", false, "Tester line COM5: open", "", "ready"},
        {"in use", "COM5", true, "Tester line COM5: cannot be opened", "Port jest zajęty przez inny program", "error"},
        {"missing", dir.filePath("no-tester"), false, "cannot be opened", "Port nie istnieje", "error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.held) ASSERT_EQ(other.Open("COM5"_ansi), 1);
        {
            TStationWindow window({QString(), c.port, QString(), 200}, queue, sender);
            EXPECT_TRUE(window.LineState()->text().endsWith(c.shows)) << window.LineState()->text().toStdString();
            EXPECT_TRUE(window.LineReason()->text().contains(QString::fromUtf8(c.why)))
                << window.LineReason()->text().toStdString();
            EXPECT_EQ(window.LineState()->property("state").toString(), c.state);
            // The station keeps a line it opened: no one else takes it while it runs.
            TLineCom second;
            if (!c.held && c.port == "COM5") EXPECT_NE(second.Open("COM5"_ansi), 1);
            // Freed by the other program: the band follows at the next look.
            if (c.held) {
                other.Close();
                window.CheckLine();
                EXPECT_EQ(window.LineState()->property("state").toString(), "ready");
            }
        }
        other.Close();
    }
    // The tester unplugged between runs, and plugged in again.
    const QString link = dir.filePath("tester");
    ASSERT_TRUE(StartTester("loopback,powered:0", {}, link));
    TStationWindow window({Project("base-steps.kvt"), "COM5", QString(), 200}, queue, sender);
    ASSERT_EQ(window.LineState()->property("state").toString(), "ready");
    tester->Kill();
    window.CheckLine();
    EXPECT_EQ(window.LineState()->property("state").toString(), "error");
    EXPECT_TRUE(window.LineReason()->text().contains("Port nie istnieje")) << window.LineReason()->text().toStdString();
    ASSERT_TRUE(StartTester("loopback,powered:0", {}, link));
    window.CheckLine();
    EXPECT_EQ(window.LineState()->property("state").toString(), "ready");
    Scan(window, "SN-501");
    EXPECT_EQ(window.Verdict()->text(), "PASS");
}

// With Polish chosen (--language pl or the Language setting) the station speaks Polish.
TEST_F(StationTest, InPolishTheStationsTextsComeFromTheCatalogue) {
    ASSERT_TRUE(StartTester("loopback,powered:0"));
    ASSERT_TRUE(InstallLanguage(*QCoreApplication::instance(), "pl", nullptr));
    {
        TResultSender sender(queue, "sqlite:" + Db(), 200);
        TStationWindow window({Project("base-steps.kvt"), "COM5", "sqlite:" + Db(), 200}, queue, sender);
        sender.SendPending();
        Scan(window, "SN-PL");
        const std::pair<QString, const char*> shown[] = {
            {window.Verdict()->text(), "PASS"},
            {window.DatabaseState()->text(), "Baza danych: gotowa  ·  0 wyników czeka"},
            {window.LineState()->text(), "Linia testera COM5: otwarta"},
            {window.CancelButton()->text(), "Przerwij"},
            {window.PrintButton()->text(), "Drukuj raport"},
            {window.Steps()->horizontalHeaderItem(3)->text(), "Wynik"},
            {window.VerdictFor()->text().left(15), "Wyrób SN-PL  · "},
        };
        for (const auto& [text, polish] : shown) EXPECT_EQ(text, QString::fromUtf8(polish));
        QTest::keyClick(window.SerialField(), Qt::Key_Return);
        EXPECT_EQ(window.VerdictFor()->text(), "Pusty skan pominięty: zeskanuj numer seryjny wyrobu");
    }
    ASSERT_TRUE(InstallLanguage(*QCoreApplication::instance(), "en", nullptr));
}

}  // namespace
