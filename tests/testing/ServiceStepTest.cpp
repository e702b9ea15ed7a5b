// The tester service step against the simulated tester: reset, temperature, version, lock and
// unlock with their outcomes, the silent tester, keys with multi-line answers, copies, the report
// entry with the instrument's identity, and the editor.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "RecordingDevice.h"
#include "StepFixture.h"
#include "TestSupport.h"
#include "inifile/Inifilesa.h"
#include "testing/TestDigitalIn.h"
#include "testing/TestOther.h"
#include "util/Unitid.h"

using namespace lumora;
using namespace lumora::test;

namespace {

// The service step with its waits recorded, not slept.
class TService : public TTestOther {
public:
    // Every wait the step asks for, in call order; the reset test compares it with the exact
    // sequence of ResetWaitMs followed by the configured wait.
    std::vector<int> Delays;
    void Delay(int ms) override {
        Delays.push_back(ms);
        // The base still runs its own Delay handling, but with 0, so no time passes; only the
        // requested milliseconds are kept.
        TTestOther::Delay(0);
    }
};

using ServiceStepTest = TesterFixture;

// With only Temperatura chosen, the step sends "#TEMP?" and then "*IDN?", and it keeps all three
// lines of the reply, CR LF separators included, rather than only the first line.
TEST_F(ServiceStepTest, TemperatureAndVersionAreReadWhole) {
    TService s;
    s.SetTemperatura(true);
    EXPECT_TRUE(s.NieDrukowac() == false);  // printed even when it passed
    // A fresh step reports Lock 2, the same value that an out-of-range SetFLock(5) gives in
    // KeysTemplatesAndCopies.
    EXPECT_EQ(s.Lock(), 2);
    EXPECT_TRUE(s.Read(&port));
    // Sent() joins every line written to the port, each ending in "|"; there is no "#R" routing
    // because no RS channel was set.
    EXPECT_EQ(Sent(), "#TEMP?|*IDN?|");
    EXPECT_EQ(s.ValueTemperatura(), "T1 24.5 C\r\nT2 25.0 C\r\nT3 23.8 C");
    // The flags are switched between runs on the same object, so the second Read asks for the
    // version only.
    s.SetTemperatura(false);
    s.SetWersja(true);
    EXPECT_TRUE(s.Read(&port));
    EXPECT_EQ(s.ValueWersja(), "TESTER-SIM 2.3\r\nBOOT 1.1\r\nQBUS 1.07\r\n2026-01-15");
    EXPECT_EQ(s.Identification()->Nazwa(), "LUMORA");  // the tester itself: no channel
}

TEST_F(ServiceStepTest, ASilentTesterFailsTheTemperatureAndVersionChecks) {
    const struct {
        const char* command;
        bool temperature;
    } cases[] = {{"#TEMP?", true}, {"#WER?", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.command);
        // The fault's count of 1 spoils only one reply, which is why the second Read at the end of
        // the loop succeeds.
        model.SetFault(k.command, sim::TFault{sim::TFaultKind::NoReply, 0, 1});
        TService s;
        // Exactly one of the two queries is enabled in each case, so the failure can only come
        // from the faulted command.
        s.SetTemperatura(k.temperature);
        s.SetWersja(!k.temperature);
        EXPECT_FALSE(s.Read(&port));
        // OK() follows the last run, so it stays false after the failed Read.
        EXPECT_FALSE(s.OK());
        EXPECT_TRUE(s.Read(&port));  // answered the next time
    }
}

TEST_F(ServiceStepTest, ResetIsAskedAgainOnlyWhenTheFirstAnswerIsNotEndReset) {
    const struct {
        int busy;  // "*RST" answers "Busy" this often
        bool passes;
        int resets;
    } cases[] = {{0, true, 1}, {1, true, 2}, {2, false, 2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.busy);
        // For busy 1 the first "*RST" gets " Busy ", the repeat is answered normally, and two
        // resets pass; for busy 2 both answers are " Busy ", and the step fails after the second
        // reset without trying a third.
        if (k.busy) model.SetFault("*RST", sim::TFault{sim::TFaultKind::Text, 0, k.busy, " Busy "});
        TService s;
        s.SetReset(true);
        s.SetWait(40);
        const std::size_t before = Sent().size();
        EXPECT_EQ(s.Read(&port), k.passes);
        // Before any reset, "#UNLOCK_TESTER" and "#R0" are each sent twice.
        std::string expected = "#UNLOCK_TESTER|#UNLOCK_TESTER|#R0|#R0|";
        for (int i = 0; i < k.resets; ++i) expected += "*RST|";
        // "*IDN?" follows the resets even in the failing busy 2 case.
        EXPECT_EQ(Sent().substr(before), expected + "*IDN?|");
        // There are exactly two waits whatever the number of resets, so the repeated "*RST" adds
        // no wait of its own.
        EXPECT_EQ(s.Delays, (std::vector<int>{TTestOther::ResetWaitMs, 40}));
        // Without this, a Busy count left unused by one case could spoil the next case, which sets
        // no fault when busy is 0.
        model.ClearFaults();
    }
}

TEST_F(ServiceStepTest, LockAndUnlockNeedAnAnswer) {
    TService unlock;
    // SetFLock(0) makes this an unlock step; SetFLock(1) below locks, as model.State().Locked
    // confirms.
    unlock.SetFLock(0);
    EXPECT_TRUE(unlock.Read(&port));
    model.SetFault("#UNLOCK_TESTER", sim::TFault{sim::TFaultKind::NoReply, 0, 1});
    // Same step as the Read just before it; it now fails only because "#UNLOCK_TESTER" went
    // unanswered.
    EXPECT_FALSE(unlock.Read(&port));

    // Locked, the line belongs to the programmer: the tester answers nothing until unlocked.
    TService lock;
    lock.SetFLock(1);
    EXPECT_TRUE(lock.Read(&port));
    EXPECT_TRUE(model.State().Locked);
    TTestDigitalIn in;
    // The digital input step gets no reply from the locked tester, so it fails.
    EXPECT_FALSE(in.Read(&port));
    EXPECT_TRUE(unlock.Read(&port));
    EXPECT_FALSE(model.State().Locked);
    // After the unlock, the same digital step succeeds.
    EXPECT_TRUE(in.Read(&port));

    // With a channel the release after "#L1" goes unanswered.
    lock.SetDebug(true);
    lock.SetRSNumer(3);
    EXPECT_FALSE(lock.Read(&port));
    // The release failure is logged under this text.
    EXPECT_NE(DebugLog().find("Blad ROK"), std::string::npos);
}

TEST_F(ServiceStepTest, AnExceptionAfterTheResetBeganLeavesTheStepFailed) {
    TService s;
    s.SetReset(true);
    s.SetDebug(true);
    s.SetRSNumer(2);
    // The hook throws only on "*RST", so the exception comes in the middle of the step, after the
    // unlock and routing lines were sent.
    port.OnLineSend = [](TObject*, AnsiString& line) {
        if (line == "*RST") throw std::runtime_error("port");
    };
    EXPECT_FALSE(s.Read(&port));
    // Cleared right away, so later traffic from the fixture does not throw.
    port.OnLineSend = nullptr;
    // Both Result() and OK() report failure after the exception.
    EXPECT_FALSE(s.Result());
    EXPECT_FALSE(s.OK());
    EXPECT_NE(DebugLog().find("Blad catch"), std::string::npos);
}

// No fixture and no port: only flags, ini keys, templates and Assign are exercised.
TEST(ServiceKeysTest, KeysTemplatesAndCopies) {
    TTestOther s;
    s.SetFLock(5);
    EXPECT_EQ(s.Lock(), 2);
    s.SetFLock(1);
    EXPECT_EQ(s.Lock(), 1);
    s.SetReset(true);
    s.SetWersja(true);

    // Answers of several lines are stored on one line of the file.
    TIniFileSA ini("");
    // Only ID and ValueTemperatura are given; every other key takes the default that Load
    // supplies.
    ini.SetText("[O]\r\nID=122\r\nValueTemperatura=a\r\n");
    TTestOther loaded;
    ASSERT_TRUE(loaded.Load(&ini, "O"));
    EXPECT_EQ(loaded.Lock(), 1);  // the file's default
    EXPECT_EQ(loaded.ValueTemperatura(), "a");
    ini.SetText("");
    // Save writes the loaded answer back under another section.
    loaded.Save(&ini, "S");
    EXPECT_EQ(ini.ReadString("S", "ValueTemperatura", "?"), "a");

    // Although s has Wersja set, the template writes ValueWersja empty: a template carries the
    // choices, such as Lock "1", but not the answers.
    s.SaveTemplate(&ini, "T");
    EXPECT_EQ(ini.ReadString("T", "ValueWersja", "?"), "");
    EXPECT_EQ(ini.ReadString("T", "Lock", "?"), "1");
    TTestOther t;
    EXPECT_TRUE(t.LoadTemplate(&ini, "T"));
    // The template restores the Reset and Wersja choices and leaves Temperatura off.
    EXPECT_TRUE(t.Reset());
    EXPECT_TRUE(t.Wersja());
    EXPECT_FALSE(t.Temperatura());
    EXPECT_FALSE(TTestOther().Load(&ini, "Nothing"));  // "ID" 100: not ours

    // A copy does what the original does; the answers of its last run are not copied.
    TTestOther copy;
    copy.Assign(&loaded);
    EXPECT_EQ(copy.ValueTemperatura(), "");
    // Assign from s carries the choices: Reset and Lock 1.
    copy.Assign(&s);
    EXPECT_TRUE(copy.Reset());
    EXPECT_EQ(copy.Lock(), 1);
}

// Save joins the lines of the answer with spaces; Load gets back the joined text, not the CR LF
// original, and the Temperatura choice with it.
TEST_F(ServiceStepTest, MultiLineAnswersSurviveSavingOnOneLine) {
    TService s;
    s.SetTemperatura(true);
    ASSERT_TRUE(s.Read(&port));
    TIniFileSA ini("");
    s.Save(&ini, "M");
    const std::string text = ini.GetText();
    // Each CR LF becomes one space: "T1 24.5 C\r\nT2 25.0 C" is written as "T1 24.5 C T2 25.0 C".
    EXPECT_NE(text.find("ValueTemperatura=T1 24.5 C T2 25.0 C T3 23.8 C\r\n"), std::string::npos) << text;
    TTestOther back;
    ASSERT_TRUE(back.Load(&ini, "M"));
    EXPECT_EQ(back.ValueTemperatura(), "T1 24.5 C T2 25.0 C T3 23.8 C");
    EXPECT_TRUE(back.Temperatura());
}

TEST(ServicePaintTest, EntryPrintsTheIdentityUnderTheNames) {
    TRecordingDevice page;
    TCanvas canvas(&page);
    TFont text;
    text.SetName("DejaVu Sans");
    text.SetSize(10);
    TTestOther s;
    s.SetNazwaPolska1("Serwis");
    s.Identification()->SetNazwa("SIMTRON");
    s.Identification()->SetNumerSeryjny("77");
    // The rectangle starts with Bottom 0; Paint moves Bottom down to cover everything it drew.
    TRect r{100, 0, 2500, 0};
    ASSERT_TRUE(s.Paint(&canvas, r, &text, &text));
    const TSize names = s.SizePaint(&canvas, r, &text, &text);
    // The height of the names plus 100: the identity lines are checked to lie between names.cy and
    // names.cy + 100.
    EXPECT_EQ(r.Bottom, names.cy + 100);
    const auto& t = page.TextItems();
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[0].text, "Serwis");
    EXPECT_EQ(t[1].text, "✕");
    // The identity follows, below the names, in a smaller font.
    std::string identity;
    for (std::size_t i = 2; i < t.size(); ++i) {
        identity += t[i].text;
        EXPECT_GT(t[i].at.y(), names.cy);
        EXPECT_LT(t[i].at.y(), names.cy + 100);
        // 7 points, against the 10-point font passed in for the names.
        EXPECT_EQ(t[i].font.pointSize(), 7);
    }
    EXPECT_NE(identity.find("SIMTRON"), std::string::npos) << identity;
    EXPECT_NE(identity.find("77"), std::string::npos) << identity;
    // The identity starts at the rectangle's left edge, x 100.
    EXPECT_EQ(t[2].at.x(), 100);
}

TEST_F(ServiceStepTest, EditorShowsTheAnswersAndBuildsTheTitleFromTheChoices) {
    TService s;
    s.SetTemperatura(true);
    ASSERT_TRUE(s.Read(&port));
    // The callback runs on the dialog that DisplayEdit opens below, so it has to be queued first.
    ScriptedPrompt().QueueModal([](QDialog& form) {
        // The editor shows the stored CR LF line breaks as "\n".
        EXPECT_EQ(Find<QPlainTextEdit>(form, "ValueTemperatura")->toPlainText(), "T1 24.5 C\nT2 25.0 C\nT3 23.8 C");
        EXPECT_TRUE(Find<QPlainTextEdit>(form, "ValueWersja")->isReadOnly());
        // Lock 2 is shown as the tri-state box's partial state; Unchecked gives Lock 0, which is
        // then checked after the dialog closes.
        EXPECT_EQ(Find<QCheckBox>(form, "Lock")->checkState(), Qt::PartiallyChecked);
        Find<QCheckBox>(form, "Reset")->setChecked(true);
        Find<QCheckBox>(form, "Lock")->setCheckState(Qt::Unchecked);
        // Emptying these fields makes the step build them from the choices: Reset, Temperatura and
        // Lock 0 give "-Wybrano: Reset, Temperaturę, UnLock", and IndicatorName becomes "Tester".
        for (const char* name : {"TytulWyswietlany", "Description", "IndicatorName"})
            Find<QLineEdit>(form, name)->clear();
        Find<QPushButton>(form, "Ok")->click();
    });
    s.DisplayEdit();
    EXPECT_TRUE(s.Reset());
    EXPECT_TRUE(s.Temperatura());
    EXPECT_EQ(s.Lock(), 0);
    EXPECT_EQ(s.TytulWyswietlany(), "-Wybrano: Reset, Temperaturę, UnLock"_ansi);
    EXPECT_EQ(s.IndicatorName(), "Tester");
}

}  // namespace
