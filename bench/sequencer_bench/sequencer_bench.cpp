// What the sequencer itself costs a station, printed as "name: value unit" lines:
//   exchange_overhead_median/p95  time per tester exchange beyond line time, a routed step with
//                                 identification against the tester simulator (unpaced, so all
//                                 of a step's time is overhead), in ms
//   step_cost                     framework cost of a step with no I/O (995 base steps through Go)
//   run_wait_cpu                  CPU while a run waits, % of wall time
//   project_load, project_save    a 995-step project file, median, ms (the save flushed to disk),
//                                 with QSettings reading the same file beside it
//   project_check                 the project checker on a 995-step file of the tester's and the
//                                 meters' step types (all but the programmer and the voice dial,
//                                 whose files it would read), median, ms
#include <sys/resource.h>

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/DeviceHost.h"
#include "core/Pty.h"
#include "platform/Application.h"
#include "serial/LineCom.h"
#include "tester/TesterModel.h"
#include "testing/Test.h"
#include "testing/TestBox.h"

using namespace lumora;
using Clock = std::chrono::steady_clock;

namespace {

// A routed step with the standard exchange and nothing of its own.
class TRoutedStep : public TTest {
public:
    explicit TRoutedStep(TComponent* owner = nullptr) : TTest(owner) { SetRSNumer(3); }
    bool Read(TLineCom* port) override { return StandardRead(port, TExchange{}, {}); }
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double Median(const std::function<void()>& run, int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        run();
        ms.push_back(Ms(Clock::now() - t0));
    }
    return Percentile(ms, 0.5);
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    sim::TPty pty;
    pty.MapToCom(8);
    sim::TTesterModel model;
    sim::TIdnInstrument meter("SIMTRON,M45,123456,1.7", true);
    model.Attach(3, &meter);
    sim::TDeviceHost host(model, pty);
    TLineCom port;
    if (port.Open("COM8") != 1) {
        std::fprintf(stderr, "cannot open the simulated tester's line\n");
        return 1;
    }

    // Exchanges: 200 routed steps, three exchanges each ("#R3", "*IDN?", "#R0").
    {
        TTestBox box;
        TTest::RegisterStepType<TRoutedStep>(9100);
        for (int i = 0; i < 200; ++i) box.Add(9100);
        std::vector<double> perExchange;
        Clock::time_point began;
        box.OnEventBeforeRead = [&](TObject*, TTest*, int) { began = Clock::now(); };
        box.OnEventAfterRead = [&](TObject*, TTest*, int, bool ok) {
            if (ok) perExchange.push_back(Ms(Clock::now() - began) / 3.0);
        };
        box.Go(&port);
        if (perExchange.size() != 200) {
            std::fprintf(stderr, "only %zu of 200 routed steps passed\n", perExchange.size());
            return 1;
        }
        std::printf("exchange_overhead_median: %.3f ms\n", Percentile(perExchange, 0.5));
        std::printf("exchange_overhead_p95: %.3f ms\n", Percentile(perExchange, 0.95));
    }

    // Framework cost: 995 base steps, no I/O.
    TTestBox big;
    for (int i = 0; i < TTestBox::MaxSteps; ++i) big.Add(100);
    {
        std::vector<double> us;
        for (int r = 0; r < 15; ++r) {
            const auto t0 = Clock::now();
            if (!big.Go(&port)) return 1;
            us.push_back(Ms(Clock::now() - t0) * 1000.0 / TTestBox::MaxSteps);
        }
        std::printf("step_cost: %.2f us\n", Percentile(us, 0.5));
    }

    // A run that waits: 10 steps of 150 ms each.
    {
        // Steps that ask "*IDN?" of the tester itself and then wait their Wait.
        TTest::RegisterStepType<TRoutedStep>(9101);
        TTestBox routed;
        for (int i = 0; i < 10; ++i) {
            routed.Add(9101);
            routed.Get(i + 1)->SetRSNumer(0);
            routed.Get(i + 1)->SetWait(150);
        }
        const double cpu0 = CpuSeconds();
        const auto t0 = Clock::now();
        routed.Go(&port);
        const double wall = Ms(Clock::now() - t0) / 1000.0;
        const double cpu = CpuSeconds() - cpu0;
        std::printf("run_wait_cpu: %.2f %%\n", 100.0 * cpu / wall);
        std::printf("run_wait_wall: %.0f ms\n", wall * 1000.0);
    }

    // Project files of 995 steps with the base keys and some text.
    {
        for (int i = 1; i <= big.Count(); ++i) {
            TTest* t = big.Get(i);
            t->SetNazwaPolska1("Napięcie zasilania kroku "_ansi + IntToStr(i));
            t->SetNazwaAngielska1("Supply voltage of step " + IntToStr(i));
            t->SetKomenda1("#B1");
        }
        big.SetProjectName("Bench");
        const AnsiString path = AnsiString(dir.filePath("big.kvt").toStdString());
        const double save = Median([&] { big.Save(path); }, 15);
        TTestBox loaded;
        const double load = Median([&] { loaded.Load(path); }, 15);
        if (loaded.Count() != TTestBox::MaxSteps) {
            std::fprintf(stderr, "the project read back %d steps\n", loaded.Count());
            return 1;
        }
        // QSettings keeps files it has read: a fresh copy for every run.
        for (int i = 0; i < 15; ++i) QFile::copy(dir.filePath("big.kvt"), dir.filePath(QString("copy%1.kvt").arg(i)));
        int copy = 0;
        const double qload = Median(
            [&] {
                QSettings s(dir.filePath(QString("copy%1.kvt").arg(copy++)), QSettings::IniFormat);
                volatile int n = s.value("Measurement995/ID").toInt();
                (void)n;
            },
            15);
        std::printf("project_load: %.2f ms\n", load);
        std::printf("project_save: %.2f ms\n", save);
        std::printf("project_load_qsettings: %.2f ms\n", qload);
    }

    // The checker on a project of every kind of step that needs no outside file.
    {
        const int codes[] = {101, 102, 103, 104, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 125};
        TTestBox mixed;
        for (int i = 0; i < TTestBox::MaxSteps; ++i) mixed.Add(codes[i % std::size(codes)]);
        mixed.SetProjectName("Bench");
        const AnsiString path = AnsiString(dir.filePath("mixed.kvt").toStdString());
        if (!mixed.Save(path)) return 1;
        std::size_t findings = 0;
        const double check = Median([&] { findings = TTestBox::CheckFile(path).size(); }, 15);
        if (findings != 0) {
            for (const TProjectFinding& f : TTestBox::CheckFile(path)) std::fprintf(stderr, "%s\n", qPrintable(FindingLine(f)));
            return 1;
        }
        std::printf("project_check: %.2f ms\n", check);
    }
    return 0;
}
