// The programmer step inside a test run: the tester hands its line to the simulated AVR910
// programmer between "#L1" and "#UNLOCK_TESTER".
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <cstdio>
#include <string>
#include <vector>

#include "../testing/StepFixture.h"
#include "TestSupport.h"
#include "avr/AvrIsp.h"
#include "avr/TestProgramator.h"
#include "avr910/Avr910Model.h"
#include "inifile/Inifilesa.h"
#include "platform/Application.h"
#include "platform/Palette.h"
#include "util/Unitid.h"

using namespace lumora;
using namespace lumora::test;

namespace {

// An Intel HEX image of `data` from address 0, 16 bytes a record.
std::string Hex(const std::vector<std::uint8_t>& data) {
    std::string out;
    char buf[16];
    for (std::size_t at = 0; at < data.size(); at += 16) {
        const std::size_t n = std::min<std::size_t>(16, data.size() - at);
        unsigned sum = static_cast<unsigned>(n + (at >> 8) + (at & 0xFF));
        std::snprintf(buf, sizeof buf, ":%02X%04X00", static_cast<unsigned>(n), static_cast<unsigned>(at));
        out += buf;
        for (std::size_t i = 0; i < n; ++i) {
            std::snprintf(buf, sizeof buf, "%02X", data[at + i]);
            out += buf;
            sum += data[at + i];
        }
        std::snprintf(buf, sizeof buf, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        out += buf;
    }
    return out + ":00000001FF\r\n";
}

void WriteText(const QString& file, const std::string& text) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// A key typed on a control.
void PressKey(QWidget* w, char c) {
    QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
    QCoreApplication::sendEvent(w, &e);
}

std::string ReadText(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The tester on COM6 with an AVR910 programmer behind it (an ATmega8 on it); a project "job.avr" with its HEX image in a
// folder of the test's own, which is the test project's folder.
class ProgramatorTest : public TesterFixture {
protected:
    void SetUp() override {
        TesterFixture::SetUp();
        model.AttachProgrammer(&avr);
        avr.WriteTimes = false;
        port.OnLineSend = [this](TObject*, AnsiString& line) { lines.push_back(line.str()); };
        for (int i = 0; i < 700; ++i) image.push_back(static_cast<std::uint8_t>(i * 37 + 11));
        WriteProject("job.avr", "ATMEGA8");
        step.SetDebug(true);
        step.SetCurrentProjektPath(AnsiString(projects.path().toStdString() + "/"));
        step.SetNazwaProjektu("C:\\old\\job.avr");
        step.Programator()->SetRSTimeOut(1);
        step.Programator()->SetRSProgTimeOut(1);
    }

    void WriteProject(const char* name, const char* processor) {
        WriteText(projects.filePath("job.hex"), Hex(image));
        TAvrIsp isp;
        isp.SetProcesor(processor);
        ASSERT_EQ(isp.ReadFlashHex(projects.filePath("job.hex").toStdString().c_str()), 0);
        isp.SetEraseOption(true);
        isp.SetProgramFlashOption(true);
        isp.SetVerifyFlashOption(true);
        ASSERT_EQ(isp.WriteProject(projects.filePath(name).toStdString().c_str()), 0);
    }

    std::string Lines() const {
        std::string out;
        for (const auto& l : lines) out += l + "|";
        return out;
    }
    bool ChipHoldsImage() {
        const auto& flash = avr.Chip().Flash;
        return std::equal(image.begin(), image.end(), flash.begin());
    }
    // The tester has its line back: unlocked, the port open at the tester's speed in line mode,
    // and a question to the tester answered.
    void ExpectTesterBack(int baud) {
        EXPECT_FALSE(model.State().Locked);
        EXPECT_NE(port.GetHandle(), 0);
        EXPECT_EQ(port.BaudRate(), baud);
        EXPECT_FALSE(port.CharMode());
        port.ClearBuffors();
        EXPECT_EQ(port.WriteReadLine("#C?"), "0");
    }

    QTemporaryDir projects;
    sim::TAvr910Model avr{*sim::FindAvrPart("m8")};
    std::vector<std::uint8_t> image;
    std::vector<std::string> lines;
    TTestProgramator step;
};

TEST_F(ProgramatorTest, ProgramsTheProjectFromTheTestProjectsFolder) {
    // At whatever speed the tester's line ran before, it runs at it again afterwards.
    for (int baud : {9600, 19200}) {
        SCOPED_TRACE(baud);
        avr.Chip().Erase();
        lines.clear();
        model.State().Baud = baud;
        port.SetFBaudRate(baud);
        step.SetNazwaProjektu("C:\\old\\job.avr");
        ASSERT_TRUE(step.Read(&port)) << DebugLog();
        EXPECT_TRUE(step.OK());
        EXPECT_EQ(step.KodBledu(), 0);
        EXPECT_EQ(Lines(), "#R4|#L1|#UNLOCK_TESTER|#R0|*IDN?|");
        EXPECT_TRUE(ChipHoldsImage());
        EXPECT_EQ(step.NazwaProjektu().ToUtf8(), projects.filePath("job.avr").toStdString());
        // The identity is asked after the channel's release: the tester's own answers.
        EXPECT_FALSE(step.Identification()->Nazwa().IsEmpty());
        ExpectTesterBack(baud);
    }
    EXPECT_FALSE(DebugLogExists());
    // No message box for the success.
    EXPECT_TRUE(ScriptedPrompt().Messages().empty());
}

// Every failure: the step fails with the programmer's code, logs it, and the tester gets its
// line back.
TEST_F(ProgramatorTest, FailuresGiveTheLineBackToTheTester) {
    struct Case {
        const char* Name;
        std::function<void()> Arrange;
        int Code;  // -1: one of the no-reply codes
        const char* Entry;
        bool Locked;   // "#L1" was sent
        bool Written;  // the chip holds the image (read back wrongly)
        TOutcome Outcome;  // the chip reached and wrong: the unit's; anything before it: the station's
        const char* Reason;
    } cases[] = {
        {"wrong chip", [this] { WriteProject("job.avr", "ATMEGA16"); }, eOtherChip, "Blad programowania", true, false,
         TOutcome::Failed, R"(programming "ATMEGA16": another chip than the project's is fitted (0x10002))"},
        {"verify mismatch", [this] { avr.Chip().StuckAddress = 321; }, 322, "Blad programowania", true, true,
         TOutcome::Failed, R"(programming "ATMEGA8": the chip does not read back what was written at byte 0x0142)"},
        {"silent programmer", [this] { avr.Silent = true; }, -1, "Blad initu programatora", true, false,
         TOutcome::StationError, "the programmer did not start on COM6"},
        {"line not reopened",
         [this] {
             // The handshake closes the line and cannot open it again; the name is back by the
             // time the step switches the line back.
             unsetenv("LUMORA_COM6");
             step.Programator()->OnError = [this](TObject*) { pty.MapToCom(6); };
         },
         eCannotOpen, "Blad initu programatora", true, false, TOutcome::StationError, "the programmer did not start on COM6"},
        {"project's CRC",
         [this] {
             std::string text = ReadText(projects.filePath("job.avr"));
             const auto at = text.find("\r\nCRC=") + 6;
             text[at] = text[at] == '0' ? '1' : '0';
             WriteText(projects.filePath("job.avr"), text);
         },
         eCrc, "Blad otwarcia projektu", false, false, TOutcome::StationError, R"(programmer project "job.avr" not loaded in ")"},
        {"project missing", [this] { QFile::remove(projects.filePath("job.avr")); }, eNoFile, "Blad otwarcia projektu",
         false, false, TOutcome::StationError, R"(programmer project "job.avr" not found in ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        lines.clear();
        avr.Chip().Erase();
        WriteProject("job.avr", "ATMEGA8");
        QFile::remove(logDir.path() + "/Debug.log");
        c.Arrange();
        EXPECT_FALSE(step.Read(&port));
        EXPECT_FALSE(step.OK());
        if (c.Code >= 0)
            EXPECT_EQ(step.KodBledu(), c.Code) << TAvrIsp::GetErrorName(step.KodBledu()).ToUtf8();
        else
            EXPECT_TRUE(step.KodBledu() == eNoData || step.KodBledu() == eCannotOpen) << step.KodBledu();
        EXPECT_NE(DebugLog().find(c.Entry), std::string::npos) << DebugLog();
        EXPECT_NE(DebugLog().find(TAvrIsp::GetErrorName(step.KodBledu()).str()), std::string::npos);
        EXPECT_EQ(step.Outcome(), c.Outcome);
        EXPECT_EQ(step.Reason().str().rfind(c.Reason, 0), 0u) << step.Reason().str();
        EXPECT_EQ(Lines(), c.Locked ? "#R4|#L1|#UNLOCK_TESTER|#R0|" : "#R4|#R0|");
        EXPECT_EQ(ChipHoldsImage(), c.Written);
        ExpectTesterBack(9600);
        avr.Silent = false;
        avr.Chip().StuckAddress = -1;
        step.Programator()->OnError = nullptr;
        pty.MapToCom(6);
    }
}

// "#Q?" answered "1": the operator decides in the confirmation window whether to program again.
TEST_F(ProgramatorTest, AnAlreadyProgrammedDeviceIsProgrammedOnlyWhenConfirmed) {
    step.SetZawszeProgramuj(false);
    struct Case {
        const char* Name;
        std::function<void(QDialog&)> Driver;
        bool Programmed;
    } cases[] = {
        {"Nie", [](QDialog& f) { Find<QPushButton>(f, "Nie")->click(); }, false},
        {"Tak", [](QDialog& f) { Find<QPushButton>(f, "Tak")->click(); }, true},
        {"key t", [](QDialog& f) { PressKey(Find<QPushButton>(f, "Nie"), 't'); }, true},
        {"key N", [](QDialog& f) { PressKey(Find<QPushButton>(f, "Tak"), 'N'); }, false},
        {"Escape", [](QDialog& f) {
             QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&f, &e);
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        lines.clear();
        avr.Chip().Erase();
        ScriptedPrompt().ClearHistory();
        ScriptedPrompt().QueueModal([&](QDialog& f) {
            EXPECT_EQ(f.windowTitle(), "Potwierdzenie...");
            EXPECT_EQ(Find<QPushButton>(f, "Nie")->text(), "Nie 5s");
            c.Driver(f);
        });
        EXPECT_TRUE(step.Read(&port)) << DebugLog();
        EXPECT_EQ(step.KodBledu(), 0);
        EXPECT_EQ(ChipHoldsImage(), c.Programmed);
        EXPECT_EQ(Lines(), c.Programmed ? "#Q?|#R4|#L1|#UNLOCK_TESTER|#R0|*IDN?|" : "#Q?|");
        ExpectTesterBack(9600);
    }
    // A device the tester does not report as programmed is programmed without asking.
    model.QBus().State().Present = false;
    lines.clear();
    ScriptedPrompt().ClearHistory();
    EXPECT_TRUE(step.Read(&port));
    EXPECT_TRUE(ScriptedPrompt().History().empty());
    EXPECT_EQ(Lines(), "#Q?|#R4|#L1|#UNLOCK_TESTER|#R0|*IDN?|");
}

TEST_F(ProgramatorTest, TheConfirmationWindowCountsDownToNo) {
    step.SetZawszeProgramuj(false);
    std::vector<std::string> captions;
    QElapsedTimer clock;
    ScriptedPrompt().QueueModal([&](QDialog& f) {
        // Nobody answers: the window counts down and closes itself with No.
        QPushButton* no = Find<QPushButton>(f, "Nie");
        clock.start();
        WaitFor(8000, true, -1, [&] {
            const std::string t = no->text().toStdString();
            if (captions.empty() || captions.back() != t) captions.push_back(t);
            return !f.isVisible();
        });
    });
    EXPECT_TRUE(step.Read(&port));
    EXPECT_GE(clock.elapsed(), 4800);
    EXPECT_LT(clock.elapsed(), 7000);
    EXPECT_EQ(captions, (std::vector<std::string>{"Nie 5s", "Nie 4s", "Nie 3s", "Nie 2s", "Nie 1s", "Nie 0s"}));
    EXPECT_FALSE(ChipHoldsImage());
    EXPECT_EQ(Lines(), "#Q?|");
}

TEST_F(ProgramatorTest, TheEditPageShowsTheProjectAndKeepsAGoodOneFromABadEdit) {
    const QString path = projects.filePath("job.avr");
    step.SetNazwaProjektu(AnsiString(path.toStdString()));
    step.SetZawszeProgramuj(false);
    // A project edited while it does not load (its CRC spoilt) is left as it is: the error says why.
    std::string spoilt = ReadText(path);
    const auto at = spoilt.find("\r\nCRC=") + 6;
    spoilt[at] = spoilt[at] == '0' ? '1' : '0';
    ScriptedPrompt().ClearHistory();
    // The fuse and option windows, were they shown, would be confirmed.
    TAvrIsp::ModalDriver() = [](QDialog& window) { window.done(mrOk); };
    ConfirmEditor(step, [&](QDialog& form) {
        EXPECT_EQ(Find<QLineEdit>(form, "ProjectFile")->text(), path);
        EXPECT_EQ(Find<QLineEdit>(form, "FlashFile")->text().toStdString(), "job.hex");
        EXPECT_EQ(Find<QComboBox>(form, "Processor")->currentText(), "ATMEGA8");
        EXPECT_FALSE(Find<QCheckBox>(form, "ZawszeProgramuj")->isChecked());
        WriteText(path, spoilt);
        Find<QPushButton>(form, "EditProject")->click();
        Find<QCheckBox>(form, "ZawszeProgramuj")->setChecked(true);
    });
    TAvrIsp::ModalDriver() = nullptr;
    EXPECT_EQ(ReadText(path), spoilt);
    ASSERT_EQ(ScriptedPrompt().Messages().size(), 1u);
    EXPECT_EQ(ScriptedPrompt().Messages()[0], TAvrIsp::GetErrorName(eCrc));
    // Confirmed, the step keeps the project's file name and fills in its descriptions.
    EXPECT_EQ(step.NazwaProjektu(), "job.avr");
    EXPECT_TRUE(step.ZawszeProgramuj());
    EXPECT_EQ(step.TytulWyswietlany(), "-Programowanie job.avr");
    EXPECT_EQ(step.Description(), "-Programowanie job.avr");
    EXPECT_EQ(step.IndicatorName(), "Tester");
}

// The edit page reads the project where a run does, beside the test project, whatever the
// program's working folder and whatever folder the stored name carries.
TEST_F(ProgramatorTest, TheEditPageReadsTheProjectBesideTheTestProject) {
    TTempCwd elsewhere;
    for (const char* stored : {"job.avr", "C:\\old\\job.avr", "/gone/job.avr"}) {
        SCOPED_TRACE(stored);
        step.SetNazwaProjektu(stored);
        bool shown = false;
        ScriptedPrompt().QueueModal([&](QDialog& form) {
            shown = true;
            EXPECT_EQ(Find<QLineEdit>(form, "ProjectFile")->text(), projects.filePath("job.avr"));
            EXPECT_EQ(Find<QLineEdit>(form, "FlashFile")->text().toStdString(), "job.hex");
            EXPECT_EQ(Find<QComboBox>(form, "Processor")->currentText(), "ATMEGA8");
        });
        step.DisplayEdit();
        EXPECT_TRUE(shown);
        EXPECT_EQ(step.ProjectPath(), AnsiString(projects.filePath("job.avr").toStdString()));
    }
}

TEST_F(ProgramatorTest, GenerujProjectBuildsAProjectThatTheStepPrograms) {
    const QString made = projects.filePath("made.avr");
    // The options window shows these; confirmed, they go into the project.
    step.Programator()->SetEraseOption(true);
    step.Programator()->SetProgramFlashOption(true);
    step.Programator()->SetVerifyFlashOption(true);
    TAvrIsp::ModalDriver() = [](QDialog& window) { window.done(mrOk); };
    ConfirmEditor(step, [&](QDialog& form) {
        Find<QLineEdit>(form, "ProjectName")->setText("Sterownik");
        Find<QLineEdit>(form, "ProjectFile")->setText(made);
        Find<QLineEdit>(form, "FlashFile")->setText(projects.filePath("job.hex"));
        Find<QLineEdit>(form, "EepromFile")->clear();
        Find<QComboBox>(form, "Processor")->setCurrentText("ATMEGA8");
        Find<QPushButton>(form, "GenerateProject")->click();
    });
    TAvrIsp::ModalDriver() = nullptr;
    TAvrIsp back;
    ASSERT_EQ(back.ReadProject(AnsiString(made.toStdString())), 0) << back.GetErrorName().ToUtf8();
    EXPECT_EQ(back.CurrentName(), "Sterownik");
    EXPECT_EQ(back.Processor(), "ATMEGA8");
    EXPECT_EQ(step.NazwaProjektu(), "made.avr");
    EXPECT_TRUE(back.ProgramFlashOption());
    EXPECT_TRUE(step.Read(&port)) << DebugLog();
    EXPECT_TRUE(ChipHoldsImage());
}

TEST(ProgramatorKeys, SavedAndLoadedOnlyForItsOwnType) {
    TTestProgramator s;
    EXPECT_EQ(s.Identyfikator(), 109);
    EXPECT_EQ(s.RSNumer(), 4);
    EXPECT_TRUE(s.ZawszeProgramuj());
    EXPECT_EQ(s.IndicatorName(), "-Tester");
    EXPECT_EQ(s.Description(), "-Komponent Programator");
    s.SetNazwaProjektu("pompa.avr");
    s.SetZawszeProgramuj(false);
    TIniFileSA ini("");
    s.Save(&ini, "P");
    s.SaveTemplate(&ini, "T");
    for (const char* section : {"P", "T"}) {
        const std::string text = ini.GetText();
        EXPECT_NE(text.find("NazwaProjektu=pompa.avr\r\nKodBledu=0\r\nZawszeProgramuj=0\r\n"), std::string::npos) << text;
        TTestProgramator back;
        ASSERT_TRUE(std::string(section) == "P" ? back.Load(&ini, section) : back.LoadTemplate(&ini, section));
        EXPECT_EQ(back.NazwaProjektu(), "pompa.avr");
        EXPECT_FALSE(back.ZawszeProgramuj());
    }
    // Keys missing: a loaded result's code defaults to 255.
    ini.SetText("[M]\r\nID=109\r\n");
    TTestProgramator missing;
    ASSERT_TRUE(missing.Load(&ini, "M"));
    EXPECT_EQ(missing.KodBledu(), 255);
    EXPECT_TRUE(missing.ZawszeProgramuj());
    // A section of another type leaves the three keys unread.
    ini.SetText("[O]\r\nID=113\r\nNazwaProjektu=x.avr\r\nKodBledu=7\r\nZawszeProgramuj=0\r\n");
    TTestProgramator other;
    EXPECT_FALSE(other.Load(&ini, "O"));
    EXPECT_EQ(other.NazwaProjektu(), "");
    EXPECT_EQ(other.KodBledu(), 0);
    EXPECT_TRUE(other.ZawszeProgramuj());
    // A copy programs the same project.
    TTestProgramator copy;
    copy.Assign(&s);
    EXPECT_EQ(copy.NazwaProjektu(), "pompa.avr");
    EXPECT_FALSE(copy.ZawszeProgramuj());
}

TEST(ProgramatorRegistration, TheFactoryMakesTheStepForItsCode) {
    RegisterAll();
    std::unique_ptr<TTest> made(TTest::CreateStep(109));
    EXPECT_NE(qobject_cast<TTestProgramator*>(made.get()), nullptr);
}

}  // namespace
