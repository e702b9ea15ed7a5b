// The digital and pulse steps against the simulated tester with a wired unit under test: the
// lines the tester hears, passes and failures through the wiring and through faults, debug
// entries, keys, records, report entries and editors.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "RecordingDevice.h"
#include "StepFixture.h"
#include "TestSupport.h"
#include "database/Common.h"
#include "database/DBTestMeasurement.h"
#include "database/DBTestTemplateMeasurement.h"
#include "inifile/Inifilesa.h"
#include "testing/TestDigitalIn.h"
#include "testing/TestDigitalOut.h"
#include "testing/TestPulseIn.h"
#include "testing/TestPulseOut.h"
#include "util/Unitid.h"

using namespace lumora;
using namespace lumora::test;

namespace {

// The fixture parses the wiring "loopback,powered:0" and switches power index 0 on, so by default
// a level that is driven is the level read back. A case wired "powered:1" is unpowered, because
// only index 0 is on.
class DigitalPulseTest : public TesterFixture {
protected:
    void SetUp() override {
        TesterFixture::SetUp();
        ASSERT_TRUE(sim::TWiring::Parse("loopback,powered:0", model.State().Wiring));
        model.State().Power[0] = 1;
    }
    // The debug entry a step of this type writes for `text`.
    static std::string Entry(int code, const std::string& text) {
        // An entry is 37 '=' characters, CRLF, the name TTest::Typ gives for the code, CRLF, the
        // text, and a blank line. Tests compare the whole log against this, so one failure must
        // produce exactly one entry.
        return std::string(37, '=') + "\r\n" + TTest::Typ(code).str() + "\r\n" + text + "\r\n\r\n";
    }
    // Debug output is switched on so failures reach Debug.log. A nonzero channel makes the step
    // send a selection line before and "#R0" after; channel 0 sends neither.
    static void Prepare(TTest& t, int channel = 0) {
        t.SetDebug(true);
        t.SetRSNumer(channel);
    }
};

// Runs each step type on channels 0 and 3 and checks the exact lines sent, and that the
// simulator's channel is back to 0 afterwards.
TEST_F(DigitalPulseTest, EachStepSendsItsLinesAroundTheChannel) {
    // With empty wiring, the simulator answers with the fixed DigitalIn and PulsesIn values set
    // below instead of echoing a loopback.
    model.State().Wiring = {};  // fixed levels
    model.State().DigitalIn = 1;
    model.State().PulsesIn = 7;
    const struct {
        const char* name;
        std::function<TTest*()> make;
        std::string own;  // the lines between selection (and commands) and identification
    } cases[] = {
        {"DigitalIn",
         [] {
             auto* t = new TTestDigitalIn;
             t->SetWartosc(true);
             return t;
         },
         "#C?|"},
        {"DigitalOut 1",
         [] {
             auto* t = new TTestDigitalOut;
             t->SetWartosc(true);
             return t;
         },
         "#C1|"},
        {"DigitalOut 0", [] { return new TTestDigitalOut; }, "#C0|"},
        {"PulseIn",
         [] {
             auto* t = new TTestPulseIn;
             t->SetValue(7);
             return t;
         },
         "#P?|"},
        {"PulseOut 12",
         [] {
             auto* t = new TTestPulseOut;
             t->SetValue(12);
             return t;
         },
         "#PC|"},
    };
    for (const auto& k : cases) {
        for (int channel : {0, 3}) {
            SCOPED_TRACE(testing::Message() << k.name << " on channel " << channel);
            std::unique_ptr<TTest> step(k.make());
            step->SetRSNumer(channel);
            const std::size_t before = Sent().size();
            EXPECT_TRUE(step->Read(&port));
            // For example, DigitalIn on channel 3 sends "#R3|#C?|*IDN?|#R0|", and on channel 0
            // only "#C?|*IDN?|".
            const std::string expected = channel ? "#R3|" + k.own + "*IDN?|#R0|" : k.own + "*IDN?|";
            EXPECT_EQ(Sent().substr(before), expected);
            EXPECT_EQ(model.State().Channel, 0);
        }
    }
    // The simulator keeps the last pulse value driven, here 12 from the final PulseOut case.
    EXPECT_EQ(model.State().PulseOut, 12);
}

TEST_F(DigitalPulseTest, DigitalLevelsFollowTheWiring) {
    TTestDigitalOut out;
    Prepare(out);
    TTestDigitalIn in;
    Prepare(in, 3);
    // In each case the output drives a level and the input on channel 3 checks it. read is the
    // level the input actually saw; passes is whether that level matched the expected one.
    const struct {
        const char* wiring;
        bool drive, expect;
        bool passes;
        bool read;  // the level read
    } cases[] = {
        {"loopback,powered:0", true, true, true, true},
        {"loopback,powered:0", false, false, true, false},
        {"loopback,powered:0", false, true, false, false},
        {"loopback,powered:1", true, true, false, false},  // the unit is not powered
        {"loopback,stuck:0", true, true, false, false},
        {"stuck:1", false, true, true, true},
    };
    // The same two steps are reused across cases, so each Read overwrites the result left by the
    // previous case.
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.wiring << " drive " << k.drive << " expect " << k.expect);
        ASSERT_TRUE(sim::TWiring::Parse(k.wiring, model.State().Wiring));
        out.SetWartosc(k.drive);
        in.SetWartosc(k.expect);
        ASSERT_TRUE(out.Read(&port));
        EXPECT_EQ(in.Read(&port), k.passes);
        EXPECT_EQ(in.OK(), k.passes);
        // Result reports whether the exchange succeeded, while OK and the return value report
        // whether the level matched.
        EXPECT_TRUE(in.Result());  // a wrong level is judged, not an exchange failure
        EXPECT_EQ(in.Wynik(), k.read);
        EXPECT_EQ(in.Identification()->Nazwa(), "SIMTRON");
    }
    EXPECT_FALSE(DebugLogExists());  // a level that is read is no error
}

TEST_F(DigitalPulseTest, UnreadableDigitalRepliesFailWithBladC) {
    const struct {
        const char* reply;
        sim::TFaultKind kind;
    } cases[] = {{"x", sim::TFaultKind::Text}, {"2", sim::TFaultKind::Text}, {"", sim::TFaultKind::NoReply}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.reply);
        QFile::remove(logDir.path() + "/Debug.log");
        // The fault applies to "#C?" replies: Text substitutes the given reply and NoReply stays
        // silent. The third field counts how many replies are spoiled.
        model.SetFault("#C?", sim::TFault{k.kind, 0, 1, k.reply});
        TTestDigitalIn in;
        Prepare(in, 3);
        in.SetWynik(true);
        const std::size_t before = Sent().size();
        EXPECT_FALSE(in.Read(&port));
        EXPECT_FALSE(in.Result());
        EXPECT_TRUE(in.Wynik());  // kept from before
        // No identification; the channel is released all the same.
        EXPECT_EQ(Sent().substr(before), "#R3|#C?|#R0|");
        EXPECT_EQ(model.State().Channel, 0);
        // For the reply "x" the entry text is "Blad C? - x"; for the empty reply it is just "Blad
        // C?".
        EXPECT_EQ(DebugLog(), Entry(114, std::string("Blad C?") + (*k.reply ? std::string(" - ") + k.reply : "")));
    }
}

TEST_F(DigitalPulseTest, DigitalOutFailsWithoutItsAcknowledgement) {
    // Only one reply to a "#C" line is spoiled, so the second Read further down passes.
    model.SetFault("#C", sim::TFault{sim::TFaultKind::WrongReply, 0, 1});
    TTestDigitalOut out;
    Prepare(out, 2);
    out.SetWartosc(true);
    EXPECT_FALSE(out.Read(&port));
    // No "*IDN?" follows a refused acknowledgement; the channel is still released.
    EXPECT_EQ(Sent(), "#R2|#C1|#R0|");
    EXPECT_EQ(DebugLog(), Entry(113, "Blad COK - #ERR"));
    EXPECT_TRUE(out.Read(&port));  // the next one is answered
}

// Through the loopback, 9 driven reads back as 9. The pwm-offset of +1 then makes the read level
// 10, which fails the check although the exchange itself succeeded.
TEST_F(DigitalPulseTest, PulseLevelsFollowTheWiringAndRepliesAreClamped) {
    TTestPulseOut out;
    Prepare(out);
    TTestPulseIn in;
    Prepare(in);
    out.SetValue(9);
    in.SetValue(9);
    ASSERT_TRUE(out.Read(&port));
    EXPECT_TRUE(in.Read(&port));
    EXPECT_EQ(in.Wynik(), 9);
    ASSERT_TRUE(sim::TWiring::Parse("loopback,powered:0,pwm-offset:+1", model.State().Wiring));
    EXPECT_FALSE(in.Read(&port));
    EXPECT_TRUE(in.Result());
    EXPECT_EQ(in.Wynik(), 10);

    const struct {
        const char* reply;
        int level;
    } replies[] = {{" 7 ", 7}, {"20", 15}, {"0", 0}, {"-3", 0}};
    for (const auto& r : replies) {
        SCOPED_TRACE(r.reply);
        model.SetFault("#P?", sim::TFault{sim::TFaultKind::Text, 0, 1, r.reply});
        in.SetValue(r.level);
        EXPECT_TRUE(in.Read(&port));
        EXPECT_EQ(in.Wynik(), r.level);
    }
    EXPECT_FALSE(DebugLogExists());
}

TEST_F(DigitalPulseTest, APulseReplyThatIsNoNumberFailsWithBladP) {
    // A silent or garbled tester must not pass a check of the level 0.
    for (const char* reply : {"x", "", "#ERR"}) {
        SCOPED_TRACE(reply);
        QFile::remove(logDir.path() + "/Debug.log");
        model.SetFault("#P?", sim::TFault{sim::TFaultKind::Text, 0, 1, reply});
        TTestPulseIn in;
        Prepare(in, 3);
        // The read level is preset to 4, so a failed read is seen to leave it unchanged.
        in.SetImpuls(4);
        EXPECT_FALSE(in.Read(&port));
        EXPECT_EQ(in.Wynik(), 4);
        EXPECT_EQ(model.State().Channel, 0);
        EXPECT_EQ(DebugLog(), Entry(121, std::string("Blad P?") + (*reply ? std::string(" - ") + reply : "")));
    }
}

// Pulse out sends "#PC" up to three times. With two spoiled replies, the third attempt is
// acknowledged and identification follows. With three spoiled replies, the step fails with no
// "*IDN?" and logs entry 120.
TEST_F(DigitalPulseTest, PulseOutTriesThreeTimes) {
    const struct {
        int spoiled;
        bool passes;
    } cases[] = {{2, true}, {3, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.spoiled);
        QFile::remove(logDir.path() + "/Debug.log");
        model.SetFault("#P", sim::TFault{sim::TFaultKind::Text, 0, k.spoiled, "?"});
        TTestPulseOut out;
        Prepare(out, 1);
        out.SetValue(12);
        const std::size_t before = Sent().size();
        EXPECT_EQ(out.Read(&port), k.passes);
        EXPECT_EQ(Sent().substr(before), k.passes ? "#R1|#PC|#PC|#PC|*IDN?|#R0|" : "#R1|#PC|#PC|#PC|#R0|");
        EXPECT_EQ(DebugLog(), k.passes ? "" : Entry(120, "Blad POK - ?"));
        // Faults are cleared so that the spoiled-reply count of one case cannot carry into the
        // next.
        model.ClearFaults();
    }
}

TEST_F(DigitalPulseTest, CommandLinesOfPulseOutAreNotAwaitedYetTheirRepliesAreNotTakenForItsOwn) {
    // The reply to the free command comes late; taken for the reply to "#PC" it would cost an
    // attempt. One "#PC" shows the pairing holds.
    model.SetFault("#B", sim::TFault{sim::TFaultKind::LateReply, 120, 0});
    TTestPulseOut out;
    Prepare(out);
    out.SetValue(12);
    out.SetKomenda1("#B1");
    out.SetOpoznienie1(0);
    EXPECT_TRUE(out.Read(&port));
    // A single "#PC" proves the late "#B" reply did not use up an attempt.
    EXPECT_EQ(Sent(), "#B1|#PC|*IDN?|");
}

// ---- keys, records, report, editors --------------------------------------------------------

TEST(DigitalPulseKeysTest, OwnKeysRoundTripAndForeignSectionsAreRefused) {
    // An empty file name; the file is filled and read in memory through SetText and ReadString.
    TIniFileSA ini("");
    TTestPulseIn pin;
    pin.SetValue(9);
    pin.SetImpuls(20);
    pin.Save(&ini, "M");
    EXPECT_EQ(ini.ReadString("M", "Wartosc", ""), "9");
    // A read level of 20 is clamped to 15 before it is saved.
    EXPECT_EQ(ini.ReadString("M", "Wynik", ""), "15");
    TTestPulseIn back;
    EXPECT_TRUE(back.Load(&ini, "M"));
    EXPECT_EQ(back.Wartosc(), 9);
    EXPECT_EQ(back.Wynik(), 15);

    // Values out of range in a file are clamped; a section of another type is not read.
    ini.SetText("[A]\r\nID=121\r\nWartosc=40\r\nWynik=-2\r\n[B]\r\nID=120\r\nWartosc=3\r\n");
    EXPECT_TRUE(back.Load(&ini, "A"));
    EXPECT_EQ(back.Wartosc(), 15);
    EXPECT_EQ(back.Wynik(), 0);
    EXPECT_FALSE(back.Load(&ini, "B"));
    EXPECT_EQ(back.Wartosc(), 15);
    EXPECT_EQ(back.Identyfikator(), 120);  // kept: the base reads the "ID" first
    TTestPulseOut pout;
    EXPECT_TRUE(pout.Load(&ini, "B"));
    EXPECT_EQ(pout.Wartosc(), 3);
    TTestDigitalOut dout;
    EXPECT_FALSE(dout.Load(&ini, "B"));

    // A digital input loaded from a template does not pass before it has run.
    TTestDigitalIn din;
    din.SetWartosc(true);
    din.SetWynik(true);
    ini.SetText("");
    din.SaveTemplate(&ini, "T");
    // A template always stores the read level as 0, whatever the last run read.
    EXPECT_EQ(ini.ReadString("T", "Wynik", ""), "0");
    TTestDigitalIn fresh;
    EXPECT_TRUE(fresh.LoadTemplate(&ini, "T"));
    EXPECT_TRUE(fresh.Wartosc());
    EXPECT_FALSE(fresh.Wynik());
    EXPECT_FALSE(fresh.OK());
    // A pulse template keeps the level of the last run.
    pin.SaveTemplate(&ini, "P");
    TTestPulseIn pt;
    EXPECT_TRUE(pt.LoadTemplate(&ini, "P"));
    EXPECT_EQ(pt.Wynik(), 15);
}

TEST(DigitalPulseKeysTest, CopiesTakeTheOwnValues) {
    TTestPulseIn a;
    a.SetValue(5);
    a.SetImpuls(6);
    // The return value is ignored; the read only runs the step before the copy.
    a.Read(nullptr);  // fails: no port
    TTestPulseIn b;
    b.SetImpuls(1);
    // Assign copies the expected level but not pulse in's read level, so b keeps its own 1.
    b.Assign(&a);
    EXPECT_EQ(b.Wartosc(), 5);
    EXPECT_EQ(b.Wynik(), 1);  // the level read is not copied
    TTestDigitalIn c, d;
    c.SetWartosc(true);
    c.SetWynik(true);
    d.Assign(&c);
    EXPECT_TRUE(d.Wartosc());
    EXPECT_TRUE(d.Wynik());
    TTestPulseOut e, f;
    e.SetValue(11);
    // The copy assignment also carries the expected value.
    f = e;
    EXPECT_EQ(f.Wartosc(), 11);
}

TEST(DigitalPulseRecordTest, InputRecordsHoldTheLevelReadAndTheTemplateTheLevelExpected) {
    TTestPulseIn pin;
    pin.SetValue(9);
    pin.SetImpuls(7);
    pin.Identification()->SetNazwa("T");
    // The run record holds the read level, 7. The indicator id is the identification name followed
    // by empty parts.
    auto run = pin.CreateOracleTest();
    EXPECT_EQ(run->ValueType(), rvtFloat);
    EXPECT_EQ(run->ValueFloat(), "7");
    EXPECT_EQ(run->IndicatorId(), "T, , , ");
    pin.SetDescription("PWM");
    pin.SetIndicatorName("Tester");
    // The template's minimum and maximum are both the expected level, 9.
    auto def = pin.CreateOracleTemplate();
    EXPECT_EQ(def->ValueType(), rvtFloat);
    EXPECT_EQ(def->ValueFloatMin(), "9");
    EXPECT_EQ(def->ValueFloatMax(), "9");
    EXPECT_EQ(def->Description(), "PWM");
    EXPECT_EQ(def->IndicatorName(), "Tester");

    TTestDigitalIn din;
    din.SetWartosc(true);
    // Digital levels become 0 and 1: nothing was read, giving "0", while the expected true gives a
    // maximum of "1".
    EXPECT_EQ(din.CreateOracleTest()->ValueFloat(), "0");
    EXPECT_EQ(din.CreateOracleTemplate()->ValueFloatMax(), "1");
    // The output steps say whether they passed.
    TTestDigitalOut dout;
    // Output steps store a verdict string. One that has not run gives the failure text in the form
    // the _ansi literal produces.
    EXPECT_EQ(dout.CreateOracleTest()->ValueString(), "Błędny"_ansi);
    EXPECT_EQ(dout.CreateOracleTemplate()->ValueString(), "Poprawny");
}

TEST(DigitalPulsePaintTest, InputEntriesShowTheLevelReadAndTheLevelExpected) {
    TRecordingDevice page;
    TCanvas canvas(&page);
    TFont text, result;
    text.SetName("DejaVu Sans");
    text.SetSize(10);
    result.SetName("DejaVu Sans");
    result.SetSize(12);
    TTestPulseIn pin;
    pin.SetValue(9);
    pin.SetImpuls(9);
    pin.SetNazwaAngielska1("PWM");
    // The rectangle starts with zero height; Paint moves r.Bottom down by what it drew.
    TRect r{0, 0, 2400, 0};
    ASSERT_TRUE(pin.Paint(&canvas, r, &text, &result));
    const auto& t = page.TextItems();
    ASSERT_EQ(t.size(), 5u);  // the non-empty name, the mark, "Wynik=", the level, the range
    EXPECT_EQ(t[0].text, "PWM");
    EXPECT_EQ(t[1].text, "✕");  // not run
    EXPECT_EQ(t[2].text, "Wynik=");
    EXPECT_EQ(t[3].text, "9");
    EXPECT_TRUE(t[3].font.bold());
    EXPECT_FALSE(t[2].font.bold());
    EXPECT_EQ(t[4].text, "Wynik=9");
    EXPECT_EQ(t[4].font.pointSize(), 9);
    // The "Wynik=" label starts at x 2000. The bold level follows on the same baseline, and the 9
    // pt range line sits below them.
    EXPECT_EQ(t[2].at.x(), 5 * 400);
    EXPECT_GT(t[3].at.x(), t[2].at.x());
    EXPECT_EQ(t[3].at.y(), t[2].at.y());
    EXPECT_GT(t[4].at.y(), t[2].at.y());
    const TSize size = pin.SizePaint(&canvas, r, &text, &result);
    // Paint leaves r.Bottom 100 below the height SizePaint reports for the same inputs.
    EXPECT_EQ(r.Bottom, size.cy + 100);

    // A digital input prints its levels as 0 or 1: read 1, expected 0.
    TRecordingDevice page2;
    TCanvas canvas2(&page2);
    TTestDigitalIn din;
    din.SetWynik(true);
    TRect r2{0, 0, 2400, 0};
    ASSERT_TRUE(din.Paint(&canvas2, r2, &text, &result));
    // A digital input with no name draws no name text, only the mark, the label, the level read
    // (1) and the expected range.
    EXPECT_EQ(page2.Joined(), "✕|Wynik=|1|Wynik=0");
    EXPECT_EQ(din.ToAS(0, false), "Wynik=1");
}

// Each editor stores the values set in its dialog. Its title starts with '-' and is built from the
// step type and value; the description and indicator name follow from it.
TEST(DigitalPulseEditTest, EditorsStoreTheirValueAndBuildTheDefaultTitle) {
    TTestDigitalIn din;
    din.SetWynik(true);
    ConfirmEditor(din, [](QDialog& form) {
        EXPECT_TRUE(Find<QCheckBox>(form, "Wynik")->isChecked());
        // The level read is shown but cannot be edited.
        EXPECT_FALSE(Find<QCheckBox>(form, "Wynik")->isEnabled());
        Find<QCheckBox>(form, "Wartosc")->setChecked(true);
    });
    EXPECT_TRUE(din.Wartosc());
    EXPECT_EQ(din.TytulWyswietlany(), "-Odczyt wejścia cyfrowego"_ansi);
    EXPECT_EQ(din.Description(), "-Odczyt wejścia cyfrowego"_ansi);
    EXPECT_EQ(din.IndicatorName(), "Tester");

    TTestDigitalOut dout;
    ConfirmEditor(dout, [](QDialog& form) { Find<QCheckBox>(form, "Wartosc")->setChecked(true); });
    EXPECT_EQ(dout.TytulWyswietlany(), "-Ustawienie wyjścia cyfrowego na 1"_ansi);
    ConfirmEditor(dout, [](QDialog& form) { Find<QCheckBox>(form, "Wartosc")->setChecked(false); });
    EXPECT_EQ(dout.TytulWyswietlany(), "-Ustawienie wyjścia cyfrowego na 0"_ansi);
    EXPECT_FALSE(dout.Wartosc());

    TTestPulseIn pin;
    pin.SetImpuls(4);
    ConfirmEditor(pin, [](QDialog& form) {
        EXPECT_EQ(Find<QSpinBox>(form, "Wynik")->value(), 4);
        // The expected-level spin box stops at 15, the same limit applied when loading a file.
        EXPECT_EQ(Find<QSpinBox>(form, "Wartosc")->maximum(), 15);
        Find<QSpinBox>(form, "Wartosc")->setValue(6);
    });
    EXPECT_EQ(pin.Wartosc(), 6);
    // A pulse input's title shows "?" in place of the level.
    EXPECT_EQ(pin.TytulWyswietlany(), "-Pomiar PWM=?");

    TTestPulseOut pout;
    ConfirmEditor(pout, [](QDialog& form) { Find<QSpinBox>(form, "Wartosc")->setValue(12); });
    EXPECT_EQ(pout.Wartosc(), 12);
    EXPECT_EQ(pout.TytulWyswietlany(), "-Wyjście PWM=12"_ansi);

    // A title of the user's own stays.
    ScriptedPrompt().QueueModal([](QDialog& form) {
        Find<QLineEdit>(form, "TytulWyswietlany")->setText("Mój tytuł");
        Find<QPushButton>(form, "Ok")->click();
    });
    pout.DisplayEdit();
    EXPECT_EQ(pout.TytulWyswietlany(), "Mój tytuł"_ansi);
    EXPECT_EQ(pout.Description(), "Mój tytuł"_ansi);  // its placeholder follows the title
}

}  // namespace
