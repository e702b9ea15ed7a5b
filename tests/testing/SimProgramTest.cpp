// "lumora-sim tester" as a program: it prints its port, answers through it with the options it
// was given, and removes its link when told to stop.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "serial/LineCom.h"
#include "testing/TesterProtocol.h"

using namespace lumora;

namespace {

TEST(SimProgramTest, TesterRunsOnAPseudoTerminal) {
    QTemporaryDir dir;
    const QString link = dir.filePath("tester");
    QProcess sim;
    sim.start(LUMORA_SIM_PROGRAM, {"tester", "--link", link, "--digital", "1", "--dial", "555",
                                   "--prompt-instrument", "2=SIM,DMM,77,4.2", "--fault", "#G=wrong*1", "--fault", "#Z=none"});
    ASSERT_TRUE(sim.waitForStarted(5000));
    ASSERT_TRUE(sim.waitForReadyRead(5000));
    EXPECT_EQ(QString::fromUtf8(sim.readLine()).trimmed(), link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    setenv("LUMORA_COM8", link.toLocal8Bit().constData(), 1);
    TLineCom port;
    port.SetTimeOut(300);
    ASSERT_EQ(port.Open("COM8"), 1);
    EXPECT_EQ(tester::Ask(&port, tester::DigitalQuery()), "1");
    EXPECT_EQ(tester::Ask(&port, tester::Generator(1, 200)), "#ERR");  // spoiled once
    EXPECT_EQ(tester::Ask(&port, tester::Generator(1, 200)), "#GOK");
    EXPECT_EQ(tester::Ask(&port, tester::Power(0, 1)), "");           // never answered
    tester::Ask(&port, tester::DialStart());
    EXPECT_EQ(tester::Ask(&port, tester::DialQuery()), "555#");
    EXPECT_EQ(tester::Ask(&port, tester::Route(2)), "#ROK");
    EXPECT_EQ(tester::Ask(&port, tester::Identify()), "SIM,DMM,77,4.2");
    EXPECT_EQ(port.ReadLine(), "=>");
    EXPECT_EQ(tester::Ask(&port, tester::Release()), "#ROK");
    port.Close();
    unsetenv("LUMORA_COM8");

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink());
}

TEST(SimProgramTest, BadOptionsAreRefused) {
    const QStringList bad[] = {{"tester", "--fault", "#G=sometimes"}, {"tester", "--instrument", "0=X"}, {"tester", "--nope"}, {"nodevice"}};
    for (const QStringList& args : bad) {
        QProcess sim;
        sim.start(LUMORA_SIM_PROGRAM, args);
        ASSERT_TRUE(sim.waitForFinished(5000));
        EXPECT_EQ(sim.exitCode(), 2) << args.join(' ').toStdString();
    }
}

}  // namespace

namespace {

// Sends a control line to the running simulator and returns its one-line answer.
std::string Control(QProcess& sim, const char* line) {
    sim.write(line);
    sim.write("\n");
    if (!sim.waitForReadyRead(5000)) return "(no answer)";
    return QString::fromUtf8(sim.readLine()).trimmed().toStdString();
}

TEST(SimProgramTest, WiringFaultsAndTheControlChannel) {
    QTemporaryDir dir;
    const QString link = dir.filePath("tester");
    QProcess sim;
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
    EXPECT_EQ(tester::Ask(&port, tester::Power(0, 1)), "#ZOK");
    EXPECT_EQ(tester::Ask(&port, tester::DigitalQuery()), "1");
    EXPECT_EQ(tester::Ask(&port, tester::PulseSet(9)), "#POK");
    EXPECT_EQ(tester::Ask(&port, tester::PulseQuery()), " 20 ");  // the text fault, once
    EXPECT_EQ(tester::Ask(&port, tester::PulseQuery()), "9");
    // One exact line, its second reply spoiled; other lines of the head untouched.
    EXPECT_EQ(tester::Ask(&port, tester::Power(2, 1)), "#ZOK");
    EXPECT_EQ(tester::Ask(&port, tester::Power(2, 0)), "#ZOK");
    EXPECT_EQ(tester::Ask(&port, tester::Power(2, 1)), "#ERR");
    EXPECT_EQ(tester::Ask(&port, tester::Power(2, 1)), "#ZOK");

    EXPECT_EQ(Control(sim, "state"),
              "channel=0 locked=0 digital-out=1 pulse-out=9 analog=0 voltage=0 module=0 pin1=0 pin2=0 bus=Z "
              "generator=0,0,0,0 load=0,0 supply=0 power=1,0,1,0,0,0,0,0 digital-in=1 pulses-in=9 "
              "wiring=loopback,powered:0");
    EXPECT_EQ(Control(sim, "set wiring stuck:0"), "ok");
    EXPECT_EQ(tester::Ask(&port, tester::DigitalQuery()), "0");
    EXPECT_EQ(Control(sim, "set wiring fixed"), "ok");
    EXPECT_EQ(Control(sim, "set pulses 4"), "ok");
    EXPECT_EQ(tester::Ask(&port, tester::PulseQuery()), "4");
    EXPECT_EQ(Control(sim, "fault #C?=none*1"), "ok");
    EXPECT_EQ(tester::Ask(&port, tester::DigitalQuery()), "");
    EXPECT_EQ(Control(sim, "fault #B=wrong"), "ok");
    EXPECT_EQ(Control(sim, "fault clear"), "ok");
    EXPECT_EQ(tester::Ask(&port, tester::Bus(1)), "#BOK");
    EXPECT_EQ(tester::Ask(&port, tester::Reset()), "End Reset");
    for (const char* bad : {"set wiring sideways", "set pulses 16", "fault #B=maybe", "explode"})
        EXPECT_EQ(Control(sim, bad).rfind("error: ", 0), 0u) << bad;
    port.Close();
    unsetenv("LUMORA_COM7");

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitCode(), 0);
}

TEST(SimProgramTest, BadWiringIsRefused) {
    QProcess sim;
    sim.start(LUMORA_SIM_PROGRAM, {"tester", "--wiring", "powered:9"});
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitCode(), 2);
}

}  // namespace
