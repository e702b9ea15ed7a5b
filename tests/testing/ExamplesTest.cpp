// The sample projects in examples/ load and run to their intended verdict against the simulated
// tester.
#include <gtest/gtest.h>

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "AlsaFixture.h"
#include "StepFixture.h"
#include "avr/AvrIsp.h"
#include "avr/TestProgramator.h"
#include "instruments/TestQBus.h"
#include "instruments/TestVoiceDial.h"
#include "TestSupport.h"
#include "database/DBTest.h"
#include "platform/Database.h"
#include "platform/Palette.h"
#include "testing/TestBox.h"
#include "testing/TesterProtocol.h"
#include "util/Unitid.h"

using namespace lumora;
using namespace lumora::test;

namespace {

using ExamplesTest = TesterFixture;

// Saves the box's run to a SQLite result database and reads its measurements back, one
// "type:value" text per row in their order.
void SaveRun(TTestBox& box, const std::string& file, const char* serial, std::vector<std::string>& rows) {
    TDatabase db;
    db.SetDatabaseName("results");
    db.SetConnectionString(("sqlite:" + file).c_str());
    box.SetNumerSeryjny(serial);
    box.SetOracleWersja("A");
    box.SetOracleTemplateNr(1);
    TDBTest record;
    record.SetDatabase(&db);
    ASSERT_TRUE(box.CreateOracleTest(&record));
    QSqlQuery q(db.Connection());
    ASSERT_TRUE(q.exec("SELECT value_type, value_float, value_string FROM test_measurements ORDER BY measurement_no"));
    while (q.next())
        rows.push_back(q.value(0).toString().toStdString() + ":" + q.value(1).toString().toStdString() +
                       q.value(2).toString().toStdString());
}

TEST_F(ExamplesTest, BaseStepsProjectRunsAndPasses) {
    RegisterAll();
    TTestBox box;
    ASSERT_TRUE(box.Load(LUMORA_EXAMPLES "/base-steps.kvt"));
    EXPECT_EQ(box.ProjectName(), "Pierwszy projekt");
    ASSERT_EQ(box.Count(), 3);
    // Loaded, it shows the verdicts of its last run; the run starts from nothing.
    EXPECT_FALSE(box.OK());
    ASSERT_TRUE(box.Go(&port));
    EXPECT_TRUE(box.OK());
    // Base steps stand for entries of the report: they say nothing to the tester.
    EXPECT_EQ(host.Received(), "");
    EXPECT_TRUE(ScriptedPrompt().History().empty());
}

// lumora-sim tester on a link of its own with `options`, and COM5 open on it; stopped at the end.
struct TSimTester {
    void Start(const QStringList& options) {
        sim.start(LUMORA_SIM_PROGRAM, QStringList{"tester", "--link", dir.filePath("tester")} + options);
        ASSERT_TRUE(sim.waitForStarted(5000));
        ASSERT_TRUE(sim.waitForReadyRead(5000));
        sim.readLine();
        setenv("LUMORA_COM5", dir.filePath("tester").toLocal8Bit().constData(), 1);
        port.SetTimeOut(300);
        ASSERT_EQ(port.Open("COM5"), 1);
    }
    ~TSimTester() {
        port.Close();
        unsetenv("LUMORA_COM5");
        sim.terminate();
        sim.waitForFinished(5000);
    }
    QTemporaryDir dir;
    QProcess sim;
    TLineCom port;
};

// The sample of every tester step, run by the sequencer against the lumora-sim program with a
// unit wired as `wiring`.
class TesterStepsProject : public ::testing::Test {
protected:
    void Start(const char* wiring) {
        tester.Start({"--wiring", wiring, "--reset-ms", "5", "--instrument", "2=SIMTRON,M45,123456,1.7"});
        if (HasFatalFailure()) return;
        RegisterAll();
        ASSERT_TRUE(box.Load(LUMORA_EXAMPLES "/tester-steps.kvt"));
        ASSERT_EQ(box.Count(), 14);
    }
    // The steps that did not pass, by their code.
    std::vector<int> Failed() {
        std::vector<int> codes;
        for (int i = 1; i <= box.Count(); ++i)
            if (!box.Get(i)->OK()) codes.push_back(box.Get(i)->Identyfikator());
        return codes;
    }
    std::string State() {
        sim.write("state\n");
        return sim.waitForReadyRead(5000) ? QString::fromUtf8(sim.readLine()).trimmed().toStdString() : "";
    }

    TSimTester tester;
    QProcess& sim = tester.sim;
    TLineCom& port = tester.port;
    TTestBox box;
};

TEST_F(TesterStepsProject, EveryStepPassesOnAWellWiredUnit) {
    Start("loopback,powered:0");
    ASSERT_TRUE(box.Go(&port));
    EXPECT_TRUE(box.OK());
    EXPECT_EQ(Failed(), std::vector<int>{});
    // What the run left the tester driving.
    const std::string state = State();
    for (const char* part : {"digital-out=1", "pulse-out=9", "analog=1", "voltage=2", "module=3 pin1=5 pin2=6", "bus=1",
                             "generator=100,0,0,0", "load=0,50", "supply=120", "power=1,0,0,0,0,0,0,0"})
        EXPECT_NE(state.find(part), std::string::npos) << part << " in " << state;
    EXPECT_EQ(box.Get(12)->Identification()->FID(), "SIMTRON, M45, 123456, 1.7");

    // The run's records go to the result database.
    TTempCwd cwd;
    std::vector<std::string> rows;
    ASSERT_NO_FATAL_FAILURE(SaveRun(box, cwd.File("results.db"), "SN-1", rows));
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_EQ(rows[0], "S:Poprawny");
    EXPECT_EQ(rows[11], "F:1");  // the digital level read
    EXPECT_EQ(rows[13], "F:9");  // the PWM level read
}

TEST(TesterStepsFileTest, EveryStepWritesBackTheKeysItRead) {
    // Each step's own keys, in their order, are what the sample file holds: saved again, every
    // step section comes back byte for byte.
    RegisterAll();
    QTemporaryDir dir;
    TTestBox box;
    ASSERT_TRUE(box.Load(LUMORA_EXAMPLES "/tester-steps.kvt"));
    const QString copy = dir.filePath("copy.kvt");
    ASSERT_TRUE(box.Save(AnsiString(copy.toStdString())));
    QFile a(LUMORA_EXAMPLES "/tester-steps.kvt"), b(copy);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray original = a.readAll(), saved = b.readAll();
    const auto steps = [](const QByteArray& text) { return text.mid(text.indexOf("[Measurement1]")); };
    EXPECT_EQ(steps(saved).toStdString(), steps(original).toStdString());
}

TEST_F(TesterStepsProject, ABadUnitFailsExactlyItsInputSteps) {
    Start("loopback,powered:0,stuck:0,pwm-offset:-2");
    ASSERT_TRUE(box.Go(&port));  // the run goes on past failures: StopOnError is off
    EXPECT_FALSE(box.OK());
    EXPECT_EQ(Failed(), (std::vector<int>{114, 121}));
    EXPECT_EQ(static_cast<TTest*>(box.Get(14))->ToAS(0, false), "Wynik=7");
}

// The meter sample: a unit's supply voltage and current, an oscillator, a resistor, a peak voltage
// recorded and read back, and a load current over a shunt, on bench meters behind the simulated
// tester.
class MeterStepsProject : public ::testing::Test {
protected:
    void Start(QStringList extra) {
        QStringList args{"tester", "--link", dir.filePath("tester"), "--meter", "1", "--meter", "2", "--meter", "3",
                         "--meter-set", "3:value VDC=0.0055"};
        sim.start(LUMORA_SIM_PROGRAM, args + extra);
        ASSERT_TRUE(sim.waitForStarted(5000));
        ASSERT_TRUE(sim.waitForReadyRead(5000));
        sim.readLine();
        setenv("LUMORA_COM5", dir.filePath("tester").toLocal8Bit().constData(), 1);
        port.SetTimeOut(1000);
        ASSERT_EQ(port.Open("COM5"), 1);
        RegisterAll();
        ASSERT_TRUE(box.Load(LUMORA_EXAMPLES "/meter-steps.kvt"));
        ASSERT_EQ(box.Count(), 8);
    }
    void TearDown() override {
        port.Close();
        unsetenv("LUMORA_COM5");
        sim.terminate();
        sim.waitForFinished(5000);
    }
    std::vector<int> Failed() {
        std::vector<int> positions;
        for (int i = 1; i <= box.Count(); ++i)
            if (!box.Get(i)->OK()) positions.push_back(i);
        return positions;
    }

    QTemporaryDir dir;
    QProcess sim;
    TLineCom port;
    TTestBox box;
};

TEST_F(MeterStepsProject, EveryMeasurementPassesOnAGoodUnit) {
    Start({});
    ASSERT_TRUE(box.Go(&port));
    EXPECT_TRUE(box.OK());
    EXPECT_EQ(Failed(), std::vector<int>{});
    const char* shown[] = {"", "5V DC", "50mA DC", "1kHz ", "4.7kOm ", "0V DC", "5V DC", "50mA DC"};
    for (int i = 2; i <= 8; ++i) EXPECT_EQ(box.Get(i)->ToAS(0, true).ToUtf8(), shown[i - 1]) << i;
    EXPECT_EQ(box.Get(4)->Identification()->FID(), "LUMORA-SIM, METER45, 0001, 1.6 D1.0");
}

TEST_F(MeterStepsProject, AnOffFrequencyAndASilentMeterFailTheirSteps) {
    // The oscillator runs 10 % fast; the current meter on channel 2 is unplugged.
    Start({"--meter-set", "1:value FREQ=1100", "--meter-set", "2:silent on"});
    ASSERT_TRUE(box.Go(&port));  // StopOnError is off: the run goes on
    EXPECT_FALSE(box.OK());
    EXPECT_EQ(Failed(), (std::vector<int>{3, 4}));
}

// The programming sample: the sequencer programs blink.avr into the chip behind the simulated
// tester, then checks the unit with the tester's own steps; the run is saved and printed.
TEST(ProgrammerStepsProject, ProgramsTheChipThenChecksTheUnit) {
    TSimTester tester;
    tester.Start({"--wiring", "loopback", "--reset-ms", "5", "--programmer", "m8"});
    if (HasFatalFailure()) return;
    TLineCom& port = tester.port;
    RegisterAll();
    TTestBox box;
    ASSERT_TRUE(box.Load(LUMORA_EXAMPLES "/programmer-steps.kvt"));
    ASSERT_EQ(box.Count(), 3);
    auto* step = qobject_cast<TTestProgramator*>(box.Get(1));
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(box.Go(&port));
    EXPECT_TRUE(box.OK());
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(box.Get(i)->OK()) << i;
    EXPECT_EQ(step->KodBledu(), 0);
    EXPECT_EQ(step->NazwaProjektu(), LUMORA_EXAMPLES "/blink.avr");

    // The chip holds the image: read back through the tester by a programmer of our own.
    TAvrIsp image;
    ASSERT_EQ(image.ReadFlashHex(LUMORA_EXAMPLES "/blink.hex"), 0);
    port.ClearBuffors();
    port.WriteReadLine(tester::Lock());
    port.SetFBaudRate(38400);
    port.SetCharMode(true);
    TAvrIsp reader;
    reader.SetProcesor("ATMEGA8");
    ASSERT_EQ(reader.InitProgramator(&port), 0) << reader.GetErrorName().ToUtf8();
    ASSERT_EQ(reader.OpenProgramator(), 0);
    ASSERT_EQ(reader.ReadFlash(), 0) << reader.GetErrorName().ToUtf8();
    EXPECT_EQ(reader.GetFlash().SubString(1, 94).str(), image.GetFlash().SubString(1, 94).str());
    reader.CloseProgramator();
    if (!port.GetHandle()) {
        ASSERT_EQ(port.Open("COM5"), 1);
    }
    port.SetFBaudRate(9600);
    port.SetCharMode(false);
    port.ClearBuffors();
    EXPECT_EQ(port.WriteReadLine(tester::Unlock()), "#UNLOCKED");

    // Saved to the result database, and printed.
    TTempCwd cwd;
    std::vector<std::string> rows;
    ASSERT_NO_FATAL_FAILURE(SaveRun(box, cwd.File("results.db"), "SN-7", rows));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "S:Poprawny");
    EXPECT_EQ(rows[2], "F:1");
    ASSERT_TRUE(box.SaveReportPdf(cwd.File("report.pdf").c_str()));
    QFile pdf(QString::fromStdString(cwd.File("report.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

#ifdef LUMORA_VOICES_DIR
// The QBus and voice-dial sample: the station plays the words espeak-ng spoke into an ALSA output
// named like a USB speaker (a file here); lumora-sim's device hears that file grow and dials
// what it heard. The steps' own waits run at a twentieth of their time.
TEST(VoiceDialProject, TheDeviceAnswersOnItsBusAndDialsTheSpokenNumber) {
    if (!QFileInfo::exists(LUMORA_VOICES_DIR "/English/dn.wav")) GTEST_SKIP() << "no voice files";
    TAlsaFiles alsa;
    TSimTester tester;
    tester.Start({"--listen", QString::fromStdString(alsa.Sink()), "--voices", LUMORA_VOICES_DIR "/English",
                  "--dial-latency", "100", "--qbus-connect-after", "1"});
    if (HasFatalFailure()) return;
    TLineCom& port = tester.port;
    QProcess& sim = tester.sim;
    RegisterAll();
    TTestVoiceDial::SetVoiceFolder(LUMORA_VOICES_DIR);
    TTest::SetDelayScale(0.05);
    TTestBox box;
    ASSERT_TRUE(box.Load(LUMORA_EXAMPLES "/voice-dial.kvt"));
    ASSERT_EQ(box.Count(), 9);
    ASSERT_TRUE(box.Go(&port));
    TTest::SetDelayScale(1);
    TTestVoiceDial::SetVoiceFolder("");
    EXPECT_TRUE(box.OK());
    for (int i = 1; i <= box.Count(); ++i) EXPECT_TRUE(box.Get(i)->OK()) << i;
    // Not connected at the first query, connected half a second later.
    EXPECT_TRUE(qobject_cast<TTestQBus*>(box.Get(1))->ConnectedValue());
    EXPECT_EQ(qobject_cast<TTestVoiceDial*>(box.Get(7))->Dialed(), "5550123");
    EXPECT_EQ(qobject_cast<TTestVoiceDial*>(box.Get(9))->Dialed(), "5550123");  // redialled

    // What the device took and heard.
    sim.readAllStandardOutput();
    sim.write("qbus\n");
    ASSERT_TRUE(sim.waitForReadyRead(5000));
    const std::string device = QString::fromUtf8(sim.readLine()).trimmed().toStdString();
    for (const char* part : {"speaker=1", "microphone=1", "speaker-level=20", "microphone-level=-6", "audio-flags=192",
                             "cradle=1", "resets=2", "heard=dn,5,5,5,0,1,2,3,d,rd"})
        EXPECT_NE(device.find(part), std::string::npos) << part << " in " << device;
}
#endif

}  // namespace
