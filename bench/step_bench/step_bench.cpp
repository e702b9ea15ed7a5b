// What each tester step costs a station, printed as "name: value unit" lines, per step type:
//   <type>_unpaced_median/p95  wall time of a Read beyond its mandated waits (delays, ramp dwell
//                              times) against the in-process tester with replies at once: all of
//                              it is the framework's and the port's cost, ms
//   <type>_cpu                 CPU per Read, ms
//   <type>_paced, _floor       wall time of a Read with the line paced at 9600 baud 8N1 by the
//                              simulator's host (each byte of the command and of the reply
//                              arrives when the line would have carried it), beside the floor:
//                              the line time of every byte both ways, one direction after the
//                              other, plus the mandated waits, ms
//   <type>_paced_ratio         paced / floor (goal: at most 1.02); below 1 where the step sends
//                              while the tester is still answering (the line is full duplex), as
//                              a ramp does between its levels
// Every step selects channel 3 (an instrument answering "*IDN?"), so the runs include selection,
// identification and release. "GeneratorRamp" is a full ramp 0..255 by 1 (the skipped 35 aside).
#include <sys/resource.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "StepBench.h"
#include "core/DeviceHost.h"
#include "core/Pty.h"
#include "instruments/TestGenerator.h"
#include "instruments/TestObciazenie.h"
#include "instruments/TestPower.h"
#include "instruments/TestZasilanie.h"
#include "serial/LineCom.h"
#include "tester/TesterModel.h"
#include "testing/TestASet.h"
#include "testing/TestBus.h"
#include "testing/TestDigitalIn.h"
#include "testing/TestDigitalOut.h"
#include "testing/TestOther.h"
#include "testing/TestOutSet.h"
#include "testing/TestPulseIn.h"
#include "testing/TestPulseOut.h"
#include "testing/TestRSSet.h"
#include "testing/TestVSet.h"

using namespace lumora;
using namespace lumora::bench;

namespace {

constexpr int kBaud = 9600;
constexpr double kByteMs = 10.0 * 1000.0 / kBaud;  // 8N1: ten bits a byte

template <class T>
TTest* Timed(const std::function<void(T&)>& setup) {
    auto* t = new TTimed<T>;
    t->SetRSNumer(3);
    setup(*t);
    return t;
}

template <class T>
double WaitedOf(TTest* t) {
    return static_cast<TTimed<T>*>(t)->Waited;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    sim::TPty pty;
    pty.MapToCom(8);
    sim::TTesterModel model;
    sim::TIdnInstrument meter("SIMTRON,M45,123456,1.7", false);
    model.Attach(3, &meter);
    model.State().Wiring.Loopback = true;
    TCounted paced(model);
    sim::TDeviceHost host(paced, pty);
    TLineCom port;
    port.SetTimeOut(1000);
    if (port.Open("COM8") != 1) {
        std::fprintf(stderr, "cannot open the simulated tester's line\n");
        return 1;
    }

    struct TKind {
        const char* Name;
        std::function<TTest*()> Make;
        std::function<double(TTest*)> Waited;
        int Runs;
    };
#define KIND(name, T, setup, runs) \
    TKind { name, [] { return Timed<T>(setup); }, [](TTest* t) { return WaitedOf<T>(t); }, runs }
    const TKind kinds[] = {
        KIND("DigitalIn", TTestDigitalIn, [](TTestDigitalIn&) {}, 100),
        KIND("DigitalOut", TTestDigitalOut, [](TTestDigitalOut& t) { t.SetWartosc(false); }, 100),
        KIND("PulseIn", TTestPulseIn, [](TTestPulseIn&) {}, 100),
        KIND("PulseOut", TTestPulseOut, [](TTestPulseOut&) {}, 100),
        KIND("ASet", TTestASet, [](TTestASet& t) { t.SetNumer(1); }, 100),
        KIND("VSet", TTestVSet, [](TTestVSet& t) { t.SetNumer(2); }, 100),
        KIND("RSSet", TTestRSSet, [](TTestRSSet& t) { t.SetNumer(0); }, 100),
        KIND("OutSet", TTestOutSet, [](TTestOutSet& t) { t.SetNumer(3); }, 100),
        KIND("Bus", TTestBus, [](TTestBus& t) { t.SetValue(1); }, 100),
        KIND("Other", TTestOther, [](TTestOther& t) { t.SetTemperatura(true); t.SetWersja(true); }, 100),
        KIND("Generator", TTestGenerator, [](TTestGenerator& t) { t.SetValue(200); }, 100),
        KIND("Obciazenie", TTestObciazenie, [](TTestObciazenie& t) { t.SetValue(50); }, 100),
        KIND("Zasilanie", TTestZasilanie, [](TTestZasilanie& t) { t.SetValue(120); }, 100),
        KIND("Power", TTestPower, [](TTestPower& t) { for (int k = 1; k <= 8; ++k) t.SetValue(k, 1); }, 100),
        KIND("GeneratorRamp", TTestGenerator, [](TTestGenerator& t) { t.SetFrom(0); t.SetTo(255); t.SetStep(1); }, 3),
    };
#undef KIND

    for (const TKind& k : kinds) {
        // Unpaced: all of a Read's time beyond its waits is overhead.
        host.SetPaced(false);
        std::vector<double> over;
        const double cpu0 = CpuMs();
        for (int i = 0; i < k.Runs; ++i) {
            std::unique_ptr<TTest> step(k.Make());
            const auto t0 = Clock::now();
            if (!step->Read(&port)) {
                std::fprintf(stderr, "%s failed unpaced\n", k.Name);
                return 1;
            }
            over.push_back(Ms(Clock::now() - t0) - k.Waited(step.get()));
        }
        const double cpu = (CpuMs() - cpu0) / k.Runs;
        std::printf("%s_unpaced_median: %.3f ms\n", k.Name, Percentile(over, 0.5));
        std::printf("%s_unpaced_p95: %.3f ms\n", k.Name, Percentile(over, 0.95));
        std::printf("%s_cpu: %.3f ms\n", k.Name, cpu);

        // Paced at 9600 baud, beside the line time of every byte plus the waits.
        host.SetPaced(true);
        std::vector<double> wall, floor;
        const int runs = std::max(1, k.Runs / 10);
        for (int i = 0; i < runs; ++i) {
            std::unique_ptr<TTest> step(k.Make());
            const long long in0 = paced.BytesIn, out0 = paced.BytesOut;
            const auto t0 = Clock::now();
            if (!step->Read(&port)) {
                std::fprintf(stderr, "%s failed paced\n", k.Name);
                return 1;
            }
            wall.push_back(Ms(Clock::now() - t0));
            floor.push_back(static_cast<double>(paced.BytesIn - in0 + paced.BytesOut - out0) * kByteMs +
                            k.Waited(step.get()));
        }
        const double w = Percentile(wall, 0.5), f = Percentile(floor, 0.5);
        std::printf("%s_paced: %.1f ms\n", k.Name, w);
        std::printf("%s_floor: %.1f ms\n", k.Name, f);
        std::printf("%s_paced_ratio: %.3f x\n", k.Name, w / f);
    }
    return 0;
}
