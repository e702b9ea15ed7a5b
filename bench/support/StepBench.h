#pragma once
// What the step benches share: a count of the bytes crossing the simulated tester's line (and of
// the lines it heard that a bench asks about), a step type with its mandated waits summed, and
// the clocks.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/DeviceHost.h"

namespace lumora::bench {

using Clock = std::chrono::steady_clock;

// Counts what crosses the line to `inner`; paced, the device host gives every byte its line time.
class TCounted : public sim::TDeviceModel {
public:
    explicit TCounted(sim::TDeviceModel& inner, std::string counted = {}) : inner_(inner), counted_(std::move(counted)) {}
    long long BytesIn = 0, BytesOut = 0;
    int Lines = 0;  // lines heard that were `counted`
    sim::TOutputs OnBytes(std::string_view data) override {
        BytesIn += static_cast<long long>(data.size());
        // Bytes may come one by one: the lines are put together to count them.
        for (char c : data) {
            if (c != '\r' && c != '\n') {
                line_ += c;
                continue;
            }
            if (!counted_.empty() && line_ == counted_) ++Lines;
            line_.clear();
        }
        sim::TOutputs out = inner_.OnBytes(data);
        for (const sim::TOutput& o : out) BytesOut += static_cast<long long>(o.Bytes.size());
        return out;
    }
    void OnLineSpeed(int baud) override { inner_.OnLineSpeed(baud); }

private:
    sim::TDeviceModel& inner_;
    std::string counted_;
    std::string line_;
};

// A step type with its mandated waits summed.
template <class T>
class TTimed : public T {
public:
    double Waited = 0;
    void Delay(int ms) override {
        Waited += ms;
        T::Delay(ms);
    }
};

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

inline double CpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3;
}

}  // namespace lumora::bench
