#pragma once
// The two views of a receiver's satellite table: a signal-bar chart (one bar per satellite in
// view, its height by C/N0, blue when the satellite is used in the fix) and a sky plot (each
// satellite placed by azimuth and elevation on a disc, north up, east right).
//
// TGps_NMEA redraws both on its canvases after every complete set of satellite sentences; a
// host may also draw them on any canvas of its own.

#include "platform/Canvas.h"

namespace lumora {

class TGps_NMEA;
class TSatelita;

namespace GpsViews {

// Satellites shown on the views: those flagged in view or used.
bool Shown(const TSatelita& s);

// Bar width for a canvas `width` wide with `satView` satellites in view (0 when none).
inline int BarWidth(int width, int satView) { return satView > 0 ? width / satView : 0; }

// Nothing is drawn when the receiver reports no satellites in view.
void DrawSignalBars(TCanvas& canvas, int width, int height, const TGps_NMEA& gps);
void DrawSky(TCanvas& canvas, int width, int height, const TGps_NMEA& gps);

// Where the sky plot puts a satellite: the disc of a canvas width x height, centre
// ((width-1)/2, (height-1)/2), elevation 90 at the centre and 0 on the rim.
TPoint SkyPosition(int width, int height, int elevation, int azimuth);

}  // namespace GpsViews
}  // namespace lumora
