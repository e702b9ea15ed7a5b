// How close a paced simulator comes to the line time: "*IDN?" to the tester box, answered with a
// 50-character line (CR LF included), through a line port, the box hosted on this event loop.
// The floor is the box's part of the line: the command up to its CR (the box answers there) and
// the reply, at 10 bits a character. Prints one "name: value unit" line per figure.
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/DeviceHost.h"
#include "core/Pty.h"
#include "serial/LineCom.h"
#include "tester/TesterModel.h"

using namespace lumora;

namespace {

double Percentile(std::vector<double> v, int p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * static_cast<std::size_t>(p) / 100)];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sim::TPty pty;
    pty.MapToCom(1);
    sim::TTesterModel box;
    box.State().Identity = std::string(48, 'I');
    sim::TDeviceHost host(box, pty);
    TLineCom port;
    if (port.Open("COM1") != 1) {
        std::fprintf(stderr, "cannot open the pseudo-terminal: %s\n", port.LastErrorText().ToUtf8().c_str());
        return 1;
    }
    const struct { const char* name; int baud; bool paced; } runs[] = {
        {"paced_9600", 9600, true}, {"paced_115200", 115200, true}, {"unpaced", 9600, false}};
    for (const auto& run : runs) {
        box.State().Baud = run.baud;
        port.SetFBaudRate(run.baud);
        host.SetPaced(run.paced);
        const double floorMs = run.paced ? (6 + 50) * 10 * 1000.0 / run.baud : 0;
        std::vector<double> excess;
        for (int i = 0; i < 200; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            if (port.WriteReadLine("*IDN?").Length() != 48) {
                std::fprintf(stderr, "%s: no reply\n", run.name);
                return 1;
            }
            excess.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() - floorMs);
        }
        std::printf("%s_floor: %.3f ms\n%s_excess_min: %.3f ms\n%s_excess_median: %.3f ms\n%s_excess_p95: %.3f ms\n", run.name,
                    floorMs, run.name, Percentile(excess, 0), run.name, Percentile(excess, 50), run.name, Percentile(excess, 95));
    }
    return 0;
}
