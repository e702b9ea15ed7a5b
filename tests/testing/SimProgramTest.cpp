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
