// Wall and CPU time of the port's waits, how soon a waiting ReadLine returns a reply, and how far
// Delay overshoots its deadline.
// Prints one "name: value unit" line per figure.
#include <QCoreApplication>
#include <algorithm>
#include <utility>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "core/Pty.h"
#include "serial/Com.h"
#include "serial/LineCom.h"

using namespace lumora;

namespace {

double Cpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
double Wall() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double Percentile(std::vector<double> v, int p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * static_cast<std::size_t>(p) / 100)];
}

// How long after the last byte of a reply has been written a waiting ReadLine returns it. The far
// end answers from a thread of its own (as a device would), a little after each command, so that
// the reply always finds the ReadLine already waiting.
std::vector<double> ReplyLatencies(sim::TPty& pty, TLineCom& line, int count) {
    std::vector<double> written(static_cast<std::size_t>(count)), latency;
    std::thread device([&] {
        for (int i = 0; i < count; ++i) {
            std::string heard;
            while (heard.find('\n') == std::string::npos) heard += pty.Read(2000);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            written[static_cast<std::size_t>(i)] = Wall();
            pty.Write("REPLY " + std::to_string(i) + "\r\n");
        }
    });
    std::vector<double> returned;
    for (int i = 0; i < count; ++i) {
        line.WriteReadLine("Q");
        returned.push_back(Wall());
    }
    device.join();
    for (int i = 0; i < count; ++i) latency.push_back((returned[static_cast<std::size_t>(i)] - written[static_cast<std::size_t>(i)]) * 1000.0);
    return latency;
}

// Runs f three times and reports the run with the median CPU time.
template <class F>
void Measure(const char* name, F&& f) {
    std::vector<std::pair<double, double>> runs;  // cpu, wall
    for (int i = 0; i < 3; ++i) {
        const double c0 = Cpu(), w0 = Wall();
        f();
        runs.emplace_back(Cpu() - c0, Wall() - w0);
    }
    std::sort(runs.begin(), runs.end());
    const auto [cpu, wall] = runs[1];
    std::printf("%s_wall: %.3f s\n%s_cpu: %.4f s\n%s_cpu_ratio: %.2f %%\n", name, wall, name, cpu, name, 100.0 * cpu / wall);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sim::TPty pty;  // a silent device
    pty.MapToCom(1);
    TCom com;
    if (com.Open("COM1") != 1) {
        std::fprintf(stderr, "cannot open the pseudo-terminal: %s\n", com.LastErrorText().ToUtf8().c_str());
        return 1;
    }

    Measure("delay_2000ms", [&] { com.Delay(2000); });
    // With the defaults a string read polls 50 times, 5 ms apart; stretch it to about 2 s.
    com.SetTimeOut(400);
    Measure("read_timeout", [&] { com.Read(10, true); });
    Measure("readline_timeout", [&] { com.ReadLine(); });

    com.Close();

    // The line port: its 10 ms reception timer runs while it waits for a line.
    TLineCom line;
    if (line.Open("COM1") != 1) return 1;
    line.SetTimeOut(2000);
    Measure("linecom_readline_timeout", [&] { line.ReadLine(); });
    const std::vector<double> latency = ReplyLatencies(pty, line, 200);
    std::printf("linecom_reply_latency_median: %.3f ms\nlinecom_reply_latency_p95: %.3f ms\n", Percentile(latency, 50),
                Percentile(latency, 95));
    // In QuickMode no event runs: the waiting ReadLine takes every reply itself.
    line.SetQuickMode(true);
    const std::vector<double> quick = ReplyLatencies(pty, line, 200);
    std::printf("linecom_reply_latency_quick_median: %.3f ms\nlinecom_reply_latency_quick_p95: %.3f ms\n",
                Percentile(quick, 50), Percentile(quick, 95));
    line.SetQuickMode(false);
    line.SetCharMode(true);
    Measure("linecom_read_timeout", [&] { line.Read(10, true); });
    line.Close();
    com.Open("COM1");

    // Overshoot of Delay past its deadline, over waits of 1..20 ms.
    std::vector<double> over;
    for (int i = 0; i < 200; ++i) {
        const int ms = 1 + i % 20;
        const double w0 = Wall();
        com.Delay(ms);
        over.push_back((Wall() - w0) * 1000.0 - ms);
    }
    std::sort(over.begin(), over.end());
    std::printf("delay_overshoot_median: %.3f ms\ndelay_overshoot_p99: %.3f ms\ndelay_overshoot_max: %.3f ms\n",
                over[over.size() / 2], over[over.size() * 99 / 100], over.back());
    return 0;
}
