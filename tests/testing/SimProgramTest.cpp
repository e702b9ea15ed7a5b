// lumora-sim as a program: it prints its port, answers through it with the options it was
// given, refuses options it cannot read, and removes its link (and only its link) when told to
// stop.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>

#include "serial/Com.h"
#include "serial/LineCom.h"
#include "testing/TesterProtocol.h"

using namespace lumora;

namespace {

TEST(SimProgramTest, TesterRunsOnAPseudoTerminal) {
    QTemporaryDir dir;
    const QString link = dir.filePath("tester");
    QProcess sim;
    // --digital 1 sets the digital reply, and --dial sets the dialled number; the "#G" fault
    // spoils one reply, "#Z" is never answered, and the instrument on channel 2 answers once with
    // "?>" before giving its identity.
    sim.start(LUMORA_SIM_PROGRAM, {"tester", "--link", link, "--digital", "1", "--dial", "555",
                                   "--prompt-instrument", "2=SIM,DMM,77,4.2", "--fault", "#G=wrong*1", "--fault", "#Z=none",
                                   "--instrument-fault", "2=unknown*1"});
    ASSERT_TRUE(sim.waitForStarted(5000));
    ASSERT_TRUE(sim.waitForReadyRead(5000));
    // The first line on stdout is the link path; it is waited for before any port is opened.
    EXPECT_EQ(QString::fromUtf8(sim.readLine()).trimmed(), link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // The variable points the name "COM8" at the simulator's link.
    setenv("LUMORA_COM8", link.toLocal8Bit().constData(), 1);
    TLineCom port;
    // The 300 ms time-out is what lets the unanswered Power line come back as "".
    port.SetTimeOut(300);
    ASSERT_EQ(port.Open("COM8"), 1);
    EXPECT_EQ(tester::Ask(&port, tester::DigitalQuery()), "1");
    EXPECT_EQ(tester::Ask(&port, tester::Generator(1, 200)), "#ERR");  // spoiled once
    EXPECT_EQ(tester::Ask(&port, tester::Generator(1, 200)), "#GOK");
    EXPECT_EQ(tester::Ask(&port, tester::Power(0, 1)), "");           // never answered
    // The reply to DialStart is not checked; only the number read back afterwards matters.
    tester::Ask(&port, tester::DialStart());
    EXPECT_EQ(tester::Ask(&port, tester::DialQuery()), "555#");
    EXPECT_EQ(tester::Ask(&port, tester::Route(2)), "#ROK");
    EXPECT_EQ(tester::Ask(&port, tester::Identify()), "?>");  // the instrument's fault, once
    EXPECT_EQ(tester::Ask(&port, tester::Identify()), "SIM,DMM,77,4.2");
    // The identity is followed by the "=>" prompt; reading it here keeps it from being taken for
    // the release reply.
    EXPECT_EQ(port.ReadLine(), "=>");
    EXPECT_EQ(tester::Ask(&port, tester::Release()), "#ROK");
    port.Close();
    unsetenv("LUMORA_COM8");

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    // exists() follows the link, and isSymLink() also catches a link whose target has gone, so
    // together they require the link itself to be gone.
    EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink());
}

// Runs "lumora-sim tester" with `options` and asks it `line` on COM8: the reply, and the time of
// the quickest of a few exchanges.
struct TSimRun {
    // The reply to the last timed exchange.
    AnsiString reply;
    // The shortest of the five timed exchanges, in milliseconds.
    double ms;
};
TSimRun AskSim(const QStringList& options, const AnsiString& line) {
    QTemporaryDir dir;
    const QString link = dir.filePath("tester");
    QProcess sim;
    sim.start(LUMORA_SIM_PROGRAM, QStringList{"tester", "--link", link} + options);
    // A program that did not start gives a reply text the caller's comparison will show, instead
    // of aborting.
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) return {"(not started)", 0};
    setenv("LUMORA_COM8", link.toLocal8Bit().constData(), 1);
    TLineCom port;
    port.SetTimeOut(300);
    TSimRun run{"(no port)", 0};
    if (port.Open("COM8") == 1) {
        tester::Ask(&port, line);  // the first exchange also wakes the program up
        // Starting at 1e9 ensures the first timed exchange becomes the minimum.
        run.ms = 1e9;
        // Taking the minimum of five exchanges keeps scheduling delays on the test machine out of
        // the measured time.
        for (int i = 0; i < 5; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            run.reply = tester::Ask(&port, line);
            run.ms = std::min(run.ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    // Close runs whether or not Open succeeded.
    port.Close();
    unsetenv("LUMORA_COM8");
    sim.terminate();
    sim.waitForFinished(5000);
    return run;
}

TEST(SimProgramTest, TesterSwitchedOffOrPacedFromTheCommandLine) {
    const TSimRun silent = AskSim({"--silent"}, tester::DigitalQuery());
    EXPECT_EQ(silent.reply, "");
    EXPECT_GE(silent.ms, 300);  // every exchange waited out the port's time-out
    // "#C?" CR (4 characters, the box answers at the CR) and "0" CR LF (3) at 9600 baud.
    const TSimRun paced = AskSim({"--paced"}, tester::DigitalQuery());
    EXPECT_EQ(paced.reply, "0");
    // 7 characters × 10 bits × 1000 / 9600 baud ≈ 7.29 ms as the floor, plus a 20 ms margin as the
    // ceiling.
    EXPECT_GE(paced.ms, 7 * 10 * 1000.0 / 9600);
    EXPECT_LT(paced.ms, 7 * 10 * 1000.0 / 9600 + 20);
}

TEST(SimProgramTest, TheQBusDeviceIsSetFromTheCommandLine) {
    const struct {
        QStringList options;
        AnsiString line;
        const char* reply;
    } cases[] = {
        {{"--qbus-box", "42"}, tester::QBusBoxID(), "42"},
        {{"--qbus-soft", "QB-9.99 "}, tester::QBusSoftVersion(), "QB-9.99 "},
        {{"--qbus-drv", "12"}, tester::QBusDriverVersion(), "12"},
        {{"--qbus-connect-after", "100"}, tester::QBusQuery(), "0"},
        {{"--qbus-absent"}, tester::QBusBeep(1), "#QERR"},
        {{"--fault", "#QAS=text:#QBUSY"}, tester::QBusSpeaker(true), "#QBUSY"},
        {{"--fault", "#QAS=text:#QBUSY"}, tester::QBusRadioMute(true), "#QOK"},
    };
    // Every case starts its own program. The same "#QAS" text fault spoils the speaker line but
    // leaves the radio-mute line answered normally.
    for (const auto& k : cases) EXPECT_EQ(AskSim(k.options, k.line).reply, k.reply) << k.options.join(' ').toStdString();
}

// Every value that does not parse is refused with the option's name, by every device.
TEST(SimProgramTest, BadOptionsAreRefusedNamingTheOption) {
    // The named option is not always the one given: "--listen" without further options is refused
    // naming "--voices".
    const struct { QStringList args; const char* says; } bad[] = {
        {{"tester", "--fault", "#G=sometimes"}, "--fault"},  {{"tester", "--fault", "#G=late:x"}, "--fault"},
        {{"tester", "--instrument", "0=X"}, "--instrument"}, {{"tester", "--nope"}, "--nope"},
        {{"tester", "--baud", "1234"}, "--baud"},            {{"tester", "--digital", "2"}, "--digital"},
        {{"board", "--wrong-echo", "abc"}, "--wrong-echo"},  {{"board", "--auto-edit", "-5"}, "--auto-edit"},
        {{"board", "--late-echo", "0"}, "--late-echo"},      {{"board", "--announce-late"}, "--announce-late"},
        {{"gps", "--duration", "abc"}, "--duration"},        {{"gps", "--record", "1e3"}, "--record"},
        {{"gps", "--rate", "11"}, "--rate"},                 {{"nodevice"}, "nodevice"},
        {{"tester", "--fault", "#G=none*x"}, "--fault"},     {{"tester", "--delay", "-5"}, "--delay"},
        {{"tester", "--instrument-fault", "0=none"}, "--instrument-fault"},
        {{"tester", "--instrument-fault", "3=sometimes"}, "--instrument-fault"},
        {{"tester", "--instrument-fault", "3"}, "--instrument-fault"},
        {{"tester", "--qbus-box", "256"}, "--qbus-box"},     {{"tester", "--dial-fault", "misheard:0"}, "--dial-fault"},
        {{"tester", "--dial-fault", "sometimes"}, "--dial-fault"}, {{"tester", "--listen", "/tmp/x"}, "--voices"},
        {{"avr910", "--baud", "abc"}, "--baud"},             {{"avr910", "--part", "zz"}, "--part"},
        {{"avr910", "--slow", "0"}, "--slow"},               {{"avr910", "--signature", "1E94"}, "--signature"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess sim;
        sim.start(LUMORA_SIM_PROGRAM, c.args);
        ASSERT_TRUE(sim.waitForFinished(5000));
        // Exit code 2 means an option was refused.
        EXPECT_EQ(sim.exitCode(), 2);
        EXPECT_TRUE(sim.readAllStandardError().contains(c.says));
    }
}

TEST(SimProgramTest, EachDeviceNamesItselfInItsHelp) {
    for (const char* device : {"board", "tester", "gps", "avr910"}) {
        QProcess sim;
        sim.start(LUMORA_SIM_PROGRAM, {device, "--help"});
        ASSERT_TRUE(sim.waitForFinished(5000));
        EXPECT_EQ(sim.exitCode(), 0) << device;
        // Help exits with code 0 and starts stdout with the usage line for that device.
        EXPECT_TRUE(sim.readAllStandardOutput().startsWith(QByteArray("usage: lumora-sim ") + device + " [options]")) << device;
    }
}

// --link replaces a link left by an earlier run, and nothing else: before, it unlinked a file
// at that path, and the data was gone when the simulator stopped.
TEST(SimProgramTest, ALinkNeverReplacesAFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("notes.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me\n");
    }
    for (const char* device : {"board", "tester", "gps", "avr910"}) {
        QStringList args{device, "--link", file};
        // The board is started with --no-window.
        if (QByteArray(device) == "board") args << "--no-window";
        QProcess sim;
        sim.start(LUMORA_SIM_PROGRAM, args);
        ASSERT_TRUE(sim.waitForFinished(5000)) << device;
        // A path that is not a symbolic link ends the program with code 1, not the 2 used for
        // refused options.
        EXPECT_EQ(sim.exitCode(), 1) << device;
        EXPECT_TRUE(sim.readAllStandardError().contains("not a symbolic link")) << device;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << device;
        EXPECT_EQ(f.readAll(), "keep me\n") << device;
    }
    // A stale link is replaced.
    const QString link = dir.filePath("port");
    // A dangling link stands for one left behind by an earlier run.
    ASSERT_TRUE(QFile::link("/nonexistent", link));
    QProcess sim;
    sim.start(LUMORA_SIM_PROGRAM, {"tester", "--link", link});
    ASSERT_TRUE(sim.waitForReadyRead(5000));
    // The new link points at a pseudo-terminal.
    EXPECT_TRUE(QFileInfo(link).symLinkTarget().startsWith("/dev/pts/"));
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
}

// The board program prints what it stored as UTF-8, whatever code page the bytes were in.
TEST(SimProgramTest, TheBoardPrintsItsStoredMessageAsUtf8) {
    QTemporaryDir dir;
    const QString link = dir.filePath("board");
    QProcess sim;
    sim.start(LUMORA_SIM_PROGRAM, {"board", "--link", link, "--auto-edit", "0", "--no-window"});
    ASSERT_TRUE(sim.waitForReadyRead(5000));
    setenv("LUMORA_COM8", link.toLocal8Bit().constData(), 1);
    TCom port;
    ASSERT_EQ(port.Open("COM8"), 1);
    // Pos returns 0 when the text is absent, so this waits for the board's first line to name its
    // edit mode.
    EXPECT_NE(port.ReadLine().Pos("Tryb edycji"), 0);
    // Windows-1250 bytes as the board receives them, a line break among them.
    port.Write("żółw\r\nx"_ansi + "     \x1b");
    QByteArray out;
    // Polls up to 50 times at 100 ms, about 5 s, until the board reports what it stored.
    for (int i = 0; i < 50 && !out.contains("stored:"); ++i) {
        sim.waitForReadyRead(100);
        out += sim.readAllStandardOutput();
    }
    port.Close();
    unsetenv("LUMORA_COM8");
    // The stored CR LF is printed as the escaped text \r\n inside the quotes.
    EXPECT_TRUE(QString::fromUtf8(out).contains(QString::fromUtf8("stored: \"żółw\\r\\nx\""))) << out.toStdString();
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
}

}  // namespace

namespace {

// Sends a control line to the running simulator and returns its one-line answer.
std::string Control(QProcess& sim, const char* line) {
    sim.write(line);
    sim.write("\n");
    // A missing answer becomes a text that shows up in the caller's comparison.
    if (!sim.waitForReadyRead(5000)) return "(no answer)";
    return QString::fromUtf8(sim.readLine()).trimmed().toStdString();
}

TEST(SimProgramTest, WiringFaultsAndTheControlChannel) {
    QTemporaryDir dir;
    const QString link = dir.filePath("tester");
    QProcess sim;
    // The loopback wiring starts unpowered; "#P?" gets the text " 20 " once; the exact "#Z21" line
    // is spoiled once.
    sim.start(LUMORA_SIM_PROGRAM, {"tester", "--link", link, "--wiring", "loopback,powered:0", "--reset-ms", "5",
                                   "--fault", "#P?=text: 20 *1", "--fault", "#Z21=wrong@1*1"});
    ASSERT_TRUE(sim.waitForStarted(5000));
    ASSERT_TRUE(sim.waitForReadyRead(5000));
    EXPECT_EQ(QString::fromUtf8(sim.readLine()).trimmed(), link);

    setenv("LUMORA_COM7", link.toLocal8Bit().constData(), 1);
    TLineCom port;
    port.SetTimeOut(300);
    ASSERT_EQ(port.Open("COM7"), 1);
    // Unpowered, the unit reads 0 whatever is driven; powered, it echoes the outputs.
    EXPECT_EQ(tester::Ask(&port, tester::DigitalSet(true)), "#COK");
    EXPECT_EQ(tester::Ask(&port, tester::DigitalQuery()), "0");
    // Power(0, 1) powers the unit; after that the digital output is echoed back.
    EXPECT_EQ(tester::Ask(&port, tester::Power(0, 1)), "#ZOK");
    EXPECT_EQ(tester::Ask(&port, tester::DigitalQuery()), "1");
    EXPECT_EQ(tester::Ask(&port, tester::PulseSet(9)), "#POK");
    EXPECT_EQ(tester::Ask(&port, tester::PulseQuery()), " 20 ");  // the text fault, once
    EXPECT_EQ(tester::Ask(&port, tester::PulseQuery()), "9");
    // One exact line, its second reply spoiled; other lines of the head untouched.
    EXPECT_EQ(tester::Ask(&port, tester::Power(2, 1)), "#ZOK");
    EXPECT_EQ(tester::Ask(&port, tester::Power(2, 0)), "#ZOK");
    // Only exact "#Z21" lines are counted: the Power(2, 0) line in between did not use up the
    // fault.
    EXPECT_EQ(tester::Ask(&port, tester::Power(2, 1)), "#ERR");
    EXPECT_EQ(tester::Ask(&port, tester::Power(2, 1)), "#ZOK");

    // The state line reflects what was driven: digital-out 1, pulse-out 9, and power entries 0 and
    // 2 switched on.
    EXPECT_EQ(Control(sim, "state"),
              "channel=0 locked=0 digital-out=1 pulse-out=9 analog=0 voltage=0 module=0 pin1=0 pin2=0 bus=Z "
              "generator=0,0,0,0 load=0,0 supply=0 power=1,0,1,0,0,0,0,0 digital-in=1 pulses-in=9 "
              "wiring=loopback,powered:0");
    // stuck:0 forces the digital input to 0 even though the output is 1.
    EXPECT_EQ(Control(sim, "set wiring stuck:0"), "ok");
    EXPECT_EQ(tester::Ask(&port, tester::DigitalQuery()), "0");
    EXPECT_EQ(Control(sim, "set wiring fixed"), "ok");
    // Sets the pulse input directly, overriding the echoed 9.
    EXPECT_EQ(Control(sim, "set pulses 4"), "ok");
    EXPECT_EQ(tester::Ask(&port, tester::PulseQuery()), "4");
    // A fault added at run time with *1 leaves one query unanswered.
    EXPECT_EQ(Control(sim, "fault #C?=none*1"), "ok");
    EXPECT_EQ(tester::Ask(&port, tester::DigitalQuery()), "");
    EXPECT_EQ(Control(sim, "fault #B=wrong"), "ok");
    // Clearing removes "#B=wrong" before it ever fires, so Bus(1) is still acknowledged.
    EXPECT_EQ(Control(sim, "fault clear"), "ok");
    EXPECT_EQ(tester::Ask(&port, tester::Bus(1)), "#BOK");
    EXPECT_EQ(tester::Ask(&port, tester::Reset()), "End Reset");
    for (const char* bad : {"set wiring sideways", "set pulses 16", "fault #B=maybe", "explode"})
        EXPECT_EQ(Control(sim, bad).rfind("error: ", 0), 0u) << bad;
    port.Close();
    unsetenv("LUMORA_COM7");

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    // The control errors did not stop the program; it still exits with 0.
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(SimProgramTest, BadWiringIsRefused) {
    QProcess sim;
    // powered:9 is refused at start-up with the same exit code 2 as other bad options.
    sim.start(LUMORA_SIM_PROGRAM, {"tester", "--wiring", "powered:9"});
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitCode(), 2);
}

}  // namespace
