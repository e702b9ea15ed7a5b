// lumora-sim board: the LED display board on a pseudo-terminal.
#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

#include "board/BoardMain.h"
#include "board/BoardSim.h"

namespace lumora::sim {

namespace {

// The matrix in a window: round LEDs, a key press switches the board into edit mode.
class TMatrixWidget : public QWidget {
public:
    explicit TMatrixWidget(TBoardSim& sim) : sim_(sim) {
        setWindowTitle("Lumora 32x5");
        setFixedSize(TBoardModel::kColumns * kPitch + 2 * kMargin, TBoardModel::kRows * kPitch + 2 * kMargin + 24);
        auto* t = new QTimer(this);
        connect(t, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        t->start(40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(20, 20, 20));
        const auto f = sim_.Frame();
        for (int r = 0; r < TBoardModel::kRows; ++r)
            for (int c = 0; c < TBoardModel::kColumns; ++c) {
                const bool on = (f[static_cast<std::size_t>(r)] >> c) & 1u;
                p.setBrush(on ? QColor(255, 60, 30) : QColor(60, 20, 15));
                p.setPen(Qt::NoPen);
                p.drawEllipse(QPointF(kMargin + c * kPitch + kPitch / 2.0, kMargin + r * kPitch + kPitch / 2.0), kPitch * 0.4, kPitch * 0.4);
            }
        p.setPen(QColor(200, 200, 200));
        const bool edit = sim_.Model().State() == TBoardModel::TState::Edit;
        p.drawText(QRect(kMargin, height() - 22, width() - 2 * kMargin, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   edit ? "Tryb edycji" : "any key: edit mode");
    }
    void keyPressEvent(QKeyEvent*) override { sim_.EnterEditMode(); }

private:
    static constexpr int kPitch = 18, kMargin = 10;
    TBoardSim& sim_;
};

termios savedTerm;
bool termSaved = false;
void RestoreTerm() {
    if (termSaved) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerm);
}

bool HasDisplay() {
    const QString p = QGuiApplication::platformName();
    return p != "offscreen" && p != "minimal";
}

}  // namespace

int RunBoard(int argc, char** argv) {
    QStringList args{"lumora-sim board"};
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser p;
    p.setApplicationDescription("The LED display board on a pseudo-terminal.");
    p.addHelpOption();
    p.addOption({"link", "Create a symbolic link to the port at PATH.", "PATH"});
    p.addOption({"auto-edit", "Enter edit mode by itself MS after start and after each message.", "MS"});
    p.addOption({"no-window", "Show the matrix in the terminal even with a display."});
    p.addOption({"never-announce", "Fault: never announce edit mode."});
    p.addOption({"announce-late", "Fault: announce edit mode MS late.", "MS"});
    p.addOption({"wrong-echo", "Fault: echo a wrong character at position N.", "N"});
    p.addOption({"late-echo", "Fault: echo the character at position N late.", "N"});
    p.addOption({"no-end", "Fault: never answer the end marker."});
    p.addOption({"garbage", "Fault: babble random bytes."});
    p.process(args);

    TBoardFaults faults;
    faults.NeverAnnounce = p.isSet("never-announce");
    faults.AnnounceDelayMs = p.value("announce-late").toInt();
    faults.WrongEchoAt = p.value("wrong-echo").toInt();
    faults.LateEchoAt = p.value("late-echo").toInt();
    faults.NoEnd = p.isSet("no-end");
    faults.Garbage = p.isSet("garbage");

    TBoardSim sim(faults);
    if (p.isSet("link") && !sim.Pty().LinkAs(p.value("link").toStdString())) {
        std::fprintf(stderr, "cannot create the link %s\n", qPrintable(p.value("link")));
        return 1;
    }
    std::printf("board on %s%s%s\n", sim.Pty().Path().c_str(), p.isSet("link") ? " linked as " : "",
                p.isSet("link") ? qPrintable(p.value("link")) : "");
    std::fflush(stdout);
    if (p.isSet("auto-edit")) sim.SetAutoEdit(p.value("auto-edit").toInt());

    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });

    std::unique_ptr<TMatrixWidget> window;
    std::unique_ptr<QSocketNotifier> keys;
    if (HasDisplay() && !p.isSet("no-window")) {
        window = std::make_unique<TMatrixWidget>(sim);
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
                else sim.EnterEditMode();
            }
        });
    }
    QObject::connect(&sim, &TBoardSim::Stored, [&] {
        const auto& m = sim.Model();
        std::printf("stored: \"%s\" (speed %+d, %s)\n%s", m.Stored().c_str(), m.Speed(), m.Scrolling() ? "scrolling" : "still",
                    TBoardModel::FrameToText(m.RenderFrom(0), "#", ".").c_str());
        std::fflush(stdout);
    });
    const int rc = QCoreApplication::exec();
    RestoreTerm();
    return rc;
}

}  // namespace lumora::sim
