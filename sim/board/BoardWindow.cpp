/*
 * Draws the board's 32x5 matrix as round LEDs in a fixed-size window, with a status line under it.
 * Refresh takes TBoardSim's locked copy, works out the frame for the current tick and asks for a
 * paint only when the frame or the edit flag differs from what was last painted. It runs on the
 * board's Changed signal, and on a 40 ms timer only while the message moves. A key press goes to
 * the board's thread through RequestEditMode.
 */
#include "board/BoardWindow.h"

#include <QPainter>

#include "platform/Application.h"

namespace lumora::sim {

TBoardWindow::TBoardWindow(TBoardSim& sim, QWidget* parent) : QWidget(parent), sim_(sim) {
    setWindowTitle("Lumora 32x5");
    // With an 18 px pitch and 10 px margins this gives 596 x 134: the 24 px below the matrix hold
    // the status text.
    setFixedSize(kBoardColumns * kPitch + 2 * kMargin, kBoardRows * kPitch + 2 * kMargin + 24);
    frames_.setInterval(40);
    connect(&frames_, &QTimer::timeout, this, &TBoardWindow::Refresh);
    connect(&sim_, &TBoardSim::Changed, this, &TBoardWindow::Refresh);  // queued when the board has its own thread
    Refresh();
}

void TBoardWindow::Refresh() {
    const TBoardShown shown = sim_.Shown();
    const TBoardFrame frame = shown.FrameAt(TickCount64());
    if (frame != frame_ || shown.Edit != edit_) {
        frame_ = frame;
        edit_ = shown.Edit;
        update();
    }
    // Starting and stopping the timer here means a still or empty message costs no wakeups; the
    // next Changed restarts it.
    if (shown.Message.Moves() != frames_.isActive()) {
        if (shown.Message.Moves())
            frames_.start();
        else
            frames_.stop();
    }
}

void TBoardWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(20, 20, 20));
    p.setPen(Qt::NoPen);
    for (int r = 0; r < kBoardRows; ++r)
        for (int c = 0; c < kBoardColumns; ++c) {
            // Bit c of row r lights column c, so column 0 is the least significant bit and is
            // drawn at the left.
            const bool on = (frame_[static_cast<std::size_t>(r)] >> c) & 1u;
            p.setBrush(on ? QColor(255, 60, 30) : QColor(60, 20, 15));
            p.drawEllipse(QPointF(kMargin + c * kPitch + kPitch / 2.0, kMargin + r * kPitch + kPitch / 2.0), kPitch * 0.4, kPitch * 0.4);
        }
    p.setPen(QColor(200, 200, 200));
    p.drawText(QRect(kMargin, height() - 22, width() - 2 * kMargin, 20), Qt::AlignLeft | Qt::AlignVCenter,
               edit_ ? "Tryb edycji" : "any key: edit mode");
}

void TBoardWindow::keyPressEvent(QKeyEvent*) { sim_.RequestEditMode(); }

}  // namespace lumora::sim
