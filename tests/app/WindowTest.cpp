// The main window on the offscreen platform: control buttons, the counter, message files, the
// upload driven from the window, and the about box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <sys/stat.h>

#include "Info.h"
#include "MessageFile.h"
#include "OknoGl.h"
#include "TestSupport.h"
#include "board/BoardSim.h"
#include "platform/Application.h"

using namespace lumora;

namespace {

class WindowTest : public ::testing::Test {
protected:
    TFInfo info;
    TForma forma{&info};
    test::TTempCwd dir;
    // Reads panel 0 of the status bar, where the window shows how many characters the memo can
    // still take.
    QString Counter() const { return forma.StatusBar->PanelText(0); }
    // Returns the file's raw bytes with no decoding, so tests can compare code pages and line
    // endings exactly. It uses EXPECT rather than ASSERT because gtest allows ASSERT only in
    // functions returning void; a file that fails to open yields an empty string.
    std::string FileBytes(const std::string& name) {
        QFile f(QString::fromStdString(dir.File(name)));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().toStdString();
    }
    // Writes the bytes exactly as given, so a test controls the encoding and length of what the
    // window loads. A failed ASSERT here returns only from this helper, so the calling test
    // carries on.
    void WriteFile(const std::string& name, const std::string& bytes) {
        QFile f(QString::fromStdString(dir.File(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
};

TEST_F(WindowTest, StartsAsTheFormDescribes) {
    EXPECT_EQ(forma.windowTitle(), "Programator Lumora");
    EXPECT_EQ(forma.Memo->Text(), "tu wpisz tekst do wyswietlenia");
    // The default memo text is 30 characters long, so the counter starts at 250 - 30 = 220.
    EXPECT_EQ(Counter(), "Wolnych znakow: 220");
    EXPECT_EQ(forma.RadioIndex(), 0);
    EXPECT_TRUE(forma.ButtonRn->isEnabled());
    EXPECT_FALSE(forma.ButtonRt->isEnabled());
    EXPECT_EQ(forma.ButtonW->text(), QString::fromUtf8("WYŚLIJ"));
    EXPECT_TRUE(forma.ButtonW->font().bold());
    EXPECT_EQ(forma.Memo->geometry(), QRect(72, 40, 433, 97));
    EXPECT_EQ(forma.Com->BaudRate(), 2400);
    EXPECT_EQ(forma.Memo->toolTip(), "Tu wpisz tekst do wyswietlenia");
}

TEST_F(WindowTest, CounterShowsTheFreeCharacters) {
    // Each case shows 250 minus the length; for example, 240 characters leave 10 free.
    const struct { int length; const char* shown; } cases[] = {{0, "250"}, {5, "245"}, {240, "10"}, {250, "0"}};
    for (const auto& c : cases) {
        forma.Memo->SetText(QString(c.length, 'a'));
        EXPECT_EQ(Counter(), QString("Wolnych znakow: ") + c.shown) << c.length;
    }
    // CR and LF are two characters, so the six characters give 250 - 6 = 244.
    forma.Memo->SetText("ab\r\ncd");  // a line break counts two
    EXPECT_EQ(Counter(), "Wolnych znakow: 244");
}

TEST_F(WindowTest, TypingStopsAtTheMaximumAndEnterInsertsNothing) {
    // With 248 characters already present, only "xy" of the inserted "xyz" fits, so the length
    // stops at exactly 250.
    forma.Memo->SetText(QString(248, 'a'));
    forma.Memo->moveCursor(QTextCursor::End);
    forma.Memo->textCursor().insertText("xyz");
    EXPECT_EQ(forma.Memo->Length(), 250);
    EXPECT_TRUE(forma.Memo->Text().endsWith("aaxy"));
    forma.Memo->SetText("ab");
    // A real Return key event is sent, not a text insertion, so that the memo's own key handling
    // is what gets tested.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(forma.Memo, &enter);
    EXPECT_EQ(forma.Memo->Text(), "ab");
}

TEST_F(WindowTest, SpeedButtonsAllowSevenStepsEachWay) {
    forma.Memo->SetText("");
    // From an empty memo, each click on ButtonSp appends one '+' and raises SpeedSteps by one.
    // ButtonSp stays enabled for the first seven clicks and is disabled after the seventh.
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(forma.ButtonSp->isEnabled()) << i;
        forma.ButtonSp->click();
    }
    EXPECT_EQ(forma.Memo->Text(), "+++++++");
    EXPECT_FALSE(forma.ButtonSp->isEnabled());
    EXPECT_EQ(forma.SpeedSteps, 7);
    forma.ButtonSm->click();
    EXPECT_TRUE(forma.ButtonSp->isEnabled());
    EXPECT_EQ(forma.SpeedSteps, 6);
    // 6 - 13 = -7, which reaches the lower limit. The memo then holds 1 + 13 = 14 '-' characters
    // after the seven '+'.
    for (int i = 0; i < 13; ++i) forma.ButtonSm->click();
    EXPECT_EQ(forma.SpeedSteps, -7);
    EXPECT_FALSE(forma.ButtonSm->isEnabled());
    EXPECT_EQ(forma.Memo->Text().count('-'), 14);
    // A hidden offscreen window cannot hold focus, so the focus check applies only when the window
    // is visible.
    EXPECT_TRUE(forma.Memo->hasFocus() || !forma.isVisible());
}

TEST_F(WindowTest, ScrollButtonsToggleAndReplaceTheSelection) {
    forma.Memo->SetText("abc");
    QTextCursor c = forma.Memo->textCursor();
    // Selects just the "b" of "abc", so the clicks show that a selection is replaced rather than
    // added to.
    c.setPosition(1);
    c.setPosition(2, QTextCursor::KeepAnchor);
    forma.Memo->setTextCursor(c);
    forma.ButtonRn->click();
    EXPECT_EQ(forma.Memo->Text(), "a>c");
    EXPECT_FALSE(forma.ButtonRn->isEnabled());
    EXPECT_TRUE(forma.ButtonRt->isEnabled());
    // ButtonRt inserts '<' at the cursor that follows the earlier '>', giving "a><c", and hands
    // the enabled state back to ButtonRn. The two buttons always alternate.
    forma.ButtonRt->click();
    EXPECT_EQ(forma.Memo->Text(), "a><c");
    EXPECT_TRUE(forma.ButtonRn->isEnabled());
    EXPECT_FALSE(forma.ButtonRt->isEnabled());
}

TEST_F(WindowTest, FilesAreWindows1250WithCrLfAndLoadBackCut) {
    auto& prompt = test::ScriptedPrompt();
    forma.Memo->SetText(QString::fromUtf8("Zażółć\r\ngęślą"));
    prompt.QueueFileName(AnsiString(dir.File("a.txt")));
    forma.Saveas1Click();
    // The _ansi literal gives the Windows-1250 bytes. Saving also ends the last line with CRLF,
    // which loading strips again, as the next checks show.
    EXPECT_EQ(FileBytes("a.txt"), ("Zażółć\r\ngęślą\r\n"_ansi).str());
    // Save As writes the file but does not make it the current file; only a load sets
    // CurrentFileName.
    EXPECT_TRUE(forma.CurrentFileName.isEmpty());

    // Loading keeps the line breaks; a long file is cut to 250 characters.
    WriteFile("long.txt", std::string(300, 'q'));
    prompt.QueueFileName(AnsiString(dir.File("long.txt")));
    forma.Load1Click();
    EXPECT_EQ(forma.Memo->Length(), 250);
    EXPECT_EQ(forma.CurrentFileName, QString::fromStdString(dir.File("long.txt")));
    prompt.QueueFileName(AnsiString(dir.File("a.txt")));
    forma.Load1Click();
    EXPECT_EQ(forma.Memo->Text(), QString::fromUtf8("Zażółć\r\ngęślą"));

    // A UTF-8 file loads too.
    WriteFile("utf8.txt", "Łódź\n");
    prompt.QueueFileName(AnsiString(dir.File("utf8.txt")));
    forma.Load1Click();
    EXPECT_EQ(forma.Memo->Text(), QString::fromUtf8("Łódź"));

    // Cancelling the dialog changes nothing.
    forma.Load1Click();
    EXPECT_EQ(forma.CurrentFileName, QString::fromStdString(dir.File("utf8.txt")));
}

TEST_F(WindowTest, SaveAsksEveryTimeUntilAFileWasOpened) {
    auto& prompt = test::ScriptedPrompt();
    forma.Memo->SetText("one");
    prompt.QueueFileName(AnsiString(dir.File("s.txt")));
    forma.Save1Click();
    prompt.QueueFileName(AnsiString(dir.File("s.txt")));
    forma.Save1Click();
    int dialogs = 0;
    // Counts only the save dialogs in the prompt history, so other prompts do not affect the
    // count.
    for (const auto& h : prompt.History()) dialogs += h.kind == TScriptedPrompt::Shown::SaveFile;
    EXPECT_EQ(dialogs, 2);
    // The save and open dialogs use filter texts that differ only in their first letter's case,
    // which lets the test tell which dialog was shown last.
    EXPECT_EQ(prompt.History().back().text, "Pliki tekstowe|*.txt");

    prompt.QueueFileName(AnsiString(dir.File("s.txt")));
    forma.Load1Click();
    EXPECT_EQ(prompt.History().back().text, "pliki tekstowe|*.txt");
    forma.Memo->SetText("two");
    // The history is cleared so that any dialog the next Save showed would leave an entry behind.
    prompt.ClearHistory();
    forma.Save1Click();  // straight to the opened file
    EXPECT_TRUE(prompt.History().empty());
    EXPECT_EQ(FileBytes("s.txt"), "two\r\n");
}

TEST_F(WindowTest, AFileThatCannotBeWrittenIsReported) {
    auto& prompt = test::ScriptedPrompt();
    // The folder does not exist, so the write fails and exactly one message box is expected.
    prompt.QueueFileName(AnsiString(dir.File("no/such/folder/x.txt")));
    forma.Saveas1Click();
    ASSERT_EQ(prompt.Messages().size(), 1u);
    // Pos returns 0 when the text is absent, so a nonzero result means the reason appears in the
    // box.
    EXPECT_NE(prompt.Messages()[0].Pos("Nie można zapisać"_ansi), 0);
}

TEST_F(WindowTest, SendingFromTheWindowLowersTheMemoAndRestoresTheButtons) {
    lumora::sim::TBoardSim board;
    board.SetAutoEdit(0);
    board.Pty().MapToCom(3);
    // RadioItems[2] selects COM3, the port the simulated board's pseudo-terminal is mapped to, as
    // panel 1 later confirms.
    forma.RadioItems[2]->setChecked(true);
    // The blink on and off times are set to 10 so that the waits in the exchange stay short.
    forma.Timing.BlinkOn = forma.Timing.BlinkOff = 10;
    forma.Memo->SetText(QString::fromUtf8("ŻÓŁW>"));
    forma.ButtonRn->click();  // the scroll buttons come back to their start state afterwards
    bool busySeen = false;
    // The board's Stored signal arrives during the upload. At that moment the send button and the
    // port choice must both be disabled.
    QObject::connect(&board, &lumora::sim::TBoardSim::Stored, [&] { busySeen = !forma.ButtonW->isEnabled() && !forma.RadioGroup->isEnabled(); });
    forma.ButtonWClick();
    EXPECT_EQ(forma.LastResult, TUploadResult::Stored);
    EXPECT_TRUE(busySeen);
    // After ButtonRn appended '>', the board must store the transliterated bytes, and the memo
    // must show the same text in lower case.
    EXPECT_EQ(board.Model().Stored(), "zoLw>>");
    EXPECT_EQ(forma.Memo->Text(), QString::fromUtf8("żółw>>"));
    EXPECT_TRUE(forma.ButtonW->isEnabled());
    EXPECT_TRUE(forma.RadioGroup->isEnabled());
    EXPECT_TRUE(forma.ButtonRn->isEnabled());
    EXPECT_FALSE(forma.ButtonRt->isEnabled());
    // Panel 1 names the port that was used, and panel 2, the status text, is cleared after
    // success.
    EXPECT_EQ(forma.StatusBar->PanelText(1), "COM3");
    EXPECT_EQ(forma.StatusBar->PanelText(2), "");
    EXPECT_TRUE(test::ScriptedPrompt().Messages().empty());
}

// "Otworz" reads a bounded prefix of a regular file and nothing else: a device that never ends
// and a FIFO without a writer are refused at once instead of growing or hanging the window.
TEST_F(WindowTest, OpeningReadsOnlyTheStartOfARegularFile) {
    auto& prompt = test::ScriptedPrompt();
    // The 1 MiB body is followed by a "tail" that lies beyond any read limit, so it must never
    // show up.
    WriteFile("huge.txt", std::string(1 << 20, 'h') + "tail");
    prompt.QueueFileName(AnsiString(dir.File("huge.txt")));
    forma.Load1Click();
    EXPECT_EQ(forma.Memo->Text(), QString(kMaxMessage, 'h'));
    // The helper is called directly to check the raw prefix length, which is larger than what the
    // memo keeps.
    const auto head = LoadMessageFile(QString::fromStdString(dir.File("huge.txt")));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->size(), kMessageFileReadLimit);

    // A multi-byte character cut by the prefix keeps the text UTF-8.
    std::string polish;
    while (polish.size() < static_cast<std::size_t>(kMessageFileReadLimit) + 10) polish += "ż";
    // Every 'ż' takes two bytes in UTF-8, and the leading 'x' shifts them by one byte, so the byte
    // limit may fall inside a character. The start of the text must still decode.
    WriteFile("polish.txt", "x" + polish);
    const auto cut = LoadMessageFile(QString::fromStdString(dir.File("polish.txt")));
    ASSERT_TRUE(cut);
    EXPECT_TRUE(cut->startsWith(QString::fromUtf8("xżżż")));

    const QString fifo = QString::fromStdString(dir.File("fifo.txt"));
    // The FIFO has no writer; a plain blocking open would wait forever.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    forma.Memo->SetText("kept");
    // The paths cover a character device that never ends, the writerless FIFO, and the temporary
    // folder itself. Each must be refused.
    for (const QString& path : {QString("/dev/urandom"), fifo, QString::fromStdString(dir.Path())}) {
        prompt.ClearHistory();
        prompt.QueueFileName(AnsiString::FromQString(path));
        const auto t0 = TickCount64();
        forma.Load1Click();
        // Each refusal must come back within 1000 TickCount64 units. A read that hung or ran
        // without bound would break this limit.
        EXPECT_LT(TickCount64() - t0, 1000) << path.toStdString();
        ASSERT_EQ(prompt.Messages().size(), 1u) << path.toStdString();
        EXPECT_NE(prompt.Messages()[0].Pos("to nie jest zwykły plik"_ansi), 0) << prompt.Messages()[0].ToUtf8();
        // A refused file leaves the memo exactly as it was.
        EXPECT_EQ(forma.Memo->Text(), "kept");
    }
}

// The window refuses a message the board cannot take before it opens the port.
TEST_F(WindowTest, AMessageWithEscIsRefusedBeforeThePortOpens) {
    lumora::sim::TBoardSim board;
    board.SetAutoEdit(0);
    // RadioItems[1] selects COM2, the port the board is mapped to.
    board.Pty().MapToCom(2);
    forma.RadioItems[1]->setChecked(true);
    // QChar(0x1B) is ESC, which the window refuses to send.
    forma.Memo->SetText(QString("abc") + QChar(0x1B) + "def");
    forma.ButtonWClick();
    EXPECT_EQ(forma.LastResult, TUploadResult::Refused);
    ASSERT_EQ(test::ScriptedPrompt().Messages().size(), 1u);
    EXPECT_NE(test::ScriptedPrompt().Messages()[0].Pos("ESC"), 0);
    // The board received no bytes and panel 1 is still empty, which shows the refusal happened
    // before any port was opened.
    EXPECT_EQ(board.Heard(), "");
    EXPECT_EQ(forma.StatusBar->PanelText(1), "");  // the port was never opened
}

// The status texts show whole, and a port that will not open says why on a second line.
TEST_F(WindowTest, StatusTextsShowWholeAndABusyPortSaysWhy) {
    // The window is shown and events are processed so that the status bar lays out its panels
    // before the widths are measured.
    forma.show();
    QApplication::processEvents();
    // The third QLabel child is taken as the status-text panel; each text's pixel width must fit
    // inside its contents rect.
    auto* panel = forma.StatusBar->findChildren<QLabel*>().at(2);
    for (const char* text : {"Aktywuj programowanie", "Trwa programowanie ...", "Zresetuj Lumora !"}) {
        forma.SetStatusText(text);
        QApplication::processEvents();
        EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(text)) << text;
    }

    lumora::sim::TBoardSim board;
    board.Pty().MapToCom(4);
    // A second TCom holds COM4 open first, so the window's attempt to open that port fails. Open
    // returns 1 on success.
    TCom holder;
    ASSERT_EQ(holder.Open("COM4"), 1);
    forma.RadioItems[3]->setChecked(true);
    forma.Timing.BlinkOn = forma.Timing.BlinkOff = 1;
    forma.ButtonWClick();
    EXPECT_EQ(forma.LastResult, TUploadResult::PortBusy);
    ASSERT_EQ(test::ScriptedPrompt().Messages().size(), 1u);
    const AnsiString box = test::ScriptedPrompt().Messages()[0];
    // Position 1 means the general message starts the box, and the reason follows after a line
    // break.
    EXPECT_EQ(box.Pos("Wybrany port jest zajęty, lub nie istnieje\nPort jest zajęty"_ansi), 1) << box.ToUtf8();
    forma.hide();
}

TEST_F(WindowTest, AboutBox) {
    EXPECT_EQ(info.windowTitle(), "Informacja");
    EXPECT_EQ(info.Label1->text(), "Programator Lumora 32*5");
    // Hover turns Label3 blue, and leaving it turns it black again.
    info.Label3MouseMove();
    EXPECT_TRUE(info.Label3->styleSheet().contains("blue"));
    info.Label3MouseLeave();
    EXPECT_TRUE(info.Label3->styleSheet().contains("black"));
    // The zero-delay timer fires only once exec has started its event loop. The click then closes
    // the dialog, so exec returns Accepted instead of blocking.
    QTimer::singleShot(0, [&] { info.Button1->click(); });
    EXPECT_EQ(info.exec(), QDialog::Accepted);
}

}  // namespace

namespace {

// Zamknij while the board is being waited for ends the exchange at its next wait. This asks the
// application to quit, so it is the last test of this program (ctest runs each on its own).
TEST(WindowExitTest, ClosingDuringAnExchangeEndsIt) {
    // The board never answers with edit mode, so ButtonWClick keeps waiting until the exit action
    // ends the exchange.
    lumora::sim::TBoardSim board;  // never switched into edit mode
    board.Pty().MapToCom(4);
    TForma forma;
    forma.RadioItems[3]->setChecked(true);
    // The exit is triggered from the event loop that runs during the window's wait, 300 after the
    // send starts.
    QTimer::singleShot(300, [&] { forma.Exit1->trigger(); });
    const auto t0 = lumora::TickCount64();
    forma.ButtonWClick();
    EXPECT_LT(lumora::TickCount64() - t0, 1500);
    EXPECT_EQ(forma.LastResult, TUploadResult::Cancelled);
    EXPECT_TRUE(Application->Terminated());
    TCom again;
    // A fresh Open succeeding shows that the cancelled exchange closed COM4.
    EXPECT_EQ(again.Open("COM4"), 1);  // the port was let go
}

}  // namespace
