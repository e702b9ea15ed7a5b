// lumora-sim <device> [options]: runs one simulated device on a pseudo-terminal and prints the
// port's path. One line per device below.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "avr910/Avr910Model.h"
#include "board/BoardMain.h"
#include "gps/GpsMain.h"
#include "meter/MeterModel.h"
#include "platform/Prompt.h"
#include "replay/ReplayModel.h"
#include "tester/TesterModel.h"

namespace {

// One entry per device: the first argument must match Name exactly, and Run gets only the words
// after that name.
struct TSimDevice {
    const char* Name;
    const char* Help;
    int (*Run)(int argc, char** argv);
    bool Gui = false;  // may show a window (on the offscreen platform when there is no display)
};

// Usage lists the devices in this order; the one with Gui true gets a QApplication, the rest a
// QCoreApplication.
const TSimDevice kDevices[] = {
    {"tester", "the tester box with instruments on its channels", lumora::sim::RunTester},
    {"gps", "a GPS receiver sending NMEA 0183 along a track under a moving sky", lumora::sim::RunGps},
    {"board", "the 32x5 LED display board", lumora::sim::RunBoard, true},
    {"meter", "a bench multimeter (also behind the tester: lumora-sim tester --meter CH)", lumora::sim::RunMeter},
    {"avr910", "an AVR910 in-system programmer with a simulated AVR chip", lumora::sim::RunAvr910},
    {"replay", "a tester answering as a recorded one did (lumora-run --trace FILE)", lumora::sim::RunReplay},
};

void Usage() {
    std::printf("usage: lumora-sim <device> [options]   (lumora-sim <device> --help for its options)\n");
    for (const TSimDevice& d : kDevices) std::printf("  %-10s %s\n", d.Name, d.Help);
}

}  // namespace

int main(int argc, char** argv) {
    // A missing device name exits with 2, while an explicit --help or -h exits with 0.
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        Usage();
        return argc < 2 ? 2 : 0;
    }
    for (const TSimDevice& d : kDevices) {
        if (std::strcmp(argv[1], d.Name) != 0) continue;
        // The application object lives in this scope, so it exists for the whole of Run, event
        // loop included.
        std::unique_ptr<QCoreApplication> app;
        if (d.Gui) {
            // The platform variable has to be set before the QApplication is built, so that a
            // window can open with no display.
            if (!lumora::DisplayAvailable()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
            app = std::make_unique<QApplication>(argc, argv);
        } else {
            app = std::make_unique<QCoreApplication>(argc, argv);
        }
        return d.Run(argc - 2, argv + 2);
    }
    std::fprintf(stderr, "lumora-sim: unknown device '%s'\n", argv[1]);
    Usage();
    return 2;
}
