// TAvrIsp's own rules: the error model, device selection, checksums, the link and handshake,
// finding the programmer, auto-open, the busy guard and the programming job's boxes.
#include <QElapsedTimer>
#include <QPushButton>
#include <algorithm>

#include "AvrBench.h"
#include "TestSupport.h"
#include "avr/AvrWindows.h"
#include "platform/Application.h"
#include "platform/Palette.h"
#include "platform/Settings.h"

namespace lumora::test {
namespace {

// Codes below 0x10000 are verify failures, named with the byte address in four hex digits. Codes
// from 0x10000 up come from a message table with numbered placeholders, and anything past it is
// the unknown-error text. Codes from kVerifyFarBase up cover addresses of 0x10000 and above in
// five digits, and below that offset they are unknown.
TEST(AvrIspTest, ErrorNames) {
    const struct {
        int Code;
        const char* Text;
    } cases[] = {
        {0, "Operacja wykonana prawidłowo"},
        {5, "Błąd weryfikacji w bajcie 0005"},
        {0xFFFF, "Błąd weryfikacji w bajcie FFFF"},
        {0x10000, "Nie otrzymano potwierdzenia rozkazu"},
        {0x10005, "Nie można otworzy portu szeregowego"},
        {0x1000F, "Błąd0x0F"},
        {0x10013, "Plik nieistnieje"},
        {0x10018, "Błąd0x18"},
        {0x10020, "Podany obiekt nie może by typu Progress"},
        {0x10023, "Funkcja niezaimplementowana"},
        {eBusy, "Programator zajęty inną operacją"},
        {0x1004F, "Błąd0x4F"},
        {0x10050, "Nieznany błąd"},
        {-1, "Nieznany błąd"},
        {kVerifyFarBase + 0x10000, "Błąd weryfikacji w bajcie 10000"},
        {kVerifyFarBase + 0x1FFFF, "Błąd weryfikacji w bajcie 1FFFF"},
        {kVerifyFarBase + 5, "Nieznany błąd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(TAvrIsp::GetErrorName(c.Code), AnsiString::FromUtf8(c.Text));
    }
    // Every table message fits in 44 characters.
    for (int n = 0; n < 0x50; ++n) EXPECT_LE(TAvrIsp::GetErrorName(0x10000 + n).Length(), 44) << n;
}

// OnError fires only when the code changes, and inside the handler LastError still returns the old
// code.
TEST(AvrIspTest, OnErrorSeesThePreviousCodeOnceperChange) {
    TAvrIsp isp;
    std::vector<int> seen;
    isp.OnError = [&](TObject*) { seen.push_back(isp.LastError()); };
    isp.Err(0x10003);
    isp.Err(0x10003);
    isp.Ret(0);
    isp.Err(0);
    EXPECT_EQ(isp.LastError(), 0x10003);
    isp.Ret(0x10005);
    // Err(0x10003) fires with 0 showing. The repeat, Ret(0) and Err(0) leave the code as it is,
    // which is why LastError is 0x10003 above. Ret(0x10005) then fires with 0x10003 showing.
    EXPECT_EQ(seen, (std::vector<int>{0, 0x10003}));
    // Passing true returns the code and clears it to 0.
    EXPECT_EQ(isp.GetLastError(true), 0x10005);
    EXPECT_EQ(isp.LastError(), 0);
}

// A new object selects ATMEGA8. Buffer values are clamped to 0..255. SetProcesor uppercases the
// name, refills both images with 0xFF, resets the fuses to 255 and clears the error.
TEST(AvrIspTest, DeviceSelectionSizesAndResets) {
    TAvrIsp isp;
    EXPECT_EQ(isp.Processor(), "ATMEGA8");
    EXPECT_EQ(isp.GetFlash().Length(), 8192);
    isp.PutLockBuf(300);
    isp.PutFuseBuf(-5);
    EXPECT_EQ(isp.GetLockBuf(), 255);
    EXPECT_EQ(isp.GetFuseBuf(), 0);
    isp.GetEeprom()[1] = 0;
    isp.SetProcesor("atmega16");
    EXPECT_EQ(isp.Processor(), "ATMEGA16");
    EXPECT_EQ(isp.GetFlash(), AnsiString(std::string(16384, '\xFF')));
    EXPECT_EQ(isp.GetEeprom(), AnsiString(std::string(512, '\xFF')));
    EXPECT_EQ(isp.GetFuseBuf(), 255);
    EXPECT_EQ(isp.LastError(), 0);
    // An unknown name is stored as given with eUnknownChip. It keeps the previous image sizes and
    // empties ProcID.
    isp.SetProcesor("XYZ");
    EXPECT_EQ(isp.LastError(), eUnknownChip);
    EXPECT_EQ(isp.Processor(), "XYZ");
    EXPECT_EQ(isp.GetFlash().Length(), 16384);
    EXPECT_EQ(isp.ProcID(), "");
    const struct {
        const char* Name;
        int Flash, Eeprom;
        const char* Code;
    } sizes[] = {{"ATMEGA8", 8192, 512, "\x1BTv"},       {"ATMEGA16", 16384, 512, "\x1BTt"},  {"ATMEGA169", 16384, 512, "\x1BTx"},
                 {"ATMEGA323", 32768, 1024, "\x1BTv"},   {"ATMEGA64", 65536, 2048, "\x1BTy"}, {"ATMEGA128", 131072, 4096, "\x1BTv"},
                 {"AT90S2313", 2048, 128, "\x1BT "},     {"AT90S4433", 4096, 256, "\x1BT0"},  {"AT90S8515", 8192, 512, "\x1BT8"},
                 {"AT90S8535", 8192, 512, "\x1BTh"}};
    // ProcID is the escape-prefixed T command that selects the device during the handshake.
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.Name);
        isp.SetProcesor(s.Name);
        EXPECT_EQ(isp.GetFlash().Length(), s.Flash);
        EXPECT_EQ(isp.GetEeprom().Length(), s.Eeprom);
        EXPECT_EQ(isp.ProcID(), s.Code);
    }
}

TEST(AvrIspTest, Checksums) {
    // CRC16 continues from the start value it is given. Empty input returns that start value
    // unchanged.
    EXPECT_EQ(TAvrIsp::CRC16("123456789", 0xFFFF), 0x4B37u);
    EXPECT_EQ(TAvrIsp::CRC16("", 0x1234), 0x1234u);
    TAvrIsp isp;
    // On a blank default device, GetCRC is CRC16 over flash followed by eeprom, starting from
    // 0xFFFF.
    EXPECT_EQ(isp.GetCRC(), 0x53C0u);
    EXPECT_EQ(isp.GetCRC(), TAvrIsp::CRC16(isp.GetFlash() + isp.GetEeprom(), 0xFFFF));
}

// The object reads its timeout factors from the settings store at construction. A missing
// RSProgTimeOut gets 10 and is written back.
TEST(AvrIspTest, TimeOutFactorsComeFromTheSettingsStore) {
    {
        TSettings s("SOFTWARE\\Torvane Product\\AvrIsp");
        s.WriteInteger("RSTimeOut", 3);
    }
    TAvrIsp isp;
    EXPECT_EQ(isp.RSTimeOut(), 3);
    EXPECT_EQ(isp.RSProgTimeOut(), 10);
    EXPECT_EQ(TSettings("SOFTWARE\\Torvane Product\\AvrIsp").ReadInteger("RSProgTimeOut", 0), 10);  // written when missing
    // Putting RSTimeOut back to 10 keeps later tests on the usual factor.
    TSettings("SOFTWARE\\Torvane Product\\AvrIsp").WriteInteger("RSTimeOut", 10);
}

TEST(AvrIspTest, RegisteredOnThePalette) {
    // RegisterAll puts TAvrIsp on the Pelvane palette page. Setting the Processor property goes
    // through the same uppercasing as SetProcesor.
    RegisterAll();
    const auto classes = TPalette::Instance().ClassesOn("Pelvane");
    EXPECT_NE(std::find(classes.begin(), classes.end(), AnsiString("TAvrIsp")), classes.end());
    std::unique_ptr<TComponent> c(TPalette::Instance().Find("TAvrIsp")->Create(nullptr));
    EXPECT_TRUE(c->setProperty("Processor", "at90s2313"));
    EXPECT_EQ(c->property("Processor").toString(), "AT90S2313");
}

// ---- handshake -------------------------------------------------------------------------------

TEST_F(AvrBench, HandshakeLeavesThePortClosedAndSelectsTheDevice) {
    // Without an opened bench link, InitProgramator runs the handshake itself: identity,
    // auto-increment query and device selection ("Tt" is ATMEGA16's ProcID). It then closes the
    // port.
    Start("ATMEGA16", nullptr, false);
    EXPECT_EQ(isp.InitProgramator(&line), 0);
    EXPECT_TRUE(isp.ProgramatorFound());
    EXPECT_FALSE(isp.GetIsOpen());
    EXPECT_EQ(Commands(), (std::vector<std::string>{Esc("S"), Esc("a"), Esc("Tt")}));
}

// A short identity or a silent programmer is eNoData. A wrong identity or an 'N' auto-increment
// answer is eCannotOpen. In every case the programmer counts as not found.
TEST_F(AvrBench, HandshakeFailures) {
    const struct {
        const char* Name;
        std::string Identity;
        char AutoIncrement;
        bool Silent;
        int Code;
    } cases[] = {
        {"six identity bytes", "AVR IS", 'Y', false, eNoData},
        {"another identity", "AVR ISQ", 'Y', false, eCannotOpen},
        {"no auto-increment", "AVR ISP", 'N', false, eCannotOpen},
        {"silent", "AVR ISP", 'Y', true, eNoData},
    };
    Start("ATMEGA8", nullptr, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        model->Identity = c.Identity;
        model->AutoIncrement = c.AutoIncrement;
        model->Silent = c.Silent;
        EXPECT_EQ(isp.InitProgramator(&line), c.Code);
        EXPECT_FALSE(isp.ProgramatorFound());
        EXPECT_EQ(isp.ReadFlash(), eNoProgrammer);
        // Closing the port, waiting and draining the pty stops a late reply byte from reaching the
        // next case.
        line.Close();
        WaitFor(60);
        pty.ReadAvailable();  // a late byte of a cut identity
    }
}

TEST_F(AvrBench, PortThatDoesNotOpenIsReported) {
    Start("ATMEGA8", nullptr, false);
    // COM5 is pointed at a path that does not exist, so both the handshake and a plain open fail.
    setenv("LUMORA_COM5", "/nonexistent/tty", 1);
    EXPECT_EQ(isp.InitProgramator(&line), eCannotOpen);
    EXPECT_EQ(isp.OpenProgramator(), eCannotOpen);
    // Maps the bench pty back onto COM5 for later tests.
    pty.MapToCom(5);
}

// COM1 and COM3 cannot open, COM2 is a pty that never answers, and COM4 is the bench programmer.
// The search shows one label per port and stops at COM4.
TEST_F(AvrBench, FindTriesOnlyPresentPortsAndShowsEachLabel) {
    Start("ATMEGA8", nullptr, false);
    sim::TPty silent;
    silent.MapToCom(2);
    setenv("LUMORA_COM1", "/nonexistent/tty1", 1);
    setenv("LUMORA_COM3", "/nonexistent/tty3", 1);
    pty.MapToCom(4);
    for (int n = 5; n <= 8; ++n) setenv(("LUMORA_COM" + std::to_string(n)).c_str(), "/nonexistent/tty", 1);
    std::vector<std::string> labels;
    isp.OnProgress = [&](const AnsiString& label, int, int) {
        if (labels.empty() || labels.back() != label.ToUtf8()) labels.push_back(label.ToUtf8());
    };
    line.SetFNazwa("COM1");
    isp.InitProgramator(&line);  // attach; fails on COM1
    ASSERT_EQ(isp.FindProgramator(), 0) << isp.GetErrorName().ToUtf8();
    EXPECT_EQ(labels, (std::vector<std::string>{"Szukanie programatora COM1", "Szukanie programatora COM2",
                                                "Szukanie programatora COM3", "Szukanie programatora COM4"}));
    EXPECT_EQ(line.PortName(), "COM4");
    // The silent port received three identity requests before the search moved on.
    EXPECT_EQ(silent.ReadAvailable(), std::string("\x1BS\x1BS\x1BS"));
    // The search's progress window is destroyed when it ends.
    EXPECT_EQ(isp.ProgressWindow(), nullptr);
    for (int n = 1; n <= 8; ++n) unsetenv(("LUMORA_COM" + std::to_string(n)).c_str());
}

// ---- operations on the link ------------------------------------------------------------------

TEST_F(AvrBench, ChipEraseOnAClosedPortFailsAtOnce) {
    // With the port closed, operations fail at once with ePortClosed instead of waiting through
    // retries.
    Start("ATMEGA8");
    isp.CloseProgramator();
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(isp.ChipErase(), ePortClosed);
    EXPECT_LT(t.elapsed(), 200);
    EXPECT_EQ(isp.ReadFlash(), ePortClosed);
}

// NoAck names model commands that get no acknowledgement, so a write without 'm' ends ProgFlash
// with eNoAck.
TEST_F(AvrBench, MissingAcknowledgementEndsTheRoutineWithItsCode) {
    Start("ATMEGA8");
    model->NoAck = {'m'};
    isp.GetFlash()[1] = 0;
    EXPECT_EQ(isp.ProgFlash(true, true), eNoAck);
    // A routine's chip check turns any failure of its own exchange into the mismatch code.
    model->NoAck = {'P'};
    EXPECT_EQ(isp.ReadEeprom(), eOtherChip);
    model->NoAck.clear();
    // When the model gives no reply at all, ReadProcesorID returns an empty name and sets eNoAck.
    model->Silent = true;
    EXPECT_EQ(isp.ReadProcesorID(), "");
    EXPECT_EQ(isp.LastError(), eNoAck);
}

// Position 9 of the flash read makes the model go quiet partway through the transfer.
TEST_F(AvrBench, ReplyThatStopsMidTransferIsNoData) {
    Start("ATMEGA8");
    isp.GetFlash()[1] = 0;
    // After the handshake and the chip check the programmer goes quiet while reading.
    model->ClearLog();
    isp.OnProgress = [&](const AnsiString& label, int position, int) {
        if (label == "Odczyt Flash" && position == 9) model->Silent = true;
    };
    std::vector<int> codes;
    isp.OnError = [&](TObject*) { codes.push_back(isp.LastError()); };
    // The missing word is reported; 'L' still goes out and, unanswered, gives the result.
    EXPECT_EQ(isp.ReadFlash(), eNoAck);
    // The handler saw 0 when eNoData was set and eNoData when eNoAck replaced it. So the missing
    // word came first, and the unanswered leave command gave the returned code.
    EXPECT_EQ(codes, (std::vector<int>{0, eNoData}));
    EXPECT_EQ(model->Log().back().Command, Esc("L"));
    // Five read commands went out before the routine stopped reading.
    EXPECT_EQ(std::count_if(model->Log().begin(), model->Log().end(), [](const auto& e) { return e.Command == "R"; }), 5);
}

// With auto-open, a routine opens the closed port, keeps it open through its nested calls and
// closes it again when it ends.
TEST_F(AvrBench, AutoOpenKeepsThePortOpenThroughNestedRoutines) {
    Start("ATMEGA8");
    isp.CloseProgramator();
    isp.SetAutoOpenProgramator(true);
    isp.GetFlash()[1] = 0x12;
    EXPECT_EQ(isp.ProgFlash(true, true), 0) << isp.GetErrorName().ToUtf8();
    EXPECT_FALSE(isp.GetIsOpen());
    EXPECT_EQ(model->Chip().Flash[0], 0x12);
    EXPECT_EQ(isp.ReadProcesor(), "ATMEGA8");
    EXPECT_FALSE(isp.GetIsOpen());
}

// 2000 bytes make the transfer long enough for an abort click at position 100. It is clicked once,
// and only while the progress window exists.
TEST_F(AvrBench, PrzerwijStopsATransfer) {
    Start("ATMEGA8");
    for (int i = 1; i <= 2000; ++i) isp.GetFlash()[i] = static_cast<char>(i);
    bool pressed = false;
    isp.OnProgress = [&](const AnsiString&, int position, int) {
        if (position == 100 && !pressed && isp.ProgressWindow()) {
            pressed = true;
            isp.ProgressWindow()->AbortButton()->click();
        }
    };
    EXPECT_EQ(isp.ProgFlash(true, true), eAborted);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(isp.GetErrorName(), "Naciśnięto Przerwij"_ansi);
    // On abort, the routine still takes the chip out of programming mode and removes the window.
    EXPECT_FALSE(model->InProgrammingMode());
    EXPECT_EQ(isp.ProgressWindow(), nullptr);
}

// The text family sees "Przerwij" between its transfers too; it leaves programming mode and ends.
TEST_F(AvrBench, PrzerwijStopsATextTransfer) {
    Start("AT90S4433");
    for (int i = 1; i <= 40; ++i) isp.GetFlash()[i] = static_cast<char>(i);
    isp.OnProgress = [&](const AnsiString&, int position, int) {
        if (position == 10 && isp.ProgressWindow()) isp.ProgressWindow()->AbortButton()->click();
    };
    EXPECT_EQ(isp.ProgFlash(true, true), eAborted);
    EXPECT_EQ(model->Log().back().Command, Esc("L"));
    EXPECT_FALSE(model->InProgrammingMode());
    EXPECT_EQ(isp.ProgressWindow(), nullptr);
    // The model's Flash is 0-based while GetFlash is 1-based. Byte 10 was written to Flash[9], and
    // the transfer stopped before Flash[10].
    EXPECT_EQ(model->Chip().Flash[9], 10);
    EXPECT_EQ(model->Chip().Flash[10], 0xFF);
}

// The timer fires while ProgFlash handles window messages. The ChipErase it starts is refused with
// eBusy, and the refusal does not overwrite the running job's error code.
TEST_F(AvrBench, OperationStartedFromAWindowMessageIsRefused) {
    Start("ATMEGA8");
    isp.GetFlash()[1] = 0x12;
    int refused = -1;
    TTimer timer;
    timer.SetInterval(1);
    timer.OnTimer = [&](TObject*) {
        timer.SetEnabled(false);
        refused = isp.ChipErase();
    };
    EXPECT_EQ(isp.ProgFlash(true, false), 0);
    EXPECT_EQ(refused, eBusy);
    EXPECT_EQ(isp.LastError(), 0);
}

TEST_F(AvrBench, ProgramRunsTheChosenStagesAndSaysSo) {
    Start("ATMEGA8");
    ScriptedPrompt().ClearHistory();
    isp.SetEraseOption(true);
    isp.SetProgramFlashOption(true);
    isp.SetVerifyFlashOption(true);
    isp.SetProgramEepromOption(true);
    isp.SetVerifyEepromOption(true);
    isp.GetFlash()[1] = 0x55;
    isp.GetEeprom()[1] = 0x66;
    // Chip byte 0 starts at a value other than 0x55, so reading 0x55 afterwards shows the flash
    // stage wrote it.
    model->Chip().Flash[0] = 0x00;
    EXPECT_EQ(isp.Program(), 0);
    EXPECT_EQ(model->Chip().Flash[0], 0x55);
    EXPECT_EQ(model->Chip().Eeprom[0], 0x66);
    ASSERT_EQ(ScriptedPrompt().History().size(), 1u);
    EXPECT_EQ(ScriptedPrompt().History()[0].text, "Programowanie poprawne.");
    EXPECT_EQ(ScriptedPrompt().History()[0].caption, "OK");
    // A successful run shows exactly one information box.
    EXPECT_EQ(ScriptedPrompt().History()[0].flags, mbOK | mbIconInformation | mbTopMost);
}

TEST_F(AvrBench, ProgramShowsWhichStageFailed) {
    Start("ATMEGA8");
    ScriptedPrompt().ClearHistory();
    isp.SetProgramFlashOption(true);
    isp.SetVerifyFlashOption(true);
    // The model's byte at address 0 never changes, so verification fails there. The returned code
    // 1 is that byte's 1-based address, named as a verify error at byte 0001.
    model->Chip().StuckAddress = 0;
    isp.GetFlash()[1] = 0x55;
    EXPECT_EQ(isp.Program(), 1);
    ASSERT_EQ(ScriptedPrompt().History().size(), 1u);
    EXPECT_EQ(ScriptedPrompt().History()[0].text, "Błąd weryfikacji w bajcie 0001"_ansi);
    EXPECT_EQ(ScriptedPrompt().History()[0].caption, "Błąd podczas programowania Flash."_ansi);
    EXPECT_EQ(ScriptedPrompt().History()[0].flags, mbOK | mbIconError | mbTopMost);
}

TEST_F(AvrBench, ProgramRefusesImagesThatDifferFromTheProjectCrc) {
    Start("ATMEGA8");
    ScriptedPrompt().ClearHistory();
    isp.SetVerifyCRCOption(true);
    isp.GetFlash()[1] = 0x55;  // the stored CRC is still the blank image's (0)
    EXPECT_EQ(isp.Program(), eCrc);
    ASSERT_EQ(ScriptedPrompt().Messages().size(), 1u);
    EXPECT_EQ(ScriptedPrompt().Messages()[0], "Niezgodne CRC bufora. \rZaładuj projekt powtórnie."_ansi);
    // The CRC check fails before anything is sent to the programmer.
    EXPECT_TRUE(model->Log().empty());
}

TEST_F(AvrBench, ProgramReportsAPortThatDoesNotOpen) {
    Start("ATMEGA8");
    isp.CloseProgramator();
    ScriptedPrompt().ClearHistory();
    // COM5 cannot open, so Program shows the open failure as one message. The pty is mapped back
    // afterwards.
    setenv("LUMORA_COM5", "/nonexistent/tty", 1);
    EXPECT_EQ(isp.Program(), eCannotOpen);
    ASSERT_EQ(ScriptedPrompt().Messages().size(), 1u);
    EXPECT_EQ(ScriptedPrompt().Messages()[0], "Nie można otworzy portu szeregowego"_ansi);
    pty.MapToCom(5);
}

TEST_F(AvrBench, ProgramWithoutAProgrammerSearchesAndSaysSo) {
    Start("ATMEGA8", nullptr, false);
    // With every port unopenable, Program's own search fails and it reports eProgrammerNotFound.
    for (int n = 1; n <= 8; ++n) setenv(("LUMORA_COM" + std::to_string(n)).c_str(), "/nonexistent/tty", 1);
    isp.InitProgramator(&line);
    ScriptedPrompt().ClearHistory();
    EXPECT_EQ(isp.Program(), eProgrammerNotFound);
    ASSERT_EQ(ScriptedPrompt().Messages().size(), 1u);
    EXPECT_EQ(ScriptedPrompt().Messages()[0], "Nieznaleziono programatora.");
    for (int n = 1; n <= 8; ++n) unsetenv(("LUMORA_COM" + std::to_string(n)).c_str());
}

TEST_F(AvrBench, AStoredFactorOfZeroStillWaitsOnce) {
    Start("ATMEGA8");
    // Zero and negative factors are still used as one wait, so the exchanges succeed.
    isp.SetRSTimeOut(0);
    isp.SetRSProgTimeOut(-3);
    isp.GetFlash()[1] = 0x12;
    EXPECT_EQ(isp.ProgFlash(true, true), 0);
    EXPECT_EQ(isp.ReadLockFuse(), 0);
}

// Chip write times are waited for within the attempts: a page write far slower than they allow
// is a missing acknowledgement.
TEST_F(AvrBench, SlowWritesWithinAndBeyondTheWait) {
    Start("ATMEGA8");
    model->WriteTimes = true;
    model->Chip().SlowFactor = 40;  // 180 ms a page: within 30 reads of 50 ms
    isp.GetFlash()[1] = 0x12;
    EXPECT_EQ(isp.ProgFlash(true, true), 0);
    // Erases the model chip before the second, much slower run.
    model->Chip().Erase();
    model->Chip().SlowFactor = 1000;  // 4.5 s a page
    EXPECT_EQ(isp.ProgFlash(true, true), eNoAck);
}

// Destroying the attached link clears isp's pointer to it. After that the port reads as closed and
// opening fails with eCannotOpen.
TEST_F(AvrBench, ForgetsALinkThatIsDestroyed) {
    Start("ATMEGA8", nullptr, false);
    auto other = std::make_unique<TLineCom>();
    other->SetFNazwa("COM5");
    isp.InitProgramator(other.get());
    EXPECT_EQ(isp.Link(), other.get());
    other.reset();
    EXPECT_EQ(isp.Link(), nullptr);
    EXPECT_FALSE(isp.GetIsOpen());
    EXPECT_EQ(isp.OpenProgramator(), eCannotOpen);
}

}  // namespace
}  // namespace lumora::test
