// The signal-bar and sky views, drawn by the component at the end of a satellite set onto
// canvases over images, read back pixel by pixel.
#include <gtest/gtest.h>

#include <QImage>

#include "GpsTestSupport.h"
#include "gps/GpsViews.h"
#include "platform/Canvas.h"

using namespace lumora;
using lumora::test::Line;

namespace {

constexpr TColor ButtonFace = 0xF0F0F0;  // the button-face colour as the canvas draws it
constexpr TColor SkyBlue = 0xD00000;
constexpr TColor Untouched = 0x00FF00;   // what the images hold before drawing

struct TView {
    QImage image;
    TCanvas canvas;
    TView(int w, int h) : image(w, h, QImage::Format_RGB32), canvas(&image) { image.fill(ColorToQColor(Untouched)); }
    TColor At(int x, int y) { return canvas.Pixel(x, y); }
};

class GpsViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gps.SetBarCanvas(&bars.canvas, 160, 100);
        gps.SetSkyCanvas(&sky.canvas, 101, 101);
    }
    TGps_NMEA gps;
    TView bars{160, 100};
    TView sky{101, 101};
};

// Eight satellites: PRN 1..8 with C/N0 25, 50, 10, 0, 40, 30, 20, 45; 1 and 2 used.
std::string EightSatellites() {
    return Line("GPGSA,A,3,01,02,,,,,,,,,,,1.5,0.9,1.2") +
           Line("GPGSV,2,1,08,01,90,000,25,02,00,090,50,03,45,180,10,04,45,180,00") +
           Line("GPGSV,2,2,08,05,10,010,40,06,20,020,30,07,30,030,20,08,40,040,45");
}

TEST_F(GpsViewsTest, BarsHaveTheWidthOfTheCanvasOverTheSatellitesInViewAndTheHeightOfTheirSignal) {
    gps.Receive(EightSatellites());
    ASSERT_EQ(gps.SatView(), 8);
    const int cn[8] = {25, 50, 10, 0, 40, 30, 20, 45};
    for (int n = 0; n < 8; ++n) {
        const int left = n * 20, top = 100 - cn[n] * 2;
        const TColor fill = n < 2 ? clBlue : clGray;
        SCOPED_TRACE("bar " + std::to_string(n));
        // The outline runs the full height on both sides of the bar.
        EXPECT_EQ(bars.At(left, 30), clBlack);
        EXPECT_EQ(bars.At(left + 18, 30), clBlack);
        if (cn[n] > 0) {
            EXPECT_EQ(bars.At(left + 2, std::max(top + 2, 85)), fill);
        }
        if (top - 2 > 0) {
            EXPECT_EQ(bars.At(left + 2, top - 2), ButtonFace);
        }
        EXPECT_EQ(bars.At(left + 19, 30), ButtonFace) << "one pixel between bars";
        // The reference lines cross every bar at 10, 20, 30 and 40 dB-Hz.
        for (int y : {80, 60, 40, 20}) EXPECT_EQ(bars.At(left + 2, y), clBlue) << y;
        // The PRN in yellow at the foot of the bar.
        bool yellow = false;
        for (int x = left + 1; x < left + 18; ++x)
            for (int y = 84; y < 99; ++y) {
                const QColor c = ColorToQColor(bars.At(x, y));
                yellow = yellow || (c.red() > 200 && c.green() > 200 && c.blue() < 80);
            }
        EXPECT_TRUE(yellow);
    }
    EXPECT_EQ(bars.At(2, 48), ButtonFace) << "above the bar of C/N0 25 on a 100 pixel canvas";
    EXPECT_EQ(bars.At(2, 51), clBlue) << "from y 50";
}

TEST_F(GpsViewsTest, SkyPlacesSatellitesByElevationAndAzimuth) {
    const struct {
        int w, h, el, az;
        TPoint at;
    } cases[] = {
        {101, 101, 90, 0, {50, 50}},  {101, 101, 90, 200, {50, 50}}, {101, 101, 0, 90, {99, 50}},  {101, 101, 0, 0, {50, 0}},
        {101, 101, 0, 180, {50, 99}}, {101, 101, 0, 270, {1, 50}},   {101, 101, 45, 180, {50, 74}}, {201, 101, 0, 90, {199, 50}},
        {201, 101, 30, 45, {146, 27}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(GpsViews::SkyPosition(k.w, k.h, k.el, k.az), k.at) << k.w << "x" << k.h << " el " << k.el << " az " << k.az;
}

TEST_F(GpsViewsTest, SkyMarkersAreColouredByUseAndSignal) {
    gps.Receive(EightSatellites());
    // Used: yellow (PRN 1 at the zenith, PRN 2 on the eastern rim). In view only: silver
    // (PRN 5, low in the north-north-east). No signal: black.
    EXPECT_EQ(sky.At(52, 50), clYellow);
    EXPECT_EQ(sky.At(51, 48), clYellow);
    EXPECT_EQ(sky.At(99, 50), clYellow);
    EXPECT_EQ(sky.At(100, 48), clYellow);
    EXPECT_EQ(sky.At(59, 7), clSilver);
    EXPECT_EQ(sky.At(58, 5), clSilver);
    EXPECT_EQ(sky.At(52, 74), clBlack) << "PRN 4 has C/N0 0";
    // The disc between the grid lines, the grid, and the corner outside the disc.
    EXPECT_EQ(sky.At(53, 70), SkyBlue);
    EXPECT_EQ(sky.At(50, 90), clGray) << "the spoke to the south";
    EXPECT_EQ(sky.At(0, 0), ButtonFace);
}

TEST_F(GpsViewsTest, AnEmptySkyIsTheBareDisc) {
    gps.Receive(Line("GPGSV,1,1,01,40,10,010,31"));  // one satellite in view, not a GPS one
    ASSERT_EQ(gps.SatView(), 1);
    EXPECT_EQ(sky.At(50, 90), SkyBlue) << "no grid";
    EXPECT_EQ(sky.At(0, 0), ButtonFace);
    EXPECT_EQ(bars.At(80, 50), ButtonFace);
}

TEST_F(GpsViewsTest, NoSatellitesInViewLeavesBothViewsAlone) {
    gps.Receive(Line("GPGSV,1,1,00,,,,"));
    ASSERT_EQ(gps.SatView(), 0);
    gps.DisplayBar();
    gps.DisplaySky();
    EXPECT_EQ(sky.At(50, 50), Untouched);
    EXPECT_EQ(bars.At(80, 50), Untouched);
    // Without canvases nothing is drawn anywhere.
    TGps_NMEA bare;
    bare.Receive(EightSatellites());
    EXPECT_EQ(bare.SatView(), 8);
}

TEST_F(GpsViewsTest, MoreSatellitesShownThanInViewRunPastTheCanvas) {
    gps.Receive(EightSatellites());
    gps.Receive(Line("GPGSV,1,1,02,01,90,000,25,02,00,090,50"));  // in view: 2, still flagged: 8
    EXPECT_EQ(gps.SatView(), 2);
    EXPECT_EQ(bars.At(0, 30), clBlack);
    EXPECT_EQ(bars.At(80, 30), clBlack) << "the second bar is 80 pixels wide";
    EXPECT_EQ(bars.At(82, 5), clBlue) << "C/N0 50 fills the height";
}

}  // namespace
