// The setting steps (ammeter, voltmeter, serial channel, module pins) and the bus step against the
// simulated tester: lines, acknowledgements and their failures, the channel-setting step's own
// routing, keys, clamps and editors.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "StepFixture.h"
#include "TestSupport.h"
#include "inifile/Inifilesa.h"
#include "testing/TestASet.h"
#include "testing/TestBus.h"
#include "testing/TestOutSet.h"
#include "testing/TestRSSet.h"
#include "testing/TestVSet.h"
#include "util/Unitid.h"

using namespace lumora;
using namespace lumora::test;

namespace {

using SettingStepTest = TesterFixture;

// One setting step: make returns a new heap step that the caller owns and wraps in a unique_ptr.
struct TSettingCase {
    const char* name;
    std::function<TTest*()> make;
    std::string line;     // the step's own line
    const char* failure;  // its debug text when the line is not acknowledged ("" : none)
};

std::vector<TSettingCase> SettingCases() {
    return {
        {"ASet 2",
         [] {
             auto* t = new TTestASet;
             t->SetNumer(2);
             return t;
         },
         "#A2", "Blad AOK"},
        {"VSet 5",
         [] {
             auto* t = new TTestVSet;
             t->SetNumer(5);
             return t;
         },
         "#V5", "Blad VOK"},
        {"OutSet 15,0,8",
         [] {
             auto* t = new TTestOutSet;
             t->SetNumer(15);
             t->SetOut1(0);
             t->SetOut2(8);
             return t;
         },
         "#MF08", "Blad MOK"},
        {"OutSet 10,1,5",
         [] {
             auto* t = new TTestOutSet;
             t->SetNumer(10);
             t->SetOut1(1);
             t->SetOut2(5);
             return t;
         },
         "#MA15", "Blad MOK"},
        {"Bus Z",
         [] {
             auto* t = new TTestBus;
             t->SetValue(2);
             return t;
         },
         "#BZ", "Blad BOK"},
        {"Bus 1",
         [] {
             auto* t = new TTestBus;
             t->SetValue(1);
             return t;
         },
         "#B1", "Blad BOK"},
    };
}

TEST_F(SettingStepTest, EachStepSendsItsLineAndFailsWithoutItsAcknowledgement) {
    for (const auto& k : SettingCases()) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<TTest> step(k.make());
        step->SetDebug(true);
        step->SetRSNumer(3);
        std::size_t before = Sent().size();
        EXPECT_TRUE(step->Read(&port));
        // With RSNumer 3, the step routes with "#R3", sends its own line, reads the identity with
        // "*IDN?" and releases with "#R0".
        EXPECT_EQ(Sent().substr(before), "#R3|" + k.line + "|*IDN?|#R0|");
        // The reply to "*IDN?" is kept as the step's identification.
        EXPECT_EQ(step->Identification()->Nazwa(), "SIMTRON");

        // The exact line spoiled: the step fails with its entry, the channel released.
        QFile::remove(logDir.path() + "/Debug.log");
        // The spoiled reply arrives as "#ERR", which is the text expected in the log entry.
        model.SetFault(k.line, sim::TFault{sim::TFaultKind::WrongReply, 0, 1});
        before = Sent().size();
        EXPECT_FALSE(step->Read(&port));
        EXPECT_FALSE(step->OK());
        // When the acknowledgement fails, no "*IDN?" is sent, but the channel is still released.
        EXPECT_EQ(Sent().substr(before), "#R3|" + k.line + "|#R0|");
        EXPECT_EQ(model.State().Channel, 0);
        // An entry is the step's failure text, " - ", the reply received, then CR LF.
        EXPECT_NE(DebugLog().find(std::string(k.failure) + " - #ERR\r\n"), std::string::npos) << DebugLog();
    }
    // What the tester was left with.
    EXPECT_EQ(model.State().Analog, 2);
    EXPECT_EQ(model.State().Voltage, 5);
    EXPECT_EQ(model.State().Module, 10);
    EXPECT_EQ(model.State().Pin2, 5);
    EXPECT_EQ(model.State().Bus, '1');
}

TEST_F(SettingStepTest, ChannelSettingRoutesTheLineItselfAndReleasesOnlyAfterAnException) {
    TTestRSSet rs;
    rs.SetRSNumer(3);
    rs.SetNumer(2);
    EXPECT_TRUE(rs.Read(&port));
    // Only "#R2" is sent: no routing to RSNumer 3, no "*IDN?" and no "#R0".
    EXPECT_EQ(Sent(), "#R2|");
    EXPECT_EQ(model.State().Channel, 2);  // left routed: that is its purpose
    // No identity is read, so the name stays empty.
    EXPECT_EQ(rs.Identification()->Nazwa(), "");
    // Its reply is not examined.
    model.SetFault("#R", sim::TFault{sim::TFaultKind::WrongReply, 0, 1});
    // A spoiled "#R" reply still passes.
    EXPECT_TRUE(rs.Read(&port));

    // A failing port: "Blad catch" and one "#R0".
    rs.SetDebug(true);
    // Every send throws, so even "#R2" fails.
    port.OnLineSend = [](TObject*, AnsiString&) { throw std::runtime_error("port"); };
    EXPECT_FALSE(rs.Read(&port));
    port.OnLineSend = nullptr;
    EXPECT_NE(DebugLog().find("Blad catch"), std::string::npos);
}

TEST_F(SettingStepTest, NotAwaitedCommandsKeepTheirRepliesApartFromTheStepsOwn) {
    // The voltmeter and module steps send their free lines without awaiting them; a tester that
    // answers them late must not have that answer taken for the step's acknowledgement.
    model.SetFault("#C", sim::TFault{sim::TFaultKind::LateReply, 100, 0});
    // The raw pointers are each owned by a unique_ptr at the start of their iteration.
    for (TTest* step : std::initializer_list<TTest*>{new TTestVSet, new TTestOutSet}) {
        std::unique_ptr<TTest> owned(step);
        step->SetKomenda1("#C1");
        // A zero pause means nothing is waited for after "#C1", so its late answer can still be
        // pending when the step reads its acknowledgement.
        step->SetOpoznienie1(0);
        EXPECT_TRUE(step->Read(&port)) << step->Typ().str();
    }
}

TEST(SettingKeysTest, ValuesAreClampedWhereverTheyComeFrom) {
    TTestVSet v;
    v.SetNumer(9);
    // The voltmeter caps Numer at 5, the channel step at 4, the module at 15, output 1 at 8 with
    // output 2 floored at 0, and the bus at 2 with a floor of 0.
    EXPECT_EQ(v.Numer(), 5);
    TTestRSSet r;
    r.SetNumer(7);
    EXPECT_EQ(r.Numer(), 4);
    TTestOutSet o;
    o.SetOut1(12);
    o.SetOut2(-1);
    o.SetNumer(16);
    EXPECT_EQ(o.Wyjscie1(), 8);
    EXPECT_EQ(o.Wyjscie2(), 0);
    EXPECT_EQ(o.Numer(), 15);
    TTestBus b;
    b.SetValue(7);
    EXPECT_EQ(b.Wartosc(), 2);
    // Setting the Qt property "Wartosc" goes through the same clamp.
    EXPECT_TRUE(b.setProperty("Wartosc", -4));
    EXPECT_EQ(b.Wartosc(), 0);

    TIniFileSA ini("");
    ini.SetText(
        "[V]\r\nID=117\r\nNumer=9\r\n[O]\r\nID=116\r\nNumer=3\r\nWyjscie1=40\r\nWyjscie2=2\r\n[A]\r\nID=118\r\n");
    TTestVSet lv;
    EXPECT_TRUE(lv.Load(&ini, "V"));
    // The file's Numer 9 is clamped to 5 on load, just as the setter would clamp it.
    EXPECT_EQ(lv.Numer(), 5);
    TTestOutSet lo;
    EXPECT_TRUE(lo.LoadTemplate(&ini, "O"));
    EXPECT_EQ(lo.Numer(), 3);
    // The file's Wyjscie1 of 40 is clamped to 8.
    EXPECT_EQ(lo.Wyjscie1(), 8);
    EXPECT_EQ(lo.Wyjscie2(), 2);
    TTestASet la;
    la.SetNumer(2);
    EXPECT_FALSE(la.Load(&ini, "V"));  // another type's section
    // A refused Load leaves the current value (2) untouched.
    EXPECT_EQ(la.Numer(), 2);
    EXPECT_TRUE(la.Load(&ini, "A"));  // absent: the default
    // Section A has no Numer, so Load sets the default 0 over the 2.
    EXPECT_EQ(la.Numer(), 0);

    // Written in their order, read back whole; copies take them.
    ini.SetText("");
    o.Save(&ini, "S");
    std::vector<AnsiString> keys;
    ini.ReadSection("S", keys);
    ASSERT_GE(keys.size(), 3u);
    // The last three keys are Numer, Wyjscie1 and Wyjscie2, in that order; the keys before them
    // are not checked.
    EXPECT_EQ(std::vector<AnsiString>(keys.end() - 3, keys.end()),
              (std::vector<AnsiString>{"Numer", "Wyjscie1", "Wyjscie2"}));
    TTestOutSet copy;
    copy.Assign(&o);
    // The copy takes the values as they were already clamped.
    EXPECT_EQ(copy.Wyjscie1(), 8);
    EXPECT_EQ(copy.Numer(), 15);
}

TEST(SettingEditTest, ChoicesBecomeValuesAndDefaultTitles) {
    TTestASet a;
    a.SetNumer(2);
    // The callback sets choices on the open form; the step's values and titles are checked after
    // it returns.
    ConfirmEditor(a, [](QDialog& form) {
        EXPECT_TRUE(Find<QRadioButton>(form, "Numer2")->isChecked());
        EXPECT_EQ(Find<QRadioButton>(form, "Numer1")->text(), QString::fromUtf8("Pomiar prądu napięcia regulowanego"));
        Find<QRadioButton>(form, "Numer1")->setChecked(true);
    });
    EXPECT_EQ(a.Numer(), 1);
    // The choice alone sets both the displayed title and the description, and IndicatorName
    // becomes "Tester".
    EXPECT_EQ(a.TytulWyswietlany(), "-Ustawienie pomiaru prądu z napięcia regulowanego"_ansi);
    EXPECT_EQ(a.Description(), "-Ustawienie pomiaru prądu z napięcia regulowanego"_ansi);
    EXPECT_EQ(a.IndicatorName(), "Tester");
    ConfirmEditor(a, [](QDialog& form) { Find<QRadioButton>(form, "Numer0")->setChecked(true); });
    EXPECT_EQ(a.TytulWyswietlany(), "-Wyłączenie amperomierza"_ansi);

    const struct {
        int choice;
        const char* title;
    } volts[] = {{0, "końcówek"}, {1, "obciażenia"}, {4, "generatora -"}, {5, "złącza dodatkowego"}};
    for (const auto& k : volts) {
        TTestVSet v;
        ConfirmEditor(v, [&](QDialog& form) {
            Find<QRadioButton>(form, ("Numer" + std::to_string(k.choice)).c_str())->setChecked(true);
        });
        EXPECT_EQ(v.Numer(), k.choice);
        EXPECT_EQ(v.TytulWyswietlany(), "-Ustawienie pomiaru napięcia z "_ansi + AnsiString::FromUtf8(k.title));
    }

    TTestRSSet r;
    ConfirmEditor(r, [](QDialog& form) { Find<QRadioButton>(form, "Numer4")->setChecked(true); });
    EXPECT_EQ(r.Numer(), 4);
    // The channel step's title is "-RS" followed by its number.
    EXPECT_EQ(r.TytulWyswietlany(), "-RS4");

    TTestOutSet o;
    o.SetOut1(3);
    ConfirmEditor(o, [](QDialog& form) {
        // Radio names put the output number after "Wyjscie": "Wyjscie13" is output 1 set to 3.
        EXPECT_TRUE(Find<QRadioButton>(form, "Wyjscie13")->isChecked());
        EXPECT_EQ(Find<QRadioButton>(form, "Wyjscie28")->text(), QString::fromUtf8("Wejście Impulsów"));
        Find<QSpinBox>(form, "Numer")->setValue(15);
        Find<QRadioButton>(form, "Wyjscie10")->setChecked(true);
        Find<QRadioButton>(form, "Wyjscie28")->setChecked(true);
    });
    EXPECT_EQ(o.Numer(), 15);
    EXPECT_EQ(o.Wyjscie1(), 0);
    EXPECT_EQ(o.Wyjscie2(), 8);
    // The title format is "-PinOut=<Numer>; M1=<output 1>; M2=<output 2>".
    EXPECT_EQ(o.TytulWyswietlany(), "-PinOut=15; M1=0; M2=8");
}

TEST(SettingEditTest, BusCaptionFollowsTheBoxWhenShownAndClicked) {
    TTestBus b;
    b.SetValue(2);
    ConfirmEditor(b, [](QDialog& form) {
        auto* box = Find<QCheckBox>(form, "Wartosc");
        // Value 2 is the partial state; each click moves greyed → ticked → clear, giving 1 and
        // then 0.
        EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
        EXPECT_EQ(box->text(), "Bus = Z");  // set when shown, though no click ran
        box->click();                       // greyed -> ticked
        EXPECT_EQ(box->text(), "Bus = 1");
    });
    EXPECT_EQ(b.Wartosc(), 1);
    EXPECT_EQ(b.TytulWyswietlany(), "-Bus = 1");
    ConfirmEditor(b, [](QDialog& form) { Find<QCheckBox>(form, "Wartosc")->click(); });  // ticked -> clear
    EXPECT_EQ(b.Wartosc(), 0);
    EXPECT_EQ(b.TytulWyswietlany(), "-Bus = 0");
}

}  // namespace
