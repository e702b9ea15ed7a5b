#pragma once
// The board on a pseudo-terminal, through the device host, on the Qt event loop. Used
// in-process by tests and by "lumora-sim board". The pair does not hold its near end itself, so
// the board notices the host opening the port, as an operator sees the prompt blink.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <vector>

#include "board/BoardModel.h"
#include "core/DeviceHost.h"
#include "core/Pty.h"

namespace lumora::sim {

class TBoardSim : public QObject {
    Q_OBJECT
public:
    explicit TBoardSim(TBoardFaults faults = {}, QObject* parent = nullptr);

    TPty& Pty() { return pty_; }
    TBoardModel& Model() { return model_; }
    // Enter edit mode by itself this long after the host opens the port (<0: never), as an
    // operator pressing the board's key while the prompt blinks.
    void SetAutoEdit(int ms) { autoEditMs_ = ms; }
    void EnterEditMode();
    // The matrix now.
    TBoardModel::TFrame Frame() const { return model_.Render(sinceStored_.isValid() ? sinceStored_.elapsed() : 0); }
    // Every byte the host sent, in order, and when each arrived (ms on the monotonic clock).
    const std::string& Heard() const { return host_.Received(); }
    const std::vector<std::int64_t>& HeardAt() const { return model_.HeardAt(); }

signals:
    void Stored();

private:
    void Watch();
    TPty pty_{false};
    TBoardModel model_;
    TDeviceHost host_;
    QTimer watch_;
    QElapsedTimer sinceStored_;
    int autoEditMs_ = -1;
    bool nearOpen_ = false;
    int connection_ = 0;  // counts the host's opens; a pending auto edit belongs to one
};

}  // namespace lumora::sim
