#pragma once
// The operator's prompts of a headless run: asked on the terminal when standard input is one,
// confirmed by --yes, and otherwise refused with a clear message (a run never waits for someone
// who is not there). Windows the program has not got (file, print, font dialogs and forms) are
// cancelled.

#include <QString>
#include <csignal>
#include <lumora/platform/Prompt.h>

namespace station {

// Set by the program's SIGINT handler: a question on the terminal is then answered "cancel".
extern volatile std::sig_atomic_t gInterrupted;

class TTerminalPrompt : public lumora::TPrompt {
public:
    explicit TTerminalPrompt(bool confirmMessages);

    // Whether a person can be asked: standard input is a terminal.
    bool Interactive() const { return interactive_; }
    // Asks for a text on the terminal; nothing when there is no terminal, at end of input, or
    // after an interrupt.
    std::optional<QString> AskLine(const QString& question);
    // Why the last prompt was refused (empty when none was).
    const QString& Refusal() const { return refusal_; }
    void Refuse(const QString& why);

    int MessageBox(const lumora::AnsiString& text, const lumora::AnsiString& caption, int flags) override;
    bool InputQuery(const lumora::AnsiString& caption, const lumora::AnsiString& prompt,
                    lumora::AnsiString& value) override;
    std::optional<lumora::AnsiString> OpenFileName(const lumora::TFileDialogOptions& options) override;
    std::optional<lumora::AnsiString> SaveFileName(const lumora::TFileDialogOptions& options) override;
    int ShowModal(QDialog& form) override;
    bool FontDialog(lumora::TFont& font) override;
    bool PrintDialog(QPrinter& printer) override;

private:
    bool confirm_;
    bool interactive_;
    QString refusal_;
};

}  // namespace station
