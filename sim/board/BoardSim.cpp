#include "board/BoardSim.h"

namespace lumora::sim {

TBoardSim::TBoardSim(TBoardFaults faults, QObject* parent)
    : QObject(parent),
      pty_(false),
      model_(
          [this](std::string bytes, int delayMs) {
              if (delayMs <= 0)
                  pty_.Write(bytes);
              else
                  QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [this, bytes] { pty_.Write(bytes); });
          },
          faults),
      notifier_(pty_.FarFd(), QSocketNotifier::Read) {
    clock_.start();
    connect(&notifier_, &QSocketNotifier::activated, this, &TBoardSim::OnReadable);
    tick_.setInterval(20);
    connect(&tick_, &QTimer::timeout, this, &TBoardSim::OnTick);
    tick_.start();
    notifier_.setEnabled(false);  // until the host opens the port
}

void TBoardSim::OnTick() {
    model_.Tick(clock_.elapsed());
    // While no one has the port open the far end reports a hang-up: listen only while open.
    const bool open = pty_.NearOpen();
    if (open == nearOpen_) return;
    nearOpen_ = open;
    notifier_.setEnabled(open);
    if (!open) return;
    const int connection = ++connection_;
    if (autoEditMs_ >= 0)
        QTimer::singleShot(autoEditMs_, this, [this, connection] {
            if (connection == connection_ && nearOpen_) model_.EnterEditMode();
        });
}

void TBoardSim::OnReadable() {
    const std::string bytes = pty_.ReadAvailable();
    heard_ += bytes;
    heardAt_.insert(heardAt_.end(), bytes.size(), clock_.elapsed());
    model_.Feed(bytes);
    if (model_.StoredCount() != storedSeen_) {
        storedSeen_ = model_.StoredCount();
        sinceStored_.start();
        emit Stored();
    }
}

}  // namespace lumora::sim
