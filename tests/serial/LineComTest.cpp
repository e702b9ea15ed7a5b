// TLineCom over pseudo-terminals: the far end is driven by the test, the near end is COM4.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <sys/resource.h>
#include <thread>

#include "core/Pty.h"
#include "platform/Application.h"
#include "platform/Palette.h"
#include "platform/SerialLine.h"
#include "serial/LineCom.h"

using namespace lumora;
using lumora::sim::TPty;

namespace {

// ---- line cutting, without a port ---------------------------------------------------------

struct CutCase {
    const char* what;
    bool crOnly;
    std::vector<std::string> reads;  // each read appended before cutting
    std::vector<std::string> lines;  // every line cut, empty ones included
    std::string pending;
};

std::vector<std::string> CutAll(TLineCutter& cutter, const CutCase& k) {
    std::vector<std::string> out;
    for (const std::string& r : k.reads) {
        cutter.Append(r.data(), r.size());
        AnsiString line;
        while (cutter.Next(line, k.crOnly)) out.push_back(line.str());
    }
    return out;
}

TEST(LineCutterTest, CutsLinesInBothModes) {
    const CutCase cases[] = {
        {"CR LF: complete line and a partial one", false, {"A\r\nB\r"}, {"A"}, "B\r"},
        {"CR LF: the partial line completes later", false, {"A\r\nB\r", "\n"}, {"A", "B"}, ""},
        {"CR LF: a line split over three reads", false, {"12", ".5", "\r", "\nx"}, {"12.5"}, "x"},
        {"CR LF: lone CR and LF stay inside", false, {"a\rb\nc\r\n"}, {"a\rb\nc"}, ""},
        {"CR LF: empty line is cut as such", false, {"\r\nX\r\n"}, {"", "X"}, ""},
        {"CR LF: several lines in one read", false, {"one\r\ntwo\r\nthree\r\n"}, {"one", "two", "three"}, ""},
        // Decided: the character after a CR is not lost.
        {"CR: two lines together keep both", true, {"A\rB\r"}, {"A", "B"}, ""},
        {"CR: the LF of a CR LF goes with it", true, {"A\r\nB\r\n"}, {"A", "B"}, ""},
        {"CR: an LF arriving in the next read still goes", true, {"A\r", "\nB\r"}, {"A", "B"}, ""},
        {"CR: a character after a CR at the end of a read stays", true, {"A\r", "B\r"}, {"A", "B"}, ""},
        {"CR: an LF not after a CR is kept", true, {"A\rx\ny\r"}, {"A", "x\ny"}, ""},
        {"CR: CR CR gives an empty line", true, {"A\r\rB\r"}, {"A", "", "B"}, ""},
    };
    for (const CutCase& k : cases) {
        TLineCutter cutter;
        EXPECT_EQ(CutAll(cutter, k), k.lines) << k.what;
        EXPECT_EQ(cutter.Pending(), k.pending) << k.what;
    }
}

TEST(LineCutterTest, ABabblingDeviceKeepsOnlyTheNewestBytesOfItsLine) {
    TLineCutter cutter;
    std::string noise;
    for (int i = 0; i < 100000; ++i) noise += static_cast<char>('a' + i % 26);
    cutter.Append(noise.data(), noise.size());
    AnsiString line;
    EXPECT_FALSE(cutter.Next(line, false));
    EXPECT_EQ(cutter.Pending().size(), TLineCutter::MaxPartial);
    cutter.Append("\r\n", 2);
    ASSERT_TRUE(cutter.Next(line, false));
    EXPECT_EQ(line.str(), noise.substr(noise.size() - TLineCutter::MaxPartial));
    // Complete lines in front of the babble are not affected.
    cutter.Clear();
    const std::string head = "OK\r\n" + noise;
    cutter.Append(head.data(), head.size());
    ASSERT_TRUE(cutter.Next(line, false));
    EXPECT_EQ(line, "OK");
}

// ---- the component -------------------------------------------------------------------------

class LineComTest : public ::testing::Test {
protected:
    void SetUp() override { pty.MapToCom(4); }
    bool OpenPort() { return port.Open("COM4") == 1; }
    void SendLater(int ms, std::string bytes) {
        QTimer::singleShot(ms, Qt::PreciseTimer, [this, bytes] { pty.Write(bytes); });
    }
    // Lets the reception timer take what the far end has sent.
    void Settle(int ms = 40) { WaitFor(ms); }
    int NearBaud() {
        TSerialLine line;
        std::string why;
        EXPECT_TRUE(termios2io::Get(pty.NearFd(), line, why)) << why;
        return line.BaudRate;
    }

    TPty pty;
    TLineCom port;
};

TEST_F(LineComTest, DefaultsAndSetterChecks) {
    EXPECT_EQ(port.TimeOut(), 1000);
    EXPECT_FALSE(port.QuickMode());
    EXPECT_EQ(port.PortName(), "COM1");
    EXPECT_EQ(port.BaudRate(), 9600);
    EXPECT_EQ(port.Wait485(), 5);
    EXPECT_FALSE(port.CROnly() || port.CharMode() || port.Mode485());
    EXPECT_EQ(port.GetHandle(), 0);
    EXPECT_EQ(port.GetLineToRead(), 0);
    EXPECT_EQ(port.GetCharToRead(), -1);
    EXPECT_EQ(port.GetCharToSend(), -1);
    EXPECT_EQ(port.ThreadRead(nullptr), 1);
    EXPECT_EQ(port.ThreadWrite(nullptr), 1);

    // A name is kept as given (COM names upper-cased); one that maps to no device is said and
    // refused by Open, never replaced by another port.
    TPty com1(false);
    com1.MapToCom(1);
    // The other COM names lead nowhere on any machine.
    for (const char* n : {"LUMORA_COM3", "LUMORA_COM8", "LUMORA_COM9", "LUMORA_COM10", "LUMORA_COM256"}) qputenv(n, "/nonexistent/tty");
    const struct { const char* in; const char* stored; bool said; } names[] = {
        {"com3", "COM3", false}, {"COM10", "COM10", false}, {"COM9", "COM9", false}, {"/dev/ttyUSB7", "/dev/ttyUSB7", false},
        {"LPT1", "LPT1", false}, {"COM0", "COM0", true},    {"", "", true}};
    for (const auto& k : names) {
        SCOPED_TRACE(k.in);
        TLineCom line;
        line.SetFNazwa(k.in);
        EXPECT_EQ(line.PortName(), k.stored);
        EXPECT_EQ(!line.LastErrorText().IsEmpty(), k.said);
        EXPECT_EQ(line.Open(), 0);
        // A name that leads nowhere is named; one that leads to a missing device names the device.
        EXPECT_NE(line.LastErrorText().str().find(k.said ? k.stored : "/"), std::string::npos) << line.LastErrorText().str();
    }
    EXPECT_FALSE(com1.NearOpen());
    for (const char* n : {"LUMORA_COM3", "LUMORA_COM8", "LUMORA_COM9", "LUMORA_COM10", "LUMORA_COM256"}) qunsetenv(n);
    const struct { int in, stored; } rates[] = {{110, 110}, {14400, 14400}, {256000, 256000}, {9601, 9600}, {0, 9600}, {-300, 9600}};
    for (const auto& k : rates) {
        port.SetFBaudRate(k.in);
        EXPECT_EQ(port.BaudRate(), k.stored) << k.in;
    }
}

TEST_F(LineComTest, OpenSetsEightNOneAtTheSpeedAndFailsQuietly) {
    port.SetFBaudRate(19200);
    ASSERT_TRUE(OpenPort());
    EXPECT_NE(port.GetHandle(), 0);
    EXPECT_EQ(port.PortName(), "COM4");
    EXPECT_EQ(NearBaud(), 19200);
    EXPECT_EQ(port.GetCharToSend(), 0);
    EXPECT_TRUE(port.Close());
    EXPECT_EQ(port.GetHandle(), 0);

    setenv("LUMORA_COM6", "/dev/lumora-no-such-port", 1);
    EXPECT_EQ(port.Open("COM6"), 0);
    EXPECT_EQ(port.GetHandle(), 0);
    EXPECT_NE(port.LastErrorText().Pos("/dev/lumora-no-such-port"), 0);
    unsetenv("LUMORA_COM6");
    // A port held by another component is busy.
    TLineCom other;
    ASSERT_EQ(other.Open("COM4"), 1);
    EXPECT_EQ(port.Open("COM4"), 0);
    other.Close();
    EXPECT_EQ(port.Open("COM4"), 1);
}

TEST_F(LineComTest, LinesSplitAcrossReadsAndSeveralInOneRead) {
    ASSERT_TRUE(OpenPort());
    // One line arriving in three pieces, far enough apart for separate timer passes.
    SendLater(0, "12");
    SendLater(30, ".5");
    SendLater(60, "\r\n");
    EXPECT_EQ(port.ReadLine(), "12.5");

    pty.Write("first\r\nsecond\r\nthird\r\npart");
    Settle();
    EXPECT_EQ(port.GetLineToRead(), 3);
    EXPECT_EQ(port.ReadLine(), "first");
    EXPECT_EQ(port.ReadLine(), "second");
    EXPECT_EQ(port.ReadLine(), "third");
    EXPECT_EQ(port.ReceiveBuffer(), "part");
    EXPECT_EQ(port.GetLineToRead(), 0);

    // In CR LF mode a lone CR does not end the line; empty lines are dropped.
    pty.Write("\r\n\r\nA\r\nB\r");
    Settle();
    EXPECT_EQ(port.GetLineToRead(), 2);
    EXPECT_EQ(port.ReadLine(), "part");
    EXPECT_EQ(port.ReadLine(), "A");
    EXPECT_EQ(port.ReceiveBuffer(), "B\r");
}

TEST_F(LineComTest, CrOnlyModeKeepsTheLineAfterEachCr) {
    port.SetCROnly(true);
    ASSERT_TRUE(OpenPort());
    pty.Write("A\rB\rC\r\nD\r");
    Settle();
    EXPECT_EQ(port.ReadLine(), "A");
    EXPECT_EQ(port.ReadLine(), "B");
    EXPECT_EQ(port.ReadLine(), "C");
    EXPECT_EQ(port.ReadLine(), "D");
    EXPECT_EQ(port.GetLineToRead(), 0);
    EXPECT_EQ(port.WriteLine("X"), 1);
    EXPECT_EQ(pty.ReadExactly(2, 1000), "X\r");
    EXPECT_TRUE(port.WriteLineChar("Y", 1));
    EXPECT_EQ(pty.ReadExactly(2, 1000), "Y\r");
}

TEST_F(LineComTest, LineEventsSeeAndChangeEveryLine) {
    std::vector<std::string> checked;
    port.OnLineCheck = [&](TObject* sender, AnsiString& line) {
        EXPECT_EQ(sender, nullptr);
        checked.push_back(line.str());
        if (line == "drop") line = AnsiString();
        else line = line.LowerCase();
    };
    port.OnLineSend = [](TObject*, AnsiString& line) { line = "<" + line + ">"; };
    ASSERT_TRUE(OpenPort());
    pty.Write("drop\r\nKEEP\r\n");
    Settle();
    EXPECT_EQ(checked, (std::vector<std::string>{"drop", "KEEP"}));
    EXPECT_EQ(port.GetLineToRead(), 1);
    EXPECT_EQ(port.ReadLine(), "keep");

    EXPECT_EQ(port.WriteLine("cmd"), 1);
    EXPECT_EQ(pty.ReadExactly(7, 1000), "<cmd>\r\n");
    // A line that already ends in CR LF gets a second one.
    port.OnLineSend = nullptr;
    EXPECT_EQ(port.WriteLine("x\r\n"), 1);
    EXPECT_EQ(pty.ReadExactly(5, 1000), "x\r\n\r\n");
    EXPECT_TRUE(port.WriteLineChar("AB", 2));
    EXPECT_EQ(pty.ReadExactly(4, 1000), "AB\r\n");
    EXPECT_FALSE(port.WriteLineChar(nullptr, 2));
}

TEST_F(LineComTest, AQuietOpenPortWakesNothingAndBytesAreTakenWhenTheyCome) {
    ASSERT_TRUE(OpenPort());
    Settle(20);
    int wakes = 0;
    const auto counter = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                                          [&] { ++wakes; });
    // 300 ms of a quiet line: one wake for the timer that ends the wait, no reception ticks.
    WaitFor(300);
    EXPECT_LE(wakes, 3);
    // Bytes that come are taken without anyone asking, and the port goes quiet again.
    pty.Write("one\r\ntwo");
    Settle(20);
    EXPECT_EQ(port.GetLineToRead(), 1);
    EXPECT_EQ(port.ReceiveBuffer(), "two");
    wakes = 0;
    WaitFor(300);
    EXPECT_LE(wakes, 3);
    // A far end that hangs up does not make the port spin either.
    pty.CloseFar();
    wakes = 0;
    WaitFor(300);
    EXPECT_LE(wakes, 40);
    QObject::disconnect(counter);
}

TEST_F(LineComTest, AHandlerThatSwitchesToCharacterModeDoesNotHang) {
    port.OnLineCheck = [&](TObject*, AnsiString&) { port.SetCharMode(true); };
    ASSERT_TRUE(OpenPort());
    pty.Write("one\r\ntwo\r\n");
    Settle();
    EXPECT_TRUE(port.CharMode());
    EXPECT_EQ(port.GetLineToRead(), 0);
}

TEST_F(LineComTest, ReadLineWaitsUpToTheTimeOut) {
    port.SetTimeOut(200);
    ASSERT_TRUE(OpenPort());
    auto t0 = TickCount64();
    EXPECT_EQ(port.ReadLine(), "");
    auto took = TickCount64() - t0;
    EXPECT_GE(took, 200);
    EXPECT_LT(took, 300);

    // A line arriving during the wait is returned as soon as it is cut.
    SendLater(50, "late\r\n");
    t0 = TickCount64();
    EXPECT_EQ(port.ReadLine(), "late");
    took = TickCount64() - t0;
    EXPECT_GE(took, 45);
    EXPECT_LT(took, 120);

    // A stale line is returned before the answer to a new command.
    pty.Write("stale\r\n");
    Settle();
    SendLater(20, "fresh\r\n");
    EXPECT_EQ(port.WriteReadLine("Q"), "stale");
    EXPECT_EQ(port.ReadLine(), "fresh");
    port.ClearBuffors();
    pty.Write("old\r\n");
    Settle();
    port.ClearBuffors();
    SendLater(20, "new\r\n");
    EXPECT_EQ(port.WriteReadLine("Q"), "new");
}

TEST_F(LineComTest, QuickModeReadLineTakesLinesButRunsNoEvents) {
    port.SetTimeOut(100);
    ASSERT_TRUE(OpenPort());
    pty.Write("ready\r\n");
    Settle();
    port.SetQuickMode(true);
    EXPECT_EQ(port.ReadLine(), "ready");
    // The line arrives after the last timer pass: the waiting ReadLine takes it itself.
    pty.Write("direct\r\n");
    EXPECT_EQ(port.ReadLine(), "direct");
    // No event runs during the wait: a line the event loop would send never comes.
    SendLater(10, "by an event\r\n");
    EXPECT_EQ(port.ReadLine(), "");
    port.SetQuickMode(false);
    EXPECT_EQ(port.ReadLine(), "by an event");
}

// A device on a thread of its own, as a real one would be: it answers every command line with a
// reply `delayMs` later, so that the reply finds ReadLine waiting.
class TThreadedDevice {
public:
    TThreadedDevice(TPty& pty, int replies, int delayMs) {
        thread_ = std::thread([this, &pty, replies, delayMs] {
            for (int i = 0; i < replies; ++i) {
                std::string heard;
                while (heard.find('\n') == std::string::npos && !stop_) heard += pty.Read(100);
                if (stop_) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                pty.Write("REPLY " + std::to_string(i) + "\r\n");
            }
        });
    }
    ~TThreadedDevice() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Counts the timer events this thread's event loop delivers, to any object, while it lives.
class TTimerTicks : public QObject {
public:
    TTimerTicks() { QCoreApplication::instance()->installEventFilter(this); }
    ~TTimerTicks() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Timer) ++count;
        return false;
    }
};

// How often this thread has gone to sleep of its own accord (a preempted thread does not count).
long ThreadSleeps() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

double ThreadCpuMs() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// A wait that takes the reply when its bytes arrive sleeps once per reply and is woken by the
// device. One that leaves the reply to a ticking timer (a background pass every 10 ms, a wait
// that looks every few milliseconds) wakes at every tick until the reply is there, and with
// events running it takes the reply at a timer event. The device answers 40 ms after each
// command, so such a wait ticks several times per reply. Neither count grows on a busy machine
// (it delays wakes but adds none), so nothing here is timed: the reply latency is a figure of
// bench/wait_bench.
TEST_F(LineComTest, AReplyIsTakenAsSoonAsItsBytesArrive) {
    for (bool quick : {false, true}) {
        SCOPED_TRACE(quick ? "QuickMode" : "events running");
        TLineCom line;
        line.SetQuickMode(quick);
        // Far beyond any reply: the wait's own deadline timer never fires. In QuickMode no event
        // runs, so a reply left to the background reception never comes.
        line.SetTimeOut(3000);
        ASSERT_EQ(line.Open("COM4"), 1);
        constexpr int kExchanges = 20;
        TThreadedDevice device(pty, kExchanges, 40);
        TTimerTicks ticks;
        const long sleeps0 = ThreadSleeps();
        for (int i = 0; i < kExchanges; ++i) ASSERT_EQ(line.WriteReadLine("Q").str(), "REPLY " + std::to_string(i));
        EXPECT_EQ(ticks.count, 0) << "replies were taken at a timer's tick";
        EXPECT_LE(ThreadSleeps() - sleeps0, 2 * kExchanges) << "the wait woke before the replies were there";
    }
}

TEST_F(LineComTest, APartialLineDoesNotMakeTheWaitSpin) {
    for (bool quick : {false, true}) {
        SCOPED_TRACE(quick ? "QuickMode" : "events running");
        TLineCom line;
        line.SetQuickMode(quick);
        line.SetTimeOut(500);
        ASSERT_EQ(line.Open("COM4"), 1);
        pty.Write("no end yet");
        const double cpu0 = ThreadCpuMs();
        const auto t0 = TickCount64();
        EXPECT_EQ(line.ReadLine(), "");
        EXPECT_GE(TickCount64() - t0, 500);
        // The reception timer's passes cost a few milliseconds; a spinning wait costs all 500.
        EXPECT_LT(ThreadCpuMs() - cpu0, 50.0);
        EXPECT_EQ(line.ReceiveBuffer(), "no end yet");
        pty.Write("\r\n");
        EXPECT_EQ(line.ReadLine(), "no end yet");
    }
}

TEST_F(LineComTest, LinesTakenByAWaitingReadLineAreCheckedOnceInOrder) {
    std::vector<std::string> checked;
    port.OnLineCheck = [&](TObject*, AnsiString& line) { checked.push_back(line.str()); };
    port.SetTimeOut(500);
    ASSERT_TRUE(OpenPort());
    std::thread device([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pty.Write("one\r\ntw");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pty.Write("o\r\nthree\r\n");
    });
    EXPECT_EQ(port.ReadLine(), "one");
    EXPECT_EQ(port.ReadLine(), "two");
    EXPECT_EQ(port.ReadLine(), "three");
    device.join();
    Settle();
    EXPECT_EQ(checked, (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(LineComTest, AReadLineInsideALineHandlerWaitsWithoutTakingLines) {
    // The pass in progress is the handler's caller: a ReadLine inside it must not start another
    // (lines would be checked out of order), nor spin on the bytes it leaves in the device.
    std::vector<std::string> checked;
    AnsiString inner = "unset";
    double innerCpu = 0;
    port.OnLineCheck = [&](TObject*, AnsiString& line) {
        checked.push_back(line.str());
        if (line != "ask") return;
        pty.Write("later\r\n");
        const double cpu0 = ThreadCpuMs();
        inner = port.ReadLine();
        innerCpu = ThreadCpuMs() - cpu0;
    };
    port.SetTimeOut(200);
    ASSERT_TRUE(OpenPort());
    pty.Write("ask\r\nnext\r\n");
    EXPECT_EQ(port.ReadLine(), "ask");
    EXPECT_EQ(inner, "");
    EXPECT_LT(innerCpu, 40.0);
    EXPECT_EQ(port.ReadLine(), "next");
    EXPECT_EQ(port.ReadLine(), "later");
    EXPECT_EQ(checked, (std::vector<std::string>{"ask", "next", "later"}));
}

TEST_F(LineComTest, CharacterModeReadsRawBytes) {
    port.SetTimeOut(100);
    ASSERT_TRUE(OpenPort());
    pty.Write("line\r\n");
    Settle();
    port.SetCharMode(true);  // empties the queued lines and the buffers
    EXPECT_EQ(port.GetLineToRead(), 0);
    EXPECT_EQ(port.ReadLine(), "");  // at once in character mode
    EXPECT_EQ(port.GetCharToRead(), 0);

    pty.Write("12345");
    WaitFor(20);
    EXPECT_EQ(port.GetCharToRead(), 5);
    auto t0 = TickCount64();
    EXPECT_EQ(port.Read(3, true), "");  // more than asked: an exact read waits out the time-out
    EXPECT_GE(TickCount64() - t0, 100);
    EXPECT_EQ(port.GetCharToRead(), 5);
    char buf[8] = {};
    t0 = TickCount64();
    EXPECT_EQ(port.ReadChar(buf, 3, true), 0);  // ... the buffer read gives up at once
    EXPECT_LT(TickCount64() - t0, 20);
    EXPECT_EQ(port.Read(3, false), "123");
    EXPECT_EQ(port.Read(2, true), "45");
    EXPECT_EQ(port.Read(0, false), "");

    // Fewer than asked: a loose read returns them after the time-out, an exact one nothing.
    pty.Write("ab");
    WaitFor(20);
    EXPECT_EQ(port.Read(4, true), "");
    EXPECT_EQ(port.ReadChar(buf, 4, false), 2);
    EXPECT_EQ(std::string(buf, 2), "ab");
    EXPECT_EQ(port.Read(1, false), "");

    // Bytes arriving during the wait.
    SendLater(30, std::string("\x00\xff\x1b", 3));
    t0 = TickCount64();
    EXPECT_EQ(port.ReadChar(buf, 3, true), 3);
    EXPECT_LT(TickCount64() - t0, 80);
    EXPECT_EQ(std::string(buf, 3), std::string("\x00\xff\x1b", 3));

    // The bytes stay raw: nothing is cut into lines while in character mode.
    pty.Write("x\r\n");
    WaitFor(30);
    EXPECT_EQ(port.GetLineToRead(), 0);
    EXPECT_EQ(port.Read(3, true), "x\r\n");
    EXPECT_EQ(port.Write("raw"), 1);
    EXPECT_EQ(pty.ReadExactly(3, 1000), "raw");
    EXPECT_TRUE(port.WriteChar("\x1b" "a", 2));
    EXPECT_EQ(pty.ReadExactly(2, 1000), "\x1b" "a");

    // Back to lines: reception resumes.
    port.SetCharMode(false);
    EXPECT_EQ(port.GetCharToRead(), -1);
    EXPECT_EQ(port.Read(1, false), "");
    EXPECT_EQ(port.ReadChar(buf, 1, false), 0);
    SendLater(10, "back\r\n");
    EXPECT_EQ(port.ReadLine(), "back");
}

TEST_F(LineComTest, ADeviceThatHangsUpDuringACharacterWaitEndsItAtOnce) {
    // A character read looks at the queue without the hang-up check before it waits; the wait
    // itself must then see the hang-up instead of sleeping out the time-out or spinning.
    for (bool quick : {false, true}) {
        SCOPED_TRACE(quick ? "QuickMode" : "events running");
        TPty device;
        device.MapToCom(5);
        TLineCom line;
        line.SetQuickMode(quick);
        line.SetTimeOut(3000);
        ASSERT_EQ(line.Open("COM5"), 1);
        line.SetCharMode(true);
        device.Write("A");  // bytes before the hang-up are still read
        WaitFor(20);
        char buf[4] = {};
        EXPECT_EQ(line.ReadChar(buf, 1, true), 1);
        EXPECT_EQ(buf[0], 'A');
        std::thread hangUp([&device] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            device.CloseFar();
        });
        const double cpu0 = ThreadCpuMs();
        const auto t0 = TickCount64();
        EXPECT_EQ(line.ReadChar(buf, 2, true), 0);
        const auto waited = TickCount64() - t0;
        hangUp.join();
        EXPECT_GE(waited, 90);
        EXPECT_LT(waited, 600);
        EXPECT_LT(ThreadCpuMs() - cpu0, 50.0) << "the wait must sleep, not spin";
        EXPECT_NE(line.LastErrorText().Pos("odłączone"_ansi), 0) << line.LastErrorText().ToUtf8();
        EXPECT_FALSE(line.WriteChar("x", 1));
    }
}

TEST_F(LineComTest, OpeningInCharacterModeLeavesTheBytesToTheCaller) {
    port.SetTimeOut(100);
    port.SetCharMode(true);
    ASSERT_TRUE(OpenPort());
    pty.Write("raw\r\n");
    WaitFor(40);  // the timer that Open started has had its passes
    EXPECT_EQ(port.Read(5, true), "raw\r\n");
    EXPECT_EQ(port.GetLineToRead(), 0);
}

TEST_F(LineComTest, SpeedChangesWhileOpenApplyAtOnce) {
    ASSERT_TRUE(OpenPort());
    for (int baud : {110, 2400, 14400, 38400, 56000, 128000, 256000, 9600}) {
        port.SetFBaudRate(baud);
        EXPECT_EQ(NearBaud(), baud);
    }
    port.SetFBaudRate(38400);
    port.SetCharMode(true);
    port.SetFBaudRate(12345);  // not a valid speed: 9600
    EXPECT_EQ(NearBaud(), 9600);
    EXPECT_TRUE(port.CharMode());
    // The timer stays off in character mode and comes back in line mode.
    pty.Write("z\r\n");
    WaitFor(30);
    EXPECT_EQ(port.GetLineToRead(), 0);
    EXPECT_EQ(port.Read(3, true), "z\r\n");
    port.SetCharMode(false);
    port.SetFBaudRate(57600);
    SendLater(10, "after\r\n");
    EXPECT_EQ(port.ReadLine(), "after");
}

TEST_F(LineComTest, OutputIsNeverThrownAwayBeforeTheFarEndReadsIt) {
    ASSERT_TRUE(OpenPort());
    // Back-to-back writes and a buffer clear while nobody has read yet.
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(port.WriteLineChar("Y", 1));
    port.ClearBuffors();
    EXPECT_EQ(port.WriteLine("Z"), 1);
    port.ClearBuffors();
    std::string expected;
    for (int i = 0; i < 20; ++i) expected += "Y\r\n";
    expected += "Z\r\n";
    EXPECT_EQ(pty.ReadExactly(expected.size(), 1000), expected);
}

TEST_F(LineComTest, ModemLinesAndRs485OnAPseudoTerminal) {
    ASSERT_TRUE(OpenPort());
    EXPECT_FALSE(port.SignalCTS() || port.SignalDSR() || port.SignalRingOn() || port.SignalRLSD());
    port.SetSignalRTS(true);
    port.SetSignalDTR(true);
    EXPECT_TRUE(port.SignalRTS());
    EXPECT_TRUE(port.SignalDTR());
    port.SetMode485(true);
    EXPECT_EQ(port.WriteLine("485"), 1);
    EXPECT_EQ(pty.ReadExactly(5, 1000), "485\r\n");
    EXPECT_FALSE(port.SignalRTS());  // dropped after the write
}

TEST_F(LineComTest, ClosedPortsAndDevicesThatGoAway) {
    EXPECT_EQ(port.Write("x"), 0);
    EXPECT_FALSE(port.WriteChar("x", 1));
    EXPECT_EQ(port.WriteLine("x"), 0);
    port.SetTimeOut(50);
    EXPECT_EQ(port.ReadLine(), "");
    EXPECT_TRUE(port.ClearBuffors());

    port.SetTimeOut(2000);
    ASSERT_TRUE(OpenPort());
    pty.Write("kept\r\n");
    Settle();
    pty.CloseFar();
    const auto t0 = TickCount64();
    EXPECT_EQ(port.ReadLine(), "kept");  // what was received is still there
    EXPECT_EQ(port.ReadLine(), "");
    EXPECT_EQ(port.WriteLine("x"), 0);
    EXPECT_LT(TickCount64() - t0, 200);
    EXPECT_FALSE(port.LastErrorText().IsEmpty());
    EXPECT_TRUE(port.Close());
}

TEST_F(LineComTest, FindRsUnitProbesCom1To8) {
    TPty com2;
    com2.MapToCom(2);
    for (int i : {1, 3, 5, 6, 7, 8}) setenv(("LUMORA_COM" + std::to_string(i)).c_str(), "/dev/lumora-absent", 1);
    EXPECT_EQ(TLineCom::FindRS_Unit(9600, false), 10);

    // Asking: only the port whose device answers "*IDN?" (sent as a line) counts.
    QSocketNotifier answer(pty.FarFd(), QSocketNotifier::Read);
    std::string heard;
    QObject::connect(&answer, &QSocketNotifier::activated, [&] {
        heard += pty.ReadAvailable();
        if (heard.find("*IDN?\r\n") != std::string::npos) {
            pty.Write("SIM,METER,1,1.0\r\n");
            heard.clear();
        }
    });
    EXPECT_EQ(TLineCom::FindRS_Unit(9600, true), 8);
    for (int i : {1, 3, 5, 6, 7, 8}) unsetenv(("LUMORA_COM" + std::to_string(i)).c_str());
}

TEST_F(LineComTest, DelayKeepsTheLineTimerRunning) {
    ASSERT_TRUE(OpenPort());
    pty.Write("during\r\n");
    EXPECT_EQ(port.Delay(40), 40);
    EXPECT_EQ(port.GetLineToRead(), 1);
    port.SetQuickMode(true);
    pty.Write("quick\r\n");
    port.Delay(40);
    EXPECT_EQ(port.GetLineToRead(), 1);
}

TEST(LineComRegisterTest, RegistersOnThePelvanePage) {
    LineCom::Register();
    const auto classes = TPalette::Instance().ClassesOn("Pelvane");
    EXPECT_NE(std::find(classes.begin(), classes.end(), AnsiString("TLineCom")), classes.end());
    const TComponentClass* cls = TPalette::Instance().Find("TLineCom");
    ASSERT_NE(cls, nullptr);
    TComponent owner;
    auto* created = qobject_cast<TLineCom*>(cls->Create(&owner));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Owner(), &owner);
    EXPECT_EQ(created->property("TimeOut").toInt(), 1000);
    EXPECT_TRUE(created->setProperty("PortName", QString("com2")));
    EXPECT_EQ(created->PortName(), "COM2");
}

}  // namespace
