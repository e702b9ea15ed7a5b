#pragma once
// The board on a pseudo-terminal, through the device host, on the Qt event loop of the thread
// it lives on: in-process for tests, or in "lumora-sim board" on a thread of its own (see
// TDeviceThread) so that its window can never hold up an echo. The pair does not hold its near
// end itself, so the board notices the host opening the port, as an operator sees the prompt
// blink.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <mutex>
#include <vector>

#include "board/BoardModel.h"
#include "core/DeviceHost.h"
#include "core/Pty.h"

namespace lumora::sim {

// What the board shows, as one copy that any thread may take.
struct TBoardShown {
    TBoardMessage Message;
    bool Edit = false;
    std::int64_t StoredAtMs = 0;  // TickCount64()
    int StoredCount = 0;
    // The matrix at a time (TickCount64()).
    TBoardFrame FrameAt(std::int64_t nowMs) const { return Message.Render(StoredCount ? nowMs - StoredAtMs : 0); }
};

class TBoardSim : public QObject {
    Q_OBJECT
public:
    explicit TBoardSim(TBoardFaults faults = {}, QObject* parent = nullptr);

    // These belong to the board's own thread.
    TPty& Pty() { return pty_; }
    TBoardModel& Model() { return model_; }
    // Enter edit mode by itself this long after the host opens the port (<0: never), as an
    // operator pressing the board's key while the prompt blinks.
    void SetAutoEdit(int ms) { autoEditMs_ = ms; }
    void EnterEditMode();
    // Every byte the host sent, in order, and when each arrived (ms on the monotonic clock).
    const std::string& Heard() const { return host_.Received(); }
    const std::vector<std::int64_t>& HeardAt() const { return model_.HeardAt(); }

    // Safe from any thread.
    TBoardShown Shown() const;
    void RequestEditMode();  // the operator's key, from another thread

signals:
    void Stored();
    void Changed();  // edit mode entered or a message stored

private:
    void Watch();
    void Publish();
    TPty pty_{false};
    TBoardModel model_;
    TDeviceHost host_;
    QTimer watch_{this};
    int autoEditMs_ = -1;
    bool nearOpen_ = false;
    int connection_ = 0;  // counts the host's opens; a pending auto edit belongs to one
    mutable std::mutex shownLock_;
    TBoardShown shown_;
};

}  // namespace lumora::sim
