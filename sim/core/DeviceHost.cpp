#include "core/DeviceHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <sys/timerfd.h>
#include <unistd.h>
#include <string>

#include "core/Pty.h"
#include "platform/SerialLine.h"

namespace lumora::sim {

namespace {
std::int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// ---- one direction of the line -------------------------------------------------------------

std::int64_t TLineQueue::Take(std::int64_t now, const TTake& take) {
    while (!pieces_.empty()) {
        TPiece& p = pieces_.front();
        if (p.At > now) return p.At;
        const double charUs = p.Paced && p.Speed > 0 ? 1e7 / p.Speed : 0;
        if (p.Start < 0) p.Start = std::max(static_cast<double>(p.At), free_);
        // The bytes whose last bit has arrived by now (all of them when not paced).
        std::size_t through = p.Bytes.size();
        if (charUs > 0) through = std::min(through, static_cast<std::size_t>(std::max(0.0, (now - p.Start) / charUs)));
        if (through > p.Sent) {
            const std::string_view bytes = std::string_view(p.Bytes).substr(p.Sent, through - p.Sent);
            p.Sent = through;
            free_ = p.Start + static_cast<double>(through) * charUs;
            take(bytes, p.Speed, static_cast<std::int64_t>(std::ceil(free_)));
        }
        if (p.Sent < p.Bytes.size()) return static_cast<std::int64_t>(std::ceil(p.Start + static_cast<double>(p.Sent + 1) * charUs));
        pieces_.pop_front();
    }
    return -1;
}

// ---- host ----------------------------------------------------------------------------------

TDeviceHost::TDeviceHost(TDeviceModel& model, TPty& pty, QObject* parent)
    : QObject(parent), model_(model), pty_(pty), notifier_(pty.FarFd(), QSocketNotifier::Read, this) {
    dueFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (dueFd_ < 0) throw std::runtime_error(std::string("no timer: ") + std::strerror(errno));
    due_ = std::make_unique<QSocketNotifier>(dueFd_, QSocketNotifier::Read, this);
    connect(due_.get(), &QSocketNotifier::activated, this, [this] {
        std::uint64_t expired = 0;
        [[maybe_unused]] auto n = ::read(dueFd_, &expired, sizeof expired);
        Pump();
    });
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
    if (speed_ != 0) model_.OnLineSpeed(modelSpeed_ = speed_);
}

TDeviceHost::~TDeviceHost() {
    due_.reset();
    ::close(dueFd_);
}

void TDeviceHost::CheckSpeed() {
    if (!pty_.FarOpen()) return;
    TSerialLine line;
    std::string why;
    // The master's termios calls reach the near end's settings.
    if (termios2io::Get(pty_.FarFd(), line, why)) speed_ = line.BaudRate;
}

void TDeviceHost::OnReadable() {
    if (!pty_.FarOpen()) {
        notifier_.setEnabled(false);
        return;
    }
    std::string bytes = pty_.ReadAvailable();
    if (bytes.empty()) {
        notifier_.setEnabled(false);
        resume_.start(50);
        return;
    }
    received_ += bytes;
    CheckSpeed();
    input_.Push({NowUs(), std::move(bytes), speed_, paced_});
    Pump();
}

void TDeviceHost::Listen() {
    resume_.stop();
    notifier_.setEnabled(pty_.FarOpen());
}

void TDeviceHost::Send(const TOutputs& outputs) { Send(outputs, NowUs()); }

void TDeviceHost::Send(const TOutputs& outputs, std::int64_t from) {
    std::int64_t at = from;
    for (const TOutput& o : outputs) {
        at += std::int64_t{std::max(o.DelayMs, 0)} * 1000;
        at = std::max(at, output_.LastAt());
        if (!o.Bytes.empty()) output_.Push({at, o.Bytes, speed_, paced_});
    }
    Pump();
}

void TDeviceHost::Pump() {
    // Output the model makes meanwhile is queued and goes out in this same round.
    if (pumping_) return;
    pumping_ = true;
    const std::int64_t now = NowUs();
    const std::int64_t nextIn = input_.Take(now, [this, now](std::string_view bytes, int speed, std::int64_t through) {
        if (speed != modelSpeed_) model_.OnLineSpeed(modelSpeed_ = speed);
        // The reply starts from when the line brought the last byte, not from when we got round
        // to it, so that pacing adds no lateness of its own.
        Send(model_.OnBytes(bytes), std::min(through, now));
    });
    // What is due together goes out in one write, so the near end finds it all at once.
    std::string due;
    const std::int64_t nextOut = output_.Take(now, [&due](std::string_view bytes, int, std::int64_t) { due += bytes; });
    if (!due.empty()) pty_.Write(due);
    pumping_ = false;
    const std::int64_t next = nextIn < 0 ? nextOut : (nextOut < 0 ? nextIn : std::min(nextIn, nextOut));
    // The steady clock is CLOCK_MONOTONIC: arm the timer for that moment (or disarm it).
    itimerspec when{};
    if (next >= 0) {
        const std::int64_t at = std::max<std::int64_t>(next, 1);
        when.it_value = timespec{static_cast<time_t>(at / 1000000), static_cast<long>(at % 1000000) * 1000};
    }
    ::timerfd_settime(dueFd_, TFD_TIMER_ABSTIME, &when, nullptr);
}

}  // namespace lumora::sim
