// The simulated receiver: its stream is valid NMEA, its faults never reach the decoded values,
// and the component follows it live over a pseudo-terminal.
#include <gtest/gtest.h>

#include <QDateTime>
#include <cmath>
#include <map>

#include "GpsTestSupport.h"
#include "core/DeviceHost.h"
#include "core/Pty.h"
#include "gps/GpsDevice.h"
#include "gps/GpsModel.h"
#include "platform/Application.h"

using namespace lumora;
using namespace lumora::sim;

namespace {

// A fixed start time in UTC milliseconds on a whole second, so the time of each epoch can be
// worked out exactly.
constexpr std::int64_t Noon = 1797163200000LL;  // 2026-12-13 12:00:00 UTC

// Splits the stream on CRLF without keeping the line ends; any text after the last CRLF is
// dropped.
std::vector<std::string> SplitLines(const std::string& stream) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t e; (e = stream.find("\r\n", at)) != std::string::npos; at = e + 2) out.push_back(stream.substr(at, e - at));
    return out;
}

TEST(GpsSimulator, StreamIsValidNmeaWithTheEpochsDateAndTime) {
    TGpsReceiverModel model(TGpsOptions{}, Noon);
    std::map<std::string, int> kinds;
    for (int epoch = 0; epoch < 30; ++epoch) {
        const std::string bytes = model.NextEpoch();
        int gsvTotal = 0, gsvSeen = 0;
        for (const std::string& s : SplitLines(bytes)) {
            // Every sentence in every epoch must carry a checksum that matches.
            ASSERT_EQ(TGps_NMEA::CheckSum(s), TGps_NMEA::TChecksum::Valid) << s;
            ASSERT_LE(s.size(), 82u) << "an NMEA sentence holds at most 82 characters";
            // Characters 1 to 5 skip the '$' and keep the talker plus the sentence type, for
            // example "GPGSV".
            const std::string kind = s.substr(1, 5);
            ++kinds[kind];
            if (kind == "GPGSV") {
                TGps_NMEA::TFields f;
                TGps_NMEA::SplitFields(s, f, false);
                gsvTotal = std::stoi(std::string(f[1]));
                EXPECT_EQ(std::stoi(std::string(f[2])), ++gsvSeen) << s;
            }
            if (kind == "GPRMC") {
                TGps_NMEA::TFields f;
                ASSERT_EQ(TGps_NMEA::SplitFields(s, f, false), 8);
                // With default options, epoch n is Noon + n seconds; for example epoch 5 gives
                // 12:00:05, written "120005.00".
                EXPECT_EQ(f[1], QDateTime::fromMSecsSinceEpoch(Noon + epoch * 1000, Qt::UTC).toString("hhmmss.00").toStdString());
                EXPECT_NE(s.find(",131226,"), std::string::npos) << s;
            }
        }
        EXPECT_EQ(gsvSeen, gsvTotal);
    }
    // One of each of these sentence types per epoch, so 30 of each over 30 epochs.
    for (const char* k : {"GPGGA", "GPGLL", "GPGSA", "GPRMC", "GPVTG"}) EXPECT_EQ(kinds[k], 30) << k;
    // At least two GSV sentences per epoch over 30 epochs gives at least 60.
    EXPECT_GE(kinds["GPGSV"], 60) << "eight or more satellites in view: two or more GSV sentences";
}

TEST(GpsSimulator, RateAndTalker) {
    TGpsOptions o;
    o.RateHz = 10;
    o.Talker = "GN";
    TGpsReceiverModel model(o, Noon);
    std::map<std::string, int> kinds;
    std::string all;
    for (int epoch = 0; epoch < 20; ++epoch) all += model.NextEpoch();
    for (const std::string& s : SplitLines(all)) ++kinds[s.substr(1, 5)];
    EXPECT_EQ(kinds["GNGGA"], 20);
    // Twenty epochs at 10 Hz span two seconds. The satellite sentences come once a second, so
    // there are two GSAs.
    EXPECT_EQ(kinds["GNGSA"], 2) << "satellites once a second";
    // 20 epochs × 100 ms moves the next epoch 2000 ms past Noon.
    EXPECT_EQ(model.NextEpochUtcMs(), Noon + 2000);

    // Another talker is not decoded: every sentence goes to OnFrameOther.
    test::TRecordingGps r;
    r.Feed(all);
    EXPECT_EQ(r.Count("other"), r.Count("complete"));
    // No GN sentence is decoded, so the time keeps its initial value.
    EXPECT_EQ(r.gps.GetTime(), "00:00:00");
}

TEST(GpsSimulator, OptionsAreCheckedAndUnderstood) {
    TGpsOptions o;
    std::string error;
    ASSERT_TRUE(ParseGpsOptions({"--rate", "5", "--talker", "GL", "--noise", "0.5", "--seed", "7"}, o, error)) << error;
    EXPECT_EQ(o.RateHz, 5);
    EXPECT_EQ(o.Talker, "GL");
    EXPECT_DOUBLE_EQ(o.Noise, 0.5);
    EXPECT_EQ(o.Seed, 7u);
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--rate", "11"}, {"--rate", "0"}, {"--rate", "2.5"}, {"--talker", "GPS"}, {"--cut", "1.5"}, {"--noise"}, {"--colour", "red"}}) {
        TGpsOptions x;
        // The error is cleared so that every case has to write its own message.
        error.clear();
        EXPECT_FALSE(ParseGpsOptions(bad, x, error)) << bad[0];
        EXPECT_FALSE(error.empty());
    }
}

// Every position the component reports from a faulty stream must be one the receiver sent.
TEST(GpsSimulator, FaultsNeverReachTheDecodedValues) {
    TGpsOptions o;
    // Every kind of fault is switched on at once.
    o.BadChecksum = 0.05;
    o.CutSentence = 0.05;
    o.Noise = 0.1;
    o.Burst = 0.05;
    o.Seed = 11;
    TGpsReceiverModel model(o, Noon);
    TGps_NMEA gps;
    int rmcs = 0, wrong = 0;
    gps.OnFrameGPRMC = [&](TObject*, const AnsiString&) {
        // The epoch this sentence claims to belong to.
        const std::int64_t ms = Noon + std::llround((gps.TimeHours() - 12.0) * 3600.0 * 1000.0);
        // The fix the model produced for that instant, against which the decoded values are
        // checked.
        const TGpsFix fix = model.FixAt(ms);
        ++rmcs;
        if (std::fabs(gps.LatitudeDegrees() - fix.Latitude) > 1e-6 || std::fabs(gps.LongitudeDegrees() - fix.Longitude) > 1e-6 ||
            gps.GetData() != "13-12-26")
            ++wrong;
    };
    int sets = 0;
    gps.OnSatelitaChangeComplete = [&](TObject*) { ++sets; };
    const int epochs = 600;
    for (int i = 0; i < epochs; ++i) gps.Receive(model.NextEpoch());
    EXPECT_EQ(wrong, 0);
    // More than 80% of the 600 epochs, that is over 480 RMCs, must get through. Fewer than 600
    // proves that faults did hit.
    EXPECT_GT(rmcs, epochs * 8 / 10);
    EXPECT_LT(rmcs, epochs) << "some sentences were damaged";
    // More than half the epochs must still yield a complete satellite set.
    EXPECT_GT(sets, epochs / 2);
}

TEST(GpsSimulator, EpochsDueAreSentAtOnceUnlessNobodyListens) {
    int unread = 0;
    // The start is rounded down to a whole second and placed three seconds back, so at least three
    // epochs are already due.
    TGpsDevice device(TGpsOptions{}, UtcNowMs() / 1000 * 1000 - 3000);
    device.SetUnread([&unread] { return unread; });
    const TOutputs sent = device.OnTick();
    EXPECT_GE(sent.size(), 3u) << "three seconds behind: every due epoch at once";
    EXPECT_EQ(device.EpochsUnheard(), 0);
    // A value one above UnheardLimit makes the device treat the listener as not reading.
    unread = TGpsDevice::UnheardLimit + 1;
    TGpsDevice deaf(TGpsOptions{}, UtcNowMs() / 1000 * 1000 - 3000);
    deaf.SetUnread([&unread] { return unread; });
    EXPECT_TRUE(deaf.OnTick().empty());
    EXPECT_GE(deaf.EpochsUnheard(), 3);
    // The model's next epoch falls within the last second, so the skipped epochs were dropped, not
    // kept for later.
    EXPECT_GT(deaf.Model().NextEpochUtcMs(), UtcNowMs() - 1000) << "the unheard epochs are gone, not queued";
}

TEST(GpsSimulator, TheComponentFollowsTheSimulatorLive) {
    TPty pty;
    pty.MapToCom(6);
    TGpsDevice device(TGpsOptions{});
    // The host joins the simulated device to the pseudo-terminal that COM6 is mapped to.
    TDeviceHost host(device, pty);
    TCom port;
    port.SetFNazwa("COM6");
    TTimer timer;
    TGps_NMEA gps;
    gps.SetPortRS(&port);
    gps.SetTimer(&timer);
    int positions = 0, sets = 0;
    gps.OnPositionChange = [&](TObject*) { ++positions; };
    gps.OnSatelitaChangeComplete = [&](TObject*) { ++sets; };
    gps.SetEnable(true);
    ASSERT_TRUE(gps.Enabled());
    // Four seconds allows for two complete satellite sets at the default rate.
    const auto until = TickCount64() + 4000;
    while (sets < 2 && TickCount64() < until) WaitFor(20);
    EXPECT_GE(sets, 2);
    // Three position sentences per epoch over at least two epochs gives at least 6.
    EXPECT_GE(positions, 6) << "GGA, GLL and RMC of each epoch";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(gps.GetData().str(), now.toString("dd-MM-yy").toStdString());
    const double nowHours = now.time().msecsSinceStartOfDay() / 3600000.0;
    // The decoded time, converted from hours to seconds, must be within 2.5 s of the clock.
    EXPECT_LT(std::fabs(gps.TimeHours() - nowHours) * 3600, 2.5) << gps.GetTime().str();
    EXPECT_NEAR(gps.LatitudeDegrees(), 52.2297, 0.02);
    EXPECT_NEAR(gps.LongitudeDegrees(), 21.0122, 0.02);
    EXPECT_GE(gps.SatView(), 6);
    EXPECT_EQ(gps.GetGpsFix(), "SPS Mode");
    EXPECT_EQ(gps.GetNavigationMode(), "3D Position");
}

}  // namespace
