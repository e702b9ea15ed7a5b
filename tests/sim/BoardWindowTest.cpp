// The board simulator's window: it paints when what it shows changes, and only then.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>

#include "board/BoardSim.h"
#include "board/BoardWindow.h"

using namespace lumora::sim;

namespace {

class TCountingWindow : public TBoardWindow {
public:
    using TBoardWindow::TBoardWindow;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* e) override {
        TBoardWindow::paintEvent(e);
        ++paints;
    }
};

void Settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Store(TBoardSim& board, const std::string& message) {
    board.EnterEditMode();
    board.Model().OnBytes(message + "     \x1b");
}

TEST(BoardWindowTest, PaintsOnlyWhenThePictureChanges) {
    TBoardSim board;
    TCountingWindow window(board);
    window.show();
    Settle(200);
    int before = window.paints;
    Settle(600);
    EXPECT_EQ(window.paints, before) << "an idle board repaints nothing";

    Store(board, "Hi>");  // a still message: the edit mode label, then the text, then nothing
    Settle(600);
    EXPECT_GE(window.paints - before, 1);
    EXPECT_LE(window.paints - before, 2);
    before = window.paints;
    Settle(600);
    EXPECT_EQ(window.paints, before) << "a still message repaints nothing";

    // A scrolling message repaints as its columns move: 8 a second at the normal speed, not
    // at every tick of the frame timer (25 a second).
    Store(board, "Hi");
    Settle(100);
    before = window.paints;
    Settle(1000);
    EXPECT_GE(window.paints - before, 6);
    EXPECT_LE(window.paints - before, 10);
}

TEST(BoardWindowTest, AKeyPressSwitchesEditMode) {
    TBoardSim board;
    TBoardWindow window(board);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QCoreApplication::sendEvent(&window, &key);
    EXPECT_TRUE(board.Shown().Edit);
}

}  // namespace
