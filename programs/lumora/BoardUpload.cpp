#include "BoardUpload.h"

#include <cstring>

#include "platform/Application.h"

namespace lumora {

namespace {
// Windows-1250 lower-case Polish letters and what the board shows for each.
constexpr struct { unsigned char from; char to; } kFold[] = {
    {0x9C, 's'}, {0x9F, 'z'}, {0xBF, 'z'}, {0xB3, 'L'}, {0xB9, 'a'}, {0xE6, 'c'}, {0xEA, 'e'}, {0xF1, 'n'}, {0xF3, 'o'},
};
}  // namespace

void FoldPolishLetters(char* buffer, int length) {
    for (int i = 0; i < length; ++i)
        for (const auto& f : kFold)
            if (static_cast<unsigned char>(buffer[i]) == f.from) buffer[i] = f.to;
}

AnsiString MessageRefusal(const QString& message) {
    auto refuse = [](const AnsiString& what) { return "Tekst zawiera "_ansi + what + "; usuń go i spróbuj jeszcze raz"_ansi; };
    if (message.contains(QChar(0x1B))) return refuse("znak ESC, który kończy tryb edycji tablicy"_ansi);
    if (message.contains(QChar(0))) return refuse("znak NUL, którego echa nie da się sprawdzić"_ansi);
    for (const char32_t cp : message.toUcs4())
        if (UnicodeToCp1250(cp) == 0)  // the character itself cannot be shown in Windows-1250 either
            return refuse("znak U+"_ansi + AnsiString::FromQString(QString::number(cp, 16).toUpper().rightJustified(4, '0')) +
                          ", którego nie ma w stronie kodowej tablicy (Windows-1250)"_ansi);
    return AnsiString();
}

AnsiString TBoardUpload::MessageFor(TUploadResult result) {
    switch (result) {
        case TUploadResult::Stored: return AnsiString();
        case TUploadResult::PortBusy: return "Wybrany port jest zajęty, lub nie istnieje"_ansi;
        default: return "Bląd transmisji, sprobuj jeszcze raz"_ansi;
    }
}

bool TBoardUpload::Sleep(int ms) {
    WaitFor(ms);
    return !Application->Terminated();
}

void TBoardUpload::ReadReply() {
    std::memset(reply_, 0, sizeof reply_);
    int n = com_.GetCharToRead();
    if (n > kReplySize) n = kReplySize;
    if (n > 0) com_.ReadChar(reply_, n, false);
}

bool TBoardUpload::ReplyContains(const char* text) const {
    // The reply is text up to its first NUL, or all 32 bytes.
    const std::string_view reply(reply_, strnlen(reply_, kReplySize));
    return reply.find(text) != std::string_view::npos;
}

TUploadResult TBoardUpload::Run(const AnsiString& portName) {
    const TUploadResult result = Exchange(portName);
    if (result != TUploadResult::Stored && result != TUploadResult::PortBusy && result != TUploadResult::Refused) {
        view_.ShowMessage(MessageFor(result));
    }
    // A failed exchange releases the port too, so that no other program finds it held.
    com_.Close();
    view_.SetBusy(false);
    view_.Finished();
    for (int i = 0; i < timing_.ResetBlinks && !Application->Terminated(); ++i) {
        view_.SetStatusText("Zresetuj Lumora !");
        Sleep(timing_.BlinkOn);
        view_.SetStatusText("");
        Sleep(timing_.BlinkOff);
    }
    view_.SetStatusText("");
    return result;
}

TUploadResult TBoardUpload::Exchange(const AnsiString& portName) {
    if (!com_.Open(portName)) {
        // The program's usual text, and on a second line why the port would not open.
        const AnsiString why = com_.LastErrorText();
        view_.ShowMessage(MessageFor(TUploadResult::PortBusy) + (why.IsEmpty() ? AnsiString() : "\n" + why));
        return TUploadResult::PortBusy;
    }
    view_.SetPortText(portName);
    view_.SetBusy(true);

    // The operator switches the board into edit mode while the prompt blinks.
    for (int cycle = 0;; ++cycle) {
        view_.SetStatusText("Aktywuj programowanie");
        if (!Sleep(timing_.BlinkOn)) return TUploadResult::Cancelled;
        view_.SetStatusText("");
        if (!Sleep(timing_.BlinkOff)) return TUploadResult::Cancelled;
        ReadReply();
        if (cycle >= timing_.PromptCycles) return TUploadResult::NoEditMode;
        if (ReplyContains("Tryb edycji")) break;
    }

    view_.SetStatusText("Trwa programowanie ...");
    // The memo stays editable while the prompt blinks: what is sent is checked now.
    const QString text = view_.TakeMessage().left(kMaxMessage);
    if (const AnsiString why = MessageRefusal(text); !why.IsEmpty()) {
        view_.ShowMessage(why);
        return TUploadResult::Refused;
    }
    const AnsiString message = AnsiString::FromQString(text);
    char send[kMaxMessage + 1] = {};
    std::memcpy(send, message.data(), static_cast<std::size_t>(message.Length()));
    const int length = message.Length();
    FoldPolishLetters(send, length);

    for (int pos = 0; pos < length; ++pos) {
        com_.WriteChar(&send[pos], 1);
        if (!Sleep(timing_.AfterChar)) return TUploadResult::Cancelled;
        ReadReply();
        if (reply_[0] != send[pos]) return TUploadResult::EchoMismatch;
    }

    for (int i = 0; i < 5; ++i) {
        com_.Write(" ");
        if (!Sleep(timing_.AfterChar)) return TUploadResult::Cancelled;
    }
    com_.Write(AnsiString('\x1b'));

    // The board answers "end" once it has stored the message.
    const auto start = TickCount64();
    for (;;) {
        if (!Sleep(timing_.EndPoll)) return TUploadResult::Cancelled;
        ReadReply();
        if (ReplyContains("end")) break;
        if (TickCount64() - start >= timing_.EndTimeout) return TUploadResult::NoEndMarker;
    }
    com_.Close();
    return TUploadResult::Stored;
}

}  // namespace lumora
