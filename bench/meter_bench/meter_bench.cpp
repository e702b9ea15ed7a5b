// What a meter step costs a station, per class, printed as "name: value unit" lines:
//   <class>_paced   wall time of a Read (verified set-up and one reading) with every byte both
//                   ways taking its line time at 9600 baud 8N1 on the tester's line (the
//                   simulator's own pacing, byte by byte), ms
//   <class>_floor   the sum of that line time, the step's mandated waits (the set-up's 100 and
//                   1000 ms, the frequency and resistance steps' settling) and the meter's reading
//                   period, ms
//   <class>_ratio   paced / floor (goal: at most 1.02)
//   <class>_cpu     CPU per Read, ms
// The meters stand on channels 1 (volts, hertz, ohms) and 2 (amperes) behind the simulated tester;
// each class runs twice: the first set-up corrects the meter, the second finds it right.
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
#include "instruments/TestFlukeA.h"
#include "instruments/TestFlukeF.h"
#include "instruments/TestFlukeO.h"
#include "instruments/TestFlukeV.h"
#include "meter/MeterModel.h"
#include "serial/LineCom.h"
#include "tester/TesterModel.h"

using namespace lumora;
using namespace lumora::bench;

namespace {

constexpr int kBaud = 9600;
constexpr double kByteMs = 10.0 * 1000.0 / kBaud;  // 8N1: ten bits a byte

struct TKind {
    const char* Name;
    std::function<TTestFluke*()> Make;
    double Min, Max;
};

template <class T>
TTestFluke* Make() {
    return new TTimed<T>;
}
template <class T>
double WaitedOf(TTestFluke* t) {
    auto* timed = dynamic_cast<TTimed<T>*>(t);
    return timed ? timed->Waited : 0;
}
double Waited(TTestFluke* t) {
    return WaitedOf<TTestFlukeV>(t) + WaitedOf<TTestFlukeA>(t) + WaitedOf<TTestFlukeF>(t) + WaitedOf<TTestFlukeO>(t);
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    sim::TPty pty;
    pty.MapToCom(8);
    sim::TTesterModel model;
    sim::TMeterModel meter1, meter2;
    model.Attach(1, &meter1);
    model.Attach(2, &meter2);
    TCounted paced(model, "Meas1?");  // counts the readings asked for
    sim::TDeviceHost host(paced, pty);
    host.SetPaced(true);  // every byte both ways takes its line time at the port's speed
    TLineCom port;
    port.SetTimeOut(1000);
    if (port.Open("COM8") != 1) {
        std::fprintf(stderr, "cannot open the simulated tester's line\n");
        return 1;
    }
    const TKind kinds[] = {
        {"FlukeV", Make<TTestFlukeV>, 4.9, 5.1},
        {"FlukeA", Make<TTestFlukeA>, 0.04, 0.06},
        {"FlukeF", Make<TTestFlukeF>, 990, 1010},
        {"FlukeO", Make<TTestFlukeO>, 4600, 4800},
    };
    constexpr int kRuns = 2;
    for (const TKind& k : kinds) {
        std::vector<double> wall, floor;
        double cpu = 0;
        for (int i = 0; i < kRuns; ++i) {
            std::unique_ptr<TTestFluke> step(k.Make());
            step->SetVerifySetting(true);
            step->SetMin(k.Min);
            step->SetMax(k.Max);
            const long long in0 = paced.BytesIn, out0 = paced.BytesOut;
            const int readings0 = paced.Lines;
            const double cpu0 = CpuMs();
            const auto t0 = Clock::now();
            if (!step->Read(&port)) {
                std::fprintf(stderr, "%s failed\n", k.Name);
                return 1;
            }
            wall.push_back(Ms(Clock::now() - t0));
            cpu += CpuMs() - cpu0;
            floor.push_back(static_cast<double>(paced.BytesIn - in0 + paced.BytesOut - out0) * kByteMs + Waited(step.get()) +
                            (paced.Lines - readings0) * sim::TMeterModel::PeriodMs(step->Rate()[1]));
        }
        double w = 0, f = 0;
        for (int i = 0; i < kRuns; ++i) w += wall[i] / kRuns, f += floor[i] / kRuns;
        std::printf("%s_paced: %.1f ms\n", k.Name, w);
        std::printf("%s_floor: %.1f ms\n", k.Name, f);
        std::printf("%s_ratio: %.3f x\n", k.Name, w / f);
        std::printf("%s_cpu: %.2f ms\n", k.Name, cpu / kRuns);
    }
    return 0;
}
