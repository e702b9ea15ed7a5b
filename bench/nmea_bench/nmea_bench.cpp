// Sentences decoded per second by TGps_NMEA over a long recorded stream of the simulated
// receiver (clean, and with faults mixed in), fed in serial-sized pieces as the polling timer
// would; the time to redraw the signal-bar and sky views; and, from the same run, gpsd's own
// decoder (gpsdecode) on the same stream when it is installed.
// One "name: value unit" line per figure. Exits non-zero when a decode loses a sentence.
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "gps/GpsModel.h"
#include "gps/GpsViews.h"
#include "gps/Gps_nmea.h"
#include "platform/Canvas.h"

using namespace lumora;
using Clock = std::chrono::steady_clock;

namespace {

struct TStream {
    std::string bytes;
    long sentences = 0;
};

TStream Record(int epochs, const sim::TGpsOptions& options) {
    sim::TGpsReceiverModel model(options, QDateTime::currentMSecsSinceEpoch() / 1000 * 1000);
    TStream s;
    for (int i = 0; i < epochs; ++i) s.bytes += model.NextEpoch();
    for (std::size_t at = 0; (at = s.bytes.find("\r\n", at)) != std::string::npos; at += 2) ++s.sentences;
    return s;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Best of five passes over the whole stream, each with a fresh component; returns sentences
// per second and the frames the last pass cut.
double Decode(const TStream& s, std::size_t piece, long& frames) {
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        TGps_NMEA gps;
        long n = 0;
        gps.OnFrameComplete = [&n](TObject*, const AnsiString&) { ++n; };
        const auto start = Clock::now();
        for (std::size_t at = 0; at < s.bytes.size(); at += piece)
            gps.Receive(std::string_view(s.bytes).substr(at, piece));
        best = std::max(best, s.sentences / Seconds(start));
        frames = n;
    }
    return best;
}

void Figure(const char* name, double value, const char* unit) { std::printf("%s: %.3f %s\n", name, value, unit); }

// Mean time of one call, over enough calls to be measured.
double MicrosPerCall(const std::function<void()>& call) {
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        int n = 0;
        const auto start = Clock::now();
        do {
            call();
            ++n;
        } while (Seconds(start) < 0.2);
        best = std::min(best, Seconds(start) / n * 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int status = 0;

    const int epochs = 20000;
    const TStream clean = Record(epochs, sim::TGpsOptions{});
    sim::TGpsOptions faulty;
    faulty.BadChecksum = 0.02;
    faulty.CutSentence = 0.02;
    faulty.Noise = 0.05;
    faulty.Burst = 0.02;
    const TStream noisy = Record(epochs, faulty);
    std::printf("stream: %d epochs at 1 Hz, %ld sentences, %.1f MB\n", epochs, clean.sentences, clean.bytes.size() / 1e6);

    long frames = 0;
    Figure("decode 4096-byte reads", Decode(clean, 4096, frames) / 1e6, "M sentences/s");
    if (frames != clean.sentences) {
        std::printf("LOST: %ld of %ld sentences cut\n", frames, clean.sentences);
        status = 1;
    }
    Figure("decode 64-byte reads", Decode(clean, 64, frames) / 1e6, "M sentences/s");
    Figure("decode whole stream at once", Decode(clean, clean.bytes.size(), frames) / 1e6, "M sentences/s");
    Figure("decode with faults, 4096-byte reads", Decode(noisy, 4096, frames) / 1e6, "M sentences/s");

    // The views at typical window sizes, over the sky at the end of the stream.
    TGps_NMEA gps;
    gps.Receive(clean.bytes.substr(clean.bytes.size() - 4096));
    std::printf("satellites in view: %d, used: %d\n", gps.SatView(), gps.SatUsed());
    QImage barImage(320, 160, QImage::Format_RGB32), skyImage(300, 300, QImage::Format_RGB32);
    TCanvas bar(&barImage), sky(&skyImage);
    Figure("redraw signal bars 320x160", MicrosPerCall([&] { GpsViews::DrawSignalBars(bar, 320, 160, gps); }), "us");
    Figure("redraw sky 300x300", MicrosPerCall([&] { GpsViews::DrawSky(sky, 300, 300, gps); }), "us");

    // The peer: gpsd's decoder over the same clean stream (its figure includes writing JSON).
    const QString gpsdecode = QStandardPaths::findExecutable("gpsdecode");
    if (gpsdecode.isEmpty()) {
        std::printf("gpsd gpsdecode: not installed\n");
    } else {
        QTemporaryFile file;
        if (file.open()) {
            file.write(clean.bytes.data(), static_cast<qint64>(clean.bytes.size()));
            file.flush();
            double best = 0;
            for (int round = 0; round < 3; ++round) {
                QProcess p;
                p.setStandardInputFile(file.fileName());
                p.setStandardOutputFile(QProcess::nullDevice());
                const auto start = Clock::now();
                p.start(gpsdecode, {});
                p.waitForFinished(-1);
                best = std::max(best, clean.sentences / Seconds(start));
            }
            Figure("gpsd gpsdecode (same stream, JSON out)", best / 1e6, "M sentences/s");
        }
    }
    return status;
}
