// TGps_NMEA on any bytes, fed in pieces whose size the input chooses, with both views drawn on
// small images at every end of a satellite set. Checks: a frame starts with '$' and holds no
// line end; the same frames come out whatever the pieces; no handler runs for a damaged
// sentence; satellite values stay within their ranges; every text reader answers.
#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gps/Gps_nmea.h"
#include "platform/Canvas.h"

using namespace lumora;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

struct TRun {
    TGps_NMEA gps;
    std::vector<std::string> frames;
    std::string last;

    TRun() {
        gps.OnFrameComplete = [this](TObject*, const AnsiString& f) {
            last = f.str();
            Check(!last.empty() && last[0] == '$' && last.find("\r\n") == std::string::npos);
            frames.push_back(last);
        };
        auto decoded = [this](TObject*, const AnsiString& f) {
            Check(f.str() == last);
            Check(TGps_NMEA::CheckSum(last) != TGps_NMEA::TChecksum::Invalid);
            Check(last.find('$', 1) == std::string::npos);
        };
        for (auto* e : {&gps.OnFrameGPGGA, &gps.OnFrameGPGLL, &gps.OnFrameGPGSA, &gps.OnFrameGPGSV, &gps.OnFrameGPRMC, &gps.OnFrameGPVTG,
                        &gps.OnFrameOther})
            *e = decoded;
        gps.OnSatelitaChange = [](TObject*, TSatelita* s, int status) {
            Check(s->ID() >= 1 && s->ID() <= 32 && s->Elevation() >= 0 && s->Elevation() <= 90 && s->Azimuth() >= 0 &&
                  s->Azimuth() <= 359 && s->CN() >= 0 && s->CN() <= 100 && (status == 1 || status == 2));
        };
    }
    void Texts() {
        for (const AnsiString& t : {gps.GetLatitude(), gps.GetLongitude(), gps.GetAltitude(), gps.GetGeoAltitude(), gps.GetHDOP(),
                                    gps.GetVDOP(), gps.GetPDOP(), gps.GetSOGN(), gps.GetSOGK(), gps.GetCOG(), gps.GetData(),
                                    gps.GetTime(), gps.GetGpsFix(), gps.GetNavigationMode(), gps.GetStatus(), gps.GetMode()})
            Check(t.Length() < 400);
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);  // fonts for the views' labels
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t piece = 1 + data[0] % 97;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

    TRun whole, pieces;
    QImage bars(64, 40, QImage::Format_RGB32), sky(48, 48, QImage::Format_RGB32);
    TCanvas barCanvas(&bars), skyCanvas(&sky);
    pieces.gps.SetBarCanvas(&barCanvas, bars.width(), bars.height());
    pieces.gps.SetSkyCanvas(&skyCanvas, sky.width(), sky.height());

    whole.gps.Receive(input);
    for (std::size_t at = 0; at < input.size(); at += piece) pieces.gps.Receive(std::string_view(input).substr(at, piece));
    // Below the buffer limit the pieces cannot matter.
    if (input.size() < static_cast<std::size_t>(TGps_NMEA::BufferLimit)) Check(whole.frames == pieces.frames);
    whole.Texts();
    pieces.Texts();
    for (int i = -1; i <= 33; ++i) Check(pieces.gps.GetSatelita(i) != nullptr);
    return 0;
}
