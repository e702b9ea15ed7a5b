#include "core/DeviceHost.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "core/Pty.h"
#include "platform/SerialLine.h"

namespace lumora::sim {

namespace {
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

TDeviceHost::TDeviceHost(TDeviceModel& model, TPty& pty, QObject* parent)
    : QObject(parent), model_(model), pty_(pty), notifier_(pty.FarFd(), QSocketNotifier::Read, this) {
    flush_.setSingleShot(true);
    flush_.setTimerType(Qt::PreciseTimer);
    connect(&flush_, &QTimer::timeout, this, [this] { Flush(); });
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    // A far end that reads nothing (no one holds the near end) would wake us without end: rest,
    // and while the near end stays closed, rest until Listen() (the owner saw it opened).
    resume_.setSingleShot(true);
    connect(&resume_, &QTimer::timeout, this, [this] { notifier_.setEnabled(pty_.FarOpen() && pty_.NearOpen()); });
    if (model_.TickMs() > 0) {
        tick_.setTimerType(Qt::PreciseTimer);
        connect(&tick_, &QTimer::timeout, this, [this] { Send(model_.OnTick()); });
        tick_.start(model_.TickMs());
    }
    CheckSpeed();
}

TDeviceHost::~TDeviceHost() = default;

void TDeviceHost::CheckSpeed() {
    if (!pty_.FarOpen()) return;
    TSerialLine line;
    std::string why;
    // The master's termios calls reach the near end's settings.
    if (termios2io::Get(pty_.FarFd(), line, why) && line.BaudRate != speed_) {
        speed_ = line.BaudRate;
        model_.OnLineSpeed(speed_);
    }
}

void TDeviceHost::OnReadable() {
    if (!pty_.FarOpen()) {
        notifier_.setEnabled(false);
        return;
    }
    const std::string bytes = pty_.ReadAvailable();
    if (bytes.empty()) {
        notifier_.setEnabled(false);
        resume_.start(50);
        return;
    }
    received_ += bytes;
    CheckSpeed();
    Send(model_.OnBytes(bytes));
}

void TDeviceHost::Listen() {
    resume_.stop();
    notifier_.setEnabled(pty_.FarOpen());
}

void TDeviceHost::Send(const TOutputs& outputs) {
    std::int64_t at = NowMs();
    for (const TOutput& o : outputs) {
        at += std::max(o.DelayMs, 0);
        if (!queue_.empty()) at = std::max(at, queue_.back().At);
        if (!o.Bytes.empty()) queue_.push_back(TDue{at, o.Bytes});
    }
    Flush();
}

void TDeviceHost::Flush() {
    const std::int64_t now = NowMs();
    while (!queue_.empty() && queue_.front().At <= now) {
        pty_.Write(queue_.front().Bytes);
        queue_.pop_front();
    }
    Schedule();
}

void TDeviceHost::Schedule() {
    if (queue_.empty()) {
        flush_.stop();
        return;
    }
    flush_.start(static_cast<int>(std::max<std::int64_t>(queue_.front().At - NowMs(), 0)));
}

}  // namespace lumora::sim
