// The upload exchange end to end: the program's side over a pseudo-terminal, the simulated
// board on the far end, both on this thread's event loop.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include "BoardUpload.h"
#include "TestSupport.h"
#include "board/BoardSim.h"
#include "platform/Application.h"

using namespace lumora;
using lumora::sim::TBoardFaults;
using lumora::sim::TBoardSim;

namespace {

const AnsiString kTransmissionError = "Bląd transmisji, sprobuj jeszcze raz"_ansi;

// Records what the operator would see.
class TRecordingView : public TUploadView {
public:
    explicit TRecordingView(AnsiString message) : message_(std::move(message)) {}
    std::vector<AnsiString> statuses, messages;
    AnsiString port;
    bool busy = false, finished = false;
    std::function<void(const AnsiString&)> onStatus;

    void SetPortText(const AnsiString& t) override { port = t; }
    void SetStatusText(const AnsiString& t) override {
        statuses.push_back(t);
        if (onStatus) onStatus(t);
    }
    void ShowMessage(const AnsiString& t) override { messages.push_back(t); }
    void SetBusy(bool b) override { busy = b; }
    AnsiString TakeMessage() override { return message_; }
    void Finished() override { finished = true; }
    int Count(const AnsiString& s) const { return static_cast<int>(std::count(statuses.begin(), statuses.end(), s)); }

private:
    AnsiString message_;
};

class UploadTest : public ::testing::Test {
protected:
    TBoardUpload::TTiming Fast() {
        TBoardUpload::TTiming t;
        t.BlinkOn = t.BlinkOff = 10;
        t.EndTimeout = 400;
        return t;
    }
    TUploadResult Run(TBoardSim& board, TRecordingView& view, const TBoardUpload::TTiming& timing) {
        board.Pty().MapToCom(1);
        TCom com;
        com.SetBaudRate(2400);
        TBoardUpload upload(com, view);
        upload.SetTiming(timing);
        return upload.Run("COM1");
    }
};

TEST_F(UploadTest, TheBoardStoresTheFoldedMessageOneCharacterPer50Ms) {
    TBoardSim board;
    board.SetAutoEdit(0);
    TRecordingView view("żółć ąęśń"_ansi);
    const auto t0 = TickCount64();
    EXPECT_EQ(Run(board, view, TBoardUpload::TTiming{}), TUploadResult::Stored);
    const auto wall = TickCount64() - t0;

    EXPECT_EQ(board.Model().Stored(), "zoLc aesn");
    EXPECT_EQ(board.Heard(), std::string("zoLc aesn") + "     \x1b");
    // One character per 50 ms: each arrives after the previous one's echo wait.
    const auto& at = board.HeardAt();
    for (std::size_t i = 1; i < 9; ++i) {
        EXPECT_GE(at[i] - at[i - 1], 49) << i;
        EXPECT_LE(at[i] - at[i - 1], 75) << i;
    }
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.port, "COM1");
    EXPECT_EQ(view.Count("Aktywuj programowanie"), 1);
    EXPECT_EQ(view.Count("Trwa programowanie ..."), 1);
    EXPECT_EQ(view.Count("Zresetuj Lumora !"), 5);
    EXPECT_EQ(view.statuses.back(), "");
    EXPECT_TRUE(view.finished);
    EXPECT_FALSE(view.busy);
    // 1 s of prompt, 14 x 50 ms of characters and trailer, the end poll, 5 s of reset blinks.
    EXPECT_GE(wall, 6700);
    EXPECT_LT(wall, 8500);
}

TEST_F(UploadTest, TheEditModeMustComeWithinElevenCycles) {
    for (const int announceInCycle : {1, 11, 12}) {
        TBoardSim board;
        TRecordingView view("ok");
        int cycle = 0;
        view.onStatus = [&](const AnsiString& s) {
            if (s == "Aktywuj programowanie" && ++cycle == announceInCycle) board.EnterEditMode();
        };
        const TUploadResult r = Run(board, view, Fast());
        if (announceInCycle <= 11) {
            EXPECT_EQ(r, TUploadResult::Stored) << announceInCycle;
            EXPECT_EQ(board.Model().Stored(), "ok");
        } else {
            EXPECT_EQ(r, TUploadResult::NoEditMode);
            EXPECT_EQ(view.Count("Aktywuj programowanie"), 12);
            EXPECT_EQ(view.messages, std::vector<AnsiString>{kTransmissionError});
            EXPECT_EQ(board.Heard(), "");
        }
        EXPECT_EQ(view.Count("Zresetuj Lumora !"), 5) << announceInCycle;
    }
}

TEST_F(UploadTest, FaultsEndWithTheirMessageAndTheResetBlinks) {
    struct Case {
        const char* name;
        TBoardFaults faults;
        TUploadResult result;
        std::string heard;  // what reached the board
    };
    TBoardFaults never, wrong, late, noEnd, garbage;
    never.NeverAnnounce = true;
    wrong.WrongEchoAt = 2;
    late.LateEchoAt = 3;
    noEnd.NoEnd = true;
    garbage.Garbage = true;
    const Case cases[] = {
        {"never announces", never, TUploadResult::NoEditMode, ""},
        {"wrong echo", wrong, TUploadResult::EchoMismatch, "ab"},
        {"late echo", late, TUploadResult::EchoMismatch, "abc"},
        {"no end marker", noEnd, TUploadResult::NoEndMarker, "abcd     \x1b"},
    };
    for (const auto& c : cases) {
        TBoardSim board(c.faults);
        board.SetAutoEdit(0);
        TRecordingView view("abcd");
        const auto t0 = TickCount64();
        EXPECT_EQ(Run(board, view, Fast()), c.result) << c.name;
        EXPECT_LT(TickCount64() - t0, 3000) << c.name;
        EXPECT_EQ(view.messages, std::vector<AnsiString>{kTransmissionError}) << c.name;
        EXPECT_EQ(board.Heard(), c.heard) << c.name;
        EXPECT_EQ(view.Count("Zresetuj Lumora !"), 5) << c.name;
        EXPECT_FALSE(view.busy) << c.name;
        // The port is free again.
        TCom again;
        EXPECT_EQ(again.Open("COM1"), 1) << c.name;
    }
}

TEST_F(UploadTest, ABusyPortSaysSoAndStillBlinksTheReset) {
    TBoardSim board;
    board.Pty().MapToCom(1);
    TCom holder;
    ASSERT_EQ(holder.Open("COM1"), 1);
    TRecordingView view("x");
    EXPECT_EQ(Run(board, view, Fast()), TUploadResult::PortBusy);
    EXPECT_EQ(view.messages, std::vector<AnsiString>{"Wybrany port jest zajęty, lub nie istnieje"_ansi});
    EXPECT_EQ(view.Count("Zresetuj Lumora !"), 5);
    EXPECT_EQ(view.Count("Aktywuj programowanie"), 0);
    EXPECT_EQ(view.port, "");
}

TEST_F(UploadTest, FoldingReplacesOnlyThePolishLowerCaseLetters) {
    std::string all;
    for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
    std::string folded = all;
    FoldPolishLetters(folded.data(), static_cast<int>(folded.size()));
    const std::string from = "śźżłąćęńó"_ansi.str(), to = "szzLaceno";
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto k = from.find(all[i]);
        const char expect = k == std::string::npos ? all[i] : to[k];
        EXPECT_EQ(folded[i], expect) << "byte " << static_cast<int>(static_cast<unsigned char>(all[i]));
    }
}

// The program's headless entry, against the simulated board on this thread's event loop.
TEST_F(UploadTest, HeadlessEntryUploadsAndReportsByExitCode) {
    struct Case {
        const char* name;
        TBoardFaults faults;
        int exitCode;
        const char* stderrHas;
    };
    TBoardFaults wrong;
    wrong.WrongEchoAt = 1;
    const Case cases[] = {{"stored", {}, 0, ""}, {"wrong echo", wrong, 1, "Bląd transmisji, sprobuj jeszcze raz"}};
    for (const auto& c : cases) {
        TBoardSim board(c.faults);
        // As an operator would: after the prompt shows, not while the program is still opening
        // (and purging) the port.
        board.SetAutoEdit(300);
        board.Pty().MapToCom(2);
        QProcess proc;
        proc.start(LUMORA_PROGRAM, {"--send", QString::fromUtf8("Łódź!"), "--port", "com2"});
        QEventLoop loop;
        QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_EQ(proc.state(), QProcess::NotRunning) << c.name;
        const QString out = QString::fromUtf8(proc.readAllStandardOutput());
        const QString err = QString::fromUtf8(proc.readAllStandardError());
        EXPECT_EQ(proc.exitCode(), c.exitCode) << c.name << "\n" << out.toStdString() << err.toStdString();
        EXPECT_TRUE(out.contains("COM2\nAktywuj programowanie\n")) << c.name << out.toStdString();
        EXPECT_EQ(out.count("Zresetuj Lumora !"), 5) << c.name;
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.stderrHas))) << c.name;
        if (c.exitCode == 0) {
            EXPECT_EQ(board.Model().Stored(), "Lodz!");
        }
    }
}

}  // namespace
