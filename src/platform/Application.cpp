#include "platform/Application.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <memory>
#include <poll.h>
#include <cerrno>
#include <chrono>
#include <ctime>

namespace lumora {

namespace {
using Clock = std::chrono::steady_clock;

TApplication theApplication;

bool CanProcessEvents() {
    return QCoreApplication::instance() && QAbstractEventDispatcher::instance(QThread::currentThread());
}

void SleepUntil(Clock::time_point deadline) {
    // steady_clock is CLOCK_MONOTONIC on Linux: sleep in the kernel up to the deadline.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    timespec ts{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}
}  // namespace

TApplication* const Application = &theApplication;

std::int64_t TickCount64() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

std::uint32_t GetTickCount() { return static_cast<std::uint32_t>(TickCount64()); }

bool WaitFor(int ms, bool processMessages, int wakeFd, const std::function<bool()>& until) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
    if (until && until()) return true;
    if (!processMessages || !CanProcessEvents()) {
        if (wakeFd < 0) {
            if (ms > 0) SleepUntil(deadline);
            return false;
        }
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
            pollfd p{wakeFd, POLLIN, 0};
            const int r = ::poll(&p, 1, left > 0 ? static_cast<int>((left + 999) / 1000) : 0);
            if (r > 0) return true;
            if (r < 0 && errno == EINTR) continue;
            if (Clock::now() >= deadline) return false;
        }
    }
    // What is pending runs first, also for a zero wait.
    QCoreApplication::processEvents();
    if (until && until()) return true;
    if (ms <= 0) return false;
    // Then sleep in the event loop: a precise timer wakes us at the deadline, the device's
    // readiness or any other event earlier; events are handled as they come. Less than a
    // millisecond before the deadline the rest is slept out rather than going round the loop.
    bool ready = false;
    std::unique_ptr<QSocketNotifier> notifier;
    if (wakeFd >= 0) {
        notifier = std::make_unique<QSocketNotifier>(wakeFd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [&ready, &notifier] {
            ready = true;
            notifier->setEnabled(false);
        });
    }
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    wake.start(ms);
    for (auto now = Clock::now(); now < deadline && !ready; now = Clock::now()) {
        if (deadline - now < std::chrono::milliseconds(1)) {
            SleepUntil(deadline);
            break;
        }
        if (!wake.isActive()) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
            wake.start(static_cast<int>(left / 1000));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (until && until()) return true;
    }
    return ready;
}

void TApplication::ProcessMessages() {
    if (CanProcessEvents()) QCoreApplication::processEvents();
}

void TApplication::Terminate() {
    terminated_ = true;
    if (QCoreApplication::instance()) QCoreApplication::quit();
}

int TApplication::Run() {
    if (!QCoreApplication::instance() || terminated_) return 0;
    return QCoreApplication::exec();
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        if (OnTimer) OnTimer(this);
    });
    Update();
}

void TTimer::SetEnabled(bool value) {
    FEnabled = value;
    Update();
}

void TTimer::SetInterval(int value) {
    FInterval = value < 0 ? 0 : value;
    Update();
}

void TTimer::Update() {
    // Like the original: an interval of 0 or a disabled timer does not fire. Without an event
    // loop (a host with no Qt application object) nothing could fire it: Qt would only warn.
    if (FEnabled && FInterval > 0 && QAbstractEventDispatcher::instance(timer_.thread()))
        timer_.start(FInterval);
    else
        timer_.stop();
}

}  // namespace lumora
