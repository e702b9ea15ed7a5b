// The component on a port: enabling, the polling timer, removal of the port or timer.
#include <gtest/gtest.h>

#include <memory>

#include "GpsTestSupport.h"
#include "core/Pty.h"
#include "platform/Application.h"

using namespace lumora;
using lumora::sim::TPty;
using lumora::test::Line;

namespace {

// Each test gets a fresh pseudo-terminal that the port name "COM4" reaches, a component wired to
// that port and to a timer, and a list of the text of every complete frame the component reports.
class GpsPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        pty.MapToCom(4);
        port = std::make_unique<TCom>();
        port->SetFNazwa("COM4");
        timer = std::make_unique<TTimer>();
        // The timer starts off so the first test can show that enabling the component is what
        // switches it on.
        timer->SetEnabled(false);
        gps.SetPortRS(port.get());
        gps.SetTimer(timer.get());
        gps.OnFrameComplete = [this](TObject*, const AnsiString& f) { frames.push_back(f.str()); };
    }
    // Waits until `n` frames have come or `ms` passed.
    bool WaitFrames(std::size_t n, int ms) {
        // Polls in 10 ms steps until `n` frames are recorded or the deadline passes, so a timeout
        // shows up as false instead of a hang.
        const auto until = TickCount64() + ms;
        while (frames.size() < n && TickCount64() < until) WaitFor(10);
        return frames.size() >= n;
    }

    TPty pty;
    std::unique_ptr<TCom> port;
    std::unique_ptr<TTimer> timer;
    TGps_NMEA gps;
    std::vector<std::string> frames;
};

TEST_F(GpsPortTest, EnablingOpensThePortAndPollsEveryHundredMilliseconds) {
    // Written before the port is opened; the single frame expected below shows that enabling
    // discards these bytes.
    pty.Write(Line("GPGGA,000000,0000.000,N,00000.000,E,1,08,0.9,545.4,M,46.9,M,,"));  // before: purged
    WaitFor(20);
    gps.SetEnable(true);
    EXPECT_TRUE(gps.Enabled());
    EXPECT_NE(port->GetHandle(), 0);
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 100);
    pty.Write(Line("GPGGA,123519,4807.038,N,01131.500,E,1,08,0.9,545.4,M,46.9,M,,"));
    ASSERT_TRUE(WaitFrames(1, 1000));
    EXPECT_EQ(frames.size(), 1u) << "bytes sent before enabling are cleared";
    // The GGA time field 123519 is reported as hh:mm:ss, giving "12:35:19".
    EXPECT_EQ(gps.GetTime(), "12:35:19");
}

TEST_F(GpsPortTest, ManySentencesInOneTickAreAllDecodedInThatTick) {
    gps.SetEnable(true);
    std::string burst;
    // Forty VTG sentences with courses 100.0 to 139.0; the course of the last one, i = 39, is what
    // GetCOG must report.
    for (int i = 0; i < 40; ++i) burst += Line("GPVTG," + std::to_string(100 + i) + ".0,T,,M,001.0,N,001.9,K");
    pty.Write(burst);
    // Forty sentences arrive at once; with one sentence per tick they would need four seconds.
    ASSERT_TRUE(WaitFrames(40, 400));
    EXPECT_EQ(gps.GetCOG(), "139.0");
}

TEST_F(GpsPortTest, DisablingStopsTheTimerAndClosesThePort) {
    gps.SetEnable(true);
    gps.SetEnable(false);
    EXPECT_FALSE(gps.Enabled());
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(port->GetHandle(), 0);
    pty.Write(Line("GPGGA,123519,4807.038,N,01131.500,E,1,08,0.9,545.4,M,46.9,M,,"));
    // 250 ms covers more than two polling intervals, so a poll that was still running would have
    // delivered this frame.
    WaitFor(250);
    EXPECT_TRUE(frames.empty());
}

TEST_F(GpsPortTest, WithoutTimerOrWorkingPortItStaysDisabled) {
    gps.SetTimer(nullptr);
    gps.SetEnable(true);
    EXPECT_FALSE(gps.Enabled()) << "no timer";
    // Enabling opens the port before it checks for the timer, and the port stays open after the
    // failure.
    EXPECT_NE(port->GetHandle(), 0) << "the port is open all the same";
    gps.SetEnable(false);

    gps.SetTimer(timer.get());
    // The environment maps COM5 to a device path that does not exist, so opening the port fails.
    setenv("LUMORA_COM5", "/dev/lumora-no-such-port", 1);
    port->SetFNazwa("COM5");
    gps.SetEnable(true);
    EXPECT_FALSE(gps.Enabled()) << "the port does not open";
    EXPECT_FALSE(timer->Enabled());
    // Removing the mapping keeps it from leaking into later tests.
    unsetenv("LUMORA_COM5");

    TGps_NMEA alone;
    alone.SetEnable(true);
    EXPECT_FALSE(alone.Enabled()) << "no port";
}

TEST_F(GpsPortTest, RemovedPortAndTimerAreForgotten) {
    gps.SetEnable(true);
    // The timer and the port are destroyed while the component still points at them; the accessors
    // must then return nullptr.
    timer.reset();
    EXPECT_EQ(gps.Timer(), nullptr);
    port.reset();
    EXPECT_EQ(gps.PortRS(), nullptr);
    gps.SetEnable(false);  // nothing left to stop: no crash
    gps.SetEnable(true);
    EXPECT_FALSE(gps.Enabled());
}

TEST_F(GpsPortTest, DestructionStopsTheBorrowedTimerAndClosesThePort) {
    // A timer that belongs to the test and outlives the component using it.
    TTimer own;
    int hostTicks = 0;
    {
        TGps_NMEA g;
        g.SetPortRS(port.get());
        g.SetTimer(&own);
        g.SetEnable(true);
        EXPECT_TRUE(own.Enabled());
    }
    EXPECT_FALSE(own.Enabled());
    EXPECT_EQ(port->GetHandle(), 0);
    // Destroying the component clears the timer's OnTimer, so later ticks cannot reach freed
    // memory.
    EXPECT_FALSE(own.OnTimer) << "the timer must not call into the destroyed component";
    // A handler the host put on the timer itself is not taken away.
    own.OnTimer = [&](TObject*) { ++hostTicks; };
    {
        TGps_NMEA g;
        // This component never enables the timer, so it leaves the handler the host set alone.
        g.SetTimer(&own);
    }
    EXPECT_TRUE(own.OnTimer);
}

TEST_F(GpsPortTest, AHandlerMayReenableTheComponentWhileSentencesAreDecoded) {
    // Re-enabling from a handler empties the receive buffer under the decoding loop.
    gps.SetEnable(true);
    int ggas = 0;
    gps.OnFrameGPGGA = [&](TObject*, const AnsiString&) {
        ++ggas;
        gps.SetEnable(true);
    };
    const std::string gga = Line("GPGGA,123519,4807.038,N,01131.500,E,1,08,0.9,545.4,M,46.9,M,,");
    const std::string vtg = Line("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K");
    // One buffer holding GGA, VTG and VTG. The GGA handler re-enables the component, and both VTGs
    // are lost along with the cleared buffer.
    gps.Receive(gga + vtg + vtg);
    EXPECT_EQ(ggas, 1);
    EXPECT_EQ(frames.size(), 1u) << "what followed in the buffer was dropped with it";
    gps.Receive(vtg);
    EXPECT_EQ(frames.size(), 2u);
    // A VTG received later is decoded normally, and the course 054.7 is reported as "54.7".
    EXPECT_EQ(gps.GetCOG(), "54.7");
}

}  // namespace
