// lumora-sim board: the LED display board on a pseudo-terminal.
#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <memory>
#include <termios.h>
#include <unistd.h>

#include "board/BoardMain.h"
#include "board/BoardSim.h"
#include "board/BoardWindow.h"
#include "core/DeviceThread.h"
#include "core/Options.h"
#include "platform/AnsiString.h"

namespace lumora::sim {

namespace {

termios savedTerm;
bool termSaved = false;
void RestoreTerm() {
    if (termSaved) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerm);
}

bool HasDisplay() {
    const QString p = QGuiApplication::platformName();
    return p != "offscreen" && p != "minimal";
}

// What the board stored, for the terminal: UTF-8, control characters written out.
std::string StoredText(const TBoardMessage& m) { return EscapeControls(AnsiString(m.Bytes()).ToQString()).toStdString(); }

}  // namespace

int RunBoard(int argc, char** argv) {
    std::string link;
    int autoEdit = -1;
    bool noWindow = false;
    TBoardFaults faults;
    const TOptions options = {
        {"--link", "PATH", "make PATH a symbolic link to the port (an older link there is replaced, nothing else)", Text(link)},
        {"--auto-edit", "MS", "enter edit mode by itself MS after the port is opened, 0..600000", Whole(0, 600'000, autoEdit)},
        {"--no-window", "", "show the matrix in the terminal even with a display", Flag(noWindow)},
        {"", "", "faults:", {}},
        {"--never-announce", "", "never announce edit mode", Flag(faults.NeverAnnounce)},
        {"--announce-late", "MS", "announce edit mode MS late, 0..600000", Whole(0, 600'000, faults.AnnounceDelayMs)},
        {"--wrong-echo", "N", "echo a wrong character at message position N, 1..250", Whole(1, 250, faults.WrongEchoAt)},
        {"--late-echo", "N", "echo the character at message position N late, 1..250", Whole(1, 250, faults.LateEchoAt)},
        {"--no-end", "", "never answer the end marker", Flag(faults.NoEnd)},
        {"--garbage", "", "babble random bytes", Flag(faults.Garbage)},
    };
    if (const int rc = ReadOptions("board", "The 32x5 LED display board on a pseudo-terminal.", options, argc, argv); rc >= 0) return rc;

    // From before the link exists: a signal at any moment after it ends the loop and removes it.
    QuitOnSignals();
    TBoardSim sim(faults);
    if (std::string why; !link.empty() && !sim.Pty().LinkAs(link, &why)) {
        std::fprintf(stderr, "lumora-sim board: cannot link: %s\n", why.c_str());
        return 1;
    }
    std::printf("board on %s%s%s\n", sim.Pty().Path().c_str(), link.empty() ? "" : " linked as ", link.c_str());
    std::fflush(stdout);
    sim.SetAutoEdit(autoEdit);

    // The window and the terminal are read on this thread from the board's published state.
    QObject::connect(&sim, &TBoardSim::Stored, QCoreApplication::instance(), [&sim] {
        const TBoardShown shown = sim.Shown();
        const TBoardMessage& m = shown.Message;
        std::printf("stored: \"%s\" (speed %+d, %s)\n%s", StoredText(m).c_str(), m.Speed(), m.Scrolling() ? "scrolling" : "still",
                    TBoardModel::FrameToText(m.RenderFrom(0), "#", ".").c_str());
        std::fflush(stdout);
    });
    std::unique_ptr<TBoardWindow> window;
    std::unique_ptr<QSocketNotifier> keys;
    if (HasDisplay() && !noWindow) {
        window = std::make_unique<TBoardWindow>(sim);
        window->show();
    } else if (isatty(STDIN_FILENO)) {
        // A key in the terminal switches edit mode; q quits.
        tcgetattr(STDIN_FILENO, &savedTerm);
        termSaved = true;
        termios raw = savedTerm;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        std::atexit(RestoreTerm);
        std::printf("press a key to switch the board into edit mode, q to quit\n");
        keys = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(keys.get(), &QSocketNotifier::activated, [&] {
            char c = 0;
            if (read(STDIN_FILENO, &c, 1) == 1) {
                if (c == 'q') QCoreApplication::quit();
                else sim.RequestEditMode();
            }
        });
    }
    // The board answers on a thread of its own: nothing the window does can make an echo late.
    int rc = 0;
    {
        const TDeviceThread board(sim);
        rc = QCoreApplication::exec();
    }
    RestoreTerm();
    return rc;
}

}  // namespace lumora::sim
