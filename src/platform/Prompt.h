#pragma once
// The operator-prompt interface: every message box, input box and file dialog of the library and
// the program goes through it. The default shows Qt dialogs when a widget application runs, and
// answers with defaults otherwise; tests and headless runs install scripted answers.

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/AnsiString.h"

namespace lumora {

// Button sets and results, numbered as the original message boxes numbered them.
enum TMsgButtons { mbOK = 0, mbOKCancel = 1, mbYesNoCancel = 3, mbYesNo = 4 };
// Icon and placement flags or-ed into a message box's buttons (the values the original boxes used).
inline constexpr int mbIconError = 0x10, mbIconInformation = 0x40, mbTopMost = 0x40000;
inline constexpr int mbButtonsMask = 0x0F;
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
    virtual int MessageBox(const AnsiString& text, const AnsiString& caption, int buttons) = 0;
    // True with the entered value when confirmed; value holds the default on entry.
    virtual bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) = 0;
    // The chosen file name, or nothing when cancelled.
    virtual std::optional<AnsiString> OpenFileName(const TFileDialogOptions& options) = 0;
    virtual std::optional<AnsiString> SaveFileName(const TFileDialogOptions& options) = 0;
};

TPrompt& Prompt();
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
        enum Kind { Message, Input, OpenFile, SaveFile } kind;
        AnsiString text;     // message text, input prompt, or dialog filter
        AnsiString caption;
        int flags = 0;       // a message box's buttons and flags
    };

    void QueueMessageAnswer(int result) { messageAnswers_.push_back(result); }
    void QueueInput(std::optional<AnsiString> value) { inputs_.push_back(std::move(value)); }
    void QueueFileName(std::optional<AnsiString> name) { files_.push_back(std::move(name)); }

    const std::vector<Shown>& History() const { return history_; }
    std::vector<AnsiString> Messages() const;  // texts of the message boxes shown
    void ClearHistory() { history_.clear(); }

    int MessageBox(const AnsiString& text, const AnsiString& caption, int buttons) override;
    bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) override;
    std::optional<AnsiString> OpenFileName(const TFileDialogOptions& options) override;
    std::optional<AnsiString> SaveFileName(const TFileDialogOptions& options) override;

private:
    std::deque<int> messageAnswers_;
    std::deque<std::optional<AnsiString>> inputs_;
    std::deque<std::optional<AnsiString>> files_;
    std::vector<Shown> history_;
};

}  // namespace lumora
