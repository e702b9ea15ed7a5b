// TCom over pseudo-terminals: the far end is driven by the test, the near end is COM3.
#include <gtest/gtest.h>

#include <QSocketNotifier>
#include <QTimer>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "core/Pty.h"
#include "platform/Application.h"
#include "platform/SerialDevice.h"
#include "serial/Com.h"

using namespace lumora;
using lumora::sim::TPty;

namespace {

// Fixture shared by every test below: each test gets a fresh pseudo-terminal that opening COM3
// reaches, and a TCom whose OnError handler counts into `errors`, so a test can assert exactly how
// many failures the component reported.
class ComTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must run before any Open("COM3"); the mapping is what makes that name reach this
        // pseudo-terminal rather than a real port.
        pty.MapToCom(3);
        com.OnError = [this](TObject*) { ++errors; };
    }
    // Open returns 1 on success and 0 on failure, as the failure tests below expect, so only 1
    // counts as opened.
    bool OpenPort() { return com.Open("COM3") == 1; }
    // The line as the driver holds it. A pseudo-terminal keeps speed and stop bits but forces
    // 8 data bits without parity, so framing is checked through the device's own view.
    TSerialLine NearLine() {
        TSerialLine line;
        std::string why;
        // EXPECT rather than ASSERT because a fatal gtest assertion needs a void function; on
        // failure the caller gets a default TSerialLine and the test still fails.
        EXPECT_TRUE(termios2io::Get(pty.NearFd(), line, why)) << why;
        return line;
    }
    // Sends bytes from the far end after `ms`, while the component waits.
    void SendLater(int ms, std::string bytes) {
        // `bytes` is copied into the lambda because it runs after SendLater has returned; it fires
        // only when something processes events, so the component must be inside a wait that runs
        // the event loop.
        QTimer::singleShot(ms, Qt::PreciseTimer, [this, bytes] { pty.Write(bytes); });
    }

    TPty pty;
    TCom com;
    // Reset for each test because the fixture is rebuilt; it counts OnError calls only, not
    // time-outs.
    int errors = 0;
};

// Checked on a component that was never opened: GetCharToRead and GetCharToSend give -1 here,
// unlike the 0 an open port with an empty queue gives, and InternalError starts at 1, the value a
// successful setter leaves.
TEST_F(ComTest, DefaultsAreThoseOfAFreshComponent) {
    EXPECT_EQ(com.Wait(), 5);
    EXPECT_EQ(com.InternalWait(), 5);
    EXPECT_EQ(com.TimeOut(), 50);
    EXPECT_EQ(com.WaitChar(), 0);
    EXPECT_EQ(com.InternalWaitChar(), 0);
    EXPECT_EQ(com.TimeOutChar(), 50);
    EXPECT_FALSE(com.QuickMode());
    EXPECT_EQ(com.InternalError(), 1);
    EXPECT_EQ(com.PortName(), "");
    EXPECT_EQ(com.BaudRate(), 9600);
    EXPECT_EQ(com.GetFBits(), 8);
    EXPECT_EQ(com.GetFParity(), 0);
    EXPECT_EQ(com.GetFStopBits(), 0);
    EXPECT_EQ(com.GetFEOFChar(), 13);
    EXPECT_EQ(com.Wait485(), 5);
    EXPECT_FALSE(com.Mode485());
    EXPECT_EQ(com.GetHandle(), 0);
    EXPECT_EQ(com.GetCharToRead(), -1);
    EXPECT_EQ(com.GetCharToSend(), -1);
    EXPECT_FALSE(com.SignalCTS() || com.SignalDSR() || com.SignalRingOn() || com.SignalRLSD());
    // The DCB mirrors the properties before any Open: 9600 baud, 8 bits, parity off and
    // end-of-file character 13.
    const TDCB dcb = com.GetDCB();
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.fParity, 0u);
    EXPECT_EQ(dcb.EofChar, 13);
    EXPECT_EQ(errors, 0);
}

TEST_F(ComTest, CheckingSettersStoreTheDefaultAndReportBadValues) {
    struct Case {
        const char* what;
        std::function<void(TCom&)> set;
        std::function<int(TCom&)> get;
        int expected;
        bool reported;
    };
    // Each row is a setter, its getter, the value stored afterwards and whether OnError fired. For
    // example, SetFBits(5) is outside the accepted 6 to 8, so 8 is stored and one error is
    // reported. Parity 5, stop bits 3, EOF 256 and baud 9601 fall back the same way. SetBaudRate
    // writes the plain field, so even 12345 is kept without a check.
    const Case cases[] = {
        {"bits 6", [](TCom& c) { c.SetFBits(6); }, [](TCom& c) { return c.GetFBits(); }, 6, false},
        {"bits 5", [](TCom& c) { c.SetFBits(5); }, [](TCom& c) { return c.GetFBits(); }, 8, true},
        {"bits 9", [](TCom& c) { c.SetFBits(9); }, [](TCom& c) { return c.GetFBits(); }, 8, true},
        {"parity 4", [](TCom& c) { c.SetFParity(4); }, [](TCom& c) { return c.GetFParity(); }, 4, false},
        {"parity 5", [](TCom& c) { c.SetFParity(5); }, [](TCom& c) { return c.GetFParity(); }, 0, true},
        {"parity -1", [](TCom& c) { c.SetFParity(-1); }, [](TCom& c) { return c.GetFParity(); }, 0, true},
        {"stop 2", [](TCom& c) { c.SetFStopBits(2); }, [](TCom& c) { return c.GetFStopBits(); }, 2, false},
        {"stop 3", [](TCom& c) { c.SetFStopBits(3); }, [](TCom& c) { return c.GetFStopBits(); }, 0, true},
        {"eof 255", [](TCom& c) { c.SetFEOFChar(255); }, [](TCom& c) { return c.GetFEOFChar(); }, 255, false},
        {"eof 256", [](TCom& c) { c.SetFEOFChar(256); }, [](TCom& c) { return c.GetFEOFChar(); }, 13, true},
        {"baud 14400", [](TCom& c) { c.SetFBaudRate(14400); }, [](TCom& c) { return c.BaudRate(); }, 14400, false},
        {"baud 256000", [](TCom& c) { c.SetFBaudRate(256000); }, [](TCom& c) { return c.BaudRate(); }, 256000, false},
        {"baud 9601", [](TCom& c) { c.SetFBaudRate(9601); }, [](TCom& c) { return c.BaudRate(); }, 9600, true},
        {"baud plain field", [](TCom& c) { c.SetBaudRate(12345); }, [](TCom& c) { return c.BaudRate(); }, 12345, false},
    };
    for (const auto& k : cases) {
        // A fresh component per row keeps a value or error code from one row out of the next; the
        // fixture's `com` is not used here.
        TCom c;
        int fired = 0;
        int seen = -1;
        // Records InternalError while the handler runs; the check below expects 1 there, so the
        // error code becomes 0 only after OnError has returned.
        c.OnError = [&](TObject*) { ++fired; seen = c.InternalError(); };
        k.set(c);
        EXPECT_EQ(k.get(c), k.expected) << k.what;
        EXPECT_EQ(fired, k.reported ? 1 : 0) << k.what;
        // After the call, InternalError is 1 when the setter accepted the value and 0 when it
        // reported it.
        EXPECT_EQ(c.InternalError(), k.reported ? 0 : 1) << k.what;
        if (k.reported) {
            EXPECT_EQ(seen, 1) << k.what << ": the handler sees the previous value";
        }
    }
}

TEST_F(ComTest, APortNameIsKeptAsGivenAndNeverReplacedByAnotherPort) {
    // COM names are upper-cased; a name that maps to no device is reported and kept, and Open
    // refuses it naming it: no other port (here COM1, which a device answers on) is ever opened.
    TPty com1(false);
    // COM1 leads to a device that could be opened, so the final NearOpen check proves no refused
    // name fell back to it.
    com1.MapToCom(1);
    // The other COM names lead nowhere on any machine.
    for (const char* n : {"LUMORA_COM8", "LUMORA_COM9", "LUMORA_COM10", "LUMORA_COM256"}) qputenv(n, "/nonexistent/tty");
    // Worked rows: "com3" is stored as COM3, and "\\.\com8" keeps its prefix with the COM part
    // upper-cased. /dev/ttyUSB7 and LPT1 are kept untouched. COM0, COM257, COM3X and the empty
    // name are reported but still stored as given, so accepted COM numbers run from 1 to 256 in
    // these rows.
    const struct { const char* in; const char* stored; bool reported; } cases[] = {
        {"com3", "COM3", false},          {"COM10", "COM10", false},   {"\\\\.\\com8", "\\\\.\\COM8", false},
        {"COM9", "COM9", false},          {"COM256", "COM256", false}, {"/dev/ttyUSB7", "/dev/ttyUSB7", false},
        {"LPT1", "LPT1", false},          {"COM0", "COM0", true},      {"COM257", "COM257", true},
        {"COM3X", "COM3X", true},         {"", "", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.in);
        TCom c;
        int fired = 0;
        c.OnError = [&](TObject*) { ++fired; };
        c.SetFNazwa(k.in);
        EXPECT_EQ(c.PortName(), k.stored);
        EXPECT_EQ(fired, k.reported ? 1 : 0);
        // COM3 leads to the fixture's own pseudo-terminal, so Open would succeed there.
        if (std::string(k.stored) == "COM3") continue;  // the fixture's own port
        // Open with no argument opens the stored PortName.
        EXPECT_EQ(c.Open(), 0);
        EXPECT_EQ(c.GetHandle(), 0);
        // A name that leads nowhere is named; one that leads to a missing device names the device.
        EXPECT_NE(c.LastErrorText().str().find(k.reported ? k.stored : "/"), std::string::npos) << c.LastErrorText().str();
    }
    EXPECT_FALSE(com1.NearOpen());
    // The variables are removed so later tests see COM8 to COM256 unmapped again.
    for (const char* n : {"LUMORA_COM8", "LUMORA_COM9", "LUMORA_COM10", "LUMORA_COM256"}) qunsetenv(n);
}

TEST_F(ComTest, OpenAppliesTheLineSettings) {
    com.SetFBaudRate(2400);
    com.SetFBits(7);
    com.SetFParity(2);
    com.SetFStopBits(2);
    // The properties are set before Open and must all be applied by it; nothing is applied while
    // the port is closed.
    ASSERT_TRUE(OpenPort());
    EXPECT_NE(com.GetHandle(), 0);
    EXPECT_EQ(com.PortName(), "COM3");
    const TSerialLine line = NearLine();
    EXPECT_EQ(line.BaudRate, 2400);
    EXPECT_EQ(line.StopBits, 2);
    EXPECT_FALSE(line.OutX);
    EXPECT_EQ(com.GetDCB().ByteSize, 7);
    // Parity 2 also sets fParity to 1, whereas parity 0 left it at 0 in the defaults.
    EXPECT_EQ(com.GetDCB().Parity, 2);
    EXPECT_EQ(com.GetDCB().fParity, 1u);
    // An open port with nothing received gives 0, not the -1 of a closed one.
    EXPECT_EQ(com.GetCharToRead(), 0);
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(com.Close());
    EXPECT_EQ(com.GetHandle(), 0);
}

TEST_F(ComTest, EveryBaudRateAndParityCanBeSet) {
    ASSERT_TRUE(OpenPort());
    // SetParam's arguments here are speed, a value kept at 0, byte size, parity, stop-bit code and
    // EOF character. Each listed speed must reach the device unchanged.
    for (int baud : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200, 128000, 230400, 256000}) {
        EXPECT_TRUE(com.SetParam(baud, 0, 8, 0, 0, 13)) << baud;
        EXPECT_EQ(NearLine().BaudRate, baud);
    }
    for (int parity = 0; parity <= 4; ++parity) {
        EXPECT_TRUE(com.SetParam(9600, 0, 8, static_cast<std::uint8_t>(parity), 0, 13));
        EXPECT_EQ(com.GetDCB().Parity, parity);
    }
    // SetParam without arguments applies the current properties, so the byte size set just before
    // shows up in the DCB.
    for (int bits = 6; bits <= 8; ++bits) {
        com.SetFBits(bits);
        EXPECT_TRUE(com.SetParam());
        EXPECT_EQ(com.GetDCB().ByteSize, bits);
    }
    EXPECT_EQ(errors, 0);
}

TEST_F(ComTest, OneAndAHalfStopBitsFailThroughTheErrorPath) {
    ASSERT_TRUE(OpenPort());
    // Stop-bit code 1 cannot be set on this line: SetParam returns false, OnError fires once and
    // InternalError drops to 0. Pos gives 0 when the text is absent, so the check below requires
    // "1.5" in the message.
    EXPECT_FALSE(com.SetParam(9600, 0, 8, 0, 1, 13));
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(com.InternalError(), 0);
    EXPECT_NE(com.LastErrorText().Pos("1.5"), 0);
    // The line keeps working afterwards.
    EXPECT_TRUE(com.Write("x"));
    EXPECT_EQ(pty.ReadExactly(1, 1000), "x");
}

TEST_F(ComTest, SetDcbAppliesAtOnceWhenOpen) {
    ASSERT_TRUE(OpenPort());
    TDCB dcb = com.GetDCB();
    dcb.BaudRate = 19200;
    dcb.ByteSize = 7;
    dcb.Parity = 1;
    // SetDCB goes to the open device directly, so the speed changes at once while BaudRate keeps
    // 9600.
    com.SetDCB(dcb);
    EXPECT_EQ(NearLine().BaudRate, 19200);
    EXPECT_EQ(com.GetDCB().BaudRate, 19200u);
    // The properties are untouched: the next Open applies them again.
    EXPECT_EQ(com.BaudRate(), 9600);
    // Opening again applies the properties, which overrides the DCB that SetDCB set.
    ASSERT_TRUE(OpenPort());
    EXPECT_EQ(NearLine().BaudRate, 9600);
}

// Three distinct causes each give their own wording: a path that does not exist, a path that
// exists but is not a serial device, and a port another component holds.
TEST_F(ComTest, OpenFailuresSayWhy) {
    setenv("LUMORA_COM5", "/dev/lumora-no-such-port", 1);
    EXPECT_EQ(com.Open("COM5"), 0);
    EXPECT_EQ(com.GetHandle(), 0);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(com.InternalError(), 0);
    EXPECT_NE(com.LastErrorText().Pos("nie istnieje"_ansi), 0) << com.LastErrorText().ToUtf8();
    EXPECT_NE(com.LastErrorText().Pos("/dev/lumora-no-such-port"), 0);

    // /dev/null exists, so the failure comes from it not being a serial device rather than from a
    // missing path.
    setenv("LUMORA_COM5", "/dev/null", 1);
    EXPECT_EQ(com.Open("COM5"), 0);
    EXPECT_NE(com.LastErrorText().Pos("szeregowy"), 0) << com.LastErrorText().ToUtf8();
    unsetenv("LUMORA_COM5");

    // Busy: another component holds the port.
    TCom other;
    // While `other` holds the pseudo-terminal, a second component's Open must fail as busy. After
    // Close it succeeds and the stale error text is cleared.
    ASSERT_EQ(other.Open("COM3"), 1);
    EXPECT_EQ(com.Open("COM3"), 0);
    EXPECT_NE(com.LastErrorText().Pos("zajęty"_ansi), 0) << com.LastErrorText().ToUtf8();
    other.Close();
    EXPECT_EQ(com.Open("COM3"), 1);
    EXPECT_TRUE(com.LastErrorText().IsEmpty());
}

TEST_F(ComTest, NoPermissionNamesTheDialoutGroup) {
    // Root is needed because the child below drops to another user and group, which an
    // unprivileged process cannot do.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
    // A user other than the device's owner, without group access, cannot open it.
    chmod(pty.Path().c_str(), 0600);
    const pid_t child = fork();
    if (child == 0) {
        // The group is dropped first because after setuid the process no longer has the right to
        // change its group; exit code 3 marks a failed drop.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        // TSerialDevice is used directly so the failure category and the text mentioning the
        // dialout group can both be checked.
        TSerialDevice dev;
        const bool refused = !dev.Open(pty.Path()) && dev.LastOpenFailure() == TSerialDevice::OpenFailure::NoPermission &&
                             dev.ErrorText().Pos("dialout") > 0;
        // _exit skips the atexit handlers and gtest state the child copied from the parent. The
        // verdict travels back only through the exit status, with 0 meaning refused as expected.
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal has no exit status, so this fails the test instead of reading
    // garbage.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ComTest, WritesSendTheBytesAndAddLineEndsOnlyWhenMissing) {
    ASSERT_TRUE(OpenPort());
    EXPECT_TRUE(com.Write("AB"));
    EXPECT_EQ(pty.ReadExactly(2, 1000), "AB");
    // CR LF is added only when the text contains none: "AB" gains it, while "A\r\nB" already
    // contains one and is sent as is.
    EXPECT_TRUE(com.WriteWithEOL("AB"));
    EXPECT_EQ(pty.ReadExactly(4, 1000), "AB\r\n");
    EXPECT_TRUE(com.WriteWithEOL("A\r\nB"));
    EXPECT_EQ(pty.ReadExactly(4, 1000), "A\r\nB");
    EXPECT_TRUE(com.WriteWithEOLChar("XY", 2));
    EXPECT_EQ(pty.ReadExactly(4, 1000), "XY\r\n");
    EXPECT_TRUE(com.WriteWithEOLChar("X\r\n", 3));
    EXPECT_EQ(pty.ReadExactly(3, 1000), "X\r\n");
    const char bytes[] = {'\x00', '\xff', '\x11', '\x13'};  // binary, flow-control bytes included
    // The raw bytes must arrive unchanged, NUL and 0xFF included.
    EXPECT_TRUE(com.WriteChar(bytes, 4));
    EXPECT_EQ(pty.ReadExactly(4, 1000), std::string(bytes, 4));
    EXPECT_EQ(errors, 0);
}

TEST_F(ComTest, EmptyWritesAreRefusedSilentlyAndClosedPortsLoudly) {
    // Refusing empty or null input fires no OnError. The three writes on the closed port after
    // this each report one, which takes `errors` to 3.
    EXPECT_FALSE(com.Write(""));
    EXPECT_FALSE(com.WriteChar(nullptr, 3));
    EXPECT_FALSE(com.WriteChar("x", 0));
    EXPECT_FALSE(com.WriteWithEOL(""));
    EXPECT_FALSE(com.WriteWithEOLAndOK("x", true));
    EXPECT_EQ(errors, 0);
    EXPECT_FALSE(com.Write("x"));
    EXPECT_FALSE(com.WriteWithEOL("x"));
    EXPECT_FALSE(com.WriteWithEOLChar("x", 1));
    EXPECT_EQ(errors, 3);
    // Reads on a closed port return nothing without reporting, so the count stays at 3.
    EXPECT_EQ(com.Read(3, false), "");
    EXPECT_EQ(com.ReadLine(), "");
    EXPECT_EQ(com.WriteAndRead("x", 1, false), "");
    char buf[4] = {};
    EXPECT_EQ(com.ReadChar(buf, 4, false), 0);
    EXPECT_EQ(com.WriteAndReadChar(buf, 4, false), 0);
    EXPECT_EQ(errors, 3);
}

TEST_F(ComTest, CountedReadsTakeWhatWasAskedAndLeaveTheRest) {
    // A short budget keeps the failing exact read below from slowing the test.
    com.SetTimeOut(5);
    ASSERT_TRUE(OpenPort());
    pty.Write("abc");
    // An exact read of 4 with only 3 queued returns nothing and leaves all 3 in place; the loose
    // read after it returns what is there.
    EXPECT_EQ(com.Read(4, true), "");
    EXPECT_EQ(com.GetCharToRead(), 3);
    EXPECT_EQ(com.Read(4, false), "abc");
    pty.Write("12345");
    EXPECT_EQ(com.Read(2, true), "12");
    EXPECT_EQ(com.GetCharToRead(), 3);
    char buf[8] = {};
    // A zero-length buffer read returns 0 immediately.
    EXPECT_EQ(com.ReadChar(buf, 0, false), 0);
    EXPECT_EQ(com.ReadChar(buf, 3, true), 3);
    EXPECT_EQ(std::string(buf, 3), "345");
    EXPECT_EQ(com.Read(1, false), "");  // silent line: time-out, nothing reported
    EXPECT_EQ(errors, 0);
}

TEST_F(ComTest, ReadWaitsForBytesThatArriveDuringThePolls) {
    ASSERT_TRUE(OpenPort());
    SendLater(60, "OK!");
    const auto t0 = TickCount64();
    // The bytes arrive 60 ms into the wait; the read must return them within 200 ms, not give up
    // before they arrive.
    EXPECT_EQ(com.Read(3, true), "OK!");
    EXPECT_LT(TickCount64() - t0, 200);
}

TEST_F(ComTest, ReadLineReturnsTheLineWithATerminatingNul) {
    ASSERT_TRUE(OpenPort());
    pty.Write("12.5\r\n");
    const AnsiString line = com.ReadLine();
    // The returned line carries one NUL after CR LF: "12.5\r\n" is 6 bytes, so the length is 7.
    EXPECT_EQ(line.Length(), 7);
    EXPECT_EQ(line, AnsiString(std::string("12.5\r\n\0", 7)));

    // Several lines waiting are read in 10-byte chunks until an LF that comes alone.
    pty.Write("first\r\nsecond\r\n");
    const AnsiString both = com.ReadLine();
    // Both lines come back as one string: 15 bytes plus the NUL make 16.
    EXPECT_EQ(both, AnsiString(std::string("first\r\nsecond\r\n\0", 16)));

    // A line that arrives while the read waits.
    SendLater(50, "late\r\n");
    EXPECT_EQ(com.ReadLine(), AnsiString(std::string("late\r\n\0", 7)));
}

TEST_F(ComTest, ReadLineTimesOut) {
    int timeouts = 0;
    // A time-out is reported through OnTimeOut and not OnError, which the final check confirms.
    com.OnTimeOut = [&](TObject*) { ++timeouts; };
    com.SetTimeOut(4);
    ASSERT_TRUE(OpenPort());
    EXPECT_EQ(com.ReadLine(), "");
    EXPECT_EQ(timeouts, 1);
    // With a budget of one pass a line never completes.
    com.SetTimeOut(1);
    pty.Write("1\n");
    // With a budget of one pass, even a line already waiting is not returned.
    EXPECT_EQ(com.ReadLine(), "");
    // A budget of zero must not wait forever on a silent line.
    com.SetTimeOut(0);
    const auto t0 = TickCount64();
    EXPECT_EQ(com.ReadLine(), "");
    EXPECT_LT(TickCount64() - t0, 500);
    EXPECT_EQ(errors, 0);
}

TEST_F(ComTest, CombinedOperations) {
    ASSERT_TRUE(OpenPort());
    pty.Write("xyz");
    EXPECT_EQ(com.WriteAndRead("Q", 3, true), "xyz");
    EXPECT_EQ(pty.ReadExactly(1, 1000), "Q");
    pty.Write("line\n");
    EXPECT_EQ(com.WriteAndReadLine("L?"), AnsiString(std::string("line\n\0", 6)));
    EXPECT_EQ(pty.ReadExactly(2, 1000), "L?");
    pty.Write("77");
    EXPECT_EQ(com.WriteAndReadWithEOL("M", 5), "77");
    EXPECT_EQ(pty.ReadExactly(3, 1000), "M\r\n");

    std::vector<char> big(300, 'z');
    // Of the 300 bytes, the far end receives only 256, and the call returns 0.
    EXPECT_EQ(com.WriteAndReadChar(big.data(), 300, false), 0);
    EXPECT_EQ(pty.ReadExactly(300, 500).size(), 256u);

    char buf[4] = {'a', 'b', 0, 0};
    pty.Write("RS");
    // The buffer is both sent, with CR LF added, and then filled with the reply: "ab" goes out and
    // "RS" comes back into it.
    EXPECT_EQ(com.WriteAndReadWithEOLChar(buf, 2, true), 2);
    EXPECT_EQ(std::string(buf, 2), "RS");
    EXPECT_EQ(pty.ReadExactly(4, 1000), "ab\r\n");
}

TEST_F(ComTest, WriteWithEOLAndOKSkipsTheReply) {
    ASSERT_TRUE(OpenPort());
    pty.Write("ACK\r\nnext");
    // With true, the reply line "ACK\r\n" is consumed, so only "next" is left for the read below.
    EXPECT_TRUE(com.WriteWithEOLAndOK("CMD", true));
    EXPECT_EQ(pty.ReadExactly(5, 1000), "CMD\r\n");
    EXPECT_EQ(com.Read(4, true), "next");
}

TEST_F(ComTest, ModemLinesOfAPseudoTerminalReadFalseAndFailCleanly) {
    ASSERT_TRUE(OpenPort());
    EXPECT_FALSE(com.SignalCTS());
    EXPECT_FALSE(com.SignalDSR());
    EXPECT_FALSE(com.SignalRingOn());
    EXPECT_FALSE(com.SignalRLSD());
    // A pseudo-terminal has no modem lines. The getters still return the state that was asked for,
    // while LastErrorText shows that setting it on the device failed.
    com.SetSignalRTS(true);
    com.SetSignalDTR(true);
    EXPECT_TRUE(com.SignalRTS());
    EXPECT_TRUE(com.SignalDTR());
    EXPECT_FALSE(com.LastErrorText().IsEmpty());
    // RS-485 mode still sends.
    com.SetMode485(true);
    EXPECT_TRUE(com.Write("485"));
    EXPECT_EQ(pty.ReadExactly(3, 1000), "485");
}

TEST_F(ComTest, ADeviceThatGoesAwayFailsEveryOperationAtOnce) {
    // Once the far end is closed, every call must fail at once (all within 200 ms) instead of
    // waiting out its time-out, and GetCharToRead drops back to -1.
    ASSERT_TRUE(OpenPort());
    pty.CloseFar();
    const auto t0 = TickCount64();
    EXPECT_FALSE(com.Write("x"));
    EXPECT_EQ(com.Read(1, false), "");
    EXPECT_EQ(com.ReadLine(), "");
    char buf[2];
    EXPECT_EQ(com.ReadChar(buf, 2, false), 0);
    EXPECT_EQ(com.GetCharToRead(), -1);
    EXPECT_LT(TickCount64() - t0, 200);
    EXPECT_GE(errors, 4);
    EXPECT_NE(com.LastErrorText().Pos("odłączone"_ansi), 0) << com.LastErrorText().ToUtf8();
    // Close still succeeds on a device that has gone away, which frees the name for the reopen
    // below.
    EXPECT_TRUE(com.Close());

    // A new device under the same name opens and works.
    TPty again;
    // Mapping COM3 to a new pseudo-terminal replaces the fixture's mapping, so the reopen reaches
    // `again`.
    again.MapToCom(3);
    ASSERT_TRUE(OpenPort());
    EXPECT_TRUE(com.Write("ok"));
    EXPECT_EQ(again.ReadExactly(2, 1000), "ok");
}

TEST_F(ComTest, FindRsUnitProbesCom1To8) {
    TPty com1(false);
    com1.MapToCom(1);
    // The other COM names lead nowhere on any machine.
    for (const char* n : {"LUMORA_COM8", "LUMORA_COM9", "LUMORA_COM10", "LUMORA_COM256"}) qputenv(n, "/nonexistent/tty");
    // Only COM1 and COM3 keep a device here, so without asking the result reflects just those two.
    for (int i : {2, 4, 5, 6, 7, 8}) setenv(("LUMORA_COM" + std::to_string(i)).c_str(), "/dev/lumora-absent", 1);
    EXPECT_EQ(TCom::FindRS_Unit(9600, false), 5);

    // Asking: only the port whose device answers "*IDN?" counts.
    QSocketNotifier answer(pty.FarFd(), QSocketNotifier::Read);
    std::string heard;
    QObject::connect(&answer, &QSocketNotifier::activated, [&] {
        heard += pty.ReadAvailable();
        if (heard.find("*IDN?") != std::string::npos) {
            pty.Write("SIM,METER,1,1.0\r\n");
            heard.clear();
        }
    });
    // COM1 has no such responder, so only the fixture's port should count.
    EXPECT_EQ(TCom::FindRS_Unit(9600, true), 4);
    for (int i : {2, 4, 5, 6, 7, 8}) unsetenv(("LUMORA_COM" + std::to_string(i)).c_str());
}

TEST_F(ComTest, QuickModeWaitsProcessNothing) {
    int fired = 0;
    // A zero-delay timer runs only when events are processed, so `fired` shows whether a Delay ran
    // the event loop.
    QTimer::singleShot(0, [&] { ++fired; });
    com.SetQuickMode(true);
    com.Delay(20);
    EXPECT_EQ(fired, 0);
    com.SetQuickMode(false);
    // Outside QuickMode, even Delay(0) processes pending events, so the timer fires once.
    com.Delay(0);
    EXPECT_EQ(fired, 1);
}

TEST_F(ComTest, ClearHelpers) {
    AnsiString t = "abc";
    EXPECT_TRUE(com.ClearBuf(t));
    // ClearBuf overwrites the text with NULs and keeps its length of 3.
    EXPECT_EQ(t, AnsiString(std::string(3, '\0')));
    char b[3] = {'x', 'y', 'z'};
    EXPECT_TRUE(com.ClearChar(b, 3));
    EXPECT_EQ(std::string(b, 3), std::string(3, '\0'));
    EXPECT_EQ(com.Delay(0), 0);
    // Error returns its argument and stores it as InternalError.
    EXPECT_EQ(com.Error(7), 7);
    EXPECT_EQ(com.InternalError(), 7);
}

}  // namespace
