// The generator, load and supply ramps and the power step against the simulated tester: the
// levels sent (the skipped 35, the overshoot, an empty ramp), a failure in the middle of a ramp
// and at one output, keys, clamps, records and editors.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "StepFixture.h"
#include "TestSupport.h"
#include "database/Common.h"
#include "database/DBTestMeasurement.h"
#include "database/DBTestTemplateMeasurement.h"
#include "inifile/Inifilesa.h"
#include "instruments/TestGenerator.h"
#include "instruments/TestObciazenie.h"
#include "instruments/TestPower.h"
#include "instruments/TestZasilanie.h"
#include "platform/Palette.h"
#include "util/Unitid.h"

using namespace lumora;
using namespace lumora::test;

namespace {

// Adds one helper for checking what a single step sent. Sent() gathers every line sent through the
// port during the whole test, so each check notes its length first and compares only the tail.
class RampTest : public TesterFixture {
protected:
    // The lines sent from `before` on.
    std::string SentSince(std::size_t before) const { return Sent().substr(before); }
};

// For 0..255 by 50 there are six levels, 0, 50, 100, 150, 200 and 250, and the next one, 300,
// would pass 255. For 10..5 no level is sent, and only the identification follows.
TEST_F(RampTest, RampsSendTheirLevelsSkipping35) {
    const struct {
        const char* name;
        int from, to, step;
        std::string levels;  // the generator 1 lines sent
    } cases[] = {
        {"30..45 by 5", 30, 45, 5, "#G11E|#G124|#G129|"},
        {"35..35 by 1 goes past To", 35, 35, 1, "#G124|"},
        {"0..255 by 50", 0, 255, 50, "#G100|#G132|#G164|#G196|#G1C8|#G1FA|"},
        {"10..5: nothing", 10, 5, 1, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // TRecorded keeps each wait in Delays instead of sleeping, so the dwell times can be
        // counted without real time passing.
        TRecorded<TTestGenerator> g;
        g.SetFrom(k.from);
        g.SetTo(k.to);
        g.SetStep(k.step);
        g.SetWait(7);
        // Taken before Read so that only this case's lines are compared.
        const std::size_t before = Sent().size();
        EXPECT_TRUE(g.Read(&port));
        // Every successful read ends with the identification query "*IDN?", even an empty ramp.
        EXPECT_EQ(SentSince(before), k.levels + "*IDN?|");
        // Each level waits its dwell time before its reply is read; then the final wait.
        const std::size_t levels = std::count(k.levels.begin(), k.levels.end(), '|');
        // For 30..45 by 5 three lines are sent, so four waits are recorded. The empty ramp still
        // records its final wait, one in all.
        EXPECT_EQ(g.Delays.size(), levels + 1);
    }
}

// A step with a fixed value sends one line and no ramp, so 35 reaches the model unchanged.
TEST_F(RampTest, FixedLevelsAndEachOutputsCommand) {
    TTestGenerator g;
    g.SetNumer(3);
    g.SetValue(35);  // only a ramp skips 35
    TTestObciazenie load;
    load.SetNumer(2);
    load.SetValue(10);
    TTestZasilanie supply;
    supply.SetValue(200);
    supply.SetKomenda1("#B1");  // not awaited; its reply must not be taken for "#UOK"
    supply.SetOpoznienie1(0);
    // The model delays its answer to lines starting with "#B". The supply still sends its level
    // line right after "#B1" and passes, so the late answer is not read as its acknowledgement.
    model.SetFault("#B", sim::TFault{sim::TFaultKind::LateReply, 80, 0});
    EXPECT_TRUE(g.Read(&port));
    EXPECT_TRUE(load.Read(&port));
    EXPECT_TRUE(supply.Read(&port));
    // Each step ends with its own "*IDN?". The supply's extra command goes out before its level
    // line.
    EXPECT_EQ(Sent(), "#G323|*IDN?|#I20A|*IDN?|#B1|#U1C8|*IDN?|");
    // The model's state confirms that each level reached the chosen output: generator 3, load 2
    // and the supply.
    EXPECT_EQ(model.State().Generator[3], 35);
    EXPECT_EQ(model.State().Load[2], 10);
    EXPECT_EQ(model.State().Supply, 200);
}

// The model refuses one exact line per case. The step must stop at that line, send no later level,
// and still switch the channel back.
TEST_F(RampTest, ALevelNotAcknowledgedEndsTheRamp) {
    const struct {
        const char* name;
        std::function<TTest*()> make;
        const char* spoiled;  // the exact line that is refused
        std::string sent;
        const char* entry;
    } cases[] = {
        {"generator, second level",
         [] {
             auto* t = new TTestGenerator;
             t->SetFrom(30);
             t->SetTo(45);
             t->SetStep(5);
             return t;
         },
         "#G124", "#R3|#G11E|#G124|#R0|", "Blad GOK - #ERR"},
        {"load, fixed",
         [] {
             auto* t = new TTestObciazenie;
             t->SetValue(1);
             return t;
         },
         "#I101", "#R3|#I101|#R0|", "Blad IOK - #ERR"},
        {"supply, first level",
         [] {
             auto* t = new TTestZasilanie;
             t->SetFrom(0);
             t->SetTo(20);
             t->SetStep(10);
             return t;
         },
         "#U100", "#R3|#U100|#R0|", "Blad UOK - #ERR"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        QFile::remove(logDir.path() + "/Debug.log");
        // The fault is keyed by the whole line, so only the named level is refused. Earlier levels
        // of the same ramp are still acknowledged.
        model.SetFault(k.spoiled, sim::TFault{sim::TFaultKind::WrongReply, 0, 1});
        std::unique_ptr<TTest> step(k.make());
        // With debug on, the step writes its error to Debug.log. That file was removed above, so
        // the entry found belongs to this case.
        step->SetDebug(true);
        // Channel 3 wraps the step's lines in "#R3" before and "#R0" after. The trailing "#R0" in
        // every expected string shows that the channel is restored even after a refusal.
        step->SetRSNumer(3);
        step->SetWait(5);
        const std::size_t before = Sent().size();
        // A failed read leaves Result false and sends no identification.
        EXPECT_FALSE(step->Read(&port));
        EXPECT_FALSE(step->Result());
        EXPECT_EQ(SentSince(before), k.sent);
        EXPECT_EQ(model.State().Channel, 0);
        EXPECT_NE(DebugLog().find(k.entry), std::string::npos) << DebugLog();
    }
    // The k-th reply spoiled: the same ramp fails at its third level.
    model.SetFault("#G", sim::TFault{sim::TFaultKind::NoReply, 0, 1, "", 2});
    TTestGenerator g;
    g.SetFrom(30);
    g.SetTo(45);
    g.SetStep(5);
    const std::size_t before = Sent().size();
    EXPECT_FALSE(g.Read(&port));
    // The ramp stops right after the unanswered third line, with no further level and no
    // identification.
    EXPECT_EQ(SentSince(before), "#G11E|#G124|#G129|");
}

// V1 and V8 set to 1 and V3 set to 0 give three switch lines, sent in output order. Outputs left
// at their default send nothing.
TEST_F(RampTest, PowerSwitchesOutputsInOrderAndStopsAtTheFirstRefusal) {
    TTestPower p;
    p.SetDebug(true);
    p.SetV1(1);
    p.SetV3(0);
    p.SetV8(1);
    EXPECT_TRUE(p.Read(&port));
    EXPECT_EQ(Sent(), "#Z01|#Z20|#Z71|*IDN?|");
    EXPECT_EQ(model.State().Power[0], 1);
    EXPECT_EQ(model.State().Power[7], 1);

    // All left alone: nothing but the identification.
    TTestPower idle;
    idle.SetRSNumer(3);
    std::size_t before = Sent().size();
    EXPECT_TRUE(idle.Read(&port));
    // With every output left alone, only the identification is sent, still between the channel
    // lines.
    EXPECT_EQ(SentSince(before), "#R3|*IDN?|#R0|");

    // The 12 V output refused: the later outputs are not touched.
    model.SetFault("#Z20", sim::TFault{sim::TFaultKind::Text, 0, 1, "#ZERR"});
    p.SetRSNumer(3);
    before = Sent().size();
    EXPECT_FALSE(p.Read(&port));
    // The first output is switched and the refused line is sent; nothing follows but the channel
    // reset.
    EXPECT_EQ(SentSince(before), "#R3|#Z01|#Z20|#R0|");
    // The log holds exactly one entry. It has a 37-character separator, the step's title with its
    // code 123, and the failure with the tester's reply text; each line ends in CR LF and a blank
    // line closes it.
    EXPECT_EQ(DebugLog(), std::string(37, '=') + "\r\nPower (Z) 123\r\nBlad 3 ZOK - #ZERR\r\n\r\n");

    // Through the wiring: a unit powered by output 0 reads its input only while it is on.
    ASSERT_TRUE(sim::TWiring::Parse("powered:0", model.State().Wiring));
    model.State().DigitalIn = 1;
    TTestPower off;
    off.SetV1(0);
    ASSERT_TRUE(off.Read(&port));
    // The raw input is 1, but the wired input reads 0 because the step just read switched output 0
    // off.
    EXPECT_EQ(model.State().Wiring.DigitalIn(model.State().DigitalIn, 0, model.State().Power), 0);
}

// Setters clamp instead of rejecting. Step 60 becomes 50, wait 5000 becomes 1000, numbers 0 and 9
// become 1 and 4, level 300 becomes 255 and From -3 becomes 0. A load number of 5 becomes 2.
TEST(RampKeysTest, SettersClampAndKeysRoundTrip) {
    TTestGenerator g;
    g.SetStep(60);
    g.SetWait(5000);
    g.SetNumer(0);
    g.SetValue(300);
    g.SetFrom(-3);
    EXPECT_EQ(g.Step(), 50);
    EXPECT_EQ(g.WaitStep(), 1000);
    EXPECT_EQ(g.Numer(), 1);
    EXPECT_EQ(g.Amplituda(), 255);
    EXPECT_EQ(g.From(), 0);
    g.SetNumer(9);
    EXPECT_EQ(g.Numer(), 4);
    TTestObciazenie l;
    l.SetNumer(5);
    EXPECT_EQ(l.Numer(), 2);
    TTestPower p;
    // For a power output, both 5 and -1 are stored as 2, while 0 is kept. In the editor, 2 shows
    // as a partly checked box.
    p.SetV3(5);
    EXPECT_EQ(p.Value3(), 2);
    p.SetV3(-1);
    EXPECT_EQ(p.Value3(), 2);
    p.SetV3(0);
    EXPECT_EQ(p.Value3(), 0);

    TIniFileSA ini("");
    g.SetTo(200);
    // The last six keys are the generator's own; any keys written before them are not compared.
    g.Save(&ini, "G");
    std::vector<AnsiString> keys;
    ini.ReadSection("G", keys);
    EXPECT_EQ(std::vector<AnsiString>(keys.end() - 6, keys.end()),
              (std::vector<AnsiString>{"Numer", "Amplituda", "From", "To", "Step", "WaitStep"}));
    TTestGenerator back;
    // Load restores the clamped values, Numer 4 and Step 50, not the ones first asked for.
    EXPECT_TRUE(back.Load(&ini, "G"));
    EXPECT_EQ(back.Numer(), 4);
    EXPECT_EQ(back.To(), 200);
    EXPECT_EQ(back.Step(), 50);
    TTestZasilanie z;
    z.SetValue(7);
    z.SaveTemplate(&ini, "Z");
    ini.ReadSection("Z", keys);
    EXPECT_EQ(std::vector<AnsiString>(keys.end() - 5, keys.end()),
              (std::vector<AnsiString>{"Napiecie", "From", "To", "Step", "WaitStep"}));
    TTestZasilanie z2;
    EXPECT_TRUE(z2.LoadTemplate(&ini, "Z"));
    EXPECT_EQ(z2.Napiecie(), 7);
    // Loading checks the section's ID against the step's own code, so a supply's section is
    // refused by a load.
    EXPECT_FALSE(l.Load(&ini, "Z"));  // a supply's section is no load's

    // Absent keys: "Numer" 1, levels 0, outputs left alone; values from a file are clamped.
    ini.SetText("[L]\r\nID=110\r\nPrad=999\r\n[P]\r\nID=123\r\nValue1=1\r\nValue2=7\r\n");
    TTestObciazenie l2;
    l2.SetNumer(2);
    EXPECT_TRUE(l2.Load(&ini, "L"));
    // Numer returns to 1 although 2 was set, so an absent key resets the value rather than keeping
    // it. Prad 999 is clamped to 255.
    EXPECT_EQ(l2.Numer(), 1);
    EXPECT_EQ(l2.Prad(), 255);
    TTestPower p2;
    EXPECT_TRUE(p2.Load(&ini, "P"));
    EXPECT_EQ(p2.Value1(), 1);
    // Value2=7 from the file is clamped to 2, and the absent Value4 reads 2 as well.
    EXPECT_EQ(p2.Value2(), 2);
    EXPECT_EQ(p2.Value4(), 2);

    TTestGenerator copy;
    // Assign copies the settings, including the clamped Numer and WaitStep.
    copy.Assign(&g);
    EXPECT_EQ(copy.Numer(), 4);
    EXPECT_EQ(copy.WaitStep(), 1000);
    TTestPower pc;
    // Assignment copies the power outputs; p's Value3 was last set to 0.
    pc = p;
    EXPECT_EQ(pc.Value3(), 0);
    // The records say whether the step passed.
    EXPECT_EQ(copy.CreateOracleTest()->ValueString(), "Błędny"_ansi);
    EXPECT_EQ(pc.CreateOracleTemplate()->ValueString(), "Poprawny");
}

TEST(RampEditTest, ModesNumbersAndTitles) {
    TTestGenerator g;
    g.SetNumer(2);
    g.SetStep(5);
    g.SetTo(40);
    ConfirmEditor(g, [](QDialog& form) {
        // Shown as a ramp: the mode's handler ran before the numbers were written.
        EXPECT_TRUE(Find<QRadioButton>(form, "Ramp")->isChecked());
        EXPECT_TRUE(Find<QRadioButton>(form, "Numer2")->isChecked());
        EXPECT_FALSE(Find<QLineEdit>(form, "Amplituda")->isEnabled());
        EXPECT_EQ(Find<QLineEdit>(form, "Step")->text(), "5");
        EXPECT_EQ(Find<QLineEdit>(form, "To")->text(), "40");
        // The fixed level: the ramp edits close and read 0.
        Find<QRadioButton>(form, "Fixed")->click();
        EXPECT_EQ(Find<QLineEdit>(form, "Step")->text(), "0");
        EXPECT_FALSE(Find<QLineEdit>(form, "Step")->isEnabled());
        // Back to a ramp: step 10, 30 ms.
        Find<QRadioButton>(form, "Ramp")->click();
        // Going back to a ramp fills in step 10 and a 30 ms wait, in place of the 0 shown while
        // fixed.
        EXPECT_EQ(Find<QLineEdit>(form, "Step")->text(), "10");
        EXPECT_EQ(Find<QLineEdit>(form, "WaitStep")->text(), "30");
        auto* to = Find<QLineEdit>(form, "To");
        to->clear();
        // The To field filters keys, so typing "2a5-5" leaves "255".
        QTest::keyClicks(to, "2a5-5");  // only digits get through
        EXPECT_EQ(to->text(), "255");
    });
    // The title lists the output, the range From...To and the step: here 0...255 by 10.
    EXPECT_EQ(g.TytulWyswietlany(), "-Włączenie generatora 2=<0...255>,Step=10"_ansi);
    EXPECT_EQ(g.IndicatorName(), "Tester");
    EXPECT_EQ(g.Step(), 10);
    EXPECT_EQ(g.WaitStep(), 30);
    EXPECT_EQ(g.To(), 255);

    TTestObciazenie l;
    l.SetNumer(7);  // any number but 1 shows the second current
    ConfirmEditor(l, [](QDialog& form) {
        EXPECT_TRUE(Find<QRadioButton>(form, "Numer2")->isChecked());
        Find<QLineEdit>(form, "Prad")->setText("120");
    });
    // Confirming the form turns number 7 into 2.
    EXPECT_EQ(l.Numer(), 2);
    EXPECT_EQ(l.Prad(), 120);
    EXPECT_EQ(l.TytulWyswietlany(), "-Prąd 2=120"_ansi);

    TTestZasilanie z;
    ConfirmEditor(z, [](QDialog& form) {
        // The voltage field starts 16 pixels from the form's left edge.
        EXPECT_EQ(Find<QLineEdit>(form, "Napiecie")->geometry().left(), 16);
        Find<QLineEdit>(form, "Napiecie")->setText("99");
    });
    EXPECT_EQ(z.Napiecie(), 99);
    EXPECT_EQ(z.TytulWyswietlany(), "-Zasilanie1=99");

    TTestPower p;
    p.SetV2(1);
    ConfirmEditor(p, [](QDialog& form) {
        // Value2, set to 1, shows as checked. Value1, never set, shows as partly checked.
        EXPECT_EQ(Find<QCheckBox>(form, "Value2")->checkState(), Qt::Checked);
        EXPECT_EQ(Find<QCheckBox>(form, "Value1")->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(Find<QCheckBox>(form, "Value1")->text(), "Zasilanie 3,3V");
        EXPECT_EQ(Find<QCheckBox>(form, "Value8")->text(), QString::fromUtf8("Nieużywane"));
        Find<QCheckBox>(form, "Value1")->setCheckState(Qt::Unchecked);
    });
    // Unchecking gives 0, and the untouched Value3 stays 2.
    EXPECT_EQ(p.Value1(), 0);
    EXPECT_EQ(p.Value2(), 1);
    EXPECT_EQ(p.Value3(), 2);
    EXPECT_EQ(p.TytulWyswietlany(), "-Ustawienie zasilania na złącze"_ansi);
}

}  // namespace

namespace {

// Each code listed must create a step of the named class, report that code and its type, and
// appear among the classes the palette offers on Vantrel.
TEST(StepRegistryTest, EveryTesterStepIsFiledUnderItsCodeOnVantrel) {
    RegisterAll();
    const struct {
        int code;
        const char* name;
    } steps[] = {{110, "TTestObciazenie"}, {111, "TTestZasilanie"}, {112, "TTestGenerator"}, {113, "TTestDigitalOut"},
                 {114, "TTestDigitalIn"},  {115, "TTestRSSet"},     {116, "TTestOutSet"},    {117, "TTestVSet"},
                 {118, "TTestASet"},       {120, "TTestPulseOut"},  {121, "TTestPulseIn"},   {122, "TTestOther"},
                 {123, "TTestPower"},      {125, "TTestBus"}};
    const auto classes = TPalette::Instance().ClassesOn("Vantrel");
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        std::unique_ptr<TTest> t(TTest::CreateStep(s.code));
        // The class name comes from Qt's meta-object, so it includes the lumora namespace.
        EXPECT_EQ(std::string(t->metaObject()->className()), std::string("lumora::") + s.name);
        EXPECT_EQ(t->Identyfikator(), s.code);
        EXPECT_EQ(t->Typ(), TTest::Typ(s.code));
        EXPECT_EQ(t->IndicatorName(), "-Tester");
        EXPECT_NE(std::find(classes.begin(), classes.end(), AnsiString(s.name)), classes.end());
    }
}

}  // namespace
