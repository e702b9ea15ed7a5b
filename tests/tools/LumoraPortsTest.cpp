// lumora-ports as a process: the listing on a fake sysfs and /dev holding an FTDI and a CDC-ACM
// adapter and two UART slots, and the identity probe against simulators on pseudo-terminals.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "core/Pty.h"
#include "serial/LineCom.h"

namespace {

struct TRun {
    int code = -1;
    QString out, err;
};

// The text of one port's block: from its header line to the blank line after it.
QString Block(const QString& out, const QString& header) {
    const int at = out.indexOf(QRegularExpression("(^|\\n)" + QRegularExpression::escape(header) + "[ \\n]"));
    if (at < 0) return {};
    const int start = out[at] == '\n' ? at + 1 : at;
    const int end = out.indexOf("\n\n", start);
    return out.mid(start, end < 0 ? -1 : end - start + 1);
}

class LumoraPorts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tree.isValid());
        sys = tree.filePath("sys");
        dev = tree.filePath("dev");
        config = tree.filePath("config");
        QDir().mkpath(sys + "/class/tty");
        QDir().mkpath(dev);
        QDir().mkpath(config);
    }

    void Dir(const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }
    void File(const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    void Link(const QString& path, const QString& target) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), path.toLocal8Bit().constData()), 0) << path.toStdString();
    }
    // A device node as udev makes it: root:dialout, 0660. Without root (mknod) a plain file
    // stands in: the names still lead to it, only access cannot be judged.
    bool Node(const QString& name, unsigned major, unsigned minor) {
        const QByteArray path = (dev + "/" + name).toLocal8Bit();
        if (::mknod(path.constData(), S_IFCHR | 0660, makedev(major, minor)) != 0) {
            File(dev + "/" + name, "");
            return false;
        }
        if (const group* g = ::getgrnam("dialout")) [[maybe_unused]] int r = ::chown(path.constData(), 0, g->gr_gid);
        ::chmod(path.constData(), 0660);
        return true;
    }

    // The sysfs of an FTDI adapter (ttyUSB0), an Arduino on cdc_acm (ttyACM0), a UART (ttyS0, in
    // the serial core's layout since 6.5), a ttyS with no chip (ttyS1) and a virtual console.
    void MakeMachine() {
        const QString usb = sys + "/devices/pci0000:00/0000:00:14.0/usb1";
        // FTDI: USB device 1-2, interface 1-2:1.0, usb-serial port ttyUSB0, its tty.
        File(usb + "/1-2/idVendor", "0403\n");
        File(usb + "/1-2/idProduct", "6001\n");
        File(usb + "/1-2/manufacturer", "FTDI\n");
        File(usb + "/1-2/product", "FT232R USB UART\n");
        File(usb + "/1-2/serial", "A50285BI\n");
        File(usb + "/1-2/1-2:1.0/bInterfaceNumber", "00\n");
        Link(usb + "/1-2/1-2:1.0/driver", "../../../../../../bus/usb/drivers/ftdi_sio");
        File(usb + "/1-2/1-2:1.0/ttyUSB0/latency_timer", "16\n");
        Link(usb + "/1-2/1-2:1.0/ttyUSB0/driver", "../../../../../../../bus/usb-serial/drivers/ftdi_sio");
        File(usb + "/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0/dev", "188:0\n");
        Link(usb + "/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0/device", "../../../ttyUSB0");
        Link(sys + "/class/tty/ttyUSB0", "../../devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0");
        // Arduino: the tty hangs on the interface, whose driver is cdc_acm.
        File(usb + "/1-3/idVendor", "2341\n");
        File(usb + "/1-3/idProduct", "0043\n");
        File(usb + "/1-3/manufacturer", "Arduino (www.arduino.cc)\n");
        File(usb + "/1-3/serial", "75735353\x1b[31m\n");  // a device's text may hold anything
        File(usb + "/1-3/1-3:1.0/bInterfaceNumber", "00\n");
        Link(usb + "/1-3/1-3:1.0/driver", "../../../../../../bus/usb/drivers/cdc_acm");
        File(usb + "/1-3/1-3:1.0/tty/ttyACM0/dev", "166:0\n");
        Link(usb + "/1-3/1-3:1.0/tty/ttyACM0/device", "../../../1-3:1.0");
        Link(sys + "/class/tty/ttyACM0", "../../devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/tty/ttyACM0");
        // A 16550A: pnp device 00:00 (driver "serial"), the serial core's controller and port.
        const QString pnp = sys + "/devices/pnp0/00:00";
        Link(pnp + "/driver", "../../../bus/pnp/drivers/serial");
        Link(pnp + "/00:00:0/driver", "../../../../bus/serial-base/drivers/ctrl");
        Link(pnp + "/00:00:0/00:00:0.0/driver", "../../../../../bus/serial-base/drivers/port");
        File(pnp + "/00:00:0/00:00:0.0/tty/ttyS0/dev", "4:64\n");
        File(pnp + "/00:00:0/00:00:0.0/tty/ttyS0/type", "4\n");
        Link(pnp + "/00:00:0/00:00:0.0/tty/ttyS0/device", "../../../00:00:0.0");
        Link(sys + "/class/tty/ttyS0", "../../devices/pnp0/00:00/00:00:0/00:00:0.0/tty/ttyS0");
        // ttyS1: registered, nothing there.
        const QString platform = sys + "/devices/platform/serial8250";
        Link(platform + "/driver", "../../../bus/platform/drivers/serial8250");
        File(platform + "/tty/ttyS1/dev", "4:65\n");
        File(platform + "/tty/ttyS1/type", "0\n");
        Link(platform + "/tty/ttyS1/device", "../../../serial8250");
        Link(sys + "/class/tty/ttyS1", "../../devices/platform/serial8250/tty/ttyS1");
        // The kernel's console is on ttyS0.
        File(sys + "/devices/virtual/tty/console/active", "tty0 ttyS0\n");
        Link(sys + "/class/tty/console", "../../devices/virtual/tty/console");
        // A virtual console: no device.
        File(sys + "/devices/virtual/tty/tty0/dev", "4:0\n");
        Link(sys + "/class/tty/tty0", "../../devices/virtual/tty/tty0");
        // /dev: the nodes and udev's names.
        nodes = Node("ttyUSB0", 188, 0);
        nodes = Node("ttyACM0", 166, 0) && nodes;
        // ttyS0's node has /dev/null's numbers: whatever the tool does with it, no real port is
        // touched (it must not write to the console at all).
        nodes = Node("ttyS0", 1, 3) && nodes;
        nodes = Node("ttyS1", 4, 65) && nodes;
        Link(dev + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB0");
        Link(dev + "/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "../../ttyUSB0");
        Link(dev + "/serial/by-id/usb-Arduino__www.arduino.cc__0043_75735353-if00", "../../ttyACM0");
        Link(dev + "/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0", "../../ttyACM0");
    }

    TRun Run(const QStringList& args, const QMap<QString, QString>& extra = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (int n = 1; n <= 256; ++n) env.remove(QString("LUMORA_COM%1").arg(n));
        env.insert("LUMORA_SYSFS_ROOT", sys);
        env.insert("LUMORA_DEV_ROOT", dev);
        env.insert("LUMORA_CONFIG_DIR", config);
        for (auto it = extra.begin(); it != extra.end(); ++it) env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
        p.start(LUMORA_PORTS_PROGRAM, args);
        TRun r;
        if (!p.waitForFinished(120000)) return r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QTemporaryDir tree;
    QString sys, dev, config;
    bool nodes = false;
};

TEST_F(LumoraPorts, ListsTheAdaptersWithTheirNamesIdsAndComNames) {
    MakeMachine();
    const QString byIdFtdi = dev + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    const QString byIdAcm = dev + "/serial/by-id/usb-Arduino__www.arduino.cc__0043_75735353-if00";
    File(config + "/ports", ("# station 4\nCOM3=" + byIdFtdi + "\n").toUtf8());
    const TRun r = Run({}, {{"LUMORA_COM2", dev + "/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0"}});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const std::string out = r.out.toStdString();

    const QString ftdi = Block(r.out, dev + "/ttyUSB0");
    ASSERT_FALSE(ftdi.isEmpty()) << out;
    for (const QString& line : QStringList{"  device: USB 0403:6001, FTDI, FT232R USB UART, serial A50285BI, interface 0\n",
                                "  driver: ftdi_sio\n", QString("  by-id: " + byIdFtdi + "\n"),
                                QString("  by-path: " + dev + "/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0\n"),
                                "  latency timer: 16 ms (Lumora asks for 1 ms while it has the port open)\n",
                                QString("  COM: COM3 (ports file: " + byIdFtdi + ")\n")})
        EXPECT_TRUE(ftdi.contains(line)) << line.toStdString() << "\n" << ftdi.toStdString();

    const QString acm = Block(r.out, dev + "/ttyACM0");
    ASSERT_FALSE(acm.isEmpty()) << out;
    for (const QString& line : QStringList{"  device: USB 2341:0043, Arduino (www.arduino.cc), serial 75735353?[31m, interface 0\n",
                                "  driver: cdc_acm\n", QString("  by-id: " + byIdAcm + "\n"),
                                QString("  COM: COM2 (LUMORA_COM2: " + dev + "/serial/by-path/pci-0000:00:14.0-usb-0:3:1.0)\n")})
        EXPECT_TRUE(acm.contains(line)) << line.toStdString() << "\n" << acm.toStdString();
    EXPECT_FALSE(acm.contains("latency timer")) << "cdc_acm has none";

    const QString uart = Block(r.out, dev + "/ttyS0");
    ASSERT_FALSE(uart.isEmpty()) << out;
    EXPECT_TRUE(uart.contains("  driver: serial\n")) << uart.toStdString();
    EXPECT_TRUE(uart.contains("  COM: COM1 (default)\n")) << uart.toStdString();
    EXPECT_TRUE(uart.contains("  console: the kernel writes its console here\n")) << uart.toStdString();
    EXPECT_FALSE(ftdi.contains("console")) << ftdi.toStdString();
    const TRun probe = Run({"--probe", "--port", dev + "/ttyS0"});
    EXPECT_EQ(probe.code, 0) << probe.err.toStdString();
    EXPECT_TRUE(probe.out.contains("  identity: not asked: the kernel's console\n")) << probe.out.toStdString();

    EXPECT_FALSE(r.out.contains("ttyS1")) << "no UART behind it";
    EXPECT_FALSE(r.out.contains("tty0")) << "a virtual console";
    // Adapters first, in name order.
    EXPECT_LT(r.out.indexOf("/ttyACM0"), r.out.indexOf("/ttyS0"));
    EXPECT_LT(r.out.indexOf("/ttyS0"), r.out.indexOf("/ttyUSB0"));

    if (!nodes) GTEST_SKIP() << "device nodes need root (mknod): access not checked";
    for (const QString& block : {ftdi, acm, uart}) EXPECT_TRUE(block.contains("  access: yes\n")) << block.toStdString();
}

// An adapter with no COM name says how to give it one, by its stable name; --all shows the ttyS
// without a chip; --port shows one port.
TEST_F(LumoraPorts, UnmappedAllAndOnePort) {
    MakeMachine();
    const TRun plain = Run({});
    ASSERT_EQ(plain.code, 0) << plain.err.toStdString();
    // The lowest free COM numbers, in listing order: COM1 is ttyS0's.
    EXPECT_TRUE(Block(plain.out, dev + "/ttyACM0")
                    .contains("  COM: none (to map one, add a line \"COM2=" + dev +
                              "/serial/by-id/usb-Arduino__www.arduino.cc__0043_75735353-if00\" to " + config + "/ports)\n"))
        << plain.out.toStdString();
    EXPECT_TRUE(Block(plain.out, dev + "/ttyUSB0")
                    .contains("  COM: none (to map one, add a line \"COM3=" + dev +
                              "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\" to " + config + "/ports)\n"))
        << plain.out.toStdString();

    const TRun all = Run({"--all"});
    ASSERT_EQ(all.code, 0);
    EXPECT_TRUE(all.out.contains(dev + "/ttyS1 (no UART behind it)\n")) << all.out.toStdString();
    EXPECT_TRUE(Block(all.out, dev + "/ttyS1").contains("  COM: COM2 (default)\n")) << all.out.toStdString();

    for (const QString& port : {QString("COM3"), dev + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}) {
        const TRun one = Run({"--port", port}, {{"LUMORA_COM3", dev + "/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"}});
        ASSERT_EQ(one.code, 0) << port.toStdString() << one.err.toStdString();
        EXPECT_TRUE(one.out.startsWith(dev + "/ttyUSB0\n")) << one.out.toStdString();
        EXPECT_FALSE(one.out.contains("ttyACM0")) << one.out.toStdString();
    }

    // A node whose numbers are not those sysfs gives the tty is something else: never opened.
    File(sys + "/devices/platform/stray/tty/ttyUSB1/dev", "188:1\n");
    Dir(sys + "/devices/platform/stray/tty/ttyUSB1/device");
    Link(sys + "/class/tty/ttyUSB1", "../../devices/platform/stray/tty/ttyUSB1");
    if (!Node("ttyUSB1", 1, 3)) GTEST_SKIP() << "device nodes need root (mknod)";
    const TRun stray = Run({"--probe", "--port", dev + "/ttyUSB1"});
    EXPECT_EQ(stray.code, 0) << stray.err.toStdString();
    EXPECT_TRUE(stray.out.contains("  identity: not asked: " + dev + "/ttyUSB1 is not device 188:1\n")) << stray.out.toStdString();
}

TEST_F(LumoraPorts, OptionsAndExitCodes) {
    const struct {
        QStringList args;
        QMap<QString, QString> env;
        int code;
        const char* says;  // in stdout for 0, else in stderr
    } cases[] = {
        {{"--help"}, {}, 0, "usage: lumora-ports"},
        {{"-h"}, {{"LUMORA_SYSFS_ROOT", "/nonexistent"}}, 0, "--probe"},
        {{"--version"}, {}, 0, "lumora-ports 0."},
        {{"--nope"}, {}, 2, "unknown option --nope"},
        {{"stray"}, {}, 2, "unknown argument stray"},
        {{"--baud", "12345"}, {}, 2, "--baud: 12345 is not a line speed"},
        {{"--baud"}, {}, 2, "--baud needs a value"},
        {{"--timeout", "0"}, {}, 2, "--timeout: 0 is not 1..600000 ms"},
        {{"--timeout=5s"}, {}, 2, "--timeout: 5s is not"},
        {{"--port", "COM0"}, {}, 2, "--port: COM0 is not a port"},
        {{"--all=yes"}, {}, 2, "--all takes no value"},
        {{}, {{"LUMORA_SYSFS_ROOT", "/nonexistent"}}, 1, "nothing to list from"},
        {{"--port=COM9"}, {{"LUMORA_COM9", "/nonexistent/tty"}}, 1, "COM9: nothing at /nonexistent/tty"},
        {{}, {}, 0, "no serial ports"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const TRun r = Run(c.args, c.env);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE((c.code == 0 ? r.out : r.err).contains(c.says)) << r.out.toStdString() << r.err.toStdString();
    }
}

// A simulator: lumora-sim on a pseudo-terminal behind a link in the test's folder.
class TSim {
public:
    TSim(const QString& link, const QStringList& args) : link_(link) {
        process_.start(LUMORA_SIM_PROGRAM, QStringList(args) << "--link" << link);
        if (process_.waitForStarted(60000) && process_.waitForReadyRead(60000)) process_.readLine();
    }
    ~TSim() {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    const QString& Link() const { return link_; }
    bool Running() const { return process_.state() == QProcess::Running && QFileInfo::exists(link_); }

private:
    QString link_;
    QProcess process_;
};

// --probe --all: the simulators mapped as COM ports answer with their identity; a port another
// process has open, or one this process holds with Lumora's lock, is never written to.
TEST_F(LumoraPorts, ProbeAsksEachFreePortForItsIdentity) {
    TSim tester(tree.filePath("tester"), {"tester"});
    TSim meter(tree.filePath("meter"), {"meter", "--identity", "ACME,DMM-1,77,1.0"});
    ASSERT_TRUE(tester.Running() && meter.Running());
    // COM4: a terminal in use by another program.
    lumora::sim::TPty inUse(false);
    QProcess holder;
    holder.setStandardInputFile(QString::fromStdString(inUse.Path()));
    holder.start("sleep", {"60"});
    ASSERT_TRUE(holder.waitForStarted(60000));
    // COM6: held by a Lumora port in this process.
    lumora::sim::TPty locked(false);
    lumora::TLineCom lumoraUser;
    ASSERT_EQ(lumoraUser.Open(lumora::AnsiString::FromUtf8(locked.Path())), 1);
    const QMap<QString, QString> env = {{"LUMORA_COM1", tester.Link()},
                                        {"LUMORA_COM2", meter.Link()},
                                        {"LUMORA_COM4", QString::fromStdString(inUse.Path())},
                                        {"LUMORA_COM5", tree.filePath("unplugged")},
                                        {"LUMORA_COM6", QString::fromStdString(locked.Path())},
                                        {"LUMORA_COM7", "/dev/null"}};

    // A long wait for the answers: a busy machine only makes the simulators answer later.
    const TRun r = Run({"--all", "--probe", "--timeout", "30000"}, env);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const std::string out = r.out.toStdString();
    const auto identity = [&r](const QString& com) {
        const int at = r.out.indexOf("  COM: " + com + " ");
        if (at < 0) return QString();
        const int line = r.out.indexOf("  identity: ", at);
        return line < 0 ? QString() : r.out.mid(line + 12, r.out.indexOf('\n', line) - line - 12);
    };
    EXPECT_TRUE(r.out.contains(" (pseudo-terminal)\n")) << out;
    EXPECT_TRUE(r.out.contains("  COM: COM1 (LUMORA_COM1: " + tester.Link() + ")\n")) << out;
    EXPECT_EQ(identity("COM1"), "LUMORA, TESTER-SIM, 0001, 2.3") << out;
    EXPECT_EQ(identity("COM2"), "ACME, DMM-1, 77, 1.0") << out;
    EXPECT_EQ(identity("COM4"), QString("not asked: open in sleep (pid %1)").arg(holder.processId())) << out;
    EXPECT_EQ(identity("COM5"), "not asked: the port is not there") << out;
    EXPECT_TRUE(identity("COM6").startsWith("not asked: Port jest zajęty")) << out;
    EXPECT_TRUE(r.out.contains(tree.filePath("unplugged") + " (missing)\n")) << out;
    EXPECT_TRUE(r.out.contains("/dev/null (not a serial adapter)\n")) << out;
    EXPECT_EQ(identity("COM7"), "not asked: not a serial port") << out;
    // Nothing reached the ports in use.
    EXPECT_EQ(inUse.Read(200), "");
    EXPECT_EQ(locked.Read(200), "");

    // At another speed than the tester's the query is noise to it.
    const TRun slow = Run({"--all", "--probe", "--baud", "19200", "--port", "COM1"}, env);
    ASSERT_EQ(slow.code, 0) << slow.err.toStdString();
    EXPECT_TRUE(slow.out.contains("  identity: no answer at 19200 baud\n")) << slow.out.toStdString();
    holder.kill();
    holder.waitForFinished(5000);
}

}  // namespace
