/*
 * Routes each operator dialog of a step to the terminal. A message is confirmed at once when
 * confirmMessages is set; when standard input is no terminal, it is refused instead, with the
 * reason printed and kept for Refusal(); otherwise it is asked through AskLine. AskLine reads raw
 * bytes so that a signal setting gInterrupted ends the wait. Callers check Refusal() after a step
 * to tell a refused prompt from a real answer.
 */
#include "TerminalPrompt.h"

#include <QCoreApplication>
#include <QDialog>
#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace lumora;

namespace station {

// Written only from a signal handler, hence volatile sig_atomic_t; once nonzero, AskLine returns
// nothing without asking.
volatile std::sig_atomic_t gInterrupted = 0;

namespace {
struct LumoraRun {
    Q_DECLARE_TR_FUNCTIONS(LumoraRun)
};

// Questions and messages quote the project (a step's message, its caption): their control
// characters are written out; the line's own end stays.
void Say(QString text) {
    // Only one trailing newline is kept as a real line end; any other newline is escaped like
    // other controls.
    const bool line = text.endsWith('\n');
    if (line) text.chop(1);
    std::fputs((EscapeControls(text) + (line ? "\n" : "")).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// The first button of a message box's set: what "confirm" means for it.
int FirstButton(int flags) {
    // For example mbOKCancel confirms with mrOk, mbYesNoCancel with mrYes.
    switch (flags & mbButtonsMask) {
    case mbYesNo:
    case mbYesNoCancel: return mrYes;
    default: return mrOk;
    }
}
// A lone OK box has no other answer, so declining still returns mrOk; any set with Cancel returns
// mrCancel.
int NegativeButton(int flags) {
    switch (flags & mbButtonsMask) {
    case mbYesNo: return mrNo;
    case mbOK: return mrOk;
    default: return mrCancel;
    }
}
}  // namespace

TTerminalPrompt::TTerminalPrompt(bool confirmMessages)
    : confirm_(confirmMessages), interactive_(::isatty(STDIN_FILENO) == 1) {}

void TTerminalPrompt::Refuse(const QString& why) {
    // Each refusal replaces the previous reason, and no method here clears it.
    refusal_ = why;
    Say("lumora-run: " + why + "\n");
}

std::optional<QString> TTerminalPrompt::AskLine(const QString& question) {
    if (!interactive_ || gInterrupted) return std::nullopt;
    Say(question);
    // Read byte by byte with read(): an interrupt ends the wait (no SA_RESTART), stdio would not.
    std::string line;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        // A signal other than the interrupt breaks read() too; then the wait simply resumes.
        if (n < 0 && errno == EINTR) {
            if (gInterrupted) return std::nullopt;
            continue;
        }
        // At end of input or on a read error, the partial line typed so far is dropped.
        if (n <= 0) return std::nullopt;
        if (c == '\n') break;
        line += c;
    }
    // Strips the carriage return of a CRLF line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return QString::fromUtf8(line.c_str(), static_cast<int>(line.size()));
}

int TTerminalPrompt::MessageBox(const AnsiString& text, const AnsiString& caption, int flags) {
    const QString shown = caption.ToQString() + ": " + text.ToQString();
    if (confirm_) {
        Say("lumora-run: " + LumoraRun::tr("message %1 (confirmed by --yes)").arg(shown) + "\n");
        return FirstButton(flags);
    }
    if (!interactive_) {
        Refuse(LumoraRun::tr("the step's operator message \"%1\" needs a person: run on a terminal or confirm "
                             "messages with --yes")
                   .arg(shown));
        return NegativeButton(flags);
    }
    const auto answer = AskLine(shown + " " + LumoraRun::tr("[Enter: yes/OK, n: no/cancel]") + " ");
    if (!answer) return NegativeButton(flags);
    // "yes" or "tak", whatever the language shown.
    const QString a = answer->trimmed().toLower();
    // A bare Enter confirms; "n", "no" or "nie" decline.
    return a.isEmpty() || a.startsWith('y') || a.startsWith('t') || a == "ok" ? FirstButton(flags)
                                                                              : NegativeButton(flags);
}

bool TTerminalPrompt::InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) {
    const QString shown = caption.ToQString() + ": " + prompt.ToQString();
    if (!interactive_) {
        Refuse(LumoraRun::tr("the question \"%1\" needs a person: run on a terminal").arg(shown));
        return false;
    }
    const auto answer = AskLine(shown + " ");
    if (!answer) return false;
    value = AnsiString::FromQString(*answer);
    return true;
}

// These windows cannot be shown here, so each reports that it was cancelled.
std::optional<AnsiString> TTerminalPrompt::OpenFileName(const TFileDialogOptions&) { return std::nullopt; }
std::optional<AnsiString> TTerminalPrompt::SaveFileName(const TFileDialogOptions&) { return std::nullopt; }
int TTerminalPrompt::ShowModal(QDialog&) { return mrCancel; }
bool TTerminalPrompt::FontDialog(TFont&) { return false; }
bool TTerminalPrompt::PrintDialog(QPrinter&) { return false; }

}  // namespace station
