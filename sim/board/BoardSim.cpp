#include "board/BoardSim.h"

namespace lumora::sim {

TBoardSim::TBoardSim(TBoardFaults faults, QObject* parent) : QObject(parent), model_(faults), host_(model_, pty_) {
    model_.OnStored = [this] {
        sinceStored_.start();
        emit Stored();
    };
    watch_.setInterval(20);
    connect(&watch_, &QTimer::timeout, this, &TBoardSim::Watch);
    watch_.start();
}

void TBoardSim::EnterEditMode() {
    Watch();  // notice an open port at once, so that the first echo is not late
    host_.Send(model_.EnterEditMode());
}

void TBoardSim::Watch() {
    const bool open = pty_.NearOpen();
    if (open == nearOpen_) return;
    nearOpen_ = open;
    if (!open) return;
    host_.Listen();
    const int connection = ++connection_;
    if (autoEditMs_ >= 0)
        QTimer::singleShot(autoEditMs_, this, [this, connection] {
            if (connection == connection_ && nearOpen_) host_.Send(model_.EnterEditMode());
        });
}

}  // namespace lumora::sim
