// One trace source: the line port's device records every transfer with the line's speed and the
// port's mode, a port traced once it is open starts from its state, and the sequencer's markers
// go into the same trace around what each step said.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "core/DeviceHost.h"
#include "core/Pty.h"
#include "platform/Palette.h"
#include "serial/LineCom.h"
#include "serial/LineTrace.h"
#include "tester/TesterModel.h"
#include "testing/TestBox.h"
#include "testing/TestDigitalIn.h"
#include "testing/TestDigitalOut.h"

using namespace lumora;
using K = TTraceRecord::TKind;

namespace {

class LineTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAll();
        pty.MapToCom(8);
        port.SetTimeOut(500);
        std::string why;
        ASSERT_TRUE(trace.Open(path, why)) << why;
    }
    // The trace as read back, and its records as "KIND TEXT" lines for comparing.
    std::vector<std::string> Records() {
        trace.Close();
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        std::vector<TTraceRecord> records;
        std::string why;
        EXPECT_TRUE(ReadTrace(f.readAll().toStdString(), records, why)) << why;
        std::vector<std::string> out;
        for (const TTraceRecord& r : records) {
            const std::string text = TraceRecordText(r);
            out.push_back(text.substr(text.find(' ') + 1));  // without the time
        }
        return out;
    }
    QTemporaryDir dir;
    std::string path = dir.filePath("line.trace").toStdString();
    TLineTrace trace;  // outlives the port
    sim::TPty pty;
    sim::TTesterModel model;
    sim::TDeviceHost host{model, pty};
    TLineCom port;
};

}  // namespace

TEST_F(LineTraceTest, ThePortsTransfersSpeedsAndModesAreRecorded) {
    ASSERT_EQ(port.Open("COM8"), 1);
    // Traced once open: the trace starts from the port's state.
    port.SetTrace(&trace);
    EXPECT_EQ(port.WriteReadLine("#R0"), "#ROK");
    port.SetFBaudRate(38400);
    port.SetCharMode(true);
    ASSERT_TRUE(port.WriteChar("\x1bS", 2));
    port.SetCharMode(false);
    port.SetFBaudRate(9600);
    port.Close();
    const std::vector<std::string> r = Records();
    const std::vector<std::string> expected = {
        "open \"" + port.DeviceDescription() + "\"",
        "speed 9600",
        "> 9600 line \"#R0\\r\\n\"",
        "< 9600 line \"#ROK\\r\\n\"",
        "speed 38400",
        "mode char",
        "> 38400 char \"\\eS\"",
        "mode line",
        "speed 9600",
        "close",
    };
    EXPECT_EQ(r, expected);
}

TEST_F(LineTraceTest, TheSequencersMarkersFrameWhatEachStepSaid) {
    port.SetTrace(&trace);
    ASSERT_EQ(port.Open("COM8"), 1);
    TTestBox box;
    box.Add(TTestDigitalOut::Code);
    box.Add(TTestDigitalIn::Code);
    ASSERT_TRUE(box.ReadyForRun(&port));
    box.Go(&port);
    // The readiness exchange belongs to the run; each step's lines are between its markers.
    const std::string idn = "< 9600 line \"LUMORA,TESTER-SIM,0001,2.3\\r\\n\"";
    const std::vector<std::string> expected = {
        "open \"" + port.DeviceDescription() + "\"",
        "speed 9600",
        "run 1 start",
        "> 9600 line \"#UNLOCK_TESTER\\r\\n\"",
        "< 9600 line \"#UNLOCKED\\r\\n\"",
        "> 9600 line \"#R0\\r\\n\"",
        "< 9600 line \"#ROK\\r\\n\"",
        "step 1 start 113 \"" + box.Get(1)->Typ().str() + "\"",
        "> 9600 line \"#C0\\r\\n\"",
        "< 9600 line \"#COK\\r\\n\"",
        "> 9600 line \"*IDN?\\r\\n\"",
        idn,
        "step 1 end PASS",
        "step 2 start 114 \"" + box.Get(2)->Typ().str() + "\"",
        "> 9600 line \"#C?\\r\\n\"",
        "< 9600 line \"0\\r\\n\"",
        "> 9600 line \"*IDN?\\r\\n\"",
        idn,
        "step 2 end PASS",
        "run 1 end PASS",
    };
    EXPECT_EQ(Records(), expected);
}

TEST_F(LineTraceTest, ARunWhoseTesterIsSilentEndsAsAStationError) {
    model.State().Silent = true;
    port.SetTrace(&trace);
    ASSERT_EQ(port.Open("COM8"), 1);
    TTestBox box;
    box.Add(TTestDigitalOut::Code);
    EXPECT_FALSE(box.ReadyForRun(&port, 50));
    const std::vector<std::string> r = Records();
    ASSERT_GE(r.size(), 2u);
    EXPECT_EQ(r[2], "run 1 start");
    EXPECT_EQ(r.back(), "run 1 end ERROR");
}
