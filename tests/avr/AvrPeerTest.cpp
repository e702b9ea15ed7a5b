// avrdude (its "avr910" programmer) and TAvrIsp on the same simulated programmer: what one
// writes, the other reads back exactly. And the programmer behind the tester box.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <random>

#include "avr/AvrIsp.h"
#include "serial/LineCom.h"
#include "testing/TesterProtocol.h"

namespace lumora::test {
namespace {

// Runs the simulator program with the given arguments and keeps it alive for the object's
// lifetime. The first line the simulator prints is kept as the port path.
class SimProcess {
public:
    explicit SimProcess(const QStringList& args) {
        process_.start(LUMORA_SIM_PROGRAM, args);
        // Waits up to 5 s for the start and 5 s more for the first output line. If either wait
        // fails, path_ stays empty, and the fixtures assert that it is not empty before using it.
        if (process_.waitForStarted(5000) && process_.waitForReadyRead(5000)) path_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~SimProcess() {
        // Asks the simulator to stop, then waits up to 5 s for it to exit.
        process_.terminate();
        process_.waitForFinished(5000);
    }
    const QString& Path() const { return path_; }

private:
    QProcess process_;
    QString path_;
};

std::string RandomBytes(std::size_t n, unsigned seed) {
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. Each byte is
    // the low 8 bits of one Mersenne Twister draw.
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
}

bool WriteBin(const QString& path, const std::string& bytes) {
    QFile f(path);
    // True only if the file opened and every byte was written. A short write counts as failure.
    return f.open(QIODevice::WriteOnly) && f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

// avrdude's exit code; its output on failure.
int Avrdude(const QString& port, const QStringList& ops, std::string* output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Always uses the avr910 programmer at 38400 baud with part m16. Each operation in ops becomes
    // its own "-U" argument.
    QStringList args{"-c", "avr910", "-P", port, "-b", "38400", "-p", "m16"};
    for (const QString& op : ops) args << "-U" << op;
    p.start("avrdude", args);
    // After a two-minute wait with no exit, -1 is returned instead of an avrdude exit code.
    if (!p.waitForFinished(120000)) return -1;
    // Both channels are merged, so avrdude's diagnostics on stderr are included in the output
    // text.
    if (output) *output = p.readAll().toStdString();
    return p.exitCode();
}

// The members are built in declaration order. dir therefore exists before sim's argument list
// calls dir.filePath.
class AvrdudePeer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(sim.Path().isEmpty());
        // The port name "COM6" given to the line below is looked up through this variable, which
        // points at the simulator's port.
        setenv("LUMORA_COM6", sim.Path().toLocal8Bit().constData(), 1);
        line.SetFNazwa("COM6");
        line.SetFBaudRate(38400);
        line.SetTimeOut(200);
        isp.SetRSTimeOut(1);
        isp.SetRSProgTimeOut(1);
        isp.SetProcesor("ATMEGA16");
    }
    void TearDown() override { unsetenv("LUMORA_COM6"); }
    QString File(const char* name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    // The simulator places its link inside the temporary folder, so it goes away with the fixture.
    SimProcess sim{{"avr910", "--link", dir.filePath("avr910"), "--part", "m16", "--instant"}};
    TLineCom line;
    TAvrIsp isp;
};

TEST_F(AvrdudePeer, AvrIspReadsBackWhatAvrdudeWrote) {
    // The flash image is 100 bytes short of the chip's 16384. The test then expects the unwritten
    // tail to read back as 0xFF (see the resize below). ":r" means raw binary, and ":m" gives the
    // fuse and lock values inline.
    std::string flash = RandomBytes(16384 - 100, 1), eeprom = RandomBytes(512, 2);
    ASSERT_TRUE(WriteBin(File("f.bin"), flash));
    ASSERT_TRUE(WriteBin(File("e.bin"), eeprom));
    std::string out;
    ASSERT_EQ(Avrdude(sim.Path(), {"flash:w:" + File("f.bin") + ":r", "eeprom:w:" + File("e.bin") + ":r", "lfuse:w:0xE4:m",
                                   "hfuse:w:0xC9:m", "lock:w:0xFC:m"}, &out), 0) << out;

    // The programmer has to be initialised on the line and opened before any read.
    ASSERT_EQ(isp.InitProgramator(&line), 0) << isp.GetErrorName().ToUtf8();
    ASSERT_EQ(isp.OpenProgramator(), 0);
    ASSERT_EQ(isp.ReadFlash(), 0) << isp.GetErrorName().ToUtf8();
    // Pads the expected image to the full 16 KiB with 0xFF, the value expected in the bytes
    // avrdude never wrote.
    flash.resize(16384, '\xFF');
    EXPECT_EQ(isp.GetFlash().str(), flash);
    ASSERT_EQ(isp.ReadEeprom(), 0);
    EXPECT_EQ(isp.GetEeprom().str(), eeprom);
    ASSERT_EQ(isp.ReadLockFuse(), 0);
    EXPECT_EQ(isp.GetFuseBuf(), 0xE4);
    EXPECT_EQ(isp.GetHighFuseBuf(), 0xC9);
    EXPECT_EQ(isp.GetLockBuf(), 0xFC);
}

TEST_F(AvrdudePeer, AvrdudeVerifiesWhatAvrIspWrote) {
    const std::string flash = RandomBytes(12000, 3), eeprom = RandomBytes(300, 4);
    ASSERT_TRUE(WriteBin(File("f.bin"), flash));
    ASSERT_TRUE(WriteBin(File("e.bin"), eeprom));
    // TAvrIsp loads images from Intel HEX, so the raw files are converted first. The exit code of
    // avr-objcopy is not checked: a failed conversion shows up in the ReadFlashHex assertion
    // below.
    QProcess::execute("avr-objcopy", {"-I", "binary", "-O", "ihex", File("f.bin"), File("f.hex")});
    QProcess::execute("avr-objcopy", {"-I", "binary", "-O", "ihex", File("e.bin"), File("e.hex")});
    ASSERT_EQ(isp.ReadFlashHex(File("f.hex").toStdString().c_str()), 0);
    ASSERT_EQ(isp.ReadEepromHex(File("e.hex").toStdString().c_str()), 0);
    // All buffers and options are set before Program(), which carries out the whole job in one
    // call.
    isp.PutFuseBuf(0xE2);
    isp.PutHighFuseBuf(0x89);
    isp.SetEraseOption(true);
    isp.SetProgramFlashOption(true);
    isp.SetVerifyFlashOption(true);
    isp.SetProgramEepromOption(true);
    isp.SetVerifyEepromOption(true);
    isp.SetSecurityOption(true);
    isp.SetVerifySecurityOption(true);
    isp.SetDisplayProgramOK(false);
    ASSERT_EQ(isp.InitProgramator(&line), 0) << isp.GetErrorName().ToUtf8();
    ASSERT_EQ(isp.Program(), 0) << isp.GetErrorName().ToUtf8();
    // Closes the port so that avrdude can open it next.
    isp.CloseProgramator();

    std::string out;
    EXPECT_EQ(Avrdude(sim.Path(), {"flash:v:" + File("f.bin") + ":r", "eeprom:v:" + File("e.bin") + ":r", "lfuse:v:0xE2:m",
                                   "hfuse:v:0x89:m"}, &out), 0) << out;
    // A byte that differs is found by avrdude too.
    std::string changed = flash;
    // 4711 lies inside the 12000-byte image. XOR with 0x40 flips exactly one bit, so this byte is
    // certain to differ.
    changed[4711] = static_cast<char>(changed[4711] ^ 0x40);
    ASSERT_TRUE(WriteBin(File("g.bin"), changed));
    EXPECT_NE(Avrdude(sim.Path(), {"flash:v:" + File("g.bin") + ":r"}), 0);
}

// The tester hands its line to the programmer between "#L1" and "#UNLOCK_TESTER".
TEST(AvrTesterHandOver, ProgramsBehindTheTester) {
    QTemporaryDir dir;
    // This time the simulator is a tester with an m8 programmer behind it, not a bare programmer.
    SimProcess sim({"tester", "--link", dir.filePath("tester"), "--programmer", "m8"});
    ASSERT_FALSE(sim.Path().isEmpty());
    setenv("LUMORA_COM6", sim.Path().toLocal8Bit().constData(), 1);
    TLineCom line;
    line.SetTimeOut(300);
    // Open returns 1 on success.
    ASSERT_EQ(line.Open("COM6"), 1);
    EXPECT_EQ(tester::Ask(&line, tester::Lock()), "#LOK");
    // After "#LOK" the line belongs to the programmer, so the port switches to 38400 baud in char
    // mode before the programmer is initialised.
    line.SetFBaudRate(38400);
    line.SetCharMode(true);
    TAvrIsp isp;
    isp.SetRSTimeOut(1);
    isp.SetRSProgTimeOut(1);
    isp.SetDisplayProgramOK(false);
    isp.SetProgramFlashOption(true);
    isp.SetVerifyFlashOption(true);
    // Fills indexes 1 to 300, keeping only the low byte of i*7. For example, 300*7 = 2100 = 0x834
    // is stored as 0x34.
    for (int i = 1; i <= 300; ++i) isp.GetFlash()[i] = static_cast<char>(i * 7);
    ASSERT_EQ(isp.InitProgramator(&line), 0) << isp.GetErrorName().ToUtf8();
    EXPECT_EQ(isp.Program(), 0) << isp.GetErrorName().ToUtf8();
    // With programming turned off, VerifyFlash only compares the chip with the buffer.
    isp.SetProgramFlashOption(false);
    EXPECT_EQ(isp.VerifyFlash(true), 0);
    isp.CloseProgramator();
    // CloseProgramator closes the line, so it is reopened at the tester's 9600 baud in line mode
    // before the tester is spoken to again.
    ASSERT_EQ(line.Open("COM6"), 1);
    line.SetFBaudRate(9600);
    line.SetCharMode(false);
    EXPECT_EQ(tester::Ask(&line, tester::Unlock()), "#UNLOCKED");
    EXPECT_EQ(tester::Ask(&line, tester::Release()), "#ROK");
    unsetenv("LUMORA_COM6");
}

// Paced, an exchange takes at least its bytes' line time, and the simulator's floor counts it;
// bytes at another speed than the programmer's are noise to it.
TEST(AvrSimProgram, PacedRepliesKeepTheLineRate) {
    QTemporaryDir dir;
    QProcess sim;
    sim.start(LUMORA_SIM_PROGRAM, {"avr910", "--link", dir.filePath("avr"), "--part", "m8", "--paced"});
    ASSERT_TRUE(sim.waitForStarted(5000) && sim.waitForReadyRead(5000));
    // Discards the path line, since the path is already known from --link.
    sim.readLine();
    setenv("LUMORA_COM6", dir.filePath("avr").toLocal8Bit().constData(), 1);
    TLineCom line;
    line.SetFNazwa("COM6");
    line.SetTimeOut(200);
    line.SetFBaudRate(9600);
    ASSERT_EQ(line.Open(), 1);
    line.SetCharMode(true);
    // "\x1BS" sent at 9600 is the wrong speed for the programmer. These two bytes are what the
    // stderr report must count as "noise=2".
    line.Write(AnsiString("\x1BS"));
    EXPECT_EQ(line.Read(7, false), "");  // wrong speed: no answer
    line.SetFBaudRate(38400);
    line.Write(AnsiString("\x1BS"));
    EXPECT_EQ(line.Read(7, true), "AVR ISP");
    const int n = 200;
    QElapsedTimer t;
    t.start();
    char b[2];
    for (int i = 0; i < n; ++i) {
        line.WriteChar("R", 1);
        ASSERT_EQ(line.ReadChar(b, 2, true), 2);
    }
    // Each byte takes 10 bits on the line (start, 8 data, stop). That gives 200 × 3 bytes × 10 /
    // 38400 s = 156.25 ms.
    const double lineMs = n * 3 * 10 * 1000.0 / 38400;  // 'R' out, two bytes back
    EXPECT_GE(t.elapsed(), lineMs);
    line.Close();
    unsetenv("LUMORA_COM6");
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    const QString report = QString::fromUtf8(sim.readAllStandardError());
    EXPECT_TRUE(report.contains("noise=2")) << report.toStdString();
    const int at = report.indexOf("floor_us=");
    ASSERT_GE(at, 0);
    // Takes the text between "floor_us=" (9 characters) and the next space, and converts it from
    // microseconds to milliseconds.
    const double floorMs = report.mid(at + 9, report.indexOf(' ', at) - at - 9).toDouble() / 1000;
    EXPECT_GT(floorMs, lineMs);
    // The simulator's floor must exceed the pure line time, but by less than 10 ms.
    EXPECT_LT(floorMs, lineMs + 10);
}

TEST(AvrSimProgram, BadOptionsAreRefused) {
    // An unknown part, a signature option, an unknown option and a tester programmer that is not
    // accepted. Each must make the simulator exit with code 2.
    const QStringList bad[] = {{"avr910", "--part", "m9"}, {"avr910", "--signature", "1E94"}, {"avr910", "--nope"},
                               {"tester", "--programmer", "attiny13"}};
    for (const QStringList& args : bad) {
        QProcess sim;
        sim.start(LUMORA_SIM_PROGRAM, args);
        ASSERT_TRUE(sim.waitForFinished(5000));
        EXPECT_EQ(sim.exitCode(), 2) << args.join(' ').toStdString();
    }
}

// avr-isp told to use a port where nothing is: refused, and the programmer answering on COM1 never
// hears a byte (a name it cannot use was once replaced by COM1, and that chip was programmed).
TEST(AvrIspTool, APortThatIsNotThereIsRefusedAndNoOtherPortIsProgrammed) {
    QProcess sim;
    sim.start(LUMORA_SIM_PROGRAM, {"avr910", "--part", "m8"});
    ASSERT_TRUE(sim.waitForStarted(5000) && sim.waitForReadyRead(5000));
    const QString programmer = QString::fromUtf8(sim.readLine()).trimmed();
    // COM9 is mapped to a path that does not exist, and COM0 is not mapped at all. Only COM1 leads
    // to the running programmer.
    for (const char* port : {"COM9", "COM0"}) {
        SCOPED_TRACE(port);
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LUMORA_COM1", programmer);
        env.insert("LUMORA_COM9", "/nonexistent/tty");
        // The offscreen platform lets the tool create its windows without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        tool.setProcessEnvironment(env);
        tool.start(LUMORA_AVR_ISP_PROGRAM, {"--port", port, "--project", LUMORA_EXAMPLES "/blink.avr", "--erase",
                                            "--program-flash"});
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_NE(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    const std::string said = (sim.readAllStandardOutput() + sim.readAllStandardError()).toStdString();
    // The simulator's report must show that no byte ever reached the programmer on COM1.
    EXPECT_NE(said.find("bytes_in=0 "), std::string::npos) << said;
}

// Without a display: help, version and a whole job work; an unknown option is refused.
TEST(AvrIspTool, WorksWithoutADisplay) {
    QProcess sim;
    sim.start(LUMORA_SIM_PROGRAM, {"avr910", "--part", "m8"});
    ASSERT_TRUE(sim.waitForStarted(5000) && sim.waitForReadyRead(5000));
    const QString programmer = QString::fromUtf8(sim.readLine()).trimmed();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM is removed along with the display variables. The tool must therefore run
    // with no platform chosen for it.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("LUMORA_COM1", programmer);
    const struct {
        QStringList args;
        int exit;
    } cases[] = {
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{"--bogus"}, 2},
        {{"--port", "COM1", "--project", LUMORA_EXAMPLES "/blink.avr", "--erase", "--program-flash", "--verify", "--quiet"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(LUMORA_AVR_ISP_PROGRAM, c.args);
        ASSERT_TRUE(tool.waitForFinished(60000));
        // Checking for a normal exit separates a crash from a wrong exit code.
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), c.exit) << tool.readAllStandardError().toStdString();
    }
    sim.terminate();
    sim.waitForFinished(5000);
}

}  // namespace
}  // namespace lumora::test
