#pragma once
// Runs a simulated device (a QObject with its host, timers and notifiers as children) on a
// thread of its own, so that nothing else on the program's event loop, such as a window that
// paints over a slow display connection, can hold up its answers.

#include <QObject>
#include <QThread>

namespace lumora::sim {

class TDeviceThread {
public:
    // Moves device (which must have no parent) to a new thread and starts it.
    explicit TDeviceThread(QObject& device);
    // Hands the device back to the thread that made this object, then ends the thread: the
    // device can be destroyed where it was made.
    ~TDeviceThread();
    TDeviceThread(const TDeviceThread&) = delete;
    TDeviceThread& operator=(const TDeviceThread&) = delete;

private:
    QObject& device_;
    QThread* home_;
    QThread thread_;
};

}  // namespace lumora::sim
