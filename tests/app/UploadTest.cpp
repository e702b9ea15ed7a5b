// The upload exchange end to end: the program's side over a pseudo-terminal, the simulated
// board on the far end, both on this thread's event loop.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QFile>
#include <chrono>
#include <sys/stat.h>
#include <thread>

#include "BoardUpload.h"
#include "TestSupport.h"
#include "board/BoardSim.h"
#include "board/BoardWindow.h"
#include "core/DeviceThread.h"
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
    QString TakeMessage() override { return message_.ToQString(); }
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
    // The program's usual text, and on a second line why the port would not open.
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].Pos("Wybrany port jest zajęty, lub nie istnieje\nPort jest zajęty przez inny program: "_ansi), 1)
        << view.messages[0].ToUtf8();
    EXPECT_EQ(view.Count("Zresetuj Lumora !"), 5);
    EXPECT_EQ(view.Count("Aktywuj programowanie"), 0);
    EXPECT_EQ(view.port, "");
}

// A board window that takes 100 ms over every paint, as over a slow display connection.
class TSlowBoardWindow : public sim::TBoardWindow {
public:
    using TBoardWindow::TBoardWindow;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* e) override {
        TBoardWindow::paintEvent(e);
        ++paints;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
};

// The simulator as lumora-sim runs it: the board on a thread of its own, the window on the
// main thread kept busy painting; the program on another thread, as in its own process.
TEST_F(UploadTest, TheBoardEchoesInTimeWhileItsWindowPaintsSlowly) {
    TBoardSim board;
    board.SetAutoEdit(0);
    board.Pty().MapToCom(5);
    TSlowBoardWindow window(board);
    window.show();
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &window, [&] { window.update(); });
    repaint.start(10);

    TUploadResult result = TUploadResult::Cancelled;
    TRecordingView view("echo in time, 24 chars");
    {
        const sim::TDeviceThread boardThread(board);
        QEventLoop loop;
        std::thread program([&] {
            TCom com;
            com.SetBaudRate(2400);
            TBoardUpload upload(com, view);
            upload.SetTiming(Fast());  // 50 ms after each character, as the board's firmware wants
            result = upload.Run("COM5");
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        program.join();
    }
    EXPECT_EQ(result, TUploadResult::Stored);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(board.Model().Stored(), "echo in time, 24 chars");
    EXPECT_GE(window.paints, 10) << "the window was not kept busy";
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

// The lumora program as a process, the simulated board (if any) on this thread's event loop.
struct TProgramRun {
    int code = -1;
    QString out, err;
    QString all;  // stdout and stderr as they came, one stream
};

// Only a program that hangs runs this long: the longest run here (250 characters at the board's
// 50 ms each, with the prompt and the reset blinks) takes some 19 s, and longer on a busy machine.
constexpr int kHungMs = 120000;

// With merged, stdout and stderr share one pipe, so that `all` has them in the order written
// (and `out` and `err` stay empty).
TProgramRun RunProgram(const QStringList& args, bool display = true, bool merged = false) {
    TProgramRun r;
    QProcess proc;
    if (merged) proc.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!display)
        for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(v);
    proc.setProcessEnvironment(env);
    QEventLoop loop;
    QObject::connect(&proc, &QProcess::readyReadStandardOutput, [&] {
        const QString t = QString::fromUtf8(proc.readAllStandardOutput());
        if (!merged) r.out += t;
        r.all += t;
    });
    QObject::connect(&proc, &QProcess::readyReadStandardError, [&] {
        const QString t = QString::fromUtf8(proc.readAllStandardError());
        r.err += t;
        r.all += t;
    });
    QObject::connect(&proc, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kHungMs, &loop, &QEventLoop::quit);
    proc.start(LUMORA_PROGRAM, args);
    loop.exec();
    if (proc.state() != QProcess::NotRunning) {
        proc.kill();
        proc.waitForFinished();
        r.all += QString("\n[still running after %1 s: killed]").arg(kHungMs / 1000);
        return r;
    }
    r.code = proc.exitCode();
    return r;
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
        SCOPED_TRACE(c.name);
        TBoardSim board(c.faults);
        // As an operator would: after the prompt shows, not while the program is still opening
        // (and purging) the port.
        board.SetAutoEdit(300);
        board.Pty().MapToCom(2);
        const bool failing = c.exitCode != 0;
        const TProgramRun r = RunProgram({"--send", QString::fromUtf8("Łódź!"), "--port", "com2"}, true, failing);
        EXPECT_EQ(r.code, c.exitCode) << r.all.toStdString();
        EXPECT_TRUE(r.all.contains("COM2\nAktywuj programowanie\n")) << r.all.toStdString();
        // The window blinks it five times; the terminal says it once.
        EXPECT_EQ(r.all.count("Zresetuj Lumora !"), 1);
        EXPECT_EQ(r.all.count("Aktywuj programowanie"), 1);
        if (!failing) {
            EXPECT_EQ(board.Model().Stored(), "Lodz!");
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(r.out.endsWith(QString::fromUtf8("Zresetuj Lumora !\nTablica zapisała wiadomość (znaków: 5)\n")));
        } else {
            // The reason comes at once, before the reset blinks, not after them.
            const qsizetype why = r.all.indexOf(QString::fromUtf8(c.stderrHas));
            EXPECT_GE(why, 0);
            EXPECT_LT(why, r.all.indexOf("Zresetuj Lumora !"));
        }
    }
}

// What the program refuses before it opens the port: the board never sees the port opened and
// keeps what it shows.
TEST_F(UploadTest, HeadlessEntryRefusesWhatTheBoardCannotTake) {
    test::TTempCwd dir;
    const QString fifo = QString::fromStdString(dir.File("fifo"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const struct { const char* name; QStringList args; const char* says; } cases[] = {
        {"ESC", {"--send", "abc\x1b" "def"}, "znak ESC"},
        {"NUL in a file", {"--file", "nul.txt"}, "znak NUL"},
        {"outside Windows-1250", {"--send", QString::fromUtf8("zł €5 ✓")}, "U+2713"},
        {"emoji", {"--send", QString::fromUtf8("hi 😀")}, "U+1F600"},
        {"a port that does not map", {"--send", "x", "--port", "COM99999999999"}, "not a port name"},
        {"a port that is another word", {"--send", "x", "--port", "COM2X"}, "not a port name"},
        {"a device, not a file", {"--file", "/dev/urandom"}, "to nie jest zwykły plik"},
        {"a FIFO without a writer", {"--file", fifo}, "to nie jest zwykły plik"},
        {"a folder", {"--file", "."}, "to nie jest zwykły plik"},
        {"a missing file", {"--file", "missing.txt"}, "missing.txt"},
        {"both", {"--send", "x", "--file", "nul.txt"}, "not both"},
        {"an unknown option", {"--send", "x", "--colour", "red"}, "unknown option --colour"},
        {"a stray argument", {"hello"}, "unknown argument hello"},
        {"a missing value", {"--send"}, "--send needs a value"},
    };
    {
        QFile f(QString::fromStdString(dir.File("nul.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("ab\0cd", 5));
    }
    TBoardSim board;
    board.SetAutoEdit(0);
    board.Pty().MapToCom(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t0 = TickCount64();
        const TProgramRun r = RunProgram(c.args);
        EXPECT_LT(TickCount64() - t0, 5000);
        EXPECT_EQ(r.code, 2) << r.all.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(board.Heard(), "");
    EXPECT_EQ(board.Model().StoredCount(), 0);
}

TEST_F(UploadTest, HeadlessEntryCutsALongMessageAndSaysSo) {
    QString text;
    for (int i = 0; i < 26; ++i) text += QString("%1-abcdef ").arg(i, 2, 10, QChar('0'));  // 260 characters
    const std::string kept = text.left(250).toStdString();
    // Each of the 250 echoes must be back within the board's 50 ms. On a busy machine a round trip
    // over the pseudo-terminal (the kernel hands the bytes on in a worker of its own, both ways,
    // and the simulated board must be woken) now and then takes longer: the program then stops
    // with its transmission error after a part of the message, and that run says nothing about
    // the cut. It is made again. A program that does not cut the message, or does not say so,
    // fails every run.
    constexpr int kRuns = 5;
    for (int run = 1; run <= kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        TBoardSim board;
        board.SetAutoEdit(300);
        board.Pty().MapToCom(3);
        const TProgramRun r = RunProgram({"--send", text, "--port", "COM3"});
        EXPECT_TRUE(r.err.contains("260 characters")) << r.err.toStdString();
        const std::string& heard = board.Heard();
        const bool echoMissed = r.code == 1 && r.err.contains(kTransmissionError.ToQString()) &&
                                board.Model().StoredCount() == 0 && !heard.empty() && kept.starts_with(heard);
        if (echoMissed && run < kRuns) continue;
        EXPECT_EQ(r.code, 0) << r.all.toStdString();
        EXPECT_EQ(QString::fromStdString(board.Model().Stored()), text.left(250));
        EXPECT_TRUE(r.out.endsWith(QString::fromUtf8("(znaków: 250)\n"))) << r.out.toStdString();
        break;
    }
}

TEST_F(UploadTest, HelpAndVersionNeedNoDisplayAndTheWindowSaysWhenThereIsNone) {
    const struct { QStringList args; int code; const char* says; } cases[] = {
        {{"--help"}, 0, "exit codes: 0"}, {{"-h"}, 0, "--port P"}, {{"--version"}, 0, "lumora "},
        {{}, 2, "no display"},           {{"--port", "COM2"}, 2, "no display"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const TProgramRun r = RunProgram(c.args, false);
        EXPECT_EQ(r.code, c.code) << r.all.toStdString();
        EXPECT_TRUE(r.all.contains(c.says)) << r.all.toStdString();
    }
}

// The memo stays editable while the prompt blinks: a message that became unsendable by then is
// refused without a byte sent, and the board keeps its message.
TEST_F(UploadTest, TheExchangeChecksTheMessageItTakes) {
    TBoardSim board;
    board.SetAutoEdit(0);
    TRecordingView view("ab\x1b" "cd");
    EXPECT_EQ(Run(board, view, Fast()), TUploadResult::Refused);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_NE(view.messages[0].Pos("ESC"), 0);
    EXPECT_EQ(board.Heard(), "");
    EXPECT_EQ(view.Count("Zresetuj Lumora !"), 5);
}

TEST(MessageRefusalTest, OnlyWhatTheBoardCannotTakeIsRefused) {
    const struct { const char16_t* text; const char* says; } cases[] = {
        {u"Zażółć gęślą jaźń +-<> 0-9 ~`!@#$%^&*()", ""},
        {u"line\r\nbreak\ttab", ""},
        {u"ab\x1b", "ESC"},
        {u"\x00", "NUL"},
        {u"€ und ü", ""},  // both in Windows-1250
        {u"½", "U+00BD"},
        {u"\u0130", "U+0130"},
    };
    for (const auto& c : cases) {
        const QString text = c.text[0] == 0 ? QString(QChar(0)) : QString::fromUtf16(c.text);
        const AnsiString why = MessageRefusal(text);
        if (*c.says == 0)
            EXPECT_TRUE(why.IsEmpty()) << why.ToUtf8();
        else
            EXPECT_NE(why.Pos(c.says), 0) << c.says << ": " << why.ToUtf8();
    }
}

}  // namespace
