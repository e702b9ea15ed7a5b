/*
 * Draws the receiver's satellite table onto a canvas in two ways and connects both drawings to the
 * component's own canvases. Both drawings walk every PRN from 1 to SatelliteCount through
 * GetSatelita and skip any satellite that Shown rejects. The bar chart packs the shown satellites
 * from left to right. The sky plot clears the canvas, draws the disc and its grid once, then puts
 * a small cross and the ID at each satellite's SkyPosition.
 */
#include "gps/GpsViews.h"

#include <cmath>

#include "gps/Gps_nmea.h"

namespace lumora::GpsViews {

namespace {
constexpr double Pi = 3.1415;  // as the plot has always used it: positions are truncated, so the digits show
constexpr TColor SkyBlue = 0xD00000;
}  // namespace

bool Shown(const TSatelita& s) { return s.View() || s.Used(); }

void DrawSignalBars(TCanvas& c, int W, int H, const TGps_NMEA& gps) {
    const int satView = gps.SatView();
    if (satView == 0) return;
    // Each bar's place comes from n, the count of shown satellites drawn so far, not from the PRN,
    // so gaps in the PRN range leave no gaps in the chart.
    const int bw = BarWidth(W, satView);
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clBtnFace);
    c.FillRect(Rect(0, 0, W, H));
    int n = 0;
    for (int prn = 1; prn <= TGps_NMEA::SatelliteCount; ++prn) {
        const TSatelita& s = *gps.GetSatelita(prn);
        if (!Shown(s)) continue;
        // On this scale a C/N0 of 50 fills the whole height: with H = 100, a C/N0 of 40 puts the
        // top of the bar at 100 - 40*100/50 = 20.
        const TRect bar = Rect(n * bw, H - s.CN() * H / 50, (n + 1) * bw - 1, H);
        c.Brush()->SetStyle(bsSolid);
        c.Brush()->SetColor(s.Used() ? clBlue : clGray);
        c.FillRect(bar);
        const AnsiString id = IntToStr(s.ID());
        c.Brush()->SetStyle(bsClear);
        c.Font()->SetColor(clYellow);
        const TSize extent = c.TextExtent(id);
        // The ID is centred across the bar and rests on the bottom edge of the canvas.
        c.TextOut(bar.Left + (bar.Right - bar.Left - extent.cx) / 2, H - extent.cy, id);
        c.Pen()->SetColor(clBlack);
        c.Brush()->SetStyle(bsClear);
        c.Rectangle(bar.Left, 0, bar.Right, H);
        ++n;
    }
    c.Pen()->SetColor(clBlue);
    // Draws reference lines at C/N0 10, 20, 30 and 40 on the bar scale, each as wide as satView
    // bars.
    for (int k = 10; k <= 40; k += 10) {
        const int y = H - H * k / 50;
        c.MoveTo(0, y);
        c.LineTo(bw * satView - 1, y);
    }
}

TPoint SkyPosition(int width, int height, int elevation, int azimuth) {
    const int cx = (width - 1) / 2, cy = (height - 1) / 2;
    // The distance from the centre grows linearly as elevation falls. With width = height = 201,
    // cx is 100, so elevation 45 at azimuth 0 lands at (100, 100 - 50) = (100, 50), straight above
    // the centre.
    const int dx = cx * (90 - elevation) / 90, dy = cy * (90 - elevation) / 90;
    const double az = azimuth * Pi / 180;
    return Point(cx + static_cast<int>(std::trunc(dx * std::sin(az))), cy - static_cast<int>(std::trunc(dy * std::cos(az))));
}

void DrawSky(TCanvas& c, int width, int height, const TGps_NMEA& gps) {
    if (gps.SatView() == 0) return;
    const int cx = (width - 1) / 2, cy = (height - 1) / 2, rx = cx, ry = cy;
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clBtnFace);
    c.FillRect(Rect(0, 0, width, height));
    c.Pen()->SetColor(clBlack);
    c.Brush()->SetColor(SkyBlue);
    c.Ellipse(0, 0, width, height);
    bool any = false;
    // The loop stops at the first shown satellite.
    for (int prn = 1; prn <= TGps_NMEA::SatelliteCount && !any; ++prn) any = Shown(*gps.GetSatelita(prn));
    if (!any) return;  // an empty sky is the bare disc
    // The grid once, under all markers (drawing it again per satellite could only cover markers).
    c.Pen()->SetColor(clGray);
    c.Brush()->SetStyle(bsClear);
    for (int k = 1; k <= 5; ++k) {
        // Draws five rings at k/6 of the radius, dividing first: rx = 100 gives radii 16, 32, 48,
        // 64 and 80.
        const int hx = rx / 6 * k, vy = ry / 6 * k;
        c.Ellipse(cx - hx, cy - vy, cx + hx, cy + vy);
    }
    // Draws twelve spokes, one every 30 degrees, from the centre to the rim.
    for (int deg = 0; deg < 360; deg += 30) {
        const double a = deg * Pi / 180;
        c.MoveTo(cx, cy);
        c.LineTo(cx + static_cast<int>(std::trunc(rx * std::sin(a))), cy + static_cast<int>(std::trunc(ry * std::cos(a))));
    }
    for (int prn = 1; prn <= TGps_NMEA::SatelliteCount; ++prn) {
        const TSatelita& s = *gps.GetSatelita(prn);
        if (!Shown(s)) continue;
        const TPoint p = SkyPosition(width, height, s.Elevation(), s.Azimuth());
        // The pen is black when there is no signal (C/N0 0), yellow when the satellite is used,
        // and silver when it is only in view. The label is set below and to the right of the
        // cross.
        c.Pen()->SetColor(s.CN() == 0 ? clBlack : s.Used() ? clYellow : clSilver);
        c.Font()->SetColor(s.Used() ? clWhite : clSilver);
        c.MoveTo(p.x - 1, p.y);
        c.LineTo(p.x + 4, p.y);
        c.MoveTo(p.x + 1, p.y + 2);
        c.LineTo(p.x + 1, p.y - 3);
        c.TextOut(p.x + 4, p.y + 2, IntToStr(s.ID()));
    }
}

}  // namespace lumora::GpsViews

namespace lumora {

void TGps_NMEA::DisplayBar() {
    // Draws only when a bar canvas has been set and the last GSV sentence reported satellites in
    // view.
    if (FBarCanvas && FSatView != 0) GpsViews::DrawSignalBars(*FBarCanvas, FBarWidth, FBarHeight, *this);
}

void TGps_NMEA::DisplaySky() {
    if (FSkyCanvas && FSatView != 0) GpsViews::DrawSky(*FSkyCanvas, FSkyWidth, FSkyHeight, *this);
}

}  // namespace lumora
