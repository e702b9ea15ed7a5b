#pragma once
// The upload exchange with the LED display board: wait for edit mode with a blinking prompt,
// send the message one character at a time checking each echo, send the trailer, wait for the
// end marker, then ask the operator to reset the board. The window and the headless entry both
// drive it through TUploadView.

#include <QString>
#include <functional>

#include "platform/AnsiString.h"
#include "serial/Com.h"

namespace lumora {

constexpr int kMaxMessage = 250;  // characters the board holds
constexpr int kReplySize = 32;    // bytes of one reply read

// What the exchange needs from whoever shows it.
class TUploadView {
public:
    virtual ~TUploadView() = default;
    virtual void SetPortText(const AnsiString& text) = 0;    // status panel 1
    virtual void SetStatusText(const AnsiString& text) = 0;  // status panel 2, repainted at once
    virtual void ShowMessage(const AnsiString& text) = 0;    // the operator's message box
    virtual void SetBusy(bool busy) = 0;                     // port choice and send button disabled
    // Called when the edit mode is on: returns the message to send, lower-cased as the
    // operator now sees it (the exchange checks it, cuts it to 250 and writes it in Windows-1250).
    virtual QString TakeMessage() = 0;
    // After the exchange, on every path: scroll buttons back to their start state, memo focused.
    virtual void Finished() = 0;
};

enum class TUploadResult { Stored, PortBusy, NoEditMode, EchoMismatch, NoEndMarker, Cancelled, Refused };

// Why the board cannot be sent this message, or empty when it can. ESC would end the board's
// edit mode early (it would store what came before and lose its old message); a NUL cannot be
// told from a missing echo; the board's character set is Windows-1250.
AnsiString MessageRefusal(const QString& message);

// Replaces the Windows-1250 Polish lower-case letters by plain ones ("ł" becomes "L").
void FoldPolishLetters(char* buffer, int length);

class TBoardUpload {
public:
    // Pacing in milliseconds, fixed by the board's firmware, not by the line speed.
    struct TTiming {
        int BlinkOn = 500, BlinkOff = 500;
        int AfterChar = 50;
        int EndPoll = 250;
        int EndTimeout = 30000;  // no "end" within this: the exchange fails
        int PromptCycles = 11;   // cycles searched for the prompt; the next one fails
        int ResetBlinks = 5;
    };

    TBoardUpload(TCom& com, TUploadView& view) : com_(com), view_(view) {}
    void SetTiming(const TTiming& t) { timing_ = t; }
    // Runs the whole exchange on the port "COM1".."COM4".
    TUploadResult Run(const AnsiString& portName);
    // The failure message for a result (empty for success).
    static AnsiString MessageFor(TUploadResult result);

private:
    // Reads what is waiting (at most 32 bytes) into the cleared reply buffer.
    void ReadReply();
    bool ReplyContains(const char* text) const;
    bool Sleep(int ms);  // false once the application is terminating
    TUploadResult Exchange(const AnsiString& portName);

    TCom& com_;
    TUploadView& view_;
    TTiming timing_;
    char reply_[kReplySize + 1] = {};
};

}  // namespace lumora
