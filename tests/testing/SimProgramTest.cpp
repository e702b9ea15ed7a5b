// "lumora-sim tester" as a program: it prints its port, answers through it with the options it
// was given, and removes its link when told to stop.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>

#include "serial/LineCom.h"
#include "testing/TesterProtocol.h"

using namespace lumora;

namespace {

TEST(SimProgramTest, TesterRunsOnAPseudoTerminal) {
    QTemporaryDir dir;
    const QString link = dir.filePath("tester");
    QProcess sim;
    sim.start(LUMORA_SIM_PROGRAM, {"tester", "--link", link, "--digital", "1", "--dial", "555",
                                   "--prompt-instrument", "2=SIM,DMM,77,4.2", "--fault", "#G=wrong*1", "--fault", "#Z=none",
                                   "--instrument-fault", "2=unknown*1"});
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
    EXPECT_EQ(tester::Ask(&port, tester::Identify()), "?>");  // the instrument's fault, once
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

// Runs "lumora-sim tester" with `options` and asks it `line` on COM8: the reply, and the time of
// the quickest of a few exchanges.
struct TSimRun {
    AnsiString reply;
    double ms;
};
TSimRun AskSim(const QStringList& options, const AnsiString& line) {
    QTemporaryDir dir;
    const QString link = dir.filePath("tester");
    QProcess sim;
    sim.start(LUMORA_SIM_PROGRAM, QStringList{"tester", "--link", link} + options);
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) return {"(not started)", 0};
    setenv("LUMORA_COM8", link.toLocal8Bit().constData(), 1);
    TLineCom port;
    port.SetTimeOut(300);
    TSimRun run{"(no port)", 0};
    if (port.Open("COM8") == 1) {
        tester::Ask(&port, line);  // the first exchange also wakes the program up
        run.ms = 1e9;
        for (int i = 0; i < 5; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            run.reply = tester::Ask(&port, line);
            run.ms = std::min(run.ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
    }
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
    EXPECT_GE(paced.ms, 7 * 10 * 1000.0 / 9600);
    EXPECT_LT(paced.ms, 7 * 10 * 1000.0 / 9600 + 20);
}

TEST(SimProgramTest, BadOptionsAreRefusedByName) {
    const struct { QStringList args; const char* says; } bad[] = {
        {{"tester", "--fault", "#G=sometimes"}, "--fault"},
        {{"tester", "--fault", "#G=late:soon"}, "--fault"},
        {{"tester", "--fault", "#G=none*x"}, "--fault"},
        {{"tester", "--instrument-fault", "0=none"}, "--instrument-fault"},
        {{"tester", "--instrument-fault", "3=sometimes"}, "--instrument-fault"},
        {{"tester", "--instrument-fault", "3"}, "--instrument-fault"},
        {{"tester", "--instrument", "0=X"}, "--instrument"},
        {{"tester", "--baud", "fast"}, "--baud"},
        {{"tester", "--delay", "-5"}, "--delay"},
        {{"tester", "--digital", "2"}, "--digital"},
        {{"tester", "--nope"}, "--nope"},
        {{"nodevice"}, "nodevice"},
    };
    for (const auto& k : bad) {
        SCOPED_TRACE(k.args.join(' ').toStdString());
        QProcess sim;
        sim.start(LUMORA_SIM_PROGRAM, k.args);
        ASSERT_TRUE(sim.waitForFinished(5000));
        EXPECT_EQ(sim.exitCode(), 2);
        EXPECT_TRUE(sim.readAllStandardError().contains(k.says));
    }
}

}  // namespace
