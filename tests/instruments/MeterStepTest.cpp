// The meter steps against the simulated tester with bench meters on channels 1 and 2: the lines
// each device hears for the plain, verified, MIN/MAX and read-now variants, the retried readings,
// a silent or overloaded meter, the corrections of a verified set-up, the channel's release, the
// ammeter through a shunt, keys, records, report entries and editors.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include "RecordingDevice.h"
#include "StepFixture.h"
#include "TestSupport.h"
#include "database/Common.h"
#include "database/DBTest.h"
#include "database/DBTestMeasurement.h"
#include "database/DBTestTemplateMeasurement.h"
#include "inifile/Inifilesa.h"
#include "instruments/TestFlukeA.h"
#include "instruments/TestFlukeF.h"
#include "instruments/TestFlukeO.h"
#include "instruments/TestFlukeV.h"
#include "meter/MeterModel.h"
#include "platform/Palette.h"
#include "platform/Exception.h"
#include "testing/TestBox.h"
#include "util/Unitid.h"

using namespace lumora;
using namespace lumora::test;

namespace {

// A fixture on the simulated tester with a bench meter attached to each of channels 1 and 2. A
// step that routes "#R1" or "#R2" talks to meter1 or meter2. Sent() keeps growing across the steps
// of one test, so every check first records its length and then compares only what came after.
class MeterStepTest : public TesterFixture {
protected:
    // The base SetUp runs first so that `model` and `port` exist before the meters are attached.
    // The 1000 ms time-out is the figure that reappears in the silent meter's expected reason.
    void SetUp() override {
        TesterFixture::SetUp();
        // The steps' own settling waits are not slept here, so the meters settle at once.
        for (sim::TMeterModel* m : {&meter1, &meter2})
            for (const char* f : {"FREQ", "OHMS"}) m->SetSettle(f, 0);
        // Attaching meter1 and meter2 here means any test that attaches a meter of its own has
        // replaced meter1 on channel 1.
        model.Attach(1, &meter1);
        model.Attach(2, &meter2);
        port.SetTimeOut(1000);
    }
    // The lines sent from `before` on.
    std::string SentSince(std::size_t before) const { return Sent().substr(before); }
    // Sets the limits and turns debug on. Every test that reads DebugLog() sets its limits through
    // here. The first test never calls this and expects no log file at all.
    template <class T>
    static void Limits(T& step, double lo, double hi) {
        step.SetMin(lo);
        step.SetMax(hi);
        step.SetDebug(true);
    }

    // Both meters live as long as the fixture. They are what the model points at whenever a test
    // has not attached a meter of its own.
    sim::TMeterModel meter1, meter2;
};

// One step per case, each with its own lines. For the voltmeter's defaults the step routes channel
// 1, sends "1" and the function, then rate, clears MIN/MAX, sets auto range, measures, asks the
// identity and releases with "#R0". A set-up-only MAX recording drops "MMCLR" and "Meas1?" and
// leaves the result at 0. A read-now step sends only "Val1?" between route and identity.
TEST_F(MeterStepTest, EachClassAndVariantSendsItsLines) {
    // `lines` is the sent lines, each followed by '|'. `delays` is what the recorded step logged
    // instead of sleeping. Going by the case names, the middle entry is the class's extra
    // settling: 0 for volts and amperes, 1500 for frequency, 3000 for resistance.
    const struct {
        const char* name;
        std::function<TTestFluke*()> make;
        std::function<void(TTestFluke&)> set;
        std::string lines;
        std::vector<int> delays;
        double wynik;
    } cases[] = {
        {"voltmeter, defaults", [] { return new TRecorded<TTestFlukeV>; }, [](TTestFluke& s) { s.SetMin(4.75), s.SetMax(5.25); },
         "#R1|1|VDC|RATE M|MMCLR|AUTO|Meas1?|*IDN?|#R0|", {1000, 0, 0}, 5.0},
        {"ammeter on channel 2, AC, range 2, slow", [] { return new TRecorded<TTestFlukeA>; },
         [](TTestFluke& s) { s.SetMode("AC"), s.SetRange(2), s.SetRate("S"), s.SetMin(0.04), s.SetMax(0.06); },
         "#R2|1|AAC|RATE S|MMCLR|RANGE 2|Meas1?|*IDN?|#R0|", {1000, 0, 0}, 0.05},
        {"frequency settles 1500 ms more", [] { return new TRecorded<TTestFlukeF>; }, [](TTestFluke& s) { s.SetMin(999), s.SetMax(1001); },
         "#R1|1|FREQ|RATE M|MMCLR|AUTO|Meas1?|*IDN?|#R0|", {1000, 1500, 0}, 1000},
        {"resistance settles 3000 ms more", [] { return new TRecorded<TTestFlukeO>; }, [](TTestFluke& s) { s.SetMin(4600), s.SetMax(4800); },
         "#R1|1|OHMS|RATE M|MMCLR|AUTO|Meas1?|*IDN?|#R0|", {1000, 3000, 0}, 4700},
        {"MAX recording set up only", [] { return new TRecorded<TTestFlukeV>; },
         [](TTestFluke& s) { s.SetRange(2), s.SetMinMax(2), s.SetSetOnly(true), s.SetMin(7), s.SetMax(8); },
         "#R1|1|VDC|RATE M|RANGE 2|MAX|*IDN?|#R0|", {1000, 0, 0}, 0},
        {"MIN recording", [] { return new TRecorded<TTestFlukeV>; }, [](TTestFluke& s) { s.SetMinMax(1), s.SetMin(4), s.SetMax(6); },
         "#R1|1|VDC|RATE M|AUTO|MIN|Meas1?|*IDN?|#R0|", {1000, 0, 0}, 5.0},
        {"read now: no set-up, no settling", [] { return new TRecorded<TTestFlukeV>; },
         [](TTestFluke& s) { s.SetOdczytujTeraz(true), s.SetMin(4), s.SetMax(6); }, "#R1|Val1?|*IDN?|#R0|", {0}, 5.0},
        {"free command lines first", [] { return new TRecorded<TTestFlukeV>; },
         [](TTestFluke& s) { s.SetKomenda1("#Z21"), s.SetOpoznienie1(30), s.SetOdczytujTeraz(true), s.SetMin(4), s.SetMax(6); },
         "#R1|#Z21|Val1?|*IDN?|#R0|", {30, 0}, 5.0},
    };
    // Each case builds a fresh step, so nothing one case set carries into the next. The port and
    // the meters are the same throughout.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // `make` returns a new object, and the unique_ptr takes ownership of it.
        std::unique_ptr<TTestFluke> step(k.make());
        k.set(*step);
        const std::size_t before = Sent().size();
        EXPECT_TRUE(step->Read(&port));
        EXPECT_TRUE(step->OK());
        EXPECT_EQ(SentSince(before), k.lines);
        // Each step from `make` is a TRecorded, which is also a TDelayLog, so this reference cast
        // succeeds. A step of any other type would throw std::bad_cast here.
        EXPECT_EQ(dynamic_cast<TDelayLog&>(*step).Delays, k.delays);
        EXPECT_NEAR(step->_GetWynik(), k.wynik, 1e-9);
        // The identity comes from the simulated meter's answer to "*IDN?", which every case sends
        // just before the release.
        EXPECT_EQ(step->Identification()->FID(), "LUMORA-SIM, METER45, 0001, 1.6 D1.0");
        // After "#R0" is acknowledged the tester has no channel routed.
        EXPECT_EQ(model.State().Channel, 0);
    }
    // None of these steps turned debug on, so no step wrote a log.
    EXPECT_FALSE(DebugLogExists());
}

// With pacing on, the host delivers the simulator's bytes one by one at line speed.
TEST_F(MeterStepTest, OnALineAtItsRealSpeedThePromptsAreNeverTakenForAnswers) {
    // Byte by byte at 9600 baud, the meter's prompt after a reading is still arriving when the
    // identification starts: it must not become the identity, nor the answer to the release.
    host.SetPaced(true);
    // Both paths end in a reading followed by identity and release: "Val1?" when reading now,
    // "Meas1?" after a verified set-up.
    for (bool readNow : {true, false}) {
        SCOPED_TRACE(readNow);
        TRecorded<TTestFlukeV> v;
        v.SetOdczytujTeraz(readNow);
        v.SetVerifySetting(true);
        Limits(v, 4, 6);
        const std::size_t before = Sent().size();
        EXPECT_TRUE(v.Read(&port));
        const std::string sent = SentSince(before);
        // The tail from the reading command on holds exactly one "*IDN?" and one "#R0". A prompt
        // taken as the release's answer would make the step send "#R0" again.
        EXPECT_EQ(sent.substr(sent.find(readNow ? "Val1?" : "Meas1?")),
                  std::string(readNow ? "Val1?" : "Meas1?") + "|*IDN?|#R0|");
        EXPECT_EQ(v.Identification()->FID(), "LUMORA-SIM, METER45, 0001, 1.6 D1.0");
    }
    // Pacing is turned off again once both variants have run.
    host.SetPaced(false);
}

// Channel 0 is the tester itself. The step fails before routing, and since no route was sent, no
// release is sent either.
TEST_F(MeterStepTest, WithoutAChannelNoRouteIsSent) {
    TRecorded<TTestFlukeV> v;
    v.SetRSNumer(0);
    v.SetOdczytujTeraz(true);
    Limits(v, 4, 6);
    EXPECT_FALSE(v.Read(&port));  // the tester itself does not measure
    EXPECT_EQ(Sent().find("#R"), std::string::npos);
}

// Three steps share meter1. The first starts a MAX recording, the second only reads, and the
// third, a plain set-up, ends the recording.
TEST_F(MeterStepTest, AMinMaxRecordingSurvivesAVerifiedSetUpAndIsReadLater) {
    // The first step starts a MAX recording; the readings the meter takes go up and down.
    meter1.SetSeries("VDC", {5.0, 7.5, 6.0, 7.1});
    TRecorded<TTestFlukeV> start;
    // SetMinMax(2) is MAX, as the set-up-only case of the first test shows by its "MAX" line.
    // Mod() reports 2 for it.
    start.SetRange(3);
    start.SetMinMax(2);
    start.SetSetOnly(true);
    start.SetVerifySetting(true);
    ASSERT_TRUE(start.Read(&port));
    EXPECT_EQ(meter1.Mod(), 2);
    // Asked again, the verified set-up finds everything as it should be and sends no setting.
    std::size_t before = Sent().size();
    ASSERT_TRUE(start.Read(&port));
    // A verified set-up asks function, rate, range and mode. When every answer matches it sends no
    // setting at all, so the running recording is not cleared.
    EXPECT_EQ(SentSince(before), "#R1|FUNC1?|RATE?|RANGE1?|MOD?|*IDN?|#R0|");
    // The same object logged both Reads, so its delays are two runs of {100, 1000, 0, 0}.
    EXPECT_EQ(start.Delays, (std::vector<int>{100, 1000, 0, 0, 100, 1000, 0, 0}));
    // A later step reads the maximum shown.
    TRecorded<TTestFlukeV> read;
    read.SetOdczytujTeraz(true);
    Limits(read, 7.4, 7.6);
    EXPECT_TRUE(read.Read(&port));
    EXPECT_DOUBLE_EQ(read._GetWynik(), 7.5);
    EXPECT_EQ(meter1.Mod(), 2);
    // A plain set-up without MIN/MAX ends the recording.
    TRecorded<TTestFlukeV> plain;
    Limits(plain, 4, 8);
    // A plain set-up sends "MMCLR", as in the first test's default case, and with that the meter
    // leaves MAX mode.
    EXPECT_TRUE(plain.Read(&port));
    EXPECT_EQ(meter1.Mod(), 0);
}

// The meter ignores the first `ignored` "RATE S" commands. The step may send the setting at most
// three times and checks the rate after each. With 2 ignored, the third "RATE S" is taken and the
// step passes; with 3 ignored it gives up after the third.
TEST_F(MeterStepTest, AVerifiedSetUpCorrectsThreeTimesAtMost) {
    const struct {
        const char* name;
        // How many "RATE S" commands the meter takes no notice of before it obeys one.
        int ignored;  // "RATE S" commands the meter takes no notice of
        std::size_t corrections;
        bool passes;
    } cases[] = {{"taken at once", 0, 1, true},
                 {"taken on the second try", 1, 2, true},
                 {"taken on the third try: the answer after it counts", 2, 3, true},
                 {"never taken", 3, 3, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh meter for each case, so the ignore count of one case cannot leak into the next.
        sim::TMeterModel meter;  // at the medium rate
        meter.Ignore("RATE", k.ignored);
        model.Attach(1, &meter);
        // Removing the log makes DebugLog() show this case's entries only.
        QFile::remove(QString::fromStdString(TTest::DebugLogPath().str()));
        TRecorded<TTestFlukeV> v;
        v.SetRate("S");
        v.SetVerifySetting(true);
        Limits(v, 4, 6);
        const std::size_t before = Sent().size();
        EXPECT_EQ(v.Read(&port), k.passes);
        const std::string sent = SentSince(before);
        std::size_t corrections = 0;
        // After each hit `at` moves one past the match's start. So "|RATE S|RATE S|", whose two
        // matches share the '|' between them, still counts 2.
        for (std::size_t at = 0; (at = sent.find("|RATE S|", at)) != std::string::npos; ++at) ++corrections;
        EXPECT_EQ(corrections, k.corrections);
        // The meter's own rate tells whether any correction was taken. 'M' is the rate a fresh
        // meter starts at.
        EXPECT_EQ(meter.Rate(), k.passes ? 'S' : 'M');
        const std::string log = DebugLog();
        EXPECT_EQ(log.find("RATE?") != std::string::npos, !k.passes);
        // A setting the meter does not take is the station's fault, never the unit's.
        EXPECT_EQ(v.Outcome(), k.passes ? TOutcome::Passed : TOutcome::StationError);
        if (!k.passes) {
            EXPECT_EQ(v.Reason().str(), R"(meter on channel 1 answered "M" to "RATE?" on COM6, expected "S" after 3 corrections)");
            EXPECT_NE(log.find("Blad catch"), std::string::npos);
            // No reading; the channel released once, its acknowledgement not awaited again.
            EXPECT_EQ(sent.find("Meas1?"), std::string::npos);
            EXPECT_EQ(sent.substr(sent.size() - 4), "#R0|");
            // The first "#R0|" is also the last: the channel is released exactly once.
            EXPECT_EQ(sent.find("#R0|"), sent.size() - 4);
        }
        // Put meter1 back before the local meter goes out of scope at the end of the iteration, so
        // the model never points at a destroyed meter.
        model.Attach(1, &meter1);
    }
}

// A read-now step tries at most five times. It logs "Blad odczytu" for each failed attempt and
// logs a 200 ms wait between attempts.
TEST_F(MeterStepTest, ReadingsOutOfLimitsOrWithoutANumberAreRetried) {
    const struct {
        const char* name;
        std::function<void(sim::TMeterModel&)> meter;
        double lo, hi;
        bool passes;
        // A pass on the second try logs 1. Five failures log 5.
        int entries;  // "Blad odczytu" entries
        TOutcome outcome;
        // An empty string means the case does not check the reason.
        const char* reason;  // the step's reason
    } cases[] = {
        {"second reading in limits", [](sim::TMeterModel& m) { m.SetSeries("VDC", {9, 5}); }, 4.75, 5.25, true, 1,
         TOutcome::Passed, ""},
        {"every reading out of limits: the unit's", [](sim::TMeterModel& m) { m.SetValue("VDC", 9); }, 4.75, 5.25, false,
         5, TOutcome::Failed, R"(the unit gave "9V DC", expected "4.75V <= U <= 5.25V")"},
        {"limits inclusive", [](sim::TMeterModel& m) { m.SetValue("VDC", 4.75); }, 4.75, 5.25, true, 0,
         TOutcome::Passed, ""},
        {"a silent meter never passes a zero check, nor fails the unit",
         [](sim::TMeterModel& m) { m.SetSilent(true); }, -0.1, 0.1, false, 5, TOutcome::StationError,
         R"(meter on channel 1 did not answer "Val1?" with a number on COM6 within 1000 ms (5 attempts))"},
        {"a prompt in place of a reading is no reading",
         [](sim::TMeterModel& m) {
             // The key is upper case although the step sends "Val1?". The expected reason, which
             // quotes the "!>" answer, shows the simulated fault still applies.
             sim::TFault f;
             f.Kind = sim::TFaultKind::ErrorPrompt;
             m.SetFault("VAL1?", f);
         },
         -0.1, 0.1, false, 5, TOutcome::StationError,
         R"(meter on channel 1 answered "!>" to "Val1?" on COM6, expected a number (5 attempts))"},
        {"an overload once, then a reading", [](sim::TMeterModel& m) { m.SetOverload(1); }, 4.75, 5.25, true, 1,
         TOutcome::Passed, ""},
        {"overloaded: a number out of limits", [](sim::TMeterModel& m) { m.SetOverload(-1); }, 4.75, 5.25, false, 5,
         TOutcome::Failed, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        sim::TMeterModel meter;
        model.Attach(1, &meter);
        // Configures the fresh meter before the step runs, so the very first reading already sees
        // the case's behaviour.
        k.meter(meter);
        TRecorded<TTestFlukeV> v;
        v.SetOdczytujTeraz(true);
        Limits(v, k.lo, k.hi);
        // Remove the log so the count below sees only this case.
        QFile::remove(QString::fromStdString(TTest::DebugLogPath().str()));
        EXPECT_EQ(v.Read(&port), k.passes);
        EXPECT_EQ(v.OK(), k.passes);
        const std::string log = DebugLog();
        int entries = 0;
        // Same counting pattern as the corrections above. The needle holds no repeat, so each hit
        // is one entry.
        for (std::size_t at = 0; (at = log.find("Blad odczytu", at)) != std::string::npos; ++at) ++entries;
        EXPECT_EQ(entries, k.entries);
        // The waits fall between attempts. Five failures give 4 waits of 200 ms, a failure then a
        // pass gives 1, and a first-try pass gives none.
        EXPECT_EQ(std::count(v.Delays.begin(), v.Delays.end(), 200), std::min(k.entries, 4));
        // InRange() is negative unless the reading passed. The step that never ran also gives -1,
        // as the texts test shows.
        EXPECT_EQ(v.InRange() >= 0, k.passes);
        EXPECT_EQ(v.Outcome(), k.outcome);
        // `*k.reason` is the first character, so a case with an empty reason skips this check. The
        // overloaded case is one of those.
        if (*k.reason) {
            EXPECT_EQ(v.Reason().str(), std::string(k.reason));
        }
        model.Attach(1, &meter1);
    }
}

// The release "#R0" is sent up to three times until the tester answers "#ROK". A simulated fault
// makes it refuse the first `refused` releases.
TEST_F(MeterStepTest, TheChannelIsReleasedWithinThreeAttempts) {
    for (int refused : {2, 3}) {
        SCOPED_TRACE(refused);
        sim::TFault f;
        f.Kind = sim::TFaultKind::WrongReply;
        // Count limits the simulated fault to that many replies. With 2, the third release is
        // acknowledged.
        f.Count = refused;
        model.SetFault("#R0", f);
        TRecorded<TTestFlukeV> v;
        v.SetOdczytujTeraz(true);
        // The wait after the step. It shows up in Delays only when the release succeeded.
        v.SetWait(40);
        Limits(v, 4, 6);
        const std::size_t before = Sent().size();
        EXPECT_EQ(v.Read(&port), refused < 3);
        // Three releases are sent either way: with 2 refusals the third succeeds, and with 3 the
        // step stops there without a fourth.
        EXPECT_EQ(SentSince(before), "#R1|Val1?|*IDN?|#R0|#R0|#R0|");
        EXPECT_EQ(DebugLog().find("Blad ROK") != std::string::npos, refused == 3);
        // The tester's own acknowledgement: its absence is the station's, whatever the reading was.
        EXPECT_EQ(v.Outcome(), refused < 3 ? TOutcome::Passed : TOutcome::StationError);
        if (refused == 3) {
            EXPECT_EQ(v.Reason().str(), R"(tester answered "#ERR" to "#R0" on COM6, expected "#ROK" (3 attempts))");
        }
        // A failed release skips the wait after the step.
        EXPECT_EQ(v.Delays, refused < 3 ? std::vector<int>{40} : std::vector<int>{});
        // Clear the simulated fault so the next iteration starts from its own count.
        model.ClearFaults();
    }
}

// The step shows its message first. Answered with Cancel, it stops before touching the port.
TEST_F(MeterStepTest, TheOperatorsCancelSendsNothing) {
    TRecorded<TTestFlukeV> v;
    v.SetKomunikat("Podłącz sondę"_ansi);
    v.SetTytulKomunikatu("Pomiar");
    // The scripted prompt hands this answer to the next message box the step opens.
    ScriptedPrompt().QueueMessageAnswer(mrCancel);
    EXPECT_FALSE(v.Read(&port));
    EXPECT_EQ(Sent(), "");
    // No reading was taken, so the result stays at 0.
    EXPECT_EQ(v._GetWynik(), 0);
}

// A plain TTestFlukeF, not TRecorded, so its waits are really slept. The local meter keeps its
// default settling, because the fixture zeroed FREQ settling on meter1 and meter2 only.
TEST_F(MeterStepTest, ARealTimeFrequencyRunWaitsForTheMeterToSettle) {
    // Nothing scaled: the set-up's second, the 1500 ms of the frequency step and the meter's
    // own settling after the function changed (1000 ms, within the step's waits).
    sim::TMeterModel meter;
    // Replaces meter1 on channel 1 with the meter whose settling the fixture did not zero.
    model.Attach(1, &meter);
    TTestFlukeF f;
    f.SetMin(990);
    f.SetMax(1010);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(f.Read(&port));
    // 1000 ms of set-up plus 1500 ms of frequency settling make the lower bound of 2500. The
    // meter's own 1000 ms runs inside those waits, so the upper bound of 3500 leaves a second of
    // slack.
    EXPECT_GE(t.elapsed(), 2500);
    EXPECT_LT(t.elapsed(), 3500);
    EXPECT_EQ(f.ToAS(0, true), "1kHz ");
    model.Attach(1, &meter1);
}

// The highest range each class allows: 5 for volts and frequency, 3 for amperes, 7 for resistance.
TEST(MeterStepValuesTest, SettersClampAsTheClassAllows) {
    TTestFlukeV v;
    TTestFlukeA a;
    TTestFlukeF f;
    TTestFlukeO o;
    const struct {
        TTestFluke* step;
        int top;
    } classes[] = {{&v, 5}, {&a, 3}, {&f, 5}, {&o, 7}};
    for (const auto& c : classes) {
        SCOPED_TRACE(c.step->Identyfikator());
        // Out-of-range values are clamped to the class's ends, not refused. Here 9 becomes the
        // class's top and -1 becomes 0.
        c.step->SetRange(9);
        EXPECT_EQ(c.step->Range(), c.top);
        c.step->SetRange(-1);
        EXPECT_EQ(c.step->Range(), 0);
        c.step->SetMinMax(5);
        // MinMax has three values, 0 to 2. Here 5 clamps to 2.
        EXPECT_EQ(c.step->MinMax(), 2);
        c.step->SetMinMax(-3);
        EXPECT_EQ(c.step->MinMax(), 0);
        for (const char* r : {"F", "M", "S"}) {
            c.step->SetRate(r);
            EXPECT_EQ(c.step->Rate(), r);
        }
        // The loop left the rate at "S". The lower-case "s" is not accepted and the rate falls
        // back to "M" rather than staying "S".
        c.step->SetRate("s");
        EXPECT_EQ(c.step->Rate(), "M");
    }
    v.SetMode("ac");  // the comparison minds the case
    // Here "ac" is not accepted and the mode stays at the voltmeter's "DC".
    EXPECT_EQ(v.Mode(), "DC");
    v.SetMode("AC");
    EXPECT_EQ(v.Mode(), "AC");
    f.SetMode("AC");
    // The frequency class has no coupling, so even "AC" leaves its mode empty.
    EXPECT_EQ(f.Mode(), "");
    // The class constants.
    EXPECT_EQ(a.RSNumer(), 2);
    EXPECT_EQ(o.Jednostka(), "Om");
    EXPECT_EQ(f.IndicatorName(), "-Częstotliwościomierz"_ansi);
    EXPECT_EQ(v.Description(), "-Komponent FlukeV");
    EXPECT_FALSE(v.NieDrukowac());
}

TEST(MeterStepValuesTest, TextsForTheOutsideAndTheAmmeter) {
    TTestFlukeV v;
    v.SetMin(4.75);
    v.SetMax(5.25);
    TVantrelNumMan reading;
    reading.FromText("+5.000E+0");
    v.SetWynik(reading);
    EXPECT_EQ(v.ToAS(0, true), "5V DC");
    // With the second argument false, the value is written as a mantissa and a power of ten
    // instead of with a prefix.
    EXPECT_EQ(v.ToAS(0, false), "5*10^0 V DC");
    EXPECT_EQ(v.Zakres(), "4.75V <= U <= 5.25V");
    EXPECT_EQ(v.InRange(), -1);  // not run
    TTestFlukeO o;
    o.SetMin(4700);
    o.SetMax(4700);
    // No reading was set, so the text shows 0. The limits of 4700 are shown with the k prefix as
    // 4.7k.
    EXPECT_EQ(o.ToAS(0, true), "0Om ");
    EXPECT_EQ(o.Zakres(), "4.7kOm <= R <= 4.7kOm");

    // The ammeter: 11 mV over 0.11 ohm is 100 mA; limits and numbers in amperes, the marker's
    // position from the volts (the same percentage).
    v.SetAmperomierz(true);
    // The shunt was never set, yet the numbers below divide by 0.11. That is the value a new step
    // uses: 0.0099 V / 0.11 = 0.09 A and 0.0121 V / 0.11 = 0.11 A.
    v.SetJednostka("A");
    v.SetOpisWyniku("I=");
    v.SetMin(0.0099);
    v.SetMax(0.0121);
    reading.FromText("+11.00E-3");
    v.SetWynik(reading);
    EXPECT_EQ(v.ToAS(0, true), "100mA DC");
    EXPECT_EQ(v.Zakres(), "90mA <= I <= 110mA");
    EXPECT_NEAR(v.ToDouble(), 0.1, 1e-12);
    EXPECT_NEAR(v.Od(), 0.09, 1e-12);
    EXPECT_NEAR(v.Do(), 0.11, 1e-12);
    EXPECT_EQ(v.GetWynik().ToText("V"), "11mV");  // the stored reading stays volts
    // A shunt of 0 shows a marker and gives no figures; nothing hangs.
    v.SetResistor(0);
    EXPECT_EQ(v.ToAS(0, true), "R=0! DC");
    EXPECT_EQ(v.Zakres(), "R=0!");
    EXPECT_EQ(v.ToDouble(), 0);
    EXPECT_EQ(v.Od(), 0);
    EXPECT_THROW(v.CreateOracleTest(), Exception);
    EXPECT_THROW(v.CreateOracleTemplate(), Exception);
}

TEST(MeterStepKeysTest, KeysRoundTripOnlyIntoTheirOwnClass) {
    TTempCwd cwd;
    // The ini starts empty, so every key read back below was written by this test.
    TIniFileSA ini(cwd.File("p.kvt").c_str(), TIniFileSA::StartEmpty);
    TTestFlukeV v;
    // By what is read back: unit "mV", description "Uz=", coupling "AC", range 4 and rate "F".
    v.SetParam("mV", "Uz=", "AC", 4, "F");
    v.SetMinMax(1);
    v.SetOdczytujTeraz(true);
    v.SetSetOnly(true);
    v.SetVerifySetting(true);
    v.SetAmperomierz(true);
    v.SetResistor(0.5);
    v.SetMin(-1.5);
    v.SetMax(2.25e-3);
    TVantrelNumMan w;
    w.FromText("1.25");
    v.SetWynik(w);
    ASSERT_TRUE(v.Save(&ini, "Test1"));
    ASSERT_TRUE(v.SaveTemplate(&ini, "Test2"));
    // A template section gets no "Measurement" key, so the default "none" comes back.
    EXPECT_EQ(ini.ReadString("Test2", "Measurement", "none"), "none");
    TTestFlukeV back;
    ASSERT_TRUE(back.Load(&ini, "Test1"));
    EXPECT_EQ(back.Jednostka(), "mV");
    EXPECT_EQ(back.OpisWyniku(), "Uz=");
    EXPECT_EQ(back.Mode(), "AC");
    EXPECT_EQ(back.Range(), 4);
    EXPECT_EQ(back.Rate(), "F");
    EXPECT_EQ(back.MinMax(), 1);
    EXPECT_TRUE(back.OdczytujTeraz() && back.SetOnly() && back.VerifySetting() && back.Amperomierz());
    EXPECT_DOUBLE_EQ(back.Resistor(), 0.5);
    EXPECT_DOUBLE_EQ(back.GetMin(), -1.5);
    EXPECT_DOUBLE_EQ(back.GetMax(), 2.25e-3);
    EXPECT_DOUBLE_EQ(back._GetWynik(), 1.25);
    TTestFlukeV fromTemplate;
    fromTemplate.SetWynik(w);
    ASSERT_TRUE(fromTemplate.LoadTemplate(&ini, "Test2"));
    // Loading a template clears the result that was set just before, yet the settings still come
    // through.
    EXPECT_EQ(fromTemplate._GetWynik(), 0);
    EXPECT_EQ(fromTemplate.Range(), 4);

    // A current step's section leaves a voltmeter's own settings alone.
    TTestFlukeA a;
    a.SetRange(3);
    a.Save(&ini, "Test3");
    TTestFlukeV other;
    other.SetRange(2);
    // The section was written by an ammeter, so a voltmeter refuses it and keeps its own range of
    // 2 and unit "V".
    EXPECT_FALSE(other.Load(&ini, "Test3"));
    EXPECT_EQ(other.Range(), 2);
    EXPECT_EQ(other.Jednostka(), "V");
    // A frequency step reads no coupling, whatever the file says.
    ini.WriteString("Test4", "ID", "103");
    ini.WriteString("Test4", "Mode", "AC");
    TTestFlukeF f;
    ASSERT_TRUE(f.Load(&ini, "Test4"));
    EXPECT_EQ(f.Mode(), "");
    EXPECT_EQ(f.Jednostka(), "Hz");
    // Copying copies the settings through the setters.
    TTestFlukeV copy;
    // Assign also copies the ammeter settings and the result.
    copy.Assign(&v);
    EXPECT_EQ(copy.Range(), 4);
    EXPECT_TRUE(copy.Amperomierz());
    EXPECT_DOUBLE_EQ(copy.Resistor(), 0.5);
    EXPECT_DOUBLE_EQ(copy._GetWynik(), 1.25);
}

TEST(MeterStepRecordTest, RecordsHoldTheReadingAndLimitsInTheirUnit) {
    TTestFlukeV v;
    v.Identification()->SetNazwa("M45");
    v.SetMin(4.75);
    v.SetMax(5.25);
    TVantrelNumMan w;
    w.FromText("+5.012E+0");
    v.SetWynik(w);
    v.SetDescription("Zasilanie");
    v.SetIndicatorName("Woltomierz");
    auto run = v.CreateOracleTest();
    EXPECT_EQ(run->ValueType(), rvtFloat);
    EXPECT_EQ(run->ValueFloat(), "5.012");
    // The name followed by three empty fields, each joined with ", ".
    EXPECT_EQ(run->IndicatorId(), "M45, , , ");
    auto def = v.CreateOracleTemplate();
    EXPECT_EQ(def->ValueFloatMin(), "4.75");
    EXPECT_EQ(def->ValueFloatMax(), "5.25");
    EXPECT_EQ(def->Unit(), "V");
    EXPECT_EQ(def->Description(), "Zasilanie");
    // The ammeter stores amperes under "A".
    v.SetAmperomierz(true);
    v.SetResistor(0.1);
    // In ammeter mode the record holds amperes: 5.012 V / 0.1 ohm = 50.12 A, and the maximum 5.25
    // V / 0.1 ohm = 52.5 A.
    EXPECT_EQ(v.CreateOracleTest()->ValueFloat(), "50.12");
    EXPECT_EQ(v.CreateOracleTemplate()->Unit(), "A");
    EXPECT_EQ(v.CreateOracleTemplate()->ValueFloatMax(), "52.5");
    // A unit too long for a record throws.
    TTestFlukeO o;
    o.SetJednostka("Ohm-meters");
    // A unit too long for its record field throws as soon as the template record is created.
    EXPECT_THROW(o.CreateOracleTemplate(), Exception);
}

TEST_F(MeterStepTest, ARunOfAllFourIsSavedToSqlite) {
    TTempCwd cwd;
    TDatabase db;
    db.SetDatabaseName("results");
    db.SetConnectionString(("sqlite:" + cwd.File("results.db")).c_str());
    // The four classes with their waits not slept, filed under codes of the test's own.
    TTest::RegisterStepType<TRecorded<TTestFlukeV>>(9101);
    TTest::RegisterStepType<TRecorded<TTestFlukeA>>(9102);
    TTest::RegisterStepType<TRecorded<TTestFlukeF>>(9103);
    TTest::RegisterStepType<TRecorded<TTestFlukeO>>(9104);
    TTestBox box;
    const double limits[][2] = {{4.9, 5.1}, {0.04, 0.06}, {990, 1010}, {4600, 4800}};
    for (int k = 1; k <= 4; ++k) {
        // Steps are numbered from 1 in the box, so Get(k) returns the step just added.
        box.Add(9100 + k);
        auto* step = qobject_cast<TTestFluke*>(box.Get(k));
        ASSERT_NE(step, nullptr);
        step->SetMin(limits[k - 1][0]);
        step->SetMax(limits[k - 1][1]);
    }
    box.SetNumerSeryjny("SN-1");
    box.SetOracleTemplateNr(7);
    box.SetOracleWersja("A1");
    // The box runs all four steps on the port. Each one routes to its own class's channel.
    ASSERT_TRUE(box.Go(&port));
    TDBTest record;
    record.SetDatabase(&db);
    try {
        // The try block turns a thrown Exception into a failure that shows its message.
        ASSERT_TRUE(box.CreateOracleTest(&record));
    } catch (const Exception& e) {
        FAIL() << e.Message().str();
    }
    QSqlQuery q(db.Connection());
    ASSERT_TRUE(q.exec("SELECT value_float FROM test_measurements ORDER BY measurement_no"));
    std::vector<double> values;
    while (q.next()) values.push_back(q.value(0).toDouble());
    // The meters' default readings, one per class, in measurement order. Each falls inside its
    // limits above.
    EXPECT_EQ(values, (std::vector<double>{5, 0.05, 1000, 4700}));
}

TEST(MeterStepPaintTest, TheEntryShowsCaptionReadingLimitsBarAndIdentity) {
    TRecordingDevice page;
    TCanvas canvas(&page);
    TFont text, result;
    text.SetName("DejaVu Sans");
    text.SetSize(10);
    result.SetName("DejaVu Sans");
    result.SetSize(12);
    TTestFlukeV v;
    v.SetNazwaAngielska1("Supply");
    v.SetMin(4);
    v.SetMax(6);
    TVantrelNumMan w;
    w.FromText("+5.500E+0");
    v.SetWynik(w);
    v.Identification()->SetNazwa("M45");
    // A rect of height 0. Paint moves its Bottom down past what it drew, which is checked below.
    TRect r{0, 0, 2400, 0};
    ASSERT_TRUE(v.Paint(&canvas, r, &text, &result));
    // rfind from position 0 is a prefix test: the items joined with '|' must start with this run.
    EXPECT_EQ(page.Joined().rfind("Supply|U=|5.5V DC|✕|4V <= U <= 6V|Name: |M45", 0), 0u) << page.Joined();
    const auto& t = page.TextItems();
    // The reading's caption sits at 2000, five sixths of the 2400-wide rect.
    EXPECT_EQ(t[1].at.x(), 5 * 400);
    EXPECT_TRUE(t[2].font.bold());
    EXPECT_EQ(t[4].font.pointSize(), 9);
    const TSize size = v.SizePaint(&canvas, r, &text, &result);
    EXPECT_GT(r.Bottom, 100);
    EXPECT_GT(size.cy, 100);
}

TEST(MeterStepEditTest, RangeLabelsFollowRateAndCoupling) {
    const struct {
        const char* name;
        std::function<TTestFluke*()> make;
        const char* rate;
        const char* mode;
        std::vector<std::string> labels;
    } cases[] = {
        {"V medium DC", [] { return new TTestFlukeV; }, "RateM", "ModeDC", {"Auto", "300mV", "3V", "30V", "300V", "1000V"}},
        {"V slow AC", [] { return new TTestFlukeV; }, "RateS", "ModeAC", {"Auto", "100mV", "1V", "10V", "100V", "750V"}},
        {"V fast AC", [] { return new TTestFlukeV; }, "RateF", "ModeAC", {"Auto", "300mV", "3V", "30V", "300V", "750V"}},
        {"A slow", [] { return new TTestFlukeA; }, "RateS", "ModeAC", {"Auto", "10mA", "100mA", "10A"}},
        {"F slow: unchanged", [] { return new TTestFlukeF; }, "RateS", nullptr, {"Auto", "1000Hz", "10kHz", "100kHz", "1000kHz", "1MHz"}},
        {"O slow", [] { return new TTestFlukeO; }, "RateS", nullptr,
         {"Auto", "100Om", "1kOm", "10kOm", "100kOm", "1MOm", "10MOm", "100MOm"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<TTestFluke> step(k.make());
        // The queued handler runs when DisplayEdit opens its modal dialog. It checks the labels,
        // then cancels so that the step keeps its settings.
        ScriptedPrompt().QueueModal([&](QDialog& form) {
            // Frequency and resistance cases pass no mode, because they have no coupling to
            // choose.
            if (k.mode) Find<QRadioButton>(form, k.mode)->click();
            Find<QRadioButton>(form, k.rate)->click();
            std::vector<std::string> labels;
            for (std::size_t i = 0; i < k.labels.size(); ++i)
                labels.push_back(Find<QRadioButton>(form, ("Range" + std::to_string(i)).c_str())->text().toStdString());
            EXPECT_EQ(labels, k.labels);
            // Looking one past the expected labels proves that the dialog has no extra range
            // button.
            EXPECT_EQ(form.findChild<QRadioButton*>(("Range" + std::to_string(k.labels.size())).c_str()), nullptr);
            Find<QPushButton>(form, "Cancel")->click();
        });
        step->DisplayEdit();
    }
}

TEST(MeterStepEditTest, OkStoresEveryControlAndBuildsTheTitles) {
    TTestFlukeA a;
    ConfirmEditor(a, [](QDialog& form) {
        Find<QLineEdit>(form, "Minimum")->setText("0.01");
        Find<QLineEdit>(form, "Maximum")->clear();
        // Typed keys go through the field's own handling, which turns the comma into a point.
        // setText above bypasses that.
        QTest::keyClicks(Find<QLineEdit>(form, "Maximum"), "0,02");  // the comma typed is a point
        EXPECT_EQ(Find<QLineEdit>(form, "Maximum")->text(), "0.02");
        Find<QRadioButton>(form, "ModeAC")->click();
        Find<QRadioButton>(form, "RateS")->click();
        Find<QRadioButton>(form, "Range2")->click();
        Find<QRadioButton>(form, "MinMaxMax")->click();
        // SetOnly is expected to be ticked already once MAX is chosen.
        EXPECT_TRUE(Find<QCheckBox>(form, "SetOnly")->isChecked());
        Find<QCheckBox>(form, "VerifySetting")->setChecked(true);
        // The base fields sit below the meter's controls.
        EXPECT_GT(Find<QLineEdit>(form, "RSNumer")->y(), Find<QCheckBox>(form, "OdczytujTeraz")->geometry().bottom());
    });
    EXPECT_DOUBLE_EQ(a.GetMin(), 0.01);
    EXPECT_DOUBLE_EQ(a.GetMax(), 0.02);
    EXPECT_EQ(a.Mode(), "AC");
    EXPECT_EQ(a.Rate(), "S");
    EXPECT_EQ(a.Range(), 2);
    EXPECT_EQ(a.MinMax(), 2);
    EXPECT_TRUE(a.SetOnly());
    EXPECT_TRUE(a.VerifySetting());
    // The title is built from the class's text. The ammeter's ends in " z ".
    EXPECT_EQ(a.TytulWyswietlany(), "-Pomiar prądu z "_ansi);
    EXPECT_EQ(a.Description(), "-Pomiar prądu z "_ansi);
    EXPECT_EQ(a.IndicatorName(), "Amperomierz");

    // A resistance step keeps its range 7 through the editor.
    TTestFlukeO o;
    o.SetRange(7);
    ConfirmEditor(o, [](QDialog& form) {
        EXPECT_TRUE(Find<QRadioButton>(form, "Range7")->isChecked());
        // The coupling group is disabled for resistance.
        EXPECT_FALSE(Find<QGroupBox>(form, "ModeGroup")->isEnabled());
    });
    EXPECT_EQ(o.Range(), 7);
    EXPECT_EQ(o.TytulWyswietlany(), "-Pomiar rezystancji z");
    EXPECT_EQ(o.IndicatorName(), "Omomierz");
}

TEST(MeterStepEditTest, TheAmmeterBoxConvertsTheFields) {
    TTestFlukeV v;
    v.SetMin(0.0099);
    v.SetMax(0.0121);
    ConfirmEditor(v, [](QDialog& form) {
        Find<QRadioButton>(form, "Range3")->click();
        Find<QLineEdit>(form, "Resistor")->setText("0.11");
        Find<QCheckBox>(form, "Amperomierz")->click();
        // Ticking the ammeter box forces auto range and disables the range group. The Range3
        // chosen above is lost.
        EXPECT_TRUE(Find<QRadioButton>(form, "Range0")->isChecked());
        EXPECT_FALSE(Find<QGroupBox>(form, "RangeGroup")->isEnabled());
        // The limits are shown in amperes through the shunt typed above: 0.0099 V / 0.11 = 0.09 A.
        EXPECT_EQ(Find<QLineEdit>(form, "Minimum")->text(), "0.09");
        EXPECT_EQ(Find<QLineEdit>(form, "Maximum")->text(), "0.11");
        EXPECT_EQ(Find<QLabel>(form, "MinimumLabel")->text(), "Minimum [A]");
        EXPECT_EQ(Find<QLineEdit>(form, "OpisWyniku")->text(), "I=");
        EXPECT_EQ(Find<QLineEdit>(form, "Jednostka")->text(), "A");
    });
    EXPECT_TRUE(v.Amperomierz());
    // The step stores volts again, converted back through the same shunt.
    EXPECT_NEAR(v.GetMin(), 0.0099, 1e-12);  // volts again
    EXPECT_NEAR(v.GetMax(), 0.0121, 1e-12);
    EXPECT_EQ(v.Jednostka(), "A");
    EXPECT_EQ(v.TytulWyswietlany(), "-Pomiar prądu"_ansi);
    EXPECT_EQ(v.IndicatorName(), "Woltomierz");
    // Reopened, the fields show amperes; unticking goes back to volts.
    ConfirmEditor(v, [](QDialog& form) {
        EXPECT_EQ(Find<QLineEdit>(form, "Minimum")->text(), "0.09");
        EXPECT_EQ(Find<QLabel>(form, "MaximumLabel")->text(), "Maximum [A]");
        Find<QCheckBox>(form, "Amperomierz")->click();
        // Unticking converts the fields back to volts and the unit to "V".
        EXPECT_EQ(Find<QLineEdit>(form, "Minimum")->text(), "0.0099");
        EXPECT_EQ(Find<QLineEdit>(form, "Jednostka")->text(), "V");
    });
    EXPECT_FALSE(v.Amperomierz());
    EXPECT_NEAR(v.GetMin(), 0.0099, 1e-12);
}

TEST(MeterStepEditTest, ABadNumberKeepsTheDialogOpenAndTheStepUntouched) {
    TTestFlukeV v;
    v.SetMin(1);
    v.SetMax(2);
    v.SetRate("F");
    bool closed = true;
    ScriptedPrompt().QueueModal([&](QDialog& form) {
        Find<QRadioButton>(form, "RateS")->click();
        // Two points make no number. The Ok that follows is refused with a message.
        Find<QLineEdit>(form, "Maximum")->setText("2..5");
        Find<QPushButton>(form, "Ok")->click();
        // Read while the handler is still inside the modal dialog, so it tells whether the refused
        // Ok closed the dialog.
        closed = !form.isVisible();
        // Mended, Ok takes it.
        Find<QLineEdit>(form, "Maximum")->setText("2.5");
        Find<QPushButton>(form, "Ok")->click();
    });
    // Clear earlier messages so that only this dialog's messages are counted.
    ScriptedPrompt().ClearHistory();
    v.DisplayEdit();
    EXPECT_FALSE(closed);
    const auto messages = ScriptedPrompt().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "'2..5' nie jest liczbą"_ansi);
    EXPECT_DOUBLE_EQ(v.GetMax(), 2.5);
    // Only the mended Ok stored anything, and it stored both the rate and the maximum.
    EXPECT_EQ(v.Rate(), "S");
    // Refused and then cancelled: nothing changed.
    ScriptedPrompt().QueueModal([&](QDialog& form) {
        Find<QLineEdit>(form, "Minimum")->setText("x");
        Find<QRadioButton>(form, "RateF")->click();
        Find<QPushButton>(form, "Ok")->click();
        // A refused Ok followed by Cancel stores nothing: the minimum stays 1 and the rate stays
        // "S", not "F".
        Find<QPushButton>(form, "Cancel")->click();
    });
    v.DisplayEdit();
    EXPECT_DOUBLE_EQ(v.GetMin(), 1);
    EXPECT_EQ(v.Rate(), "S");
}

TEST(MeterStepRegistryTest, EachClassIsFiledUnderItsCode) {
    // RegisterAll files the classes under their codes. 101 to 104 must each create a meter step
    // whose Identyfikator is that same code.
    RegisterAll();
    for (int code : {101, 102, 103, 104}) {
        std::unique_ptr<TTest> step(TTest::CreateStep(code));
        EXPECT_EQ(step->Identyfikator(), code);
        EXPECT_NE(qobject_cast<TTestFluke*>(step.get()), nullptr) << code;
    }
}

}  // namespace
