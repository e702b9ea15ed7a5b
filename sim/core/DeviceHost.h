#pragma once
// Hosts a simulated device on the far end of a pseudo-terminal, from the event loop of whoever
// owns it (a test, or the lumora-sim program). The device's protocol lives in a model: bytes in,
// bytes out with the delays before them. The host reads what the near end sends, feeds it to the
// model, and writes the model's output when it is due, in order; paced, it also makes the bytes
// take the time the line would need to carry them, both ways.

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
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

// Bytes on one direction of the line, each piece due at its time (in microseconds of the steady
// clock). A paced piece's bytes follow one another at its line speed (10 bits a character) from
// when the line is free: each is handed on once the line could have carried it whole.
class TLineQueue {
public:
    struct TPiece {
        std::int64_t At = 0;
        std::string Bytes;
        int Speed = 0;  // the line speed it travels at (told to the model with input)
        bool Paced = false;
        double Start = -1;  // when its first byte set off (fixed once it is due)
        std::size_t Sent = 0;
    };
    // Receives bytes that are through, the speed they came at, and when the last of them was.
    using TTake = std::function<void(std::string_view bytes, int speed, std::int64_t through)>;

    void Push(TPiece piece) { pieces_.push_back(std::move(piece)); }
    // Hands on everything through by `now`, in order; returns when the next byte is due, or -1
    // when nothing is left. `take` must not push onto this queue.
    std::int64_t Take(std::int64_t now, const TTake& take);
    std::size_t Size() const { return pieces_.size(); }
    std::int64_t LastAt() const { return pieces_.empty() ? 0 : pieces_.back().At; }

private:
    std::deque<TPiece> pieces_;
    double free_ = 0;  // when the line has carried everything handed on so far
};

class TDeviceHost : public QObject {
public:
    // Neither the model nor the pair is owned; both must outlive the host. Its notifiers and
    // timers are its children, so moving the host (or its parent) to a thread moves them too.
    TDeviceHost(TDeviceModel& model, TPty& pty, QObject* parent = nullptr);
    ~TDeviceHost() override;

    // Queues output the model made outside OnBytes.
    void Send(const TOutputs& outputs);
    // Listen to the line at once. A pair that does not hold its near end is not listened to
    // while no one has it open: its owner calls this when it sees a host open it.
    void Listen();
    // Pacing (off by default): the line carries bytes at the speed the near end set, both ways.
    // The model hears each byte no sooner than the line could have brought it, and each byte of
    // its output reaches the near end no sooner than the line could have carried it, so an
    // exchange takes its line time. Off, bytes pass at once (a pseudo-terminal's speed).
    void SetPaced(bool paced) { paced_ = paced; }
    bool Paced() const { return paced_; }
    // Output waiting for its time.
    std::size_t Pending() const { return output_.Size(); }
    // Everything the near end has sent so far.
    const std::string& Received() const { return received_; }
    int LineSpeed() const { return speed_; }

private:
    void OnReadable();
    // Hands on what is due both ways and sets the timer for what comes next.
    void Pump();
    void Send(const TOutputs& outputs, std::int64_t from);
    void CheckSpeed();

    TDeviceModel& model_;
    TPty& pty_;
    QSocketNotifier notifier_;
    // Wakes the host when the next byte is due, to the microsecond (a paced byte every ~1 ms
    // would otherwise lose up to a millisecond to a timer's rounding).
    int dueFd_ = -1;
    std::unique_ptr<QSocketNotifier> due_;
    QTimer tick_{this};
    QTimer resume_{this};
    TLineQueue input_;
    TLineQueue output_;
    std::string received_;
    int speed_ = 0;       // the near end's speed
    int modelSpeed_ = 0;  // the speed the model was last told of
    bool paced_ = false;
    bool pumping_ = false;
};

}  // namespace lumora::sim
