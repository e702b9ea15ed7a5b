// Low latency on open (the driver's flag and an adapter's latency timer in sysfs, through a
// stand-in driver and a fake sysfs tree), port names that are links, and the ports file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <linux/serial.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "TestSupport.h"
#include "core/Pty.h"
#include "platform/SerialDevice.h"
#include "platform/SerialDriver.h"
#include "platform/Settings.h"
#include "serial/LineCom.h"

using namespace lumora;
using lumora::sim::TPty;

namespace {

// A driver whose flag call is scripted; the sysfs part is the system's, on the fake tree.
class TScriptedDriver : public TSerialDriver {
public:
    int getError = 0;      // GetFlags fails with this
    int setError = 0;      // SetFlags fails with this
    bool shows = true;     // a flag that is set reads back
    int writeError = 0;    // WriteAttribute fails with this
    int flags = 0x40;      // what the driver holds (some other flag on)
    int gets = 0, sets = 0, writes = 0;

    int GetFlags(int, int& f) override {
        ++gets;
        if (getError) return getError;
        f = flags;
        return 0;
    }
    int SetFlags(int, int f) override {
        ++sets;
        if (setError) return setError;
        if (shows) flags = f;
        return 0;
    }
    int WriteAttribute(const std::string& path, const std::string& text) override {
        ++writes;
        return writeError ? writeError : TSerialDriver::WriteAttribute(path, text);
    }
};

class LowLatencyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sysfs.isValid());
        setenv("LUMORA_SYSFS_ROOT", sysfs.path().toLocal8Bit().constData(), 1);
        unsetenv("LUMORA_LOW_LATENCY");
        struct stat st {};
        ASSERT_EQ(::stat(pty.Path().c_str(), &st), 0);
        timerPath = sysfs.path() + QString("/dev/char/%1:%2/device/latency_timer").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
    }
    void TearDown() override {
        unsetenv("LUMORA_SYSFS_ROOT");
        unsetenv("LUMORA_LOW_LATENCY");
        SetLowLatencyWanted(true);
    }
    // The adapter's latency timer attribute for the pseudo-terminal, as ftdi_sio would show it.
    void MakeTimer(const char* text, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(timerPath).path()));
        QFile f(timerPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        ASSERT_TRUE(f.setPermissions(permissions));
    }
    std::string Timer() {
        QFile f(timerPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "(none)";
    }

    QTemporaryDir sysfs;
    TPty pty;
    QString timerPath;
    TScriptedDriver driver;
};

// The driver's flag: asked on open, put back on close when it was changed; whatever the driver
// says, the open succeeds and says nothing to the operator.
TEST_F(LowLatencyTest, TheDriversFlagIsAskedAndPutBack) {
    struct TCase {
        const char* name;
        int getError, setError;
        bool shows, alreadyOn;
        TLowLatencyState state;
        bool flagWhileOpen;
        int setsAfterClose;  // SetFlags calls in all, after close
    };
    const TCase cases[] = {
        {"granted", 0, 0, true, false, TLowLatencyState::Granted, true, 2},
        {"already on", 0, 0, true, true, TLowLatencyState::Granted, true, 0},
        {"taken, not shown", 0, 0, false, false, TLowLatencyState::Asked, false, 2},
        {"refused", 0, EPERM, true, false, TLowLatencyState::Refused, false, 1},
        {"set fails", 0, EIO, true, false, TLowLatencyState::Failed, false, 1},
        {"get fails", EIO, 0, true, false, TLowLatencyState::Failed, false, 0},
        {"no such call", ENOTTY, 0, true, false, TLowLatencyState::NotSupported, false, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        driver = TScriptedDriver{};
        driver.getError = c.getError;
        driver.setError = c.setError;
        driver.shows = c.shows;
        if (c.alreadyOn) driver.flags |= ASYNC_LOW_LATENCY;
        {
            TSerialDevice device(&driver);
            ASSERT_TRUE(device.Open(pty.Path())) << device.ErrorText().ToUtf8();
            EXPECT_TRUE(device.ErrorText().IsEmpty());
            EXPECT_EQ(device.LowLatency().State, c.state) << LowLatencyStateName(device.LowLatency().State);
            EXPECT_EQ(device.LowLatency().Flag, c.flagWhileOpen);
            EXPECT_EQ((driver.flags & ASYNC_LOW_LATENCY) != 0, c.flagWhileOpen || c.alreadyOn);
            const bool explained = c.state == TLowLatencyState::Refused || c.state == TLowLatencyState::Failed;
            EXPECT_EQ(!device.LowLatency().Detail.empty(), explained) << device.LowLatency().Detail;
            // The port works as any other.
            EXPECT_TRUE(device.Write("x", 1, 1000));
            EXPECT_EQ(pty.ReadExactly(1, 2000), "x");
        }
        EXPECT_EQ(driver.sets, c.setsAfterClose);
        EXPECT_EQ((driver.flags & ASYNC_LOW_LATENCY) != 0, c.alreadyOn) << "left as found";
        EXPECT_NE(driver.flags & 0x40, 0) << "other flags kept";
    }
}

// The setting that turns it off: nothing is asked of the driver and the timer stays.
TEST_F(LowLatencyTest, TurnedOffNothingIsAsked) {
    MakeTimer("16\n");
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how == 0 ? "LUMORA_LOW_LATENCY=off" : "SetLowLatencyWanted(false)");
        if (how == 0)
            setenv("LUMORA_LOW_LATENCY", "off", 1);
        else
            SetLowLatencyWanted(false);
        driver = TScriptedDriver{};
        TSerialDevice device(&driver);
        ASSERT_TRUE(device.Open(pty.Path()));
        EXPECT_EQ(device.LowLatency().State, TLowLatencyState::Off);
        EXPECT_EQ(Timer(), "16\n");
        device.Close();
        EXPECT_EQ(driver.gets + driver.sets + driver.writes, 0);
        unsetenv("LUMORA_LOW_LATENCY");
        SetLowLatencyWanted(true);
    }
    for (const char* on : {"1", "on", "yes"}) {
        setenv("LUMORA_LOW_LATENCY", on, 1);
        EXPECT_TRUE(LowLatencyWanted()) << on;
    }
}

// An FTDI adapter's latency timer: set to 1 ms while the port is open, put back on close; a
// timer that cannot be written, or reads as garbage, is left as it is.
TEST_F(LowLatencyTest, TheAdaptersLatencyTimerIsSetAndPutBack) {
    const QFile::Permissions writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    struct TCase {
        const char* name;
        const char* timer;
        QFile::Permissions permissions;
        int writeError;
        bool flagSupported;
        TLowLatencyState state;
        const char* whileOpen;
        int before;
    };
    const TCase cases[] = {
        {"writable", "16\n", writable, 0, false, TLowLatencyState::Granted, "1", 16},
        {"already 1 ms", "1\n", readOnly, 0, false, TLowLatencyState::Granted, "1\n", 1},
        {"read-only", "16\n", readOnly, 0, false, TLowLatencyState::Refused, "16\n", 16},
        {"refused by the driver", "16\n", writable, EACCES, false, TLowLatencyState::Refused, "16\n", 16},
        {"write fails", "16\n", writable, EIO, false, TLowLatencyState::Failed, "16\n", 16},
        {"garbage", "sixteen\n", writable, 0, false, TLowLatencyState::Failed, "sixteen\n", -1},
        {"empty", "", writable, 0, false, TLowLatencyState::Failed, "", -1},
        // ftdi_sio as a user who is not root: the flag goes through, the attribute does not.
        {"flag granted, timer read-only", "16\n", readOnly, 0, true, TLowLatencyState::Granted, "16\n", 16},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeTimer(c.timer, c.permissions);
        driver = TScriptedDriver{};
        driver.getError = c.flagSupported ? 0 : ENOTTY;
        driver.writeError = c.writeError;
        TSerialDevice device(&driver);
        ASSERT_TRUE(device.Open(pty.Path())) << device.ErrorText().ToUtf8();
        EXPECT_EQ(device.LowLatency().State, c.state) << LowLatencyStateName(device.LowLatency().State) << " " << device.LowLatency().Detail;
        EXPECT_EQ(device.LowLatency().TimerBefore, c.before);
        EXPECT_EQ(Timer(), c.whileOpen);
        device.Close();
        // Put back as found (the number rewritten when it was changed).
        EXPECT_EQ(QString::fromStdString(Timer()).trimmed(), QString(c.timer).trimmed());
        QFile(timerPath).setPermissions(writable);
    }
}

// A port without a timer (no such attribute) is not an error, and no timer is made.
TEST_F(LowLatencyTest, APortWithoutEitherIsLeftAlone) {
    TSerialDevice device;  // the system driver: a pseudo-terminal has no TIOCGSERIAL
    ASSERT_TRUE(device.Open(pty.Path()));
    EXPECT_EQ(device.LowLatency().State, TLowLatencyState::NotSupported);
    EXPECT_EQ(device.LowLatency().TimerBefore, -1);
    EXPECT_TRUE(device.LowLatency().Detail.empty());
    device.Close();
    EXPECT_FALSE(QFile::exists(timerPath));
}

// Opening again puts back what the first open changed before asking anew.
TEST_F(LowLatencyTest, OpeningAgainPutsBackFirst) {
    MakeTimer("16\n");
    driver.getError = ENOTTY;
    TSerialDevice device(&driver);
    ASSERT_TRUE(device.Open(pty.Path()));
    EXPECT_EQ(Timer(), "1");
    ASSERT_TRUE(device.Open(pty.Path()));
    EXPECT_EQ(device.LowLatency().TimerBefore, 16);
    device.Close();
    EXPECT_EQ(Timer(), "16");
}

// An adapter unplugged while open took its timer with it: close writes nothing back (the
// device number may be another adapter's by then).
TEST_F(LowLatencyTest, AGoneDeviceIsNotWrittenBack) {
    MakeTimer("16\n");
    driver.getError = ENOTTY;
    TSerialDevice device(&driver);
    ASSERT_TRUE(device.Open(pty.Path()));
    ASSERT_EQ(Timer(), "1");
    pty.CloseFar();
    ASSERT_TRUE(device.Gone());
    device.Close();
    EXPECT_EQ(driver.writes, 1);
    EXPECT_EQ(Timer(), "1");
}

TEST(SysfsNumberTest, OnlyAWholeNumberInRange) {
    const struct {
        const char* text;
        int value;
    } cases[] = {{"16\n", 16}, {"1", 1}, {"0\n", 0}, {"255\n", 255}, {"256\n", -1}, {"", -1}, {"\n", -1}, {"-1\n", -1},
                 {"1 6\n", -1}, {"0x10\n", -1}, {"99999999999999999999\n", -1}, {" 16\n", -1}};
    for (const auto& c : cases) EXPECT_EQ(ParseAttributeNumber(c.text, 255), c.value) << c.text;
}

// ---- names ---------------------------------------------------------------------------------

class PortLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(dir.filePath("serial/by-id")));
        link = dir.filePath("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").toStdString();
        ASSERT_EQ(::symlink(pty.Path().c_str(), link.c_str()), 0);
    }
    void TearDown() override { unsetenv("LUMORA_COM5"); }
    QTemporaryDir dir;
    TPty pty;
    std::string link;
};

// A udev name (a link) opens the device it leads to, and messages name both.
TEST_F(PortLinkTest, ALinkOpensAndMessagesNameItsDevice) {
    setenv("LUMORA_COM5", link.c_str(), 1);
    const std::string shown = "COM5 (" + link + " -> " + pty.Path() + ")";
    TSerialDevice first;
    ASSERT_TRUE(first.OpenPort("com5")) << first.ErrorText().ToUtf8();
    EXPECT_EQ(first.Path(), link);
    EXPECT_EQ(first.Description(), shown);
    ASSERT_TRUE(first.Write("ok", 2, 1000));
    EXPECT_EQ(pty.ReadExactly(2, 2000), "ok");

    // Busy: the text names the COM name, the link and the device.
    TSerialDevice second;
    EXPECT_FALSE(second.OpenPort("COM5"));
    EXPECT_EQ(second.LastOpenFailure(), TSerialDevice::OpenFailure::Busy);
    EXPECT_NE(second.ErrorText().ToUtf8().find(shown), std::string::npos) << second.ErrorText().ToUtf8();

    // The same through the line component.
    TLineCom line;
    line.SetFNazwa("COM5");
    EXPECT_EQ(line.Open(), 0);
    EXPECT_NE(line.LastErrorText().ToUtf8().find(shown), std::string::npos) << line.LastErrorText().ToUtf8();
    first.Close();
    ASSERT_EQ(line.Open(), 1) << line.LastErrorText().ToUtf8();
    EXPECT_EQ(line.DeviceDescription(), shown);
}

// The adapter unplugged: udev removes its link, and the text names the link that is missing.
TEST_F(PortLinkTest, AMissingLinkIsNamed) {
    ::unlink(link.c_str());
    setenv("LUMORA_COM5", link.c_str(), 1);
    TSerialDevice device;
    EXPECT_FALSE(device.OpenPort("COM5"));
    EXPECT_EQ(device.LastOpenFailure(), TSerialDevice::OpenFailure::NoDevice);
    EXPECT_NE(device.ErrorText().ToUtf8().find("COM5 (" + link + ")"), std::string::npos) << device.ErrorText().ToUtf8();
}

TEST(PortDescriptionTest, NameAndPathAndWhereALinkLeads) {
    QTemporaryDir dir;
    const std::string link = dir.filePath("link").toStdString();
    ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
    EXPECT_EQ(PortDescription("COM3", "/dev/null"), "COM3 (/dev/null)");
    EXPECT_EQ(PortDescription("/dev/null", "/dev/null"), "/dev/null");
    EXPECT_EQ(PortDescription("COM3", link), "COM3 (" + link + " -> /dev/null)");
    EXPECT_EQ(PortDescription(link, link), link + " -> /dev/null");
    EXPECT_EQ(PortDescription("COM3", "/nonexistent/x"), "COM3 (/nonexistent/x)");
}

TEST(PortsFileTest, LinesMapComNamesToPaths) {
    const char* text =
        "# station 4\r\n"
        "COM1=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\r\n"
        "com2 /dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0\n"
        "  COM3 =  /dev/serial/by-id/usb-Maker_Box_SN=42-if00  \n"
        "COM4 /dev/serial/by-id/usb-Maker_Box_SN=43-if00\n"
        "COM5\t=\t/dev/ttyACM0\n"
        "COM1=/dev/ttyUSB9\n"  // a second line for COM1: the first wins
        "COM0=/dev/ttyS0\nCOM257=/dev/ttyS0\nCOM05=/dev/ttyS0\nCOMX=/dev/ttyS0\nCOM6=\nCOM7\n=/dev/ttyS0\n"
        "#COM8=/dev/ttyS7\n";
    const std::map<int, std::string> expected = {
        {1, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"},
        {2, "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"},
        {3, "/dev/serial/by-id/usb-Maker_Box_SN=42-if00"},
        {4, "/dev/serial/by-id/usb-Maker_Box_SN=43-if00"},
        {5, "/dev/ttyACM0"},
    };
    EXPECT_EQ(ParsePortsFile(text), expected);

    QFile ports(QString::fromStdString(PortsFilePath()));
    ASSERT_TRUE(ports.open(QIODevice::WriteOnly));
    ports.write(text);
    ports.close();
    setenv("LUMORA_COM2", "/tmp/sim-tester", 1);
    EXPECT_EQ(ComPortPath("COM4"), "/dev/serial/by-id/usb-Maker_Box_SN=43-if00");
    EXPECT_EQ(ComPortPath("COM2"), "/tmp/sim-tester");
    EXPECT_EQ(ComPortPath("COM6"), "/dev/ttyS5");
    const std::vector<TComMapping> mappings = ComMappings();
    ASSERT_EQ(mappings.size(), 5u);
    EXPECT_EQ(mappings[1].Number, 2);
    EXPECT_EQ(mappings[1].Path, "/tmp/sim-tester");
    EXPECT_EQ(mappings[1].Source, "LUMORA_COM2");
    EXPECT_EQ(mappings[2].Source, "ports file");
    unsetenv("LUMORA_COM2");
    QFile::remove(ports.fileName());
}

}  // namespace
