#pragma once
// The simulated receiver as a device on a line: every epoch that falls due by the wall clock
// goes out, stamped with its UTC time. Commands sent to the receiver are taken and ignored.

#include <cstdint>
#include <functional>
#include <string_view>

#include "core/DeviceHost.h"
#include "gps/GpsModel.h"

namespace lumora::sim {

// Wall-clock UTC in milliseconds.
std::int64_t UtcNowMs();

class TGpsDevice : public TDeviceModel {
public:
    // The first epoch is the next whole second of UTC.
    explicit TGpsDevice(const TGpsOptions& options);
    TGpsDevice(const TGpsOptions& options, std::int64_t startUtcMs);

    TOutputs OnBytes(std::string_view) override { return {}; }
    // Checked often, so that an epoch leaves within a few milliseconds of its time stamp.
    int TickMs() const override { return 20; }
    TOutputs OnTick() override;

    TGpsReceiverModel& Model() { return model_; }
    int Epochs() const { return epochs_; }
    int EpochsUnheard() const { return unheard_; }

    // How many bytes wait unread at the listener's end. When more than a few seconds' worth
    // wait, nobody listens: epochs then go nowhere, as on a real line, instead of piling up
    // and arriving late once someone opens the port.
    void SetUnread(std::function<int()> unread) { unread_ = std::move(unread); }
    static constexpr int UnheardLimit = 4096;

private:
    TGpsReceiverModel model_;
    std::function<int()> unread_;
    int epochs_ = 0;
    int unheard_ = 0;
};

}  // namespace lumora::sim
