#pragma once
// The application loop, the millisecond tick counter and the one wait primitive every delay and
// polling wait of the library goes through.
//
// A wait sleeps in the event loop until the next event or its deadline: timers, serial reception
// and windows keep running, and a waiting station uses no CPU. A wait that must not process
// events (QuickMode) sleeps in the kernel until the deadline.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "platform/Component.h"

namespace lumora {

// Milliseconds from a monotonic clock (wraps like the 32-bit counter it stands for).
std::uint32_t GetTickCount();
// Milliseconds from the same clock, 64-bit.
std::int64_t TickCount64();

// Sleeps until `ms` milliseconds have passed. With processMessages, the Qt event loop runs
// meanwhile (when there is one); without, nothing is processed. A zero wait processes pending
// events once (or nothing). With a wakeFd, the wait also ends as soon as that file descriptor
// has something to read (or hung up); with an `until` condition, as soon as the condition holds
// after the events that arrived (it is checked after each batch). The result says whether the
// wait ended early for either reason.
bool WaitFor(int ms, bool processMessages = true, int wakeFd = -1, const std::function<bool()>& until = {});

class TApplication {
public:
    // Lets the application process its pending events once, without blocking.
    void ProcessMessages();
    // Asks the event loop to end.
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Runs the event loop until Terminate; returns its exit code.
    int Run();

private:
    bool terminated_ = false;
};

extern TApplication* const Application;

// A timer firing OnTimer every Interval ms while Enabled, from the event loop.
class TTimer : public TComponent {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
public:
    explicit TTimer(TComponent* AOwner = nullptr);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    int Interval() const { return FInterval; }
    void SetInterval(int value);
    TNotifyEvent OnTimer;

private:
    void Update();
    QTimer timer_;
    bool FEnabled = true;
    int FInterval = 1000;
};

}  // namespace lumora
