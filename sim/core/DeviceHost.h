#pragma once
// Hosts a simulated device on the far end of a pseudo-terminal, from the event loop of whoever
// owns it (a test, or the lumora-sim program). The device's protocol lives in a model: bytes in,
// bytes out with the delays before them. The host reads what the near end sends, feeds it to the
// model, and writes the model's output when it is due, in order.

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::sim {

class TPty;

// A piece of output: sent DelayMs after the piece before it (the first piece: after the bytes
// that caused it arrived). Nothing overtakes output already waiting to be sent.
struct TOutput {
    int DelayMs = 0;
    std::string Bytes;
};
using TOutputs = std::vector<TOutput>;

class TDeviceModel {
public:
    virtual ~TDeviceModel() = default;
    // Bytes arrived from the line.
    virtual TOutputs OnBytes(std::string_view data) = 0;
    // A model that acts on its own (a receiver that reports every second) asks for a tick.
    virtual int TickMs() const { return 0; }
    virtual TOutputs OnTick() { return {}; }
    // The line speed the near end has set, before the bytes sent at it are passed on.
    virtual void OnLineSpeed(int /*baud*/) {}
};

class TDeviceHost : public QObject {
public:
    // Neither the model nor the pair is owned; both must outlive the host. Its notifier and
    // timers are its children, so moving the host (or its parent) to a thread moves them too.
    TDeviceHost(TDeviceModel& model, TPty& pty, QObject* parent = nullptr);
    ~TDeviceHost() override;

    // Queues output the model made outside OnBytes.
    void Send(const TOutputs& outputs);
    // Listen to the line at once. A pair that does not hold its near end is not listened to
    // while no one has it open: its owner calls this when it sees a host open it.
    void Listen();
    // Output waiting for its time.
    std::size_t Pending() const { return queue_.size(); }
    // Everything the near end has sent so far.
    const std::string& Received() const { return received_; }
    int LineSpeed() const { return speed_; }

private:
    void OnReadable();
    void Flush();
    void Schedule();
    void CheckSpeed();

    TDeviceModel& model_;
    TPty& pty_;
    QSocketNotifier notifier_;
    QTimer flush_{this};
    QTimer tick_{this};
    QTimer resume_{this};
    struct TDue {
        std::int64_t At;
        std::string Bytes;
    };
    std::deque<TDue> queue_;
    std::string received_;
    int speed_ = 0;
};

}  // namespace lumora::sim
