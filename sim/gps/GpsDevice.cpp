#include "gps/GpsDevice.h"

#include <chrono>

namespace lumora::sim {

std::int64_t UtcNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TGpsDevice::TGpsDevice(const TGpsOptions& options) : TGpsDevice(options, (UtcNowMs() / 1000 + 1) * 1000) {}

TGpsDevice::TGpsDevice(const TGpsOptions& options, std::int64_t startUtcMs) : model_(options, startUtcMs) {}

TOutputs TGpsDevice::OnTick() {
    // After a stall every epoch that is due goes out at once rather than drifting behind.
    TOutputs out;
    const bool heard = !unread_ || unread_() <= UnheardLimit;
    while (model_.NextEpochUtcMs() <= UtcNowMs()) {
        std::string bytes = model_.NextEpoch();
        ++epochs_;
        if (!heard) {
            ++unheard_;
            continue;
        }
        if (!bytes.empty()) out.push_back(TOutput{0, std::move(bytes)});
    }
    return out;
}

}  // namespace lumora::sim
