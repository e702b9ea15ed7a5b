// The sequencer: runs at once and step by step, stop on error, cancel, events in order, operator
// prompts, refusals while a run is in progress, the settings dialog and the database records.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include "StepFixture.h"
#include "TestSupport.h"
#include "database/DBTest.h"
#include "database/DBTestTemplate.h"
#include "platform/Application.h"
#include "platform/Database.h"
#include "platform/Forms.h"
#include "testing/TestBox.h"
#include "testing/TesterProtocol.h"

using namespace lumora;
using namespace lumora::test;

namespace {

// Each test gets a fresh TTestBox on the fixture's port, and every handler appends a short text to
// events, so a whole run's callback order can be compared as one vector of strings.
class SequencerTest : public TesterFixture {
protected:
    void SetUp() override {
        TesterFixture::SetUp();
        // Registering TProbe under its code is what lets box.Add(TProbe::Code) in Project create
        // probe steps that the static_casts below may treat as TProbe.
        TTest::RegisterStepType<TProbe>(TProbe::Code);
        // With the port set here, Go(nullptr) and Start(nullptr) run on it, as
        // RunsNeedAnOpenPortAndSteps checks.
        box.SetPortRS(&port);
        box.OnEventBeforeRead = [this](TObject*, TTest*, int i) { events.push_back("before " + std::to_string(i)); };
        // The ok flag turns into the text's ending, so step 2 failing is recorded as "after 2
        // failed".
        box.OnEventAfterRead = [this](TObject*, TTest*, int i, bool ok) {
            events.push_back("after " + std::to_string(i) + (ok ? " ok" : " failed"));
        };
        box.OnEventAfterSuccesRead = [this](TObject*, TTest*, int i) { events.push_back("passed " + std::to_string(i)); };
        // The stepwise tests expect "stop" as the last event once Next ends a run.
        box.OnEventOnStop = [this](TObject*) { events.push_back("stop"); };
    }
    // n probe steps; step k (1-based) asks the tester "#C?" and passes unless it is in `failing`.
    void Project(int n, std::vector<int> failing = {}) {
        // k starts at 1 because Get is 1-based; ContentOperations shows Get(0) returning nullptr.
        for (int k = 1; k <= n; ++k) {
            box.Add(TProbe::Code);
            auto* p = static_cast<TProbe*>(box.Get(k));
            // fails is worked out once per step and captured by value, so the lambda never reads
            // the failing vector after Project returns.
            const bool fails = std::find(failing.begin(), failing.end(), k) != failing.end();
            // Own takes the place of the probe's exchange; tests later assign a new Own to the
            // same step to change how it ends.
            p->Own = [fails, p](TTest&, TLineCom* port) {
                // The expected Sent() text in PassingRunAndItsCycleTime shows each passing step
                // sending this query followed by "*IDN?".
                p->AskLine(port, tester::DigitalQuery());
                return !fails;
            };
        }
    }
    TProbe* Probe(int k) { return static_cast<TProbe*>(box.Get(k)); }
    // Handler kind 1 in the table calls OnError(true), which leaves the cancel flag set; kind 2
    // calls OnError(false), which clears it and lets the run go on.
    void OnError(bool cancel) {
        box.OnEventAfterErrorRead = [this, cancel](TObject*, TTest*, bool& c, int i) {
            events.push_back("error " + std::to_string(i));
            c = cancel;
        };
    }

    TTestBox box;
    std::vector<std::string> events;
};

TEST_F(SequencerTest, StopOnErrorWithAndWithoutAHandler) {
    using V = std::vector<std::string>;
    // None of the expected lists contains "stop", so a whole run through Go is expected not to
    // raise OnEventOnStop, unlike the stepwise run.
    const V stopped{"before 1", "after 1 ok", "passed 1", "before 2", "after 2 failed", "error 2"};
    const V goneOn{"before 1", "after 1 ok", "passed 1", "before 2", "after 2 failed", "error 2",
                   "before 3", "after 3 ok", "passed 3"};
    // With no error handler there is no "error 2" entry, and the failure of step 2 does not stop
    // step 3.
    const V noHandler{"before 1", "after 1 ok", "passed 1", "before 2", "after 2 failed", "before 3", "after 3 ok",
                      "passed 3"};
    const struct {
        const char* name;
        int handler;  // 0: none, 1: leaves cancel, 2: clears it
        bool stopOnError;
        bool go;
        V events;
    } cases[] = {
        {"handler stops", 1, true, false, stopped},
        {"handler goes on", 2, true, true, goneOn},
        {"no handler", 0, true, true, noHandler},
        {"stop on error off", 1, false, true, noHandler},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The fixture's box is shared by all cases, so each case first empties the project and the
        // recorded events.
        box.Delete();
        events.clear();
        Project(3, {2});
        // The previous case's handler is removed here; otherwise the "no handler" case would still
        // have one.
        box.OnEventAfterErrorRead = nullptr;
        if (k.handler) OnError(k.handler == 1);
        box.SetStopOnError(k.stopOnError);
        // Go returns true when the run reached its end even though a step failed, and false only
        // when the error handler stopped it.
        EXPECT_EQ(box.Go(nullptr), k.go);
        EXPECT_EQ(events, k.events);
        // OK is false in every case because step 2 always fails.
        EXPECT_FALSE(box.OK());
        EXPECT_FALSE(box.InStart());
    }
}

TEST_F(SequencerTest, PassingRunAndItsCycleTime) {
    Project(2);
    // With SleepDelays the 120 ms wait really sleeps, which gives CycleTime a lower bound of 120
    // ms.
    Probe(1)->SetWait(120);
    Probe(1)->SleepDelays = true;
    const auto t0 = TickCount64();
    ASSERT_TRUE(box.Go(&port));
    const auto wall = TickCount64() - t0;
    EXPECT_TRUE(box.OK());
    EXPECT_GE(box.CycleTime(), 120);
    // The cycle time may exceed the wall time measured around Go by at most 2 ms.
    EXPECT_LE(box.CycleTime(), wall + 2);
    EXPECT_EQ(Sent(), "#C?|*IDN?|#C?|*IDN?|");
    // Every step is cleared when a run starts and takes the sequencer's Debug.
    box.SetDebug(true);
    // Step 2 fails here, so OK is false, while step 1 is still expected to take Debug from the
    // box.
    Probe(2)->Own = [](TTest&, TLineCom*) { return false; };
    box.Go(nullptr);
    EXPECT_TRUE(Probe(1)->Debug());
    EXPECT_FALSE(box.OK());
}

TEST_F(SequencerTest, RunsNeedAnOpenPortAndSteps) {
    // An open port alone is not enough: with no steps the run is refused.
    EXPECT_FALSE(box.Go(&port));  // no steps
    Project(1);
    TTestBox other;
    other.Add(100);
    EXPECT_FALSE(other.Go(nullptr));  // no port
    TLineCom closed;
    // A closed port is refused, yet the next line shows it is still kept as PortRS.
    EXPECT_FALSE(other.Go(&closed));
    EXPECT_EQ(other.PortRS(), &closed);
    EXPECT_TRUE(box.Go(nullptr));  // PortRS is used
    EXPECT_FALSE(TTestBox().OK());  // an empty project never passes
    // A port that goes away is forgotten.
    {
        // shortLived is destroyed at the closing brace, and PortRS is then expected to return
        // nullptr rather than the destroyed port.
        TLineCom shortLived;
        other.SetPortRS(&shortLived);
    }
    EXPECT_EQ(other.PortRS(), nullptr);
}

TEST_F(SequencerTest, StepwiseRun) {
    Project(3);
    // Next is refused until Start has begun a stepwise run.
    EXPECT_FALSE(box.Next());  // not started
    ASSERT_TRUE(box.Start(&port));
    EXPECT_TRUE(box.InStart());
    EXPECT_FALSE(box.Go(&port));  // refused while a stepwise run is in progress
    EXPECT_TRUE(box.Next());
    EXPECT_TRUE(box.Next());
    EXPECT_EQ(events, (std::vector<std::string>{"before 1", "after 1 ok", "passed 1", "before 2", "after 2 ok",
                                                  "passed 2"}));
    // The third Next runs the last step and ends the run, which raises "stop" and clears InStart.
    EXPECT_TRUE(box.Next());
    EXPECT_EQ(events.back(), "stop");
    EXPECT_FALSE(box.InStart());
    EXPECT_FALSE(box.Next());
    EXPECT_TRUE(box.OK());

    // Cancel between two calls: the next call stops without running a step.
    events.clear();
    ASSERT_TRUE(box.Start(nullptr));
    EXPECT_TRUE(box.Next());
    // After a cancel set between two calls, the next Next raises "stop" and returns false; "before
    // 2" never appears.
    box.SetCancel(true);
    EXPECT_FALSE(box.Next());
    EXPECT_EQ(events.back(), "stop");
    EXPECT_EQ(std::count(events.begin(), events.end(), "before 2"), 0);

    // A stop on error ends the stepwise run too.
    events.clear();
    Probe(2)->Own = [](TTest&, TLineCom*) { return false; };
    OnError(true);
    // Start succeeding here and step 1 passing show that the earlier cancel does not carry into a
    // new run.
    ASSERT_TRUE(box.Start(nullptr));
    EXPECT_TRUE(box.Next());
    EXPECT_FALSE(box.Next());
    EXPECT_EQ(events.back(), "stop");
    EXPECT_FALSE(box.InStart());

    // The project shrinking between two calls ends the run cleanly.
    events.clear();
    // With the handler removed and steps 3 and 2 deleted, the next step index lies past Count, so
    // Next ends the run with "stop".
    box.OnEventAfterErrorRead = nullptr;
    ASSERT_TRUE(box.Start(nullptr));
    EXPECT_TRUE(box.Next());
    box.Delete(3);
    box.Delete(2);
    EXPECT_FALSE(box.Next());
    EXPECT_EQ(events.back(), "stop");
    EXPECT_FALSE(box.InStart());
}

TEST_F(SequencerTest, CancelFromAHandlerEndsTheStepsWaitAndTheRun) {
    Project(3);
    Probe(2)->SetWait(60000);
    Probe(2)->SleepDelays = true;
    // The timer fires on this thread, so its lambda can only run while Go keeps the event loop
    // turning during the step's wait.
    QTimer::singleShot(50, [this] { box.SetCancel(true); });
    const auto t0 = TickCount64();
    EXPECT_FALSE(box.Go(&port));
    // The minute's wait ends with the cancel (a bound only a wait that ignored it can reach).
    EXPECT_LT(TickCount64() - t0, 30000);
    // The cancelled step is reported as failed; with no error handler there is no "error 2", and
    // Go raises no "stop".
    EXPECT_EQ(events.back(), "after 2 failed");
    EXPECT_EQ(Probe(1)->Outcome(), TOutcome::Passed);
    EXPECT_EQ(Probe(2)->Outcome(), TOutcome::Cancelled);
    EXPECT_EQ(Probe(3)->Outcome(), TOutcome::NotRun);  // the next step never starts
    EXPECT_EQ(box.RunOutcome(), TOutcome::Cancelled);
    // Step 2 had already sent both of its lines before its wait was cut short.
    EXPECT_EQ(Sent(), "#C?|*IDN?|#C?|*IDN?|");
}

// A host's own step type that waits outside the standard exchange.
class THostWait : public TTest {
public:
    static constexpr int Code = 9002;
    explicit THostWait(TComponent* owner = nullptr) : TTest(owner) { SetIdentyfikator(Code); }
    // This Read ignores the port and only calls Delay, so this test passes only if the cancel
    // reaches TTest::Delay itself.
    bool Read(TLineCom*) override {
        Delay(60000);
        return true;
    }
};

TEST_F(SequencerTest, AHostsStepWaitingOnItsOwnIsCancelledToo) {
    TTest::RegisterStepType<THostWait>(THostWait::Code);
    box.Add(THostWait::Code);
    box.Add(THostWait::Code);
    QTimer::singleShot(50, [this] { box.SetCancel(true); });
    const auto t0 = TickCount64();
    EXPECT_FALSE(box.Go(&port));
    EXPECT_LT(TickCount64() - t0, 30000);  // a bound only the minute's wait reaches
    // The first step was cancelled during its wait; the second never started.
    EXPECT_EQ(box.Get(1)->Outcome(), TOutcome::Cancelled);
    EXPECT_EQ(box.Get(2)->Outcome(), TOutcome::NotRun);
    EXPECT_EQ(box.RunOutcome(), TOutcome::Cancelled);
}

TEST_F(SequencerTest, NothingChangesTheProjectWhileAStepRuns) {
    Project(2);
    Probe(1)->SetWait(150);
    Probe(1)->SleepDelays = true;
    std::vector<bool> refused;
    // The timer fires at 40 ms, inside step 1's 150 ms sleep, so every call below is made while a
    // step runs.
    QTimer::singleShot(40, [&] {
        // Each entry is true when the call was refused; a Setting() result of 0 counts as a
        // refusal, because the settings tests get 1 for Ok and 2 for Cancel.
        refused = {!box.Clear(),       !box.Go(&port),      !box.Start(&port),  !box.Next(),
                   box.Setting() == 0, !box.Load("x.kvt"), !box.LoadTemplate("x.tkvt"), !box.Save("y.kvt")};
        // These calls return nothing; Count staying at 2 after the run shows that they changed
        // nothing.
        box.Add(100);
        box.Insert(100, 1);
        box.Delete(1);
        box.Delete();
    });
    EXPECT_TRUE(box.Go(&port));
    EXPECT_EQ(refused, std::vector<bool>(8, true));
    EXPECT_EQ(box.Count(), 2);
    EXPECT_TRUE(box.OK());
    // An empty prompt history shows that the refused Setting() opened no dialog.
    EXPECT_TRUE(ScriptedPrompt().History().empty());
}

TEST_F(SequencerTest, ContentOperations) {
    box.Insert(100, 0);  // empty: the first step
    box.Add(113);
    // The list is 100, 113 so far; position 0 appends 114 at the end.
    box.Insert(114, 0);  // not positive: appended
    // Position 1 puts 115 after the first step: 100, 115, 113, 114; 116 at position 99 is then
    // appended.
    box.Insert(115, 1);  // after the first
    box.Insert(116, 99);
    std::vector<int> codes;
    for (int i = 1; i <= box.Count(); ++i) codes.push_back(box.Get(i)->Identyfikator());
    EXPECT_EQ(codes, (std::vector<int>{100, 115, 113, 114, 116}));
    EXPECT_EQ(box.Get(0), nullptr);
    EXPECT_EQ(box.Get(6), nullptr);
    box.Delete(1);
    // Positions 0 and 9 are out of range and ignored, so only Delete(1) took effect, leaving 115,
    // 113, 114, 116.
    box.Delete(0);
    box.Delete(9);
    EXPECT_EQ(box.Count(), 4);
    EXPECT_EQ(box.Get(1)->Identyfikator(), 115);
    // Removing 113 leaves 115, 114, 116, so position 2 now holds 114.
    box.Delete(2);
    EXPECT_EQ(box.Get(2)->Identyfikator(), 114);
    box.Delete();
    EXPECT_EQ(box.Count(), 0);
    box.Add(100);
    box.Delete(1);
    EXPECT_EQ(box.Count(), 0);
}

TEST_F(SequencerTest, OperatorPrompts) {
    Project(1);
    box.SetPromptSerialNr(true);
    box.SetPromptSPR(true);
    // Typed answers (no supply handler): a cancelled or empty box refuses the run before
    // anything is sent.
    EXPECT_FALSE(box.Go(&port));
    ScriptedPrompt().QueueInput(AnsiString(""));
    EXPECT_FALSE(box.Go(&port));
    // Nothing reached the simulated tester, because the prompts are answered before any step
    // sends.
    EXPECT_EQ(host.Received(), "");
    ScriptedPrompt().ClearHistory();
    ScriptedPrompt().QueueInput(AnsiString("SN-1"));
    ScriptedPrompt().QueueInput(AnsiString("Jan Kowalski"));
    // Answers are used in queue order: the serial number first, then the checker's name.
    EXPECT_TRUE(box.Go(&port));
    ASSERT_EQ(ScriptedPrompt().History().size(), 2u);
    EXPECT_EQ(ScriptedPrompt().History()[0].caption, "Numer Seryjny");
    EXPECT_EQ(ScriptedPrompt().History()[0].text, "Podaj numer seryjny.");
    EXPECT_EQ(ScriptedPrompt().History()[1].caption, "Sprawdzający"_ansi);
    EXPECT_EQ(ScriptedPrompt().History()[1].text, "Podaj imię i nazwisko."_ansi);
    EXPECT_EQ(box.NumerSeryjny(), "SN-1");
    // Already known: not asked again.
    ScriptedPrompt().ClearHistory();
    EXPECT_TRUE(box.Go(&port));
    EXPECT_TRUE(ScriptedPrompt().History().empty());

    // Supply and verify handlers.
    box.SetNumerSeryjny("");
    box.OnEventNumerSeryjny = [](TObject*, AnsiString& t, bool& ok) {
        t = "SN-2";
        ok = true;
    };
    std::vector<std::string> verified;
    box.OnEventVerifyNumerSeryjny = [&](TObject*, AnsiString& t, bool& ok) {
        verified.push_back(t.str());
        ok = false;
    };
    // The verifier sees the supplied "SN-2" and, by setting ok to false, refuses the run.
    EXPECT_FALSE(box.Go(&port));
    EXPECT_EQ(verified, std::vector<std::string>{"SN-2"});
    box.OnEventVerifyNumerSeryjny = [](TObject*, AnsiString&, bool& ok) { ok = true; };
    box.SetNumerSeryjny("");
    EXPECT_TRUE(box.Go(&port));
    box.OnEventAkceptujacy = [](TObject*, AnsiString& t, bool& ok) {
        t = "Anna";
        ok = false;  // the supplier says no
    };
    // A supplier that sets ok to false makes GetPromptACK fail even though it gave a name.
    EXPECT_FALSE(box.GetPromptACK());
    // Start empties the serial number and asks nothing.
    ASSERT_TRUE(box.Start(&port));
    EXPECT_EQ(box.NumerSeryjny(), "");
}

TEST(SequencerTextTest, CycleTimeString) {
    const struct {
        int ms;
        const char* text;
    } cases[] = {{0, "0s"}, {1234, "1.234s"}, {61500, "1min 1.5s"}, {60000, "1min 0s"}, {3600000, "60min 0s"},
                 {59999, "59.999s"}, {1, "0.001s"}};
    QTemporaryDir dir;
    const QString path = dir.filePath("t.kvt");
    for (const auto& k : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each case writes a minimal file whose CykleTime key sets the stored cycle time, then
        // loads it.
        f.write(("[General]\r\nMeasNr=1\r\nCykleTime=" + std::to_string(k.ms) + "\r\n").c_str());
        f.close();
        TTestBox box;
        ASSERT_TRUE(box.Load(AnsiString(path.toStdString())));
        // 61500 ms splits into 1 min and 1500 ms, which gives "1min 1.5s"; minutes are never
        // turned into hours, so 3600000 gives "60min 0s".
        EXPECT_EQ(box.CycleTimeString(), k.text) << k.ms;
    }
}

// ---- the settings dialog -------------------------------------------------------------------

TEST(SequencerSettingsTest, OkCopiesEverythingBack) {
    TTestBox box;
    box.SetProjectName("Stary");
    TFont chosen;
    chosen.SetName("DejaVu Serif");
    chosen.SetSize(14);
    // The queued font is what the FooterFontButton click below receives from the font prompt.
    ScriptedPrompt().QueueFont(&chosen);
    ScriptedPrompt().QueueModal([](QDialog& form) {
        EXPECT_EQ(form.windowTitle(), "Project Settings...");
        EXPECT_EQ(Field<QLineEdit>(form, "ProjectName")->text(), "Stary");
        Field<QPushButton>(form, "FooterFontButton")->click();
        EXPECT_EQ(Field<QLineEdit>(form, "FooterFontName")->text(), "DejaVu Serif");
        EXPECT_EQ(Field<QLineEdit>(form, "FooterFontSize")->text(), "14");
        Field<QLineEdit>(form, "ProjectName")->setText("Zasilacz");
        Field<QCheckBox>(form, "StopOnError")->setChecked(false);
        Field<QCheckBox>(form, "PromptACK")->setChecked(true);
        Field<QCheckBox>(form, "SaveToOracle")->setChecked(true);
        auto* nr = Field<QLineEdit>(form, "OracleTemplateNr");
        // The field accepts digits only, so the letter is dropped and "7a1" becomes "71", which
        // the box stores as 71.
        nr->setText("7a1");  // only digits get in
        EXPECT_EQ(nr->text(), "71");
        EXPECT_EQ(nr->maxLength(), 10);
        Field<QLineEdit>(form, "OracleNrDok")->setText("DOK-1");
        Field<QLineEdit>(form, "OracleWersja")->setText("B");
        Field<QLineEdit>(form, "OraclePCBName")->setText("PCB7");
        Field<QLineEdit>(form, "OracleDeviceName")->setText("Zasilacz 12V");
        Field<QPushButton>(form, "Ok")->click();
    });
    // Setting returns 1 when the dialog is closed with Ok.
    EXPECT_EQ(box.Setting(), 1);
    EXPECT_EQ(box.ProjectName(), "Zasilacz");
    EXPECT_FALSE(box.StopOnError());
    EXPECT_TRUE(box.PromptACK());
    EXPECT_TRUE(box.SaveToOracle());
    EXPECT_EQ(box.OracleTemplateNr(), 71);
    EXPECT_EQ(box.OracleDeviceName(), "Zasilacz 12V");
    EXPECT_EQ(box.CzcionkaStopki()->Name(), "DejaVu Serif");
    EXPECT_EQ(box.CzcionkaStopki()->Size(), 14);
    // Only the footer font was chosen, so the header font keeps its default name.
    EXPECT_EQ(box.CzcionkaNaglowka()->Name(), "MS Sans Serif");
    EXPECT_TRUE(ScriptedPrompt().Messages().empty());
}

TEST(SequencerSettingsTest, IncompleteDatabaseSettingsSwitchSavingOff) {
    TTestBox box;
    box.SetProjectName("P");
    ScriptedPrompt().QueueModal([](QDialog& form) {
        Field<QCheckBox>(form, "SaveToOracle")->setChecked(true);
        Field<QLineEdit>(form, "OracleTemplateNr")->setText("7");
        Field<QLineEdit>(form, "OracleNrDok")->setText("D");
        Field<QLineEdit>(form, "OracleWersja")->setText("1");
        Field<QLineEdit>(form, "OracleDeviceName")->setText("Dev");
        // With "Oracle PCB" empty, Ok still saves the other values but turns database saving off
        // and shows an error box.
        Field<QPushButton>(form, "Ok")->click();  // "Oracle PCB" left empty
    });
    EXPECT_EQ(box.Setting(), 1);
    EXPECT_FALSE(box.SaveToOracle());
    EXPECT_EQ(box.OracleTemplateNr(), 7);
    ASSERT_EQ(ScriptedPrompt().Messages().size(), 1u);
    EXPECT_EQ(ScriptedPrompt().Messages()[0],
              "Oracle Template Nr jest 0 lub któryś z wpisów jest pusty.\nZapis do bazy Oracle został wyłączony."_ansi);
    // The error box is the second entry of the prompt history, with an OK button and an error
    // icon.
    EXPECT_EQ(ScriptedPrompt().History()[1].caption, "Oracle Settings error");
    EXPECT_EQ(ScriptedPrompt().History()[1].flags, mbOK | mbIconError);
}

TEST(SequencerSettingsTest, AnEmptyNameKeepsTheDialogOpenAndCancelChangesNothing) {
    TTestBox box;
    box.SetStopOnError(true);
    ScriptedPrompt().QueueModal([](QDialog& form) {
        Field<QCheckBox>(form, "StopOnError")->setChecked(false);
        // Ok with an empty project name shows a message and leaves the dialog open; Cancel then
        // closes it, keeping the old StopOnError.
        Field<QPushButton>(form, "Ok")->click();
        EXPECT_TRUE(form.isVisible());
        Field<QPushButton>(form, "Cancel")->click();
    });
    EXPECT_EQ(box.Setting(), 2);
    EXPECT_TRUE(box.StopOnError());
    EXPECT_EQ(ScriptedPrompt().Messages(), std::vector<AnsiString>{"Nazwa Projektu MUSI być wprowadzona!"_ansi});
    // With no modal callback queued, the dialog counts as cancelled and Setting returns 2 again.
    EXPECT_EQ(box.Setting(), 2);  // nobody there: cancelled
}

// ---- the result database -------------------------------------------------------------------

TEST_F(SequencerTest, RunRecordsAreSavedAndOwnedByTheSequencer) {
    // The temporary working directory receives both tests.log and the SQLite file used here.
    TTempCwd cwd;  // tests.log goes here
    TDatabase db;
    db.SetDatabaseName("results");
    db.SetConnectionString(("sqlite:" + cwd.File("results.db")).c_str());
    // Step 2 fails, so the stored result is "F".
    Project(2, {2});
    box.SetOracleTemplateNr(12);
    box.SetOracleWersja("B2");
    box.SetSprawdzajacy("Jan");  // not stored: PromptSPR is off
    box.SetPromptACK(true);
    box.SetAkceptujacy("Anna");
    box.SetNumerSeryjny("SN-9");
    Probe(1)->SetRSNumer(3);
    box.Go(&port);
    TDBTest record;
    record.SetDatabase(&db);
    ASSERT_TRUE(box.CreateOracleTest(&record));
    // A second call writes a second row to tests, yet the record's measurement list is replaced,
    // not extended: it still has one entry per step.
    ASSERT_TRUE(box.CreateOracleTest(&record));  // again: the first set goes, nothing piles up
    EXPECT_EQ(record.Measurements().size(), 2u);
    QSqlQuery q(db.Connection());
    ASSERT_TRUE(q.exec("SELECT test_template_id, report_number, hardware_version, inspector_id, supervisor_id, result "
                       "FROM tests ORDER BY test_id"));
    int rows = 0;
    while (q.next()) {
        ++rows;
        EXPECT_EQ(q.value(0).toString(), "12");
        EXPECT_EQ(q.value(1).toString(), "SN-9");
        EXPECT_EQ(q.value(2).toString(), "B2");
        // The inspector column stays empty because PromptSPR is off, although a name was set.
        EXPECT_EQ(q.value(3).toString(), "");
        EXPECT_EQ(q.value(4).toString(), "Anna");
        EXPECT_EQ(q.value(5).toString(), "F");
    }
    EXPECT_EQ(rows, 2);
    ASSERT_TRUE(q.exec("SELECT indicator_id, value_string FROM test_measurements WHERE test_id = "
                       "(SELECT MAX(test_id) FROM tests) ORDER BY measurement_no"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "SIMTRON, M45, 123456, 1.7");
    EXPECT_EQ(q.value(1).toString(), "Poprawny");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toString(), QString::fromUtf8("Błędny"));

    // Records the sequencer made die with it; a record saved after that fails cleanly.
    TDBTest late;
    late.SetDatabase(&db);
    {
        // When other is destroyed at the closing brace, the measurement it gave late becomes
        // nullptr, and saving late then throws Exception.
        TTestBox other;
        other.Add(100);
        other.SetNumerSeryjny("SN-10");
        other.SetOracleWersja("A");
        ASSERT_TRUE(other.CreateOracleTest(&late));
    }
    EXPECT_EQ(late.Measurements().size(), 1u);
    EXPECT_EQ(late.Measurements()[0], nullptr);
    EXPECT_THROW(late.Save(), Exception);
}

TEST_F(SequencerTest, DatabaseErrorsReachTheCallerAndTheTemplateNumberComesBack) {
    TTempCwd cwd;
    TDatabase db;
    db.SetDatabaseName("templates");
    db.SetConnectionString(("sqlite:" + cwd.File("t.db")).c_str());
    Project(2);
    TDBTest record;
    record.SetDatabase(&db);
    // Thirty digits are longer than a report number may be, so the call throws
    // EReportNumberTooLong.
    box.SetNumerSeryjny(AnsiString(std::string(30, '9')));  // longer than a report number may be
    EXPECT_THROW(box.CreateOracleTest(&record), EReportNumberTooLong);
    // A null record and an empty project both make CreateOracleTest return false.
    EXPECT_FALSE(box.CreateOracleTest(nullptr));
    EXPECT_FALSE(TTestBox().CreateOracleTest(&record));

    TDBTestTemplate tmpl;
    tmpl.SetDatabase(&db);
    box.SetOracleNrDok("DOK");
    box.SetOraclePCBName("PCB");
    box.SetOracleDeviceName("Dev");
    // CreateOracleTemplate writes the template and puts the new id back into OracleTemplateNr,
    // with one measurement for each step.
    ASSERT_TRUE(box.CreateOracleTemplate(&tmpl));
    EXPECT_GT(box.OracleTemplateNr(), 0);
    EXPECT_EQ(AnsiString(IntToStr(box.OracleTemplateNr())), tmpl.TestTemplateId());
    EXPECT_EQ(tmpl.Measurements().size(), 2u);
}

}  // namespace
