// The GPS monitor's window: device data shows as plain text on one line whatever the bytes,
// a silent or vanished receiver marks the fix stale, and the port opened is the one named.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <random>

#include "GpsTestSupport.h"
#include "MonitorWindow.h"
#include "TestSupport.h"
#include "core/Pty.h"

using namespace lumora;
using lumora::gpsmonitor::TDataLabel;
using lumora::gpsmonitor::TMonitorWindow;

namespace {

void Settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class GpsMonitorTest : public ::testing::Test {
protected:
    sim::TPty receiver;
    GpsMonitorTest() { receiver.MapToCom(9); }
    QString Shown(TMonitorWindow& w, const char* label) {
        auto* l = w.findChild<TDataLabel*>(label);
        return l ? l->Value() : QString("(no label %1)").arg(label);
    }
};

TEST_F(GpsMonitorTest, DeviceDataShowsAsPlainTextOnOneLine) {
    TMonitorWindow window("COM9", 4800);
    window.show();
    ASSERT_TRUE(window.Connect());
    Settle(100);
    const int height = window.height();

    // Markup in a sentence is text, not a heading or an image to load.
    receiver.Write(test::Line("GPTXT,<h1>big</h1><img src=\"/etc/passwd\">"));
    Settle(400);
    EXPECT_TRUE(Shown(window, "frame").contains("<h1>big</h1><img src=")) << Shown(window, "frame").toStdString();
    for (auto* l : window.findChildren<QLabel*>()) EXPECT_NE(l->textFormat(), Qt::RichText) << l->objectName().toStdString();

    // Random bytes with sentence starts and line ends among them.
    std::mt19937 rng(7);
    std::string noise;
    for (int i = 0; i < 20000; ++i) noise += static_cast<char>(rng() % 7 == 0 ? "$\r\n,*"[rng() % 5] : rng() & 0xFF);
    receiver.Write(noise);
    Settle(1500);
    EXPECT_EQ(window.height(), height);
    for (auto* l : window.findChildren<TDataLabel*>()) {
        SCOPED_TRACE(l->objectName().toStdString());
        EXPECT_FALSE(l->text().contains('\n') || l->text().contains('\r'));
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), std::max(l->contentsRect().width(), 0) + 1);
        for (const QChar c : l->Value()) EXPECT_FALSE(c.category() == QChar::Other_Control) << int(c.unicode());
    }
}

TEST_F(GpsMonitorTest, ASilentOrVanishedReceiverMarksTheFixStale) {
    TMonitorWindow window("COM9", 4800);
    window.SetStaleMs(600);
    ASSERT_TRUE(window.Connect());
    auto fix = [&] {
        receiver.Write(test::Line("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
                       test::Line("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"));
    };
    fix();
    Settle(300);
    EXPECT_EQ(Shown(window, "Status"), "Data Valid");
    EXPECT_EQ(Shown(window, "Fix"), "SPS Mode");
    EXPECT_FALSE(window.Stale());

    Settle(1000);  // silence
    EXPECT_TRUE(window.Stale());
    EXPECT_TRUE(Shown(window, "Status").startsWith("Stale: no sentence for")) << Shown(window, "Status").toStdString();
    EXPECT_EQ(Shown(window, "Fix"), "(stale) SPS Mode");

    fix();  // fresh data takes the mark away
    Settle(300);
    EXPECT_FALSE(window.Stale());
    EXPECT_EQ(Shown(window, "Status"), "Data Valid");

    receiver.CloseFar();  // the receiver hangs up
    Settle(800);
    EXPECT_TRUE(window.Stale());
    EXPECT_TRUE(Shown(window, "Status").startsWith("Stale: the receiver hung up")) << Shown(window, "Status").toStdString();
}

// Before, "COM9" became "COM1" through the component's name rule and /dev/ttyS0 was opened.
TEST_F(GpsMonitorTest, ThePortOpenedIsTheOneNamed) {
    {
        TMonitorWindow window("com9", 4800);
        ASSERT_TRUE(window.Connect());
        receiver.Write(test::Line("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
        Settle(300);
        EXPECT_TRUE(Shown(window, "frame").contains("1 sentence")) << Shown(window, "frame").toStdString();
    }
    auto& prompt = test::ScriptedPrompt();
    for (const char* name : {"COM99999999999", "COM9X", "COM0"}) {
        prompt.ClearHistory();
        TMonitorWindow window(name, 4800);
        EXPECT_FALSE(window.Connect()) << name;
        ASSERT_EQ(prompt.Messages().size(), 1u) << name;
        EXPECT_NE(prompt.Messages()[0].Pos("is not a port name"), 0) << prompt.Messages()[0].ToUtf8();
    }
}

// The program reads its command line before it needs a display: --help works without one,
// and without one it says so instead of aborting.
TEST(GpsMonitorProgramTest, CommandLineWithoutADisplay) {
    const struct { QStringList args; int code; const char* says; } cases[] = {
        {{"--help"}, 0, "usage: gps-monitor"},  {{}, 2, "no display"},
        {{"--baud", "x"}, 2, "--baud: x is not"}, {{"--port"}, 2, "--port needs a value"},
        {{"--colour"}, 2, "unknown option --colour"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess proc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(v);
        proc.setProcessEnvironment(env);
        proc.setProcessChannelMode(QProcess::MergedChannels);
        proc.start(GPS_MONITOR_PROGRAM, c.args);
        ASSERT_TRUE(proc.waitForFinished(5000));
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc.exitCode(), c.code);
        EXPECT_TRUE(proc.readAll().contains(c.says));
    }
}

}  // namespace
