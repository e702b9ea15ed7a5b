// The simulated LED board's own logic: what it answers, what it stores, what its matrix shows.
#include <gtest/gtest.h>

#include "board/BoardModel.h"

using namespace lumora::sim;

namespace {

// Joins the bytes of every output in the order given and drops their delays, so a test can compare
// all that one call sent as a single string; no outputs give "".
std::string Bytes(const TOutputs& out) {
    std::string s;
    for (const auto& o : out) s += o.Bytes;
    return s;
}

TEST(BoardModelTest, EchoesInEditModeAndStoresWithoutTheTrailer) {
    TBoardModel board;
    // Bytes that come before EnterEditMode get no echo at all.
    EXPECT_EQ(Bytes(board.OnBytes("ignored")), "");  // not in edit mode yet
    EXPECT_EQ(Bytes(board.EnterEditMode()), "Tryb edycji\r\n");
    EXPECT_EQ(Bytes(board.OnBytes("ab c")), "ab c");
    int stored = 0;
    board.OnStored = [&] { ++stored; };
    // Five spaces and an escape end a message: the spaces are echoed, the escape comes back as
    // "end" and a line end, and neither the spaces nor the escape are kept in Stored.
    const TOutputs end = board.OnBytes("     \x1b");
    EXPECT_EQ(Bytes(end), "     end\r\n");
    // The closing "end" line is the output that waits StoreDelayMs, and the OnStored callback runs
    // once for the message.
    EXPECT_EQ(end.back().DelayMs, board.StoreDelayMs);
    EXPECT_EQ(board.Stored(), "ab c");
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(board.State(), TBoardModel::TState::Display);
}

TEST(BoardModelTest, FaultsChangeTheAnswers) {
    TBoardFaults f;
    // With WrongEchoAt 2 the second echoed character is "x" (echo[1]); with LateEchoAt 3 the third
    // (echo[2]) waits LateEchoMs, so each echoed character is an output of its own.
    f.WrongEchoAt = 2;
    f.LateEchoAt = 3;
    f.AnnounceDelayMs = 700;
    TBoardModel board(f);
    const TOutputs announce = board.EnterEditMode();
    ASSERT_EQ(announce.size(), 1u);
    EXPECT_EQ(announce[0].DelayMs, 700);
    const TOutputs echo = board.OnBytes("abc");
    ASSERT_EQ(echo.size(), 3u);
    EXPECT_EQ(echo[1].Bytes, "x");
    EXPECT_EQ(echo[2].DelayMs, f.LateEchoMs);

    TBoardFaults quiet;
    // The chained assignment sets all three faults: no announcement, no "end" after the escape,
    // and garbage sent on its own.
    quiet.NeverAnnounce = quiet.NoEnd = quiet.Garbage = true;
    TBoardModel mute(quiet);
    EXPECT_TRUE(mute.EnterEditMode().empty());
    EXPECT_EQ(Bytes(mute.OnBytes("a\x1b")), "a");
    // With Garbage the model asks for a tick every 300 ms and each tick sends six bytes; a board
    // with no faults asks for none (0).
    EXPECT_EQ(mute.TickMs(), 300);
    EXPECT_EQ(Bytes(mute.OnTick()).size(), 6u);
    EXPECT_EQ(TBoardModel().TickMs(), 0);
}

TEST(BoardModelTest, ControlCharactersSetSpeedAndScrolling) {
    // Each case gives the message, the text then shown, the speed and whether it scrolls: "+" and
    // "-" move the speed one step each, held between -7 and 7, ">" stops the scrolling, "<" starts
    // it again, and none of these are shown.
    const struct { const char* msg; const char* shown; int speed; bool scrolling; } cases[] = {
        {"abc", "abc", 0, true},       {"++a+", "a", 3, true},        {"-a>", "a", -1, false},
        {">a<b", "ab", 0, true},       {"++++++++++x", "x", 7, true}, {"----------x", "x", -7, true},
    };
    for (const auto& c : cases) {
        TBoardModel board;
        board.EnterEditMode();
        board.OnBytes(std::string(c.msg) + "     \x1b");
        EXPECT_EQ(board.ShownText(), c.shown) << c.msg;
        EXPECT_EQ(board.Speed(), c.speed) << c.msg;
        EXPECT_EQ(board.Scrolling(), c.scrolling) << c.msg;
    }
}

TEST(BoardModelTest, TheMatrixShowsTheTextAndScrollsItInFromTheRight) {
    TBoardModel board;
    board.EnterEditMode();
    board.OnBytes("Lo>     \x1b");
    // Not scrolling: the text stands from the first column, whatever the time.
    EXPECT_EQ(TBoardModel::FrameToText(board.Render(12345)),
              "#....#..........................\n"
              "#...#.#.........................\n"
              "#...#.#.........................\n"
              "#...#.#.........................\n"
              "###..#..........................\n");
    // Scrolling: blank at the start, the text enters from the right edge.
    board.EnterEditMode();
    board.OnBytes("I     \x1b");
    EXPECT_EQ(board.Render(0), TBoardModel::TFrame{});
    // At the normal speed 1000 ms moves the text 8 columns in, so row 0 has its three lit pixels
    // at bits 24 to 26 of the row's mask.
    const auto later = board.Render(1000);  // 8 columns in
    EXPECT_EQ(later[0], 0b111u << 24);
}

}  // namespace
