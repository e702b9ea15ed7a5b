#include "board/BoardSim.h"

#include "platform/Application.h"

namespace lumora::sim {

TBoardSim::TBoardSim(TBoardFaults faults, QObject* parent) : QObject(parent), model_(faults), host_(model_, pty_, this) {
    model_.OnStored = [this] {
        Publish();
        emit Stored();
    };
    watch_.setInterval(100);  // an open is noticed within a tenth of a second; a key press notices it at once
    connect(&watch_, &QTimer::timeout, this, &TBoardSim::Watch);
    watch_.start();
}

void TBoardSim::EnterEditMode() {
    Watch();  // notice an open port at once, so that the first echo is not late
    host_.Send(model_.EnterEditMode());
    Publish();
}

void TBoardSim::RequestEditMode() {
    QMetaObject::invokeMethod(this, [this] { EnterEditMode(); });
}

void TBoardSim::Publish() {
    {
        const std::lock_guard lock(shownLock_);
        if (model_.StoredCount() != shown_.StoredCount) shown_.StoredAtMs = TickCount64();
        shown_.Message = model_.Message();
        shown_.StoredCount = model_.StoredCount();
        shown_.Edit = model_.State() == TBoardModel::TState::Edit;
    }
    emit Changed();
}

TBoardShown TBoardSim::Shown() const {
    const std::lock_guard lock(shownLock_);
    return shown_;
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
            if (connection == connection_ && nearOpen_) EnterEditMode();
        });
}

}  // namespace lumora::sim
