#pragma once
// The operator-prompt interface: every message box, input box and file dialog of the library and
// the program goes through it. The default shows Qt dialogs when a widget application runs, and
// answers with defaults otherwise; tests and headless runs install scripted answers.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/AnsiString.h"

class QDialog;
class QPrinter;

namespace lumora {

class TFont;

// Button sets and results, numbered as the original message boxes numbered them. A message box's
// flags are a button set, optionally with an icon and the system-modal bit added.
enum TMsgButtons { mbOK = 0, mbOKCancel = 1, mbYesNoCancel = 3, mbYesNo = 4 };
inline constexpr int mbIconError = 0x10;
inline constexpr int mbIconQuestion = 0x20;
inline constexpr int mbIconWarning = 0x30;
inline constexpr int mbIconInformation = 0x40;
inline constexpr int mbSystemModal = 0x1000;
inline constexpr int mbButtonsMask = 0x0F;
inline constexpr int mbIconMask = 0xF0;
inline constexpr int mbTopMost = 0x40000;  // the box stays above every window
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

struct TFileDialogOptions {
    AnsiString Title;
    AnsiString Filter;      // "Description|*.ext|Other|*.x"
    AnsiString DefaultExt;  // ".txt"
    AnsiString InitialDir;
    AnsiString FileName;
};

class TPrompt {
public:
    virtual ~TPrompt() = default;
    // `flags`: a button set, plus an icon and mbSystemModal where wanted.
    virtual int MessageBox(const AnsiString& text, const AnsiString& caption, int flags) = 0;
    // True with the entered value when confirmed; value holds the default on entry.
    virtual bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) = 0;
    // The chosen file name, or nothing when cancelled.
    virtual std::optional<AnsiString> OpenFileName(const TFileDialogOptions& options) = 0;
    virtual std::optional<AnsiString> SaveFileName(const TFileDialogOptions& options) = 0;
    // Shows a modal form built in code and returns its modal result (mrOk, mrCancel, ...). A
    // prompt without a person in front of it never blocks here.
    virtual int ShowModal(QDialog& form) = 0;
    // A font dialog started with `font`; true with the chosen font in `font` when confirmed.
    virtual bool FontDialog(TFont& font) = 0;
    // The print dialog for `printer`; true when the user confirmed printing.
    virtual bool PrintDialog(QPrinter& printer) = 0;
};

TPrompt& Prompt();
// Whether a window can be shown at all, asked before any application object exists (a widget
// application without a display aborts): a display to connect to, or a Qt platform chosen.
bool DisplayAvailable();

// Whether dialogs can be shown to a person: a widget application on a real display.
bool CanShowDialogs();
// Installs a prompt; returns the previous one. Passing nothing restores the default.
std::unique_ptr<TPrompt> SetPrompt(std::unique_ptr<TPrompt> prompt);

// Shorthands over Prompt().
void ShowMessage(const AnsiString& text);
int MessageDlg(const AnsiString& text, const AnsiString& caption, int buttons);
AnsiString InputBox(const AnsiString& caption, const AnsiString& prompt, const AnsiString& def);

// Scripted answers: each prompt takes the next queued answer of its kind; with none queued, a
// message box answers its first button (OK / Yes), an input box and a file dialog cancel.
// Everything shown is recorded in order.
class TScriptedPrompt : public TPrompt {
public:
    struct Shown {
        enum Kind { Message, Input, OpenFile, SaveFile, Modal, Font, Print } kind;
        AnsiString text;     // message text, input prompt, or dialog filter
        AnsiString caption;  // caption, dialog title, or the modal form's title
        int flags = 0;       // a message box's buttons and icon
    };
    // Drives a modal form: it runs with the form shown (its show handler has filled it) and may
    // set controls and click buttons; the form's result when it returns is the answer (a form
    // it leaves open answers mrCancel).
    using TFormDriver = std::function<void(QDialog& form)>;

    void QueueMessageAnswer(int result) { messageAnswers_.push_back(result); }
    void QueueInput(std::optional<AnsiString> value) { inputs_.push_back(std::move(value)); }
    void QueueFileName(std::optional<AnsiString> name) { files_.push_back(std::move(name)); }
    // With no driver queued a modal form is cancelled.
    void QueueModal(TFormDriver driver) { forms_.push_back(std::move(driver)); }
    // A font dialog takes the next queued font (null: cancelled); with none queued it is cancelled.
    void QueueFont(const TFont* font);
    // A print dialog prints to the next queued PDF file; with none queued it is cancelled.
    void QueuePrint(std::optional<AnsiString> pdfFile) { prints_.push_back(std::move(pdfFile)); }

    const std::vector<Shown>& History() const { return history_; }
    std::vector<AnsiString> Messages() const;  // texts of the message boxes shown
    void ClearHistory() { history_.clear(); }

    int MessageBox(const AnsiString& text, const AnsiString& caption, int buttons) override;
    bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) override;
    std::optional<AnsiString> OpenFileName(const TFileDialogOptions& options) override;
    std::optional<AnsiString> SaveFileName(const TFileDialogOptions& options) override;
    int ShowModal(QDialog& form) override;
    bool FontDialog(TFont& font) override;
    bool PrintDialog(QPrinter& printer) override;

private:
    std::deque<int> messageAnswers_;
    std::deque<std::optional<AnsiString>> inputs_;
    std::deque<std::optional<AnsiString>> files_;
    std::deque<TFormDriver> forms_;
    std::deque<std::shared_ptr<TFont>> fonts_;  // null: cancel
    std::deque<std::optional<AnsiString>> prints_;
    std::vector<Shown> history_;
};

}  // namespace lumora
