// The voice-dial step: the words it speaks and the waits between them, the device that hears them
// and dials, the sound output it looks for, the capture checks, the abort button, keys, records
// and the editor; and the whole chain over ALSA with the words espeak-ng spoke, at a scaled and at
// real time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "AlsaFixture.h"
#include "RecordingDevice.h"
#include "StepFixture.h"
#include "TestSupport.h"
#include "database/DBTestMeasurement.h"
#include "database/DBTestTemplateMeasurement.h"
#include "inifile/Inifilesa.h"
#include "instruments/TestVoiceDial.h"
#include "platform/Application.h"
#include "platform/Sound.h"
#include "platform/Wav.h"
#include "tester/VoiceEar.h"
#include "testing/TesterProtocol.h"

using namespace lumora;
using namespace lumora::test;
using sim::TFault;
using sim::TFaultKind;

namespace {

// A voice-dial step whose waits are recorded (and not slept); a hook may act during a wait.
class TDialProbe : public TTestVoiceDial {
public:
    // Every wait asked for, in milliseconds, in the order the step asked for them.
    std::vector<int> Delays;
    // Called with the 1-based count of waits so far, so a test can act at one chosen wait; the
    // abort test acts at the second.
    std::function<void(std::size_t index)> DuringDelay;
    void Delay(int ms) override {
        Delays.push_back(ms);
        if (DuringDelay) DuringDelay(Delays.size());
        // The base Delay still runs, but with zero, so nothing is slept.
        TTestVoiceDial::Delay(0);
    }
};

// A tiny WAV of its own for every word, so that each file played can be told by its samples.
void WriteWords(const QString& folder) {
    QDir().mkpath(folder);
    // The thirteen words the step can play. Each file's data is 200 + 2i bytes filled with byte i
    // + 1, so no two files share length or samples.
    const char* const names[] = {"dn", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "d", "rd"};
    for (int i = 0; i < 13; ++i) {
        std::string data(200 + 2 * i, static_cast<char>(i + 1));
        std::string w = "RIFF";
        // Appends v as n little-endian bytes, as the RIFF format stores numbers.
        auto put = [&](std::uint32_t v, int n) {
            for (int b = 0; b < n; ++b) w += static_cast<char>((v >> (8 * b)) & 0xFF);
        };
        // The RIFF size counts everything after these eight bytes: the 36 header bytes still to
        // come plus the data.
        put(static_cast<std::uint32_t>(36 + data.size()), 4);
        w += "WAVEfmt ";
        // A 16-byte PCM fmt chunk: format 1, one channel, 8000 samples a second, 16000 bytes a
        // second, 2-byte frames of 16 bits.
        put(16, 4);
        put(1, 2);
        put(1, 2);
        put(8000, 4);
        put(16000, 4);
        put(2, 2);
        put(16, 2);
        w += "data";
        put(static_cast<std::uint32_t>(data.size()), 4);
        w += data;
        QFile f(folder + "/" + names[i] + ".wav");
        f.open(QIODevice::WriteOnly);
        f.write(w.data(), static_cast<qint64>(w.size()));
    }
}

class VoiceDialTest : public TesterFixture {
protected:
    // Each test gets fresh English and German folders in a temporary directory, with a scripted
    // sound in place of the real one. The previous sound is kept so TearDown can put it back.
    void SetUp() override {
        TesterFixture::SetUp();
        WriteWords(voices.filePath("English"));
        WriteWords(voices.filePath("Deutsch"));
        TTestVoiceDial::SetVoiceFolder(AnsiString(voices.path().toStdString()));
        auto owned = std::make_unique<TScriptedSound>();
        sound = owned.get();
        // Two outputs, one of them USB, so the initialisation finds an output unless a test
        // changes the list.
        sound->Outputs = {{"HDA Intel PCH, ALC892 Analog", "hw:CARD=PCH,DEV=0", "PCH"},
                          {"USB Audio Device, USB Audio", "hw:CARD=Device,DEV=0", "Device"}};
        // The device hears each word the station plays.
        sound->OnPlay = [this](const AnsiString& file) { model.QBus().Hear(sim::TQBusDevice::WordOfFile(file.str())); };
        previous = SetSound(std::move(owned));
        // With zero latency, the device's dialling never makes a check wait.
        model.QBus().State().DialLatencyMs = 0;
        step.SetDebug(true);
        // Clears messages from earlier tests, so each test sees only its own boxes.
        ScriptedPrompt().ClearHistory();
    }
    void TearDown() override {
        // Restored before the fixture's own TearDown. The folder is reset so later tests do not
        // look in this temporary directory.
        SetSound(std::move(previous));
        TTestVoiceDial::SetVoiceFolder("");
        TesterFixture::TearDown();
    }
    // The words played, by their file names.
    std::string Played() const {
        std::string words;
        // Covers every play since SetUp, each word followed by a space, so expected strings end
        // with a space.
        for (const auto& p : sound->Played()) words += sim::TQBusDevice::WordOfFile(p.File.str()) + " ";
        return words;
    }
    std::string SentSince(std::size_t before) const { return Sent().substr(before); }

    QTemporaryDir voices;
    TScriptedSound* sound = nullptr;
    std::unique_ptr<TSound> previous;
    TDialProbe step;
};

// For "123" the waits are 500 ms before the opening word and 2500 ms after it and after each
// digit. Then come 3500 ms after the closing word, 2000 ms before the check and a final 0. A
// failing check ends without the final wait.
TEST_F(VoiceDialTest, SpeaksTheNumberWithItsWaitsThenChecksIt) {
    const struct {
        const char* dial;
        const char* check;
        std::string words;
        std::vector<int> delays;  // ending with the wait before the check and the final wait
        bool passes;
    } cases[] = {
        {"123", "123", "dn 1 2 3 d ", {500, 2500, 2500, 2500, 2500, 3500, 2000, 0}, true},
        {"r", "123", "rd ", {500, 3500, 2000, 0}, true},  // the device redials the last number
        // 4 and 5 are not spoken; the device drops the number begun and redials the last one.
        {"12R45", "123", "dn 1 2 rd ", {500, 2500, 2500, 2500, 3500, 2000, 0}, true},
        {"5", "6", "dn 5 d ", {500, 2500, 2500, 3500, 2000}, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.dial);
        TDialProbe s;
        s.SetToDial(k.dial);
        s.SetToCheck(k.check);
        // The empty list shows that a dialling step does not need an output; only the
        // initialisation looks for one.
        sound->Outputs.clear();  // a dialling step does not look for the output
        const std::size_t before = Sent().size();
        const std::size_t played = sound->Played().size();
        model.SetFault("#DS", TFault{});  // the capture runs from here
        // No initialisation runs here, so the test starts the tester's capture itself before each
        // dialling step.
        tester::Ask(&port, tester::DialStart());
        EXPECT_EQ(s.Read(&port), k.passes);
        std::string words;
        for (std::size_t i = played; i < sound->Played().size(); ++i)
            words += sim::TQBusDevice::WordOfFile(sound->Played()[i].File.str()) + " ";
        EXPECT_EQ(words, k.words);
        EXPECT_EQ(s.Delays, k.delays);
        // A passing step ends the capture with "#DE" and identifies. A failing one stops after
        // reading what was dialled.
        EXPECT_EQ(SentSince(before), k.passes ? "#DS|#DD?|#DE|*IDN?|" : "#DS|#DD?|");
        // In the failing case the device dialled the 5 it heard, not the 6 expected.
        EXPECT_EQ(s.Dialed(), k.passes ? k.check : "5");
        EXPECT_EQ(s.ProgressWindow(), nullptr);
    }
    // The English folder for Value 0, the German one for 1.
    EXPECT_NE(sound->Played().front().File.str().find("/English/dn.wav"), std::string::npos);
    step.SetValue(1);
    step.SetToDial("7");
    step.SetToCheck("7");
    tester::Ask(&port, tester::DialStart());
    EXPECT_TRUE(step.Read(&port));
    // The last word of the German dial came from the Deutsch folder.
    EXPECT_NE(sound->Played().back().File.str().find("/Deutsch/d.wav"), std::string::npos);
}

// The device dials right, mishears, drops a digit, never dials or dials too late. The verdict
// follows what the tester reports as dialled.
TEST_F(VoiceDialTest, WhatTheDeviceDialsDecidesTheVerdict) {
    const struct {
        const char* name;
        std::function<void(sim::TQBusState&)> fault;
        bool passes;
        const char* dialed;
        const char* reason;
    } cases[] = {
        {"dials what it heard", [](sim::TQBusState&) {}, true, "0123456", ""},
        {"mishears the third digit", [](sim::TQBusState& q) { q.MisheardAt = 3; }, false, "0133456",
         R"(the unit dialled "0133456", expected "0123456")"},
        {"drops the fifth digit", [](sim::TQBusState& q) { q.DroppedAt = 5; }, false, "012356",
         R"(the unit dialled "012356", expected "0123456")"},
        {"never dials", [](sim::TQBusState& q) { q.NeverDials = true; }, false, "", R"(the unit dialled "", expected "0123456")"},
        {"dials too late for the check", [](sim::TQBusState& q) { q.DialLatencyMs = 60'000; }, false, "",
         R"(the unit dialled "", expected "0123456")"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh device for each case, so one case's fault does not carry into the next.
        model.QBus() = sim::TQBusDevice();
        sim::TQBusState& q = model.QBus().State();
        // Reset after the device is replaced and before the case's fault is applied. One fault
        // raises it to 60000 ms so the dial comes after the check.
        q.DialLatencyMs = 0;
        k.fault(q);
        TDialProbe s;
        s.SetDebug(true);
        s.SetToDial("0123456");
        s.SetToCheck("0123456");
        tester::Ask(&port, tester::DialStart());
        EXPECT_EQ(s.Read(&port), k.passes);
        EXPECT_EQ(s.Dialed(), k.dialed);
        // What the unit dialled is the unit's.
        EXPECT_EQ(s.Outcome(), k.passes ? TOutcome::Passed : TOutcome::Failed);
        EXPECT_EQ(s.Reason().str(), k.reason);
        if (!k.passes) {
            // The entry ends with "#", the terminator the tester's reply carries after the digits.
            EXPECT_NE(DebugLog().find("Blad CheckDial DD? - " + std::string(k.dialed) + "#"), std::string::npos) << DebugLog();
        }
    }
}

// The selected output is the last listed one whose name contains USB. With none, the box names the
// first listed output in capitals. With no outputs, or a list that cannot be read, it says "No
// device"; a volume that cannot be set fails too.
TEST_F(VoiceDialTest, TheInitialisationFindsTheUsbOutput) {
    const struct {
        const char* name;
        std::vector<TSoundOutput> outputs;
        bool listFails;
        TVolumeResult volume;
        bool passes;
        const char* message;  // the box shown ("" none)
        const char* selected;
    } cases[] = {
        {"the USB one of two", {{"HDA Intel PCH", "hw:CARD=PCH", "PCH"}, {"USB Audio Device, USB Audio", "usb", "Device"}},
         false, TVolumeResult::Set, true, "", "usb"},
        {"two USB ones: the last listed", {{"USB Audio #1", "usb1", "A"}, {"USB Audio #2", "usb2", "B"}}, false,
         TVolumeResult::Set, true, "", "usb2"},
        {"Polish name", {{"Głośniki USB"_ansi, "glosniki", "G"}, {"HDA Intel", "hda", "PCH"}}, false, TVolumeResult::Set, true, "",
         "glosniki"},
        {"audio usb, no mixer", {{"Audio USB 2", "au", ""}}, false, TVolumeResult::NoMixer, true, "", "au"},
        {"none of them USB: the last one looked at", {{"HDA Intel", "hda", "PCH"}, {"HDMI 0", "hdmi", "PCH"}}, false,
         TVolumeResult::Set, false, "HDA INTEL", ""},
        {"no output at all", {}, false, TVolumeResult::Set, false, "No device", ""},
        {"the outputs cannot be listed", {}, true, TVolumeResult::Set, false, "No device", ""},
        {"the volume cannot be set", {{"USB Audio", "usb", "Device"}}, false, TVolumeResult::Failed, false, "Volume set",
         ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedPrompt().ClearHistory();
        sound->Outputs = k.outputs;
        sound->ListFails = k.listFails;
        sound->Volume = k.volume;
        // Clears the selection, so an empty Selected in a failing case is not left over from the
        // case before.
        sound->Select({});
        // InitValue turns the step into the initialisation.
        step.SetValue(TTestVoiceDial::InitValue);
        const std::size_t before = Sent().size();
        EXPECT_EQ(step.Read(&port), k.passes);
        // The device query, the relay line and the capture start are sent in every case; only a
        // pass adds the identification.
        EXPECT_EQ(SentSince(before), k.passes ? "#Q?|#QR0|#DS|*IDN?|" : "#Q?|#QR0|#DS|");
        const std::vector<AnsiString> shown = ScriptedPrompt().Messages();
        if (*k.message) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0], AnsiString(k.message));
        } else {
            EXPECT_TRUE(shown.empty());
        }
        // A failing case selects nothing.
        EXPECT_EQ(sound->Selected().Device, k.selected);
    }
    // At least one failing case wrote the no-card entry to the debug log.
    EXPECT_NE(DebugLog().find("Blad brak karty muzycznej"), std::string::npos);
    // The capture started by "#DS" is still running, since the initialisation does not end it.
    EXPECT_TRUE(model.State().Capturing);
}

// Each case spoils one line, and the step stops right after it. A device answering 0 fails the
// unit; other answers, silence and a refused capture start are the station's error.
TEST_F(VoiceDialTest, TheInitialisationChecksTheDeviceAndTheCapture) {
    const struct {
        const char* head;
        TFault fault;
        const char* lines;
        const char* entry;
        TOutcome outcome;
    } cases[] = {
        {"#Q?", TFault{TFaultKind::Text, 0, 0, "0"}, "#Q?|", "Blad Q? - 0", TOutcome::Failed},  // not connected
        {"#Q?", TFault{TFaultKind::Text, 0, 0, "1 "}, "#Q?|", "Blad Q? - 1 ", TOutcome::StationError},
        {"#Q?", TFault{TFaultKind::Text, 0, 0, "2"}, "#Q?|", "Blad Q? - 2", TOutcome::StationError},
        {"#Q?", TFault{TFaultKind::NoReply}, "#Q?|", "Blad Q?\r\n", TOutcome::StationError},
        {"#QR0", TFault{TFaultKind::WrongReply}, "#Q?|#QR0|", "Blad QR - #ERR", TOutcome::Failed},  // relayed
        {"#DS", TFault{TFaultKind::Text, 0, 0, "#DERR"}, "#Q?|#QR0|#DS|", "Blad DS - #DERR", TOutcome::StationError},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.entry);
        // Faults stay in the model, so each case clears the last one before setting its own.
        model.ClearFaults();
        model.SetFault(k.head, k.fault);
        step.SetValue(TTestVoiceDial::InitValue);
        const std::size_t before = Sent().size();
        EXPECT_FALSE(step.Read(&port));
        EXPECT_EQ(SentSince(before), k.lines);
        EXPECT_NE(DebugLog().find(k.entry), std::string::npos) << DebugLog();
        EXPECT_EQ(step.Outcome(), k.outcome) << step.Reason().str();
    }
    // No initialisation plays a word, whether it fails or not.
    EXPECT_TRUE(sound->Played().empty());
}

// The device reports a fixed number, so no words are needed. The check-only step reads the number
// with "#DD?" and ends the capture with "#DE".
TEST_F(VoiceDialTest, TheCheckOnlyStepReadsAndEndsTheCapture) {
    model.QBus().State().FixedDial = "0123456";
    const struct {
        const char* name;
        const char* head;
        TFault fault;
        const char* check;
        bool passes;
        const char* dialed;
        const char* entry;
    } cases[] = {
        {"the number dialled", "", TFault{}, "0123456", true, "0123456", ""},
        {"another number", "", TFault{}, "0123457", false, "0123456", "Blad CheckDial DD? - 0123456#"},
        {"only the terminator", "#DD?", TFault{TFaultKind::Text, 0, 0, "#"}, "", true, "", ""},
        {"a silent tester", "#DD?", TFault{TFaultKind::NoReply}, "", false, "", "Blad CheckDial DD?\r\n"},
        {"an end with a space", "#DE", TFault{TFaultKind::Text, 0, 0, "#DOK "}, "0123456", false, "0123456",
         "Blad DE - #DOK "},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        model.ClearFaults();
        // An empty head leaves the model with no fault for the plain cases.
        if (*k.head) model.SetFault(k.head, k.fault);
        // The capture must be running before the check, as a dialling step would leave it.
        tester::Ask(&port, tester::DialStart());
        step.SetValue(TTestVoiceDial::CheckValue);
        step.SetToCheck(k.check);
        // A reply of only "#" is an empty number and passes against an empty check. The end reply
        // must match exactly, so a trailing space fails the step.
        EXPECT_EQ(step.Read(&port), k.passes);
        EXPECT_EQ(step.Dialed(), k.dialed);
        if (*k.entry) {
            EXPECT_NE(DebugLog().find(k.entry), std::string::npos) << DebugLog();
        }
    }
    // Every case ended the capture, passing or not.
    EXPECT_FALSE(model.State().Capturing);
    EXPECT_TRUE(sound->Played().empty());
}

TEST_F(VoiceDialTest, AMissingWordOrAStopThatFailsEndsTheDial) {
    QFile::remove(voices.filePath("English/2.wav"));
    step.SetToDial("123");
    step.SetToCheck("123");
    EXPECT_FALSE(step.Read(&port));
    // The word whose file is gone is still listed as played, and nothing follows it.
    EXPECT_EQ(Played(), "dn 1 2 ");
    EXPECT_EQ(step.ProgressWindow(), nullptr);
    EXPECT_NE(DebugLog().find("Blad 2.wav"), std::string::npos) << DebugLog();
    // A word that does not play is the station's: the unit never heard the number.
    EXPECT_EQ(step.Outcome(), TOutcome::StationError);
    // The reason begins by naming the voice file.
    EXPECT_EQ(step.Reason().str().rfind("the voice file \"", 0), 0u) << step.Reason().str();
    // When stopping the sound fails, the step fails before playing anything: the words played are
    // the same as after the read above.
    sound->StopFails = true;
    EXPECT_FALSE(step.Read(&port));
    EXPECT_EQ(Played(), "dn 1 2 ");
    EXPECT_EQ(step.Outcome(), TOutcome::StationError);
}

TEST_F(VoiceDialTest, FoldersAndFilesCopiedFromAnotherSystemAreFoundInAnyCase) {
    // The stations' folders came from a system on which "ENGLISH/DN.WAV" is "English/dn.wav".
    ASSERT_TRUE(QDir(voices.path()).rename("English", "ENGLISH"));
    for (const QString word : {"dn", "7", "d"})
        ASSERT_TRUE(QFile::rename(voices.filePath("ENGLISH/" + word + ".wav"), voices.filePath("ENGLISH/" + word.toUpper() + ".WAV")));
    step.SetToDial("7");
    step.SetToCheck("7");
    tester::Ask(&port, tester::DialStart());
    EXPECT_TRUE(step.Read(&port));
    EXPECT_EQ(Played(), "dn 7 d ");
}

TEST_F(VoiceDialTest, AbortStopsAfterTheNextWord) {
    step.SetToDial("123");
    step.SetToCheck("123");
    QWidget* window = nullptr;
    // Clicking Przerwij at the wait after the opening word lets one more word, 1, play before the
    // step stops.
    step.DuringDelay = [&](std::size_t index) {
        if (index != 2) return;  // the wait after the opening word
        window = step.ProgressWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), "VoiceDial Progress");
        EXPECT_EQ(window->findChild<QLabel*>("Word")->text(), "Wybierz numer");
        window->findChild<QPushButton*>("Przerwij")->click();
    };
    // The click cancels the step: Read returns false, the outcome is Cancelled, and the progress
    // window is closed.
    EXPECT_FALSE(step.Read(&port));
    EXPECT_EQ(Played(), "dn 1 ");
    EXPECT_EQ(step.Outcome(), TOutcome::Cancelled);
    EXPECT_EQ(step.ProgressWindow(), nullptr);
    // No top-level window of that name is left behind.
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), "VoiceDial Progress");
}

TEST(VoiceDialSettersTest, ValuesAndNumbersAreFiltered) {
    TTestVoiceDial s;
    EXPECT_EQ(s.Identyfikator(), 124);
    EXPECT_EQ(s.Description(), "-Komponent VoiceDial");
    const struct {
        int value, stored;
    } values[] = {{7, 0}, {11, 11}, {10, 10}, {-3, 0}, {5, 5}, {6, 0}};
    for (const auto& k : values) {
        s.SetValue(k.value);
        EXPECT_EQ(s.Value(), k.stored) << k.value;
    }
    s.SetToDial("12-34 5");
    // The number to dial keeps digits and r. The number to check keeps digits and R and drops +,
    // brackets and spaces.
    EXPECT_EQ(s.ToDial(), "12345");
    s.SetToDial("r");
    EXPECT_EQ(s.ToDial(), "r");
    s.SetToCheck("+48 (22) 5R");
    EXPECT_EQ(s.ToCheck(), "48225R");
    EXPECT_EQ(TTestVoiceDial::LanguageFolder(3), "French/");
    // A value with no language of its own falls back to English.
    EXPECT_EQ(TTestVoiceDial::LanguageFolder(10), "English/");
}

TEST_F(VoiceDialTest, KeysRecordsCopiesAndTheReport) {
    step.SetToDial("42");
    step.SetToCheck("42");
    tester::Ask(&port, tester::DialStart());
    ASSERT_TRUE(step.Read(&port));
    TIniFileSA ini("");
    step.Save(&ini, "M");
    step.SaveTemplate(&ini, "T");
    // A measurement saves what was dialled; a template saves it empty.
    EXPECT_EQ(ini.ReadString("M", "Dialed", "x"), "42");
    EXPECT_EQ(ini.ReadString("T", "Dialed", "x"), "");
    TTestVoiceDial loaded;
    ASSERT_TRUE(loaded.Load(&ini, "M"));
    EXPECT_EQ(loaded.ToDial(), "42");
    EXPECT_EQ(loaded.Dialed(), "42");
    // Loading the measurement's section as a template drops the dialled number.
    ASSERT_TRUE(loaded.LoadTemplate(&ini, "M"));
    EXPECT_EQ(loaded.Dialed(), "");
    ini.WriteInteger("Bare", "ID", 124);
    ASSERT_TRUE(loaded.Load(&ini, "Bare"));
    // A section holding only the ID gives the number "123".
    EXPECT_EQ(loaded.ToDial(), "123");
    ini.WriteInteger("Other", "ID", 119);
    loaded.SetToDial("9");
    // A section with another step's ID is refused and leaves the step unchanged.
    EXPECT_FALSE(loaded.Load(&ini, "Other"));
    EXPECT_EQ(loaded.ToDial(), "9");

    const auto record = step.CreateOracleTest();
    EXPECT_EQ(record->ValueString(), "42");
    const auto definition = step.CreateOracleTemplate();
    EXPECT_EQ(definition->ValueString(), "42");
    EXPECT_EQ(definition->Unit(), "");
    EXPECT_EQ(step.ToAS(0, false), "42");
    EXPECT_EQ(step.Zakres(), "42");

    // A copy takes the numbers with it.
    TTestVoiceDial copy;
    copy.Assign(&step);
    EXPECT_EQ(copy.ToDial(), "42");
    EXPECT_EQ(copy.ToCheck(), "42");
    EXPECT_EQ(copy.Dialed(), "42");

    // The report: the number dialled and the one expected beside the names, for a dialling step
    // only.
    for (int value : {0, TTestVoiceDial::InitValue}) {
        copy.SetValue(value);
        TRecordingDevice page;
        TCanvas canvas(&page);
        TFont text, results;
        text.SetName("DejaVu Sans");
        text.SetSize(10);
        results.SetName("DejaVu Sans");
        results.SetSize(12);
        copy.SetNazwaAngielska1("Voice");
        // The rectangle starts with zero height; Paint sets its bottom.
        TRect r{0, 0, 2400, 0};
        ASSERT_TRUE(copy.Paint(&canvas, r, &text, &results));
        const auto t = page.TextItems();
        if (value == 0) {
            ASSERT_EQ(t.size(), 4u);  // the name, the number dialled, the mark, the number expected
            EXPECT_EQ(t[1].text, "42");
            EXPECT_TRUE(t[1].font.bold());
            // The dialled number is bold and starts at x 2000 of the 2400-wide rectangle.
            EXPECT_EQ(t[1].at.x(), 5 * 400);
            EXPECT_EQ(t[2].text, "✓");
            EXPECT_EQ(t[3].text, "Wybrać=42");
            // The expected number is drawn in 9 points, below the dialled one.
            EXPECT_EQ(t[3].font.pointSize(), 9);
            EXPECT_GT(t[3].at.y(), t[1].at.y());
        } else {
            ASSERT_EQ(t.size(), 2u);  // the name and the mark
        }
        // Since r's top is 0, Paint leaves the bottom 100 below the height SizePaint reports, for
        // both kinds.
        EXPECT_EQ(r.Bottom, copy.SizePaint(&canvas, r, &text, &results).cy + 100);
    }
}

// Button 0 gives 10 and button 7 gives 11. A language button gives its index less one, as 1 gives
// 0 and 5 gives 4. Each case types the same number and clears the check.
TEST(VoiceDialEditorTest, OkStoresTheKindTheNumbersAndItsTitle) {
    const struct {
        int button;  // from the top
        int value;
        const char* title;
    } cases[] = {{0, 10, "Init VoiceDial"},
                 {1, 0, "-VoiceDial Angielski"},
                 {5, 4, "-VoiceDial Włoski"},
                 {7, 11, "Check Number and End VoiceDial"}};
    for (const auto& k : cases) {
        TTestVoiceDial step;
        ConfirmEditor(step, [&](QDialog& form) {
            Find<QRadioButton>(form, ("Kind" + std::to_string(k.button)).c_str())->click();
            // keyClicks go through the field's filter, so x and the dash never arrive.
            QTest::keyClicks(Find<QLineEdit>(form, "ToDial"), "12-3r4x");
            Find<QLineEdit>(form, "ToCheck")->clear();
        });
        EXPECT_EQ(step.Value(), k.value);
        EXPECT_EQ(step.ToDial(), "123r4");
        EXPECT_EQ(step.ToCheck(), "123r4");  // the check left empty takes the number to dial
        EXPECT_EQ(step.TytulWyswietlany(), AnsiString::FromUtf8(k.title));
        EXPECT_EQ(step.IndicatorName(), "Tester");
    }
    // Opening shows the step as it is.
    TTestVoiceDial step;
    step.SetValue(3);
    step.SetToDial("55");
    step.SetToCheck("56");
    ScriptedPrompt().QueueModal([](QDialog& form) {
        // Value 3 checks the fifth button from the top, Kind4.
        EXPECT_TRUE(Find<QRadioButton>(form, "Kind4")->isChecked());
        EXPECT_EQ(Find<QLineEdit>(form, "ToCheck")->text(), "56");
        EXPECT_TRUE(Find<QLineEdit>(form, "Dialed")->isReadOnly());
    });
    step.DisplayEdit();
    // The form is only inspected, and the value stays 3.
    EXPECT_EQ(step.Value(), 3);
}

// ---- over ALSA, with the words espeak-ng spoke ---------------------------------------------

#ifdef LUMORA_VOICES_DIR
// The station plays into the ALSA file output named like a USB speaker; the device hears the
// file grow and dials what it recognises.
class VoiceDialAlsaTest : public TesterFixture {
protected:
    void SetUp() override {
        TesterFixture::SetUp();
        // Skipped unless the generated voice files exist. Otherwise the real ALSA sound plays into
        // file outputs, and a listener passes each recognised word to both heard and the device.
        if (!QFileInfo::exists(LUMORA_VOICES_DIR "/English/dn.wav")) GTEST_SKIP() << "no voice files";
        previous = SetSound(std::make_unique<TAlsaSound>());
        TTestVoiceDial::SetVoiceFolder(LUMORA_VOICES_DIR);
        // The ear learns the same English files the step plays, so it can recognise them in the
        // sink.
        ASSERT_TRUE(ear.Learn(LUMORA_VOICES_DIR "/English"));
        listener = std::make_unique<sim::TSinkListener>(ear, alsa.Sink(), [this](const std::string& w) {
            heard.push_back(w);
            model.QBus().Hear(w);
        });
        model.QBus().State().DialLatencyMs = 100;
    }
    void TearDown() override {
        SetSound(std::move(previous));
        TTestVoiceDial::SetVoiceFolder("");
        // Resets the scale Run changed, so later tests keep the full waits.
        TTest::SetDelayScale(1);
        TesterFixture::TearDown();
    }
    std::string Samples(const char* word) {
        TWav wav;
        std::string error;
        // Only the sample bytes, to compare with what reached the sink.
        EXPECT_TRUE(ReadWavFile(AnsiString(std::string(LUMORA_VOICES_DIR "/English/") + word + ".wav"), wav, error));
        return wav.Data;
    }
    // Initialisation, then a dialling step, as a project runs them.
    bool Run(const char* number, double scale) {
        TTest::SetDelayScale(scale);
        TTestVoiceDial init;
        init.SetValue(TTestVoiceDial::InitValue);
        // The dial never runs when the initialisation fails.
        if (!init.Read(&port)) return false;
        TTestVoiceDial dial;
        dial.SetToDial(number);
        dial.SetToCheck(number);
        const bool passed = dial.Read(&port);
        dialed = dial.Dialed().str();
        return passed;
    }

    TAlsaFiles alsa;
    std::unique_ptr<TSound> previous;
    sim::TVoiceEar ear;
    std::unique_ptr<sim::TSinkListener> listener;
    std::vector<std::string> heard;
    std::string dialed;
};

TEST_F(VoiceDialAlsaTest, TheDeviceHearsTheSpeakerAndDialsTheNumber) {
    ASSERT_TRUE(Run("4711", 0.02));
    EXPECT_EQ(dialed, "4711");
    // 4711 is played as dn, 4, 7, 1, 1 and d, and the ear heard those six words in order.
    EXPECT_EQ(heard, (std::vector<std::string>{"dn", "4", "7", "1", "1", "d"}));
    // Exactly the words' samples, in their order, went to the USB output; nothing to the default.
    EXPECT_EQ(TAlsaFiles::Bytes(alsa.Sink()),
              Samples("dn") + Samples("4") + Samples("7") + Samples("1") + Samples("1") + Samples("d"));
    // The USB-named sink got every sample; the default sink got none.
    EXPECT_EQ(TAlsaFiles::Bytes(alsa.DefaultSink()), "");
}

TEST_F(VoiceDialAlsaTest, AtRealTimeTheWaitsAreKept) {
    // One digit: 0.5 s + 2.5 s + 2.5 s + 3.5 s of waits between the words, 2 s before the check.
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(Run("8", 1.0));
    // The waits add up to 0.5 + 2.5 + 2.5 + 3.5 + 2 = 11 s, so at least 11000 ms pass. The 14000
    // ms bound allows 3 s for playing and the tester's replies.
    EXPECT_GE(clock.elapsed(), 11'000);
    EXPECT_LT(clock.elapsed(), 14'000);
    EXPECT_EQ(dialed, "8");
}
#endif

}  // namespace
