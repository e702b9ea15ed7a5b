// The QBus step against the simulated tester and the device behind it: the exact lines of each
// command, the chain that stops at a refused setting, the connection query and its retry, the
// values read and judged, a silent tester or device, keys, records and the editor's mode sets.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>
#include <vector>

#include "StepFixture.h"
#include "TestSupport.h"
#include "database/Common.h"
#include "database/DBTestMeasurement.h"
#include "database/DBTestTemplateMeasurement.h"
#include "inifile/Inifilesa.h"
#include "instruments/TestQBus.h"
#include "testing/TesterProtocol.h"

using namespace lumora;
using namespace lumora::test;
using sim::TFault;
using sim::TFaultKind;

namespace {

// A QBus step whose waits are recorded (and not slept).
class TQBusProbe : public TTestQBus {
public:
    // Every wait the step asks for, in order, so tests can compare the whole sequence, for example
    // {100, 500, 0}.
    std::vector<int> Delays;
    void Delay(int ms) override {
        Delays.push_back(ms);
        // The base still receives a zero wait, so its own handling runs but no real time passes.
        TTestQBus::Delay(0);
    }
};

class QBusStepTest : public TesterFixture {
protected:
    void SetUp() override {
        TesterFixture::SetUp();
        // Debug output is on so that entries such as "Blad AR QOK - #ERR" reach DebugLog, which
        // the failure tests search.
        step.SetDebug(true);
    }
    // Sent() grows across the whole test, so slicing from an offset taken before Read isolates the
    // lines of one run.
    std::string SentSince(std::size_t before) const { return Sent().substr(before); }
    // The simulated device's state: tests set its answers through it and read back what the
    // commands left on it.
    sim::TQBusState& Device() { return model.QBus().State(); }

    // A shared step for single-run tests; loops that need a clean step build their own TQBusProbe
    // or TTestQBus.
    TQBusProbe step;
};

// Each run is framed as "#R3|" (the channel from SetRSNumer(3)), the command's lines, "*IDN?|" and
// "#R0|", with every line ending in "|". Levels are a sign plus two hex digits: -10 gives "-0A",
// -99 gives "-63", 99 gives "+63". The four flags together give "F0", and the surrounding-noise
// flag alone gives "20". Beep 5 gives "05", and cradle 255 gives "FF" before the "#Q?" query.
TEST_F(QBusStepTest, EachCommandSendsItsLines) {
    const struct {
        const char* name;
        std::function<void(TTestQBus&)> set;
        std::string lines;
    } cases[] = {
        {"audio defaults", [](TTestQBus& s) { s.SetCommand(1); }, "#QAR0|#QAS0|#QAM0|#QAL+00|#QAB+00|#QAN00|"},
        {"audio all on",
         [](TTestQBus& s) {
             s.SetCommand(1);
             s.SetRadioMuteOn(true);
             s.SetSpeakerOn(true);
             s.SetMicrophoneOn(true);
             s.SetSpeakerLevel(-10);
             s.SetMicrophoneLevel(-99);
             s.SetEchoCancelerOn(true);
             s.SetNoiseReductionOn(true);
             s.SetSurroundingNoiseVolumeControlOn(true);
             s.SetAntiBrummFilterOn(true);
         },
         "#QAR1|#QAS1|#QAM1|#QAL-0A|#QAB-63|#QANF0|"},
        {"one flag per bit",
         [](TTestQBus& s) {
             s.SetCommand(1);
             s.SetSpeakerLevel(99);
             s.SetSurroundingNoiseVolumeControlOn(true);
         },
         "#QAR0|#QAS0|#QAM0|#QAL+63|#QAB+00|#QAN20|"},
        {"beep",
         [](TTestQBus& s) {
             s.SetCommand(2);
             s.SetBeep(5);
         },
         "#QB05|"},
        {"connected",
         [](TTestQBus& s) {
             s.SetCommand(3);
             s.SetCradleID(255);
         },
         "#QIFF|#Q?|"},
        {"box id", [](TTestQBus& s) { s.SetCommand(4); }, "#QNR?|"},
        {"software version", [](TTestQBus& s) { s.SetCommand(5); }, "#QSV?|"},
        {"driver version", [](TTestQBus& s) { s.SetCommand(6); }, "#QDV?|"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh step for each row keeps earlier setters from leaking, but the device is shared,
        // which is why the state is checked after the loop.
        TTestQBus s;
        k.set(s);
        s.SetRSNumer(3);
        const std::size_t before = Sent().size();
        s.Read(&port);
        EXPECT_EQ(SentSince(before), "#R3|" + k.lines + "*IDN?|#R0|");
    }
    // What the device was left with: the last audio setting, then each command's own.
    EXPECT_EQ(Device().SpeakerLevel, 99);
    // The last audio row was "one flag per bit", so the microphone level is back to 0 and the
    // flags are 0x20, matching its "#QAN20" line.
    EXPECT_EQ(Device().MicrophoneLevel, 0);
    EXPECT_EQ(Device().AudioFlags, 0x20);
    EXPECT_EQ(Device().Beep, 5);
    EXPECT_EQ(Device().CradleID, 255);
}

// Settings are sent one after another, and each must be acknowledged before the next is sent. A
// WrongReply fault on one prefix stops the chain there, so the expected lines end at the refused
// setting and the log entry names it with the reply.
TEST_F(QBusStepTest, ARefusedSettingEndsTheStepWithItsEntry) {
    const struct {
        int command;
        const char* fault;  // the QBus head refused
        std::string lines;
        const char* entry;
    } cases[] = {
        {1, "#QAR", "#QAR0|", "Blad AR QOK - #ERR"},
        {1, "#QAS", "#QAR0|#QAS0|", "Blad AS QOK - #ERR"},
        {1, "#QAM", "#QAR0|#QAS0|#QAM0|", "Blad AM QOK - #ERR"},
        {1, "#QAL", "#QAR0|#QAS0|#QAM0|#QAL+00|", "Blad AL QOK - #ERR"},
        {1, "#QAB", "#QAR0|#QAS0|#QAM0|#QAL+00|#QAB+00|", "Blad AB QOK - #ERR"},
        {1, "#QAN", "#QAR0|#QAS0|#QAM0|#QAL+00|#QAB+00|#QAN00|", "Blad AN QOK - #ERR"},
        {2, "#QB", "#QB00|", "Blad B QOK - #ERR"},
        {3, "#QI", "#QI00|", "Blad I QOK - #ERR"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.fault);
        // Faults are cleared first, so only this row's refused prefix applies.
        model.ClearFaults();
        model.SetFault(k.fault, TFault{TFaultKind::WrongReply});
        step.SetCommand(k.command);
        step.SetRSNumer(3);
        const std::size_t before = Sent().size();
        // Read returns false, yet "#R0|" still follows, as the expected lines below show.
        EXPECT_FALSE(step.Read(&port));
        // No identity asked; the channel is given back all the same.
        EXPECT_EQ(SentSince(before), "#R3|" + k.lines + "#R0|");
        EXPECT_NE(DebugLog().find(k.entry), std::string::npos) << DebugLog();
        // The line went through the tester to the device: its answer is the unit's.
        EXPECT_EQ(step.Outcome(), TOutcome::Failed);
        // rfind at position 0 checks that the reason starts with this text, not merely that it
        // contains it.
        EXPECT_EQ(step.Reason().str().rfind("device under test (through the tester) answered \"#ERR\"", 0), 0u)
            << step.Reason().str();
    }
    // A device that is not there refuses every setting.
    model.ClearFaults();
    // With no device present the reply logged is "#QERR" rather than "#ERR", and the outcome is
    // still Failed.
    Device().Present = false;
    step.SetCommand(2);
    EXPECT_FALSE(step.Read(&port));
    EXPECT_NE(DebugLog().find("Blad B QOK - #QERR"), std::string::npos);
    EXPECT_EQ(step.Outcome(), TOutcome::Failed);
}

// The step sends "#Q?" once; if the answer is not yet connected, it waits 500 ms and asks once
// more. connectAfter 1 gives a "0" and then a "1", so two queries and the value true. connectAfter
// 2 or more stays false after both queries. The verdict compares the value read with ConnectedSet,
// so the "never connected" row passes because false was expected.
TEST_F(QBusStepTest, TheConnectionIsAskedAgainOnceAfterHalfASecond) {
    const struct {
        const char* name;
        int connectAfter;  // "0" answers before "1"
        bool present;
        bool expected;     // ConnectedSet
        bool value, passes;
        int queries;
    } cases[] = {
        {"connected at once", 0, true, true, true, true, 1},
        {"connected at the second query", 1, true, true, true, true, 2},
        {"not connected twice", 2, true, true, false, false, 2},
        {"never connected, expected so", 5, true, false, false, true, 2},
        {"present, expected absent", 0, true, false, true, false, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TQBusProbe s;
        // The device model is rebuilt so that each row's count of "0" answers starts fresh.
        model.QBus() = sim::TQBusDevice();
        Device().ConnectAfter = k.connectAfter;
        Device().Present = k.present;
        s.SetCommand(3);
        s.SetConnectedSet(k.expected);
        const std::size_t before = Sent().size();
        EXPECT_EQ(s.Read(&port), k.passes);
        EXPECT_EQ(s.ConnectedValue(), k.value);
        std::string lines = "#QI00|";
        for (int i = 0; i < k.queries; ++i) lines += "#Q?|";
        EXPECT_EQ(SentSince(before), lines + "*IDN?|");
        // A trailing wait of 0 ends every run; the 500 ms wait appears only when a second query
        // was needed.
        EXPECT_EQ(s.Delays, k.queries == 2 ? (std::vector<int>{500, 0}) : (std::vector<int>{0}));
    }
}

// Each command has its own waits: box id {0}, software version {500, 0}, driver version {100, 500,
// 0}.
TEST_F(QBusStepTest, ValuesReadAreJudgedByTheVerdict) {
    Device().BoxID = 42;
    Device().DriverVersion = 7;
    Device().SoftVersion = "QB-2.00";
    const struct {
        const char* name;
        int command;
        std::function<void(TTestQBus&)> expect;
        bool passes;
        std::vector<int> delays;
    } cases[] = {
        {"box id matches", 4, [](TTestQBus& s) { s.SetBoxIDSet(42); }, true, {0}},
        {"box id differs", 4, [](TTestQBus& s) { s.SetBoxIDSet(41); }, false, {0}},
        {"version matches", 5, [](TTestQBus& s) { s.SetSoftVerSet("QB-2.00"); }, true, {500, 0}},
        {"version differs in case", 5, [](TTestQBus& s) { s.SetSoftVerSet("qb-2.00"); }, false, {500, 0}},
        {"driver matches", 6, [](TTestQBus& s) { s.SetDrvVerSet(7); }, true, {100, 500, 0}},
        {"driver differs", 6, [](TTestQBus& s) { s.SetDrvVerSet(8); }, false, {100, 500, 0}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TQBusProbe s;
        s.SetCommand(k.command);
        k.expect(s);
        EXPECT_EQ(s.Read(&port), k.passes);
        // Read gives the verdict, while Result only tells whether the exchange completed, so a
        // mismatch still leaves Result true.
        EXPECT_TRUE(s.Result());  // the exchange itself completed
        EXPECT_EQ(s.Delays, k.delays);
    }
    // One step reused across commands: a box id read earlier survives a driver-version run.
    TQBusProbe s;
    s.SetCommand(4);
    s.Read(&port);
    EXPECT_EQ(s.BoxIDValue(), 42);
    s.SetCommand(6);
    s.Read(&port);
    EXPECT_EQ(s.DrvVerValue(), 7);
    // A run of another command leaves the values read before.
    EXPECT_EQ(s.BoxIDValue(), 42);
}

TEST_F(QBusStepTest, AVersionIsComparedWithoutItsInvisibleCharacters) {
    step.SetCommand(5);
    step.SetSoftVerSet("QB-1.07");
    // Trailing blanks, a leading space and the escaped bytes are stripped from the reply before it
    // is compared, so each form reads back as "QB-1.07".
    for (const std::string reply : {"QB-1.07", "QB-1.07   \t", " QB-1.07\xB5\x7F"}) {
        // Each Text fault replaces the device's answer to "#QSV?" with the given reply.
        model.SetFault("#QSV?", TFault{TFaultKind::Text, 0, 1, reply});
        EXPECT_TRUE(step.Read(&port)) << reply;
        EXPECT_EQ(step.SoftVerValue(), "QB-1.07");
    }
    // The space goes too: a version that holds one can never match.
    model.SetFault("#QSV?", TFault{TFaultKind::Text, 0, 1, "QB 1.07"});
    EXPECT_FALSE(step.Read(&port));
    // The stripping removes inner spaces too, while the expected setting is compared as typed. So
    // a setting of "QB 1.07" can never equal the stripped "QB1.07".
    EXPECT_EQ(step.SoftVerValue(), "QB1.07");
    step.SetSoftVerSet("QB 1.07");
    model.SetFault("#QSV?", TFault{TFaultKind::Text, 0, 1, "QB 1.07"});
    EXPECT_FALSE(step.Read(&port));
    // Of the nine bytes only 'a', '~' and '!' remain: spaces, control bytes, 0x7F and bytes above
    // 0x7F are all dropped.
    EXPECT_EQ(TTestQBus::DeleteWhiteChar(std::string("\x01 a\x20~\x7F\x80\xFF!", 9)), "a~!");
}

// "#Q?" is answered by the tester itself, so its silence is a StationError; silence on the
// device's queries is Failed. Either way the reason quotes the query.
TEST_F(QBusStepTest, ASilentTesterOrDeviceFailsNamingTheQuery) {
    const struct {
        int command;
        const char* query;
        const char* entry;
        TOutcome outcome;  // the tester answers "#Q?" itself; the rest are the device's
    } cases[] = {
        {3, "#Q?", "Blad Q?", TOutcome::StationError},
        {4, "#QNR?", "Blad NR?", TOutcome::Failed},
        {5, "#QSV?", "Blad SV?", TOutcome::Failed},
        {6, "#QDV?", "Blad DV?", TOutcome::Failed},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.query);
        model.ClearFaults();
        model.SetFault(k.query, TFault{TFaultKind::NoReply});
        TQBusProbe s;
        s.SetDebug(true);
        s.SetCommand(k.command);
        // The expected values are what a silent line would have given before.
        s.SetConnectedSet(false);
        EXPECT_FALSE(s.Read(&port));
        EXPECT_NE(DebugLog().find(k.entry), std::string::npos) << DebugLog();
        EXPECT_EQ(s.Outcome(), k.outcome);
        EXPECT_NE(s.Reason().str().find(std::string("did not answer \"") + k.query + "\""), std::string::npos)
            << s.Reason().str();
    }
    // The driver version later than its wait and the port's time-out is not there either.
    model.ClearFaults();
    // 500 + 300 + 200 = 1000 ms, later than the step's wait plus the port's time-out. The first
    // diagnostic therefore shows an empty reply with a 0 count.
    model.SetFault("#QDV?", TFault{TFaultKind::LateReply, 500 + 300 + 200});
    step.SetCommand(6);
    EXPECT_FALSE(step.Read(&port));
    EXPECT_NE(DebugLog().find("Blad DV ret 1\r\n0 - dlugosc"), std::string::npos) << DebugLog();
}

// Both entries are written even on a pass. The first shows the raw reply " 12 " with 4, its
// length; the second shows the trimmed "12" with 12, the value parsed from it.
TEST_F(QBusStepTest, TheDriverVersionLeavesItsTwoDiagnosticsOnEveryRun) {
    model.SetFault("#QDV?", TFault{TFaultKind::Text, 0, 1, " 12 "});
    step.SetCommand(6);
    step.SetDrvVerSet(12);
    EXPECT_TRUE(step.Read(&port));
    const std::string log = DebugLog();
    EXPECT_NE(log.find("Blad DV ret 1 -  12 \r\n4 - dlugosc"), std::string::npos) << log;
    EXPECT_NE(log.find("Blad DV ret 2 - 12\r\n12 - value"), std::string::npos) << log;
}

TEST_F(QBusStepTest, AFreeCommandsReplyIsNotTakenForTheDevicesOwn) {
    step.SetCommand(4);
    step.SetBoxIDSet(17);
    // A free command set through SetKomenda1 runs before the query. The pass and the value 17 show
    // that its reply was not parsed as the box id.
    step.SetKomenda1("#C1");
    step.SetOpoznienie1(10);
    EXPECT_TRUE(step.Read(&port));
    EXPECT_EQ(step.BoxIDValue(), 17);
    // The order in Sent shows the free command goes out directly ahead of "#QNR?".
    EXPECT_NE(Sent().find("#C1|#QNR?|"), std::string::npos);
}

// A new step starts with these identity strings and ConnectedSet true. Each setter clamps its
// value: Command to 1..6, levels to -99..99, and beep, cradle and box id to 0..255; the driver
// version setting is floored at 0.
TEST(QBusStepSettersTest, ValuesAreClampedToTheirRanges) {
    TTestQBus s;
    EXPECT_EQ(s.Identyfikator(), 119);
    EXPECT_EQ(s.IndicatorName(), "-Tester");
    EXPECT_EQ(s.Description(), "-Komponent QBus");
    EXPECT_TRUE(s.ConnectedSet());
    const struct {
        std::function<void(int)> set;
        std::function<int()> get;
        int value, stored;
    } cases[] = {
        {[&](int v) { s.SetCommand(v); }, [&] { return s.Command(); }, 0, 1},
        {[&](int v) { s.SetCommand(v); }, [&] { return s.Command(); }, 9, 6},
        {[&](int v) { s.SetSpeakerLevel(v); }, [&] { return s.SpeakerLevel(); }, -150, -99},
        {[&](int v) { s.SetMicrophoneLevel(v); }, [&] { return s.MicrophoneLevel(); }, 100, 99},
        {[&](int v) { s.SetBeep(v); }, [&] { return s.Beep(); }, 300, 255},
        {[&](int v) { s.SetCradleID(v); }, [&] { return s.CradleID(); }, -1, 0},
        {[&](int v) { s.SetBoxIDSet(v); }, [&] { return s.BoxIDSet(); }, 256, 255},
        {[&](int v) { s.SetDrvVerSet(v); }, [&] { return s.DrvVerSet(); }, -5, 0},
    };
    for (const auto& k : cases) {
        k.set(k.value);
        EXPECT_EQ(k.get(), k.stored) << k.value;
    }
}

// Save writes the settings and the values read; SaveTemplate writes the settings only, so its
// BoxIDValue is 0 and its SoftVerValue is empty while the speaker level survives.
TEST_F(QBusStepTest, KeysRecordsAndCopies) {
    step.SetCommand(4);
    step.SetBoxIDSet(17);
    step.SetSpeakerLevel(-12);
    step.SetEchoCancelerOn(true);
    step.SetConnectedSet(false);
    step.SetSoftVerSet("QB-1.07");
    ASSERT_TRUE(step.Read(&port));
    TIniFileSA ini("");
    ASSERT_TRUE(step.Save(&ini, "Measurement1"));
    ASSERT_TRUE(step.SaveTemplate(&ini, "Template1"));
    EXPECT_EQ(ini.ReadInteger("Measurement1", "BoxIDValue", -1), 17);
    EXPECT_EQ(ini.ReadInteger("Template1", "BoxIDValue", -1), 0);
    EXPECT_EQ(ini.ReadString("Template1", "SoftVerValue", "x"), "");
    EXPECT_EQ(ini.ReadInteger("Template1", "SpeakerLevel", 0), -12);

    TTestQBus loaded;
    ASSERT_TRUE(loaded.Load(&ini, "Measurement1"));
    EXPECT_EQ(loaded.Command(), 4);
    EXPECT_EQ(loaded.BoxIDValue(), 17);
    EXPECT_EQ(loaded.SpeakerLevel(), -12);
    EXPECT_TRUE(loaded.EchoCancelerOn());
    EXPECT_FALSE(loaded.ConnectedSet());
    // OK reports true after a successful Load.
    EXPECT_TRUE(loaded.OK());
    // LoadTemplate clears the values read even from a section that holds them, and keeps the
    // settings.
    ASSERT_TRUE(loaded.LoadTemplate(&ini, "Measurement1"));
    EXPECT_EQ(loaded.BoxIDValue(), 0);
    EXPECT_EQ(loaded.SoftVerValue(), "");
    EXPECT_EQ(loaded.SpeakerLevel(), -12);

    // A section of another type leaves the step's own settings alone; absent keys take defaults.
    ini.WriteInteger("Other", "ID", 112);
    ini.WriteInteger("Other", "Command", 2);
    // The "Other" section's ID differs from the one this step type writes, so Load returns false
    // and changes nothing.
    EXPECT_FALSE(loaded.Load(&ini, "Other"));
    EXPECT_EQ(loaded.SpeakerLevel(), -12);
    ini.WriteInteger("Bare", "ID", 119);
    // A section with only a matching ID loads and falls back to the defaults: Command 1 and
    // ConnectedSet true.
    EXPECT_TRUE(loaded.Load(&ini, "Bare"));
    EXPECT_EQ(loaded.Command(), 1);
    EXPECT_TRUE(loaded.ConnectedSet());

    // Both database records carry the same value string after the passing run above.
    const auto record = step.CreateOracleTest();
    EXPECT_EQ(record->ValueString(), "Poprawny");
    const auto definition = step.CreateOracleTemplate();
    EXPECT_EQ(definition->ValueString(), "Poprawny");

    TTestQBus copy;
    // Assign copies settings and values read alike.
    copy.Assign(&step);
    EXPECT_EQ(copy.BoxIDValue(), 17);
    EXPECT_EQ(copy.SoftVerSet(), "QB-1.07");
    EXPECT_TRUE(copy.EchoCancelerOn());
}

// The editor: each mode brings its own controls, filled from the step.
TEST(QBusEditorTest, EachModeShowsItsSettingsFromTheStep) {
    TTestQBus step;
    step.SetCommand(1);
    step.SetSpeakerLevel(-7);
    step.SetMicrophoneLevel(33);
    step.SetNoiseReductionOn(true);
    step.SetBeep(9);
    step.SetCradleID(4);
    step.SetBoxIDSet(21);
    step.SetDrvVerSet(5);
    step.SetSoftVerSet("QB-1.07");
    // The queued handler runs on the dialog that DisplayEdit opens. Radio button ModeN selects
    // Command N+1, and the dialog opens on the step's current command.
    ScriptedPrompt().QueueModal([&](QDialog& form) {
        // Audio first, filled.
        EXPECT_EQ(Find<QSpinBox>(form, "SpeakerLevel")->value(), -7);
        EXPECT_EQ(Find<QSpinBox>(form, "MicrophoneLevel")->value(), 33);
        EXPECT_TRUE(Find<QCheckBox>(form, "NoiseReductionOn")->isChecked());
        EXPECT_EQ(Find<QSpinBox>(form, "SpeakerLevel")->minimum(), -99);
        const struct {
            int mode;
            const char* control;
            int value;
        } sets[] = {{1, "Beep", 9}, {2, "CradleID", 4}, {3, "BoxIDSet", 21}, {5, "DrvVerSet", 5}};
        for (const auto& k : sets) {
            Find<QRadioButton>(form, ("Mode" + std::to_string(k.mode)).c_str())->click();
            EXPECT_EQ(Find<QSpinBox>(form, k.control)->value(), k.value) << k.control;
            // The other modes' controls are put away.
            EXPECT_FALSE(Find<QSpinBox>(form, "SpeakerLevel")->isVisible());
        }
        Find<QRadioButton>(form, "Mode4")->click();
        EXPECT_EQ(Find<QPlainTextEdit>(form, "SoftVerSet")->toPlainText(), "QB-1.07");
        EXPECT_TRUE(Find<QPlainTextEdit>(form, "SoftVerValue")->isReadOnly());
        // Back to audio: still the step's values, and they are what Ok stores.
        Find<QRadioButton>(form, "Mode0")->click();
        EXPECT_EQ(Find<QSpinBox>(form, "SpeakerLevel")->value(), -7);
        // Ok stores the dialog's values; the checks after DisplayEdit confirm nothing changed
        // along the way.
        Find<QPushButton>(form, "Ok")->click();
    });
    step.DisplayEdit();
    EXPECT_EQ(step.Command(), 1);
    EXPECT_EQ(step.SpeakerLevel(), -7);
    EXPECT_EQ(step.MicrophoneLevel(), 33);
    EXPECT_TRUE(step.NoiseReductionOn());
    EXPECT_EQ(step.Beep(), 9);
}

// Each mode shows all of its controls in "Setting:" and none of the others', on opening and
// after every mode click.
TEST(QBusEditorTest, EachModeShowsAllItsControlsAndNoOthers) {
    const std::vector<std::vector<const char*>> sets = {
        {"RadioMuteOn", "SpeakerOn", "MicrophoneOn", "EchoCancelerOn", "NoiseReductionOn",
         "SurroundingNoiseVolumeControlOn", "AntiBrummFilterOn", "SpeakerLevel", "MicrophoneLevel"},
        {"Beep"},
        {"ConnectedSet", "ConnectedValue", "CradleID"},
        {"BoxIDSet", "BoxIDValue"},
        {"SoftVerSet", "SoftVerValue"},
        {"DrvVerSet", "DrvVerValue"},
    };
    // A control name that Find does not locate is skipped. Each control that is found must be
    // visible only when its group is the current mode's.
    auto expectShown = [&](QDialog& form, std::size_t mode) {
        for (std::size_t m = 0; m < sets.size(); ++m)
            for (const char* name : sets[m]) {
                if (QWidget* w = Find<QWidget>(form, name)) {
                    EXPECT_EQ(w->isVisible(), m == mode) << "mode " << mode << ": " << name;
                }
            }
    };
    // The dialog is opened on every command from 1 to 6, checking the initial mode and then every
    // later button click.
    for (int opened = 1; opened <= 6; ++opened) {
        SCOPED_TRACE(opened);
        TTestQBus step;
        step.SetCommand(opened);
        ScriptedPrompt().QueueModal([&](QDialog& form) {
            expectShown(form, static_cast<std::size_t>(opened - 1));
            // The clicks jump around rather than stepping in order, so hiding depends only on the
            // new mode and not on the one before it.
            for (std::size_t mode : {5u, 0u, 3u, 1u, 4u, 2u}) {
                Find<QRadioButton>(form, ("Mode" + std::to_string(mode)).c_str())->click();
                expectShown(form, mode);
            }
        });
        step.DisplayEdit();
    }
}

// What is typed in a mode's set is stored with Ok, saved with the project and loaded back.
TEST(QBusEditorTest, TypedSettingsAreSavedAndLoaded) {
    const struct {
        int mode;
        std::function<void(QDialog&)> type;
        std::function<void(const TTestQBus&)> expect;
    } cases[] = {
        {0,
         [](QDialog& f) {
             Find<QCheckBox>(f, "MicrophoneOn")->setChecked(true);
             Find<QCheckBox>(f, "AntiBrummFilterOn")->setChecked(true);
             Find<QSpinBox>(f, "SpeakerLevel")->setValue(-42);
             Find<QSpinBox>(f, "MicrophoneLevel")->setValue(17);
         },
         [](const TTestQBus& s) {
             EXPECT_TRUE(s.MicrophoneOn());
             EXPECT_TRUE(s.AntiBrummFilterOn());
             EXPECT_FALSE(s.SpeakerOn());
             EXPECT_EQ(s.SpeakerLevel(), -42);
             EXPECT_EQ(s.MicrophoneLevel(), 17);
         }},
        {1, [](QDialog& f) { Find<QSpinBox>(f, "Beep")->setValue(200); },
         [](const TTestQBus& s) { EXPECT_EQ(s.Beep(), 200); }},
        {2,
         [](QDialog& f) {
             Find<QCheckBox>(f, "ConnectedSet")->setChecked(false);
             Find<QSpinBox>(f, "CradleID")->setValue(77);
         },
         [](const TTestQBus& s) {
             EXPECT_FALSE(s.ConnectedSet());
             EXPECT_EQ(s.CradleID(), 77);
         }},
        {3, [](QDialog& f) { Find<QSpinBox>(f, "BoxIDSet")->setValue(130); },
         [](const TTestQBus& s) { EXPECT_EQ(s.BoxIDSet(), 130); }},
        {4, [](QDialog& f) { Find<QPlainTextEdit>(f, "SoftVerSet")->setPlainText("QB-2.04"); },
         [](const TTestQBus& s) { EXPECT_EQ(s.SoftVerSet(), "QB-2.04"); }},
        {5, [](QDialog& f) { Find<QSpinBox>(f, "DrvVerSet")->setValue(9); },
         [](const TTestQBus& s) { EXPECT_EQ(s.DrvVerSet(), 9); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        TTestQBus step;
        // ConfirmEditor runs the lambda on the opened dialog. Afterwards the step's Command is the
        // clicked mode plus 1.
        ConfirmEditor(step, [&](QDialog& form) {
            Find<QRadioButton>(form, ("Mode" + std::to_string(c.mode)).c_str())->click();
            c.type(form);
        });
        EXPECT_EQ(step.Command(), c.mode + 1);
        TIniFileSA ini("");
        // The typed values must survive a round trip through the ini file, not just sit in the
        // step.
        ASSERT_TRUE(step.Save(&ini, "Measurement1"));
        TTestQBus loaded;
        ASSERT_TRUE(loaded.Load(&ini, "Measurement1"));
        EXPECT_EQ(loaded.Command(), c.mode + 1);
        c.expect(loaded);
    }
}

// Ok sets both the displayed title and Description to the mode's title. IndicatorName changes to
// "Tester", without the leading "-" that a new step reports.
TEST(QBusEditorTest, OkStoresOnlyTheSelectedModeAndItsTitle) {
    const struct {
        int mode;
        const char* title;
    } titles[] = {{0, "-AudioSetting"}, {1, "-Beep"},           {2, "-Connected?"},
                  {3, "-Box ID?"},      {4, "-Software Version?"}, {5, "-Driver Version?"}};
    for (const auto& k : titles) {
        TTestQBus step;
        ConfirmEditor(step, [&](QDialog& form) { Find<QRadioButton>(form, ("Mode" + std::to_string(k.mode)).c_str())->click(); });
        EXPECT_EQ(step.Command(), k.mode + 1);
        EXPECT_EQ(step.TytulWyswietlany(), k.title);
        EXPECT_EQ(step.Description(), k.title);
        EXPECT_EQ(step.IndicatorName(), "Tester");
    }
    // A version typed with line ends after it is kept without them; the beep set is not stored
    // in version mode.
    TTestQBus step;
    // Beep 3 is set beforehand. The 200 typed in beep mode is dropped because Ok is pressed in
    // version mode, and trailing newlines are cut from the version.
    step.SetBeep(3);
    ConfirmEditor(step, [](QDialog& form) {
        Find<QRadioButton>(form, "Mode1")->click();
        Find<QSpinBox>(form, "Beep")->setValue(200);
        Find<QRadioButton>(form, "Mode4")->click();
        Find<QPlainTextEdit>(form, "SoftVerSet")->setPlainText("QB-3.1\n\n");
    });
    EXPECT_EQ(step.Command(), 5);
    EXPECT_EQ(step.SoftVerSet(), "QB-3.1");
    EXPECT_EQ(step.Beep(), 3);
}

}  // namespace
