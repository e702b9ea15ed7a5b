#pragma once
// The board's matrix in a window: round LEDs, and a key press switches the board into edit
// mode. It paints only when what it shows changes: on the board's news, and while a scrolling
// message moves. It reads the board through TBoardSim's thread-safe copy, so the board may run
// on a thread of its own and never wait for a paint.

#include <QTimer>
#include <QWidget>

#include "board/BoardSim.h"

namespace lumora::sim {

class TBoardWindow : public QWidget {
public:
    explicit TBoardWindow(TBoardSim& sim, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    // Takes the board's state; asks for a paint only when the picture differs.
    void Refresh();
    static constexpr int kPitch = 18, kMargin = 10;
    TBoardSim& sim_;
    QTimer frames_{this};  // runs only while the message moves
    TBoardFrame frame_{};
    bool edit_ = false;
};

}  // namespace lumora::sim
