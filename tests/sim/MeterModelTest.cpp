// The bench meter model on its own: what it answers to each command, the readings' notation per
// range and rate, auto ranging and overload, MIN/MAX recording, the settling time, chained
// commands, and each way it can be told to misbehave.
#include <gtest/gtest.h>

#include <string>

#include "meter/MeterModel.h"

using lumora::sim::TFault;
using lumora::sim::TFaultKind;
using lumora::sim::TMeterModel;
using lumora::sim::TOutputs;

namespace {

// Everything answered to one line, and the delay before it.
struct TReply {
    std::string text;
    int delay = 0;
};
TReply Say(TMeterModel& m, const std::string& line) {
    TReply r;
    const TOutputs out = m.OnBytes(line + "\r\n");
    for (std::size_t i = 0; i < out.size(); ++i) {
        r.text += out[i].Bytes;
        r.delay += out[i].DelayMs;
    }
    return r;
}

class MeterModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        meter.Clock = [this] { return now; };
        meter.OnBytes("*RST\r\n");
    }
    std::int64_t now = 100000;
    TMeterModel meter;
};

TEST_F(MeterModelTest, CommandsAndPrompts) {
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"*IDN?", "LUMORA-SIM, METER45, 0001, 1.6 D1.0\r\n=>\r\n"},
        {"func1?", "VDC\r\n=>\r\n"},  // any case
        {"VAC", "=>\r\n"},
        {"FUNC1?", "VAC\r\n=>\r\n"},
        {"RATE?", "M\r\n=>\r\n"},
        {"RATE S", "=>\r\n"},
        {"RATE?", "S\r\n=>\r\n"},
        {"RATE X", "!>\r\n"},
        {"AUTO?", "1\r\n=>\r\n"},
        {"RANGE 3", "=>\r\n"},
        {"AUTO?", "0\r\n=>\r\n"},
        {"RANGE1?", "3\r\n=>\r\n"},
        {"RANGE 6", "!>\r\n"},  // five voltage ranges
        {"RANGE", "!>\r\n"},
        {"AUTO", "=>\r\n"},
        {"MOD?", "0\r\n=>\r\n"},
        {"1", "?>\r\n"},  // the plain set-up's first line is no command
        {"VDC;FUNC1?;RATE?", "VDC;S\r\n=>\r\n"},
        {"VDC;FOO;RATE?", "?>\r\n"},
        {"OHMS", "=>\r\n"},
        {"RANGE 7", "=>\r\n"},  // seven resistance ranges
        {"ADC", "=>\r\n"},
        {"RANGE 4", "!>\r\n"},  // three current ranges
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.line);
        EXPECT_EQ(Say(meter, k.line).text, k.reply);
    }
}

TEST_F(MeterModelTest, ReadingsInTheRangesNotation) {
    const struct {
        const char* setup;  // commands before the reading, ";"-joined
        const char* function;
        double value;
        const char* reading;
    } cases[] = {
        {"VDC;RATE M", "VDC", 5.0, "+5.000E+0"},        // auto: the 30 V range
        {"VDC;RATE M", "VDC", 1.2345, "+1.2345E+0"},    // the 3 V range
        {"VDC;RATE S", "VDC", 0.0123456, "+12.346E-3"},  // the 100 mV range
        {"VDC;RATE F", "VDC", 0.0123456, "+12.3E-3"},
        {"VDC;RATE M", "VDC", -0.0012, "-1.20E-3"},
        {"VDC;RATE M;RANGE 1", "VDC", 0.5, "+1E+9"},  // over a fixed range
        {"VDC;RATE M", "VDC", 2000, "+1E+9"},         // over the top range
        {"OHMS;RATE M", "OHMS", 4700.3, "+4.700E+3"},
        {"ADC;RATE M", "ADC", 0.05, "+50.00E-3"},
        {"FREQ;RATE M", "FREQ", 1000, "+1000.0E+0"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.setup);
        TMeterModel m;
        m.Clock = [] { return 0; };
        m.SetSettle("OHMS", 0);
        m.SetSettle("FREQ", 0);
        m.SetValue(k.function, k.value);
        EXPECT_EQ(Say(m, k.setup).text, "=>\r\n");
        EXPECT_EQ(Say(m, "MEAS1?").text, std::string(k.reading) + "\r\n=>\r\n");
    }
}

TEST_F(MeterModelTest, AReadingWaitsForItsPeriodAndTheSettling) {
    EXPECT_EQ(Say(meter, "MEAS1?").delay, 200);
    Say(meter, "RATE S");
    EXPECT_EQ(Say(meter, "MEAS1?").delay, 400);
    Say(meter, "RATE F");
    EXPECT_EQ(Say(meter, "MEAS1?").delay, 50);
    Say(meter, "OHMS");  // settles for 2 s after the change
    now += 500;
    EXPECT_EQ(Say(meter, "MEAS1?").delay, 50 + 1500);
    now += 5000;
    EXPECT_EQ(Say(meter, "MEAS1?").delay, 50);
    // The value shown now comes at once.
    Say(meter, "FREQ");
    EXPECT_EQ(Say(meter, "VAL1?").delay, 0);
}

TEST_F(MeterModelTest, MinMaxRecordsTheExtremesUntilCleared) {
    meter.SetSeries("VDC", {5.0, 6.5, 4.0, 5.5});
    EXPECT_EQ(Say(meter, "MAX").text, "=>\r\n");  // starts at 5.0
    EXPECT_EQ(meter.Mod(), 2);
    EXPECT_EQ(Say(meter, "VAL1?").text, "+6.500E+0\r\n=>\r\n");  // 6.5 taken
    EXPECT_EQ(Say(meter, "MIN").text, "=>\r\n");  // shows the minimum, the recording goes on
    EXPECT_EQ(Say(meter, "MOD?").text, "1\r\n=>\r\n");
    EXPECT_EQ(Say(meter, "MEAS1?").text, "+4.000E+0\r\n=>\r\n");  // 4.0 taken
    EXPECT_EQ(Say(meter, "MAX").text, "=>\r\n");
    EXPECT_EQ(Say(meter, "VAL1?").text, "+6.500E+0\r\n=>\r\n");  // 5.5 taken, the maximum stays
    EXPECT_EQ(Say(meter, "MMCLR").text, "=>\r\n");
    EXPECT_EQ(Say(meter, "MOD?").text, "0\r\n=>\r\n");
    EXPECT_EQ(Say(meter, "VAL1?").text, "+5.000E+0\r\n=>\r\n");  // the true value again
    // A new function ends a recording too.
    Say(meter, "MIN");
    Say(meter, "VAC");
    EXPECT_EQ(meter.Mod(), 0);
}

TEST_F(MeterModelTest, MisbehaviourOnRequest) {
    std::string error;
    // Echo: the line comes back before its answer.
    ASSERT_TRUE(meter.Configure("echo on", error));
    EXPECT_EQ(Say(meter, "RATE?").text, "RATE?\r\nM\r\n=>\r\n");
    ASSERT_TRUE(meter.Configure("echo off", error));
    // A setting ignored twice, then taken.
    ASSERT_TRUE(meter.Configure("ignore rate*2", error));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Say(meter, "RATE F").text, "=>\r\n");
        EXPECT_EQ(meter.Rate(), i < 2 ? 'M' : 'F');
    }
    // Per-command faults, the k-th reply, a count.
    ASSERT_TRUE(meter.Configure("fault MEAS1?=late:900*1", error));
    EXPECT_EQ(Say(meter, "MEAS1?").delay, 50 + 900);
    EXPECT_EQ(Say(meter, "MEAS1?").delay, 50);
    ASSERT_TRUE(meter.Configure("fault *IDN?=none@1", error));
    EXPECT_NE(Say(meter, "*IDN?").text, "");
    EXPECT_EQ(Say(meter, "*IDN?").text, "");
    ASSERT_TRUE(meter.Configure("fault RATE=unknown", error));
    EXPECT_EQ(Say(meter, "RATE M").text, "?>\r\n");
    ASSERT_TRUE(meter.Configure("fault clear", error));
    ASSERT_TRUE(meter.Configure("overload 1", error));
    EXPECT_EQ(Say(meter, "MEAS1?").text, "+1E+9\r\n=>\r\n");
    EXPECT_EQ(Say(meter, "MEAS1?").text, "+5.000E+0\r\n=>\r\n");
    ASSERT_TRUE(meter.Configure("silent on", error));
    EXPECT_EQ(Say(meter, "*IDN?").text, "");
    // Settings that are not ones say why.
    const char* bad[] = {"value XYZ=1", "value VDC=abc", "value VDC=1,2", "noise -1", "echo maybe", "ignore RATE",
                         "overload -2", "fault RATE=nonsense", "series VDC=", "frobnicate"};
    for (const char* b : bad) {
        SCOPED_TRACE(b);
        error.clear();
        EXPECT_FALSE(meter.Configure(b, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(MeterModelTest, ALongLineAndNoiseDoNotUpsetIt) {
    EXPECT_EQ(Say(meter, std::string(5000, 'A')).text, "?>\r\n");
    EXPECT_EQ(Say(meter, "*IDN?").text, "LUMORA-SIM, METER45, 0001, 1.6 D1.0\r\n=>\r\n");
    std::string noise;
    for (int c = 0; c < 256; ++c) noise += static_cast<char>(c);
    meter.OnBytes(noise);
    EXPECT_EQ(Say(meter, "FUNC1?").text.substr(0, 2), "?>");  // the rest of the noise joined the line
    EXPECT_EQ(Say(meter, "FUNC1?").text, "VDC\r\n=>\r\n");
}

}  // namespace
