#pragma once
// Hosts the board model on a pseudo-terminal, on the Qt event loop: what the host writes reaches
// the model, what the model answers goes back after its delay. Used in-process by tests and by
// "lumora-sim board".

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>
#include <vector>

#include "board/BoardModel.h"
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
    void EnterEditMode() {
        OnTick();  // notice an open port at once, so that the first echo is not late
        model_.EnterEditMode();
    }
    // The matrix now.
    TBoardModel::TFrame Frame() const { return model_.Render(sinceStored_.isValid() ? sinceStored_.elapsed() : 0); }
    // Every byte the host sent, in order, and when each arrived (ms since start).
    const std::string& Heard() const { return heard_; }
    const std::vector<std::int64_t>& HeardAt() const { return heardAt_; }

signals:
    void Stored();

private:
    void OnReadable();
    void OnTick();
    TPty pty_;
    TBoardModel model_;
    QSocketNotifier notifier_;
    QTimer tick_;
    QElapsedTimer clock_, sinceStored_;
    int autoEditMs_ = -1;
    bool nearOpen_ = false;
    int connection_ = 0;  // counts the host's opens; a pending auto edit belongs to one
    int storedSeen_ = 0;
    std::string heard_;
    std::vector<std::int64_t> heardAt_;
};

}  // namespace lumora::sim
