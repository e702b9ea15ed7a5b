#include "serial/Com.h"

#include <algorithm>
#include <cstring>

#include "platform/Application.h"
#include "platform/Palette.h"

namespace lumora {

namespace {
constexpr int kInQueueSize = 20000;  // the queue sizes the port asks the driver for
constexpr int kOutQueueSize = 100;
}  // namespace

TCom::TCom(TComponent* AOwner) : TComponent(AOwner) { CopySettingsToDCB(); }

TCom::~TCom() { Close(); }

int TCom::Delay(int ms) {
    WaitFor(ms, !FQuickMode);
    return ms;
}

int TCom::Error(int code) {
    if (OnError) OnError(this);
    FInternalError = code;
    return code;
}

void TCom::NoteDeviceError() { lastErrorText_ = device_.ErrorText(); }

bool TCom::ClearBuf(AnsiString& text) {
    text = StringOfChar('\0', text.Length());
    return true;
}

bool TCom::ClearChar(char* buffer, int len) {
    if (buffer && len > 0) std::memset(buffer, 0, static_cast<std::size_t>(len));
    return true;
}

// ---- settings ------------------------------------------------------------------------------

void TCom::CopySettingsToDCB() {
    FDCB.BaudRate = static_cast<std::uint32_t>(FBaudRate);
    FDCB.fParity = FParity != 0;
    FDCB.ByteSize = static_cast<std::uint8_t>(FNumberOfBits);
    FDCB.Parity = static_cast<std::uint8_t>(FParity);
    FDCB.StopBits = static_cast<std::uint8_t>(FStopBits);
    FDCB.EofChar = static_cast<char>(FEOFChar);
}

bool TCom::ApplyDCB() {
    TSerialLine line;
    line.BaudRate = static_cast<int>(FDCB.BaudRate);
    line.ByteSize = FDCB.ByteSize;
    line.Parity = FDCB.Parity;
    line.StopBits = FDCB.StopBits;
    line.EofChar = static_cast<unsigned char>(FDCB.EofChar);
    line.XonChar = static_cast<unsigned char>(FDCB.XonChar);
    line.XoffChar = static_cast<unsigned char>(FDCB.XoffChar);
    line.OutX = FDCB.fOutX;
    line.InX = FDCB.fInX;
    line.RtsCtsFlow = FDCB.fOutxCtsFlow || FDCB.fRtsControl == 2;
    if (device_.SetLine(line)) return true;
    NoteDeviceError();
    return false;
}

// GetCommState: the device's current line into the stored record; other fields stay.
static void LineToDCB(const TSerialLine& line, TDCB& dcb) {
    dcb.BaudRate = static_cast<std::uint32_t>(line.BaudRate);
    dcb.ByteSize = static_cast<std::uint8_t>(line.ByteSize);
    dcb.Parity = static_cast<std::uint8_t>(line.Parity);
    dcb.fParity = line.Parity != 0;
    dcb.StopBits = static_cast<std::uint8_t>(line.StopBits);
    dcb.EofChar = static_cast<char>(line.EofChar);
    dcb.XonChar = static_cast<char>(line.XonChar);
    dcb.XoffChar = static_cast<char>(line.XoffChar);
    dcb.fOutX = line.OutX;
    dcb.fInX = line.InX;
    dcb.fOutxCtsFlow = line.RtsCtsFlow;
    dcb.fRtsControl = line.RtsCtsFlow ? 2 : 0;
}

void TCom::SetFNazwa(const AnsiString& name) {
    // The name is kept as given (a COM name upper-cased): a port that cannot be used is never
    // replaced by another one. A name that maps to no device is reported here and refused by Open.
    FPortName = PortNameAsKept(name);
    if (ComPortPath(name).empty()) Error(0);
}

void TCom::SetFBaudRate(::lumora::BaudRate baud) {
    if (IsValidBaudRate(baud)) {
        FBaudRate = baud;
        return;
    }
    FBaudRate = 9600;
    Error(0);
}

void TCom::SetFBits(int bits) {
    if (bits >= 6 && bits <= 8) {
        FNumberOfBits = bits;
        return;
    }
    FNumberOfBits = 8;
    Error(0);
}

void TCom::SetFParity(int parity) {
    if (parity >= 0 && parity <= 4) {
        FParity = parity;
        return;
    }
    FParity = 0;
    Error(0);
}

void TCom::SetFStopBits(int stopBits) {
    if (stopBits >= 0 && stopBits <= 2) {
        FStopBits = stopBits;
        return;
    }
    FStopBits = 0;
    Error(0);
}

void TCom::SetFEOFChar(int eofChar) {
    if (eofChar >= 0 && eofChar <= 255) {
        FEOFChar = eofChar;
        return;
    }
    FEOFChar = 13;
    Error(0);
}

void TCom::SetSignalRTS(bool value) {
    FSignalRTS = value;
    if (device_.IsOpen() && !device_.SetRts(value)) lastErrorText_ = device_.ErrorText();
}

void TCom::SetSignalDTR(bool value) {
    FSignalDTR = value;
    if (device_.IsOpen() && !device_.SetDtr(value)) lastErrorText_ = device_.ErrorText();
}

int TCom::GetCharToRead() { return device_.IsOpen() ? device_.InQueue() : -1; }
int TCom::GetCharToSend() { return device_.IsOpen() ? device_.OutQueue() : -1; }

bool TCom::SetParam(::lumora::BaudRate baud, int, std::uint8_t bits, std::uint8_t parity, std::uint8_t stopBits, std::uint8_t eofChar) {
    if (device_.IsOpen()) {
        TSerialLine line;
        if (device_.GetLine(line)) LineToDCB(line, FDCB);
    }
    FBaudRate = baud;
    SetFBits(bits);
    SetFParity(parity);
    SetFStopBits(stopBits);
    SetFEOFChar(eofChar);
    CopySettingsToDCB();
    // Closed: the settings are kept for the next Open, which applies them.
    if (!device_.IsOpen()) return true;
    if (ApplyDCB()) return true;
    Error(0);
    return false;
}

bool TCom::SetParam() {
    return SetParam(FBaudRate, 0, static_cast<std::uint8_t>(FNumberOfBits), static_cast<std::uint8_t>(FParity),
                    static_cast<std::uint8_t>(FStopBits), static_cast<std::uint8_t>(FEOFChar));
}

void TCom::SetDCB(const TDCB& dcb) {
    FDCB = dcb;
    if (!device_.IsOpen()) return;
    ApplyDCB();
    FCommProp = TCommProp{};
    FCommProp.dwProvSpec1 = COMMPROP_INITIALIZED;
    FCommProp.dwMaxBaud = 256000;
    FCommProp.dwCurrentRxQueue = kInQueueSize;
    FCommProp.dwCurrentTxQueue = kOutQueueSize;
}

// ---- open and close ------------------------------------------------------------------------

int TCom::Open(const AnsiString& name) {
    FPortName = name;
    return Open();
}

int TCom::Open() {
    if (device_.IsOpen()) Close();
    lastErrorText_ = AnsiString();
    if (!device_.OpenPort(FPortName)) {
        NoteDeviceError();
        Error(0);
        return 0;
    }
    // A newly opened port behaves as a serial driver's does: raw, binary, no flow control.
    TSerialLine line;
    if (device_.MakeRaw() && device_.GetLine(line)) LineToDCB(line, FDCB);
    CopySettingsToDCB();
    if (!ApplyDCB()) Error(0);
    device_.Purge(true, true);
    // Linux drivers size their own queues: the requested sizes are only recorded.
    FCommProp.dwCurrentRxQueue = kInQueueSize;
    FCommProp.dwCurrentTxQueue = kOutQueueSize;
    device_.SetRts(FSignalRTS);
    device_.SetDtr(FSignalDTR);
    return 1;
}

bool TCom::Close() {
    if (device_.IsOpen()) {
        device_.Purge(true, true);
        device_.Close();
    }
    inQueue_ = 0;
    return true;
}

bool TCom::ClearBuffors() {
    if (!device_.IsOpen()) return true;
    const bool drained = device_.Drain(1000);
    return device_.Purge(true, !drained);
}

bool TCom::RefreshStatus() {
    const int n = device_.InQueue();
    if (n < 0) {
        inQueue_ = 0;
        NoteDeviceError();
        return false;
    }
    inQueue_ = n;
    return true;
}

// ---- writes --------------------------------------------------------------------------------

bool TCom::WriteBytes(const char* data, int len, int wait) {
    if (!device_.IsOpen()) return Error(0) != 0;
    Delay(wait);
    // Let earlier output leave the port, bounded by what the line speed needs.
    const int lineMs = static_cast<int>(1000LL * 11 * (len + kOutQueueSize) / std::max(FBaudRate, 110));
    const bool drained = device_.Drain(lineMs + 1000);
    Delay(wait);
    // After a drain the purge has nothing left to discard on a real port; on a pseudo-terminal
    // the queue reads empty while the far end has not read yet, and a purge would lose that.
    if (!drained) device_.Purge(false, true);
    if (FMode485) SetSignalRTS(true);
    if (!device_.Write(data, static_cast<std::size_t>(len), lineMs + 1000)) {
        NoteDeviceError();
        return Error(0) != 0;
    }
    if (FMode485) {
        Delay(FWait485);
        SetSignalRTS(false);
    }
    return true;
}

bool TCom::Write(const AnsiString& text) {
    if (text.IsEmpty()) return false;
    return WriteBytes(text.data(), text.Length(), FWait);
}

bool TCom::WriteChar(const char* buffer, int len) {
    if (!buffer || len <= 0) return false;
    return WriteBytes(buffer, len, FWaitChar);
}

bool TCom::WriteWithEOL(const AnsiString& text) {
    if (text.IsEmpty()) return false;
    AnsiString line = text;
    if (line.Pos("\r\n") == 0) line += "\r\n";
    if (!device_.IsOpen()) return Error(0) != 0;
    return Write(line);
}

bool TCom::WriteWithEOLChar(const char* buffer, int len) {
    if (!buffer || len <= 0) return false;
    if (!device_.IsOpen()) return Error(0) != 0;
    bool ok = WriteChar(buffer, len);
    // The buffer's text runs to its first NUL, and never past len.
    const std::string_view text(buffer, strnlen(buffer, static_cast<std::size_t>(len)));
    if (text.find("\r\n") == std::string_view::npos) ok = WriteChar("\r\n", 2);
    return ok;
}

bool TCom::WriteWithEOLAndOK(const AnsiString& text, bool readReply) {
    if (text.IsEmpty() || !device_.IsOpen()) return false;
    const bool ok = WriteWithEOL(text);
    Delay(FWait);
    if (readReply) ReadLine();
    return ok;
}

bool TCom::WriteWithEOLAndOKChar(const char* buffer, int len, bool readReply) {
    if (!buffer || len <= 0 || !device_.IsOpen()) return false;
    const bool ok = WriteWithEOLChar(buffer, len);
    Delay(FWaitChar);
    if (readReply) ReadLine();
    return ok;
}

// ---- reads ---------------------------------------------------------------------------------

// The original polled the queue count TimeOut times, InternalWait ms apart. Here the same span
// is kept, but while the queue is empty the wait sleeps until the device has data (or the span
// ends) instead of waking every few milliseconds: the same results, no CPU on a silent line.
int TCom::ReadBytes(char* out, int count, bool exact, int wait, int internalWait, int timeOut) {
    Delay(wait);
    const std::int64_t end = TickCount64() + static_cast<std::int64_t>(std::max(timeOut, 0)) * std::max(internalWait, 0);
    for (;;) {
        if (!RefreshStatus()) {
            Error(0);
            return 0;
        }
        if (count > 0 && inQueue_ >= count) return TakeBytes(out, count);
        const std::int64_t left = end - TickCount64();
        if (left <= 0) break;
        // Some bytes but not enough: the device is readable already, so poll as before.
        if (inQueue_ > 0)
            Delay(static_cast<int>(std::min<std::int64_t>(left, std::max(internalWait, 1))));
        else
            WaitFor(static_cast<int>(left), !FQuickMode, device_.Handle());
    }
    // At the end of the polls a read that need not be exact takes what came, never more than
    // the caller has room for.
    if (!exact && timeOut >= 1 && count > 0 && inQueue_ > 0) return TakeBytes(out, std::min(inQueue_, count));
    return 0;
}

int TCom::TakeBytes(char* out, int n) {
    const long got = device_.Read(out, static_cast<std::size_t>(n));
    if (got < 0) {
        NoteDeviceError();
        Error(0);
        return 0;
    }
    return static_cast<int>(got);
}

AnsiString TCom::Read(int count, bool exact) {
    if (!device_.IsOpen()) return AnsiString();
    std::string buf(static_cast<std::size_t>(std::max(count, 0)), '\0');
    const int n = ReadBytes(buf.data(), count, exact, FWait, FInternalWait, FTimeOut);
    buf.resize(static_cast<std::size_t>(n));
    return AnsiString(std::move(buf));
}

int TCom::ReadChar(char* buffer, int count, bool exact) {
    if (!buffer || count <= 0 || !device_.IsOpen()) return 0;
    return ReadBytes(buffer, count, exact, FWaitChar, FInternalWaitChar, FTimeOutChar);
}

// A pass reads one chunk of what is queued (150 bytes when more wait, 10 when 11..150 do, else
// 1); the read ends at a chunk that begins with LF or NUL, or after TimeOut passes without data
// (InternalWait ms each; a chunk starts the count again). While the line is silent the wait
// sleeps until the device has data or the passes run out. With a budget of one pass (or none)
// the line can never complete: one pass is made and the read times out.
AnsiString TCom::ReadLine() {
    if (!device_.IsOpen()) return AnsiString();
    Delay(FWait);
    AnsiString result;
    const bool onePass = FTimeOut <= 1;
    if (onePass) Delay(FInternalWait);
    const std::int64_t span = static_cast<std::int64_t>(std::max(FTimeOut, 0)) * std::max(FInternalWait, 0);
    std::int64_t end = TickCount64() + span;
    for (;;) {
        if (!RefreshStatus()) {
            Error(0);
            return AnsiString();
        }
        if (inQueue_ > 0) {
            char chunk[151] = {};
            const int n = inQueue_ > 150 ? 150 : (inQueue_ > 10 ? 10 : 1);
            const long got = device_.Read(chunk, static_cast<std::size_t>(n));
            if (got < 0) {
                NoteDeviceError();
                Error(0);
                return AnsiString();
            }
            Application->ProcessMessages();
            if (got > 0) {
                result += chunk;  // up to the chunk's first NUL
                if (onePass) break;
                if (chunk[0] == '\n' || chunk[0] == '\0') {
                    result += '\0';
                    return result;
                }
                end = TickCount64() + span;
            }
            continue;
        }
        const std::int64_t left = end - TickCount64();
        if (onePass || left <= 0) break;
        WaitFor(static_cast<int>(left), true, device_.Handle());  // a line read always lets messages run
    }
    // No line within the budget: tell the owner, return nothing.
    if (OnTimeOut) OnTimeOut(this);
    return AnsiString();
}

// ---- combined ------------------------------------------------------------------------------

AnsiString TCom::WriteAndRead(const AnsiString& text, int count, bool exact) {
    if (!device_.IsOpen()) return AnsiString();
    Write(text);
    Delay(FWait);
    return Read(count, exact);
}

AnsiString TCom::WriteAndReadWithEOL(const AnsiString& text, int count) {
    if (!device_.IsOpen()) return AnsiString();
    WriteWithEOL(text);
    Delay(FWait);
    return Read(count, false);
}

AnsiString TCom::WriteAndReadLine(const AnsiString& text) {
    if (!device_.IsOpen()) return AnsiString();
    Write(text);
    Delay(FWait);
    return ReadLine();
}

int TCom::WriteAndReadChar(char* buffer, int len, bool exact) {
    if (!device_.IsOpen()) return 0;
    len = std::min(len, 256);
    WriteChar(buffer, len);
    Delay(FWaitChar);
    return ReadChar(buffer, len, exact);
}

int TCom::WriteAndReadWithEOLChar(char* buffer, int len, bool exact) {
    if (!device_.IsOpen()) return 0;
    WriteWithEOLChar(buffer, len);
    Delay(FWaitChar);
    return ReadChar(buffer, len, exact);
}

AnsiString TCom::WriteAndReadLineChar(const char* buffer, int len) {
    if (!buffer || len <= 0 || !device_.IsOpen()) return AnsiString();
    WriteChar(buffer, len);
    Delay(FWaitChar);
    return ReadLine();
}

// ---- probe ---------------------------------------------------------------------------------

int TCom::FindRS_Unit(::lumora::BaudRate baud, bool ask) {
    TCom probe;
    probe.FBaudRate = baud;
    int mask = 0;
    for (int i = 1; i <= 8; ++i) {
        if (!probe.Open("Com" + IntToStr(i))) continue;
        if (!ask || !probe.WriteAndRead("*IDN?", 30, false).IsEmpty()) mask |= 1 << (i - 1);
        probe.Close();
    }
    return mask;
}

namespace Com {
void Register() { RegisterComponents<TCom>("Pelvane"); }
}  // namespace Com

}  // namespace lumora
