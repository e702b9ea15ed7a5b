// lumora-sim <device> [options]: runs one simulated device on a pseudo-terminal and prints the
// port's path. One line per device below.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "gps/GpsMain.h"
#include "tester/TesterModel.h"

namespace {

struct TSimDevice {
    const char* Name;
    const char* Help;
    int (*Run)(int argc, char** argv);
};

const TSimDevice kDevices[] = {
    {"tester", "the tester box with instruments on its channels", lumora::sim::RunTester},
    {"gps", "a GPS receiver sending NMEA 0183 along a track under a moving sky", lumora::sim::RunGps},
};

void Usage() {
    std::printf("usage: lumora-sim <device> [options]   (lumora-sim <device> --help for its options)\n");
    for (const TSimDevice& d : kDevices) std::printf("  %-10s %s\n", d.Name, d.Help);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        Usage();
        return argc < 2 ? 2 : 0;
    }
    QCoreApplication app(argc, argv);
    for (const TSimDevice& d : kDevices)
        if (!std::strcmp(argv[1], d.Name)) return d.Run(argc - 2, argv + 2);
    std::fprintf(stderr, "lumora-sim: unknown device '%s'\n", argv[1]);
    Usage();
    return 2;
}
