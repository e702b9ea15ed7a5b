#pragma once
// TLineCom: a serial port for instruments that talk in text lines. While the port is open, a
// background reception (a socket notifier: it runs when the device has bytes, nothing ticks while
// the line is quiet) drains the input queue into a receive buffer, cuts complete lines out of it
// and queues them; ReadLine takes the oldest line, and while it waits for one it runs that
// reception itself as soon as the device has data (so lines arrive also where no event loop runs:
// QuickMode, a host without a Qt application object). Character mode stops the background
// reception so that a caller can exchange raw bytes (the programmer link).
// Line settings are fixed at 8-N-1. Failures are silent: results say what happened; nothing
// throws.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/AnsiString.h"
#include "platform/Component.h"
#include "platform/SerialDevice.h"
#include "serial/BaudRate.h"
#include "serial/LineTrace.h"

namespace lumora {


// Called with a line that is about to be queued or sent; the handler may change or empty it.
using TLineEvent = std::function<void(TObject* Sender, AnsiString& line)>;

// Cuts text lines out of received bytes. With CR LF lines, a lone CR or LF stays inside the
// line; with CR lines, the CR ends the line and an LF directly after it (also when it comes in
// the next read) is dropped with it. Empty lines are returned as such: the caller drops them.
// A partial line longer than MaxPartial keeps only its newest bytes, so a device that never
// ends its line cannot grow memory without bound.
class TLineCutter {
public:
    static constexpr std::size_t MaxPartial = 64 * 1024;

    void Append(const char* data, std::size_t len);
    // Takes the next complete line out of the buffer; false when none is complete (the partial
    // line is then cut down to MaxPartial).
    bool Next(AnsiString& line, bool crOnly);
    void Clear();
    const std::string& Pending() const { return buffer_; }

private:
    void Cap();
    std::string buffer_;
    bool skipLf_ = false;  // the last line ended in a CR at the end of the data (CR mode)
};

class TLineCom : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int IsOpen READ GetHandle)
    Q_PROPERTY(int TimeOut READ TimeOut WRITE SetTimeOut)
    Q_PROPERTY(bool QuickMode READ QuickMode WRITE SetQuickMode)
    Q_PROPERTY(QString PortName READ QPortName WRITE SetQPortName)
    Q_PROPERTY(int BaudRate READ BaudRate WRITE SetFBaudRate)
    Q_PROPERTY(int LineToRead READ GetLineToRead)
    Q_PROPERTY(int CharToRead READ GetCharToRead)
    Q_PROPERTY(int CharToSend READ GetCharToSend)
    Q_PROPERTY(bool Mode485 READ Mode485 WRITE SetMode485)
    Q_PROPERTY(bool CROnly READ CROnly WRITE SetCROnly)
    Q_PROPERTY(bool CharMode READ CharMode WRITE SetCharMode)
    Q_PROPERTY(int Wait485 READ Wait485 WRITE SetWait485)
    Q_PROPERTY(bool SignalCTS READ SignalCTS)
    Q_PROPERTY(bool SignalDSR READ SignalDSR)
    Q_PROPERTY(bool SignalRingOn READ SignalRingOn)
    Q_PROPERTY(bool SignalRLSD READ SignalRLSD)
    Q_PROPERTY(bool SignalRTS READ SignalRTS WRITE SetSignalRTS)
    Q_PROPERTY(bool SignalDTR READ SignalDTR WRITE SetSignalDTR)

public:
    explicit TLineCom(TComponent* AOwner = nullptr);
    ~TLineCom() override;

    // Events. OnError and OnTimeOut are kept for hosts that assign them; the port reports
    // through results and never fires them.
    TNotifyEvent OnError;
    TNotifyEvent OnTimeOut;
    TLineEvent OnLineCheck;  // every line cut from the receive buffer, before it is queued
    TLineEvent OnLineSend;   // every line WriteLine / WriteReadLine sends, before its line end

    // Port.
    int Open();
    int Open(const AnsiString& name);
    bool Close();
    bool ClearBuffors();
    int GetHandle() const { return device_.IsOpen() ? device_.Handle() + 1 : 0; }

    // Lines.
    AnsiString ReadLine();
    // Waits until a line is queued (true) or `ms` have passed (false); takes nothing.
    bool WaitLine(int ms);
    // Waits until anything has come in — a line, or the start of one (true) — or `ms` have
    // passed (false); takes nothing.
    bool WaitData(int ms);
    // The line a device sends right after the one just read (an instrument's prompt after its
    // answer): when it is there, or its first byte comes within two characters' time, it is
    // given its line time (up to `chars` characters) and read; "" when nothing follows.
    AnsiString ReadFollowingLine(int chars = 5);
    int WriteLine(const AnsiString& text);
    bool WriteLineChar(const char* buffer, int len);
    AnsiString WriteReadLine(const AnsiString& text);

    // Bytes (character mode).
    int Write(const AnsiString& text);
    bool WriteChar(const char* buffer, int len);
    AnsiString Read(int count, bool exact);
    int ReadChar(char* buffer, int count, bool exact);

    int Delay(int ms);

    // Setters.
    void SetFNazwa(const AnsiString& name);
    void SetFBaudRate(::lumora::BaudRate rate);
    void SetCharMode(bool value);
    void SetSignalRTS(bool value);
    void SetSignalDTR(bool value);

    // The reception timer's handler.
    void TimerEvent(TObject* Sender);
    // Kept for hosts written against the threaded variant: they do nothing.
    int ThreadRead(void* p);
    int ThreadWrite(void* p);

    static int FindRS_Unit(::lumora::BaudRate baud, bool ask);

    // Property readers and plain writers.
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int v) { FTimeOut = v; }
    bool QuickMode() const { return FQuickMode; }
    void SetQuickMode(bool v) { FQuickMode = v; }
    AnsiString PortName() const { return FPortName; }
    ::lumora::BaudRate BaudRate() const { return FBaudRate; }
    int GetLineToRead() const { return static_cast<int>(lines_.size()); }
    int GetCharToRead();
    int GetCharToSend();
    bool Mode485() const { return FMode485; }
    void SetMode485(bool v) { FMode485 = v; }
    bool CROnly() const { return FCROnly; }
    void SetCROnly(bool v) {
        FCROnly = v;
        TraceMode();
    }
    bool CharMode() const { return FCharMode; }
    int Wait485() const { return FWait485; }
    void SetWait485(int v) { FWait485 = v; }
    bool SignalCTS() { return device_.ModemLine(MS_CTS_ON); }
    bool SignalDSR() { return device_.ModemLine(MS_DSR_ON); }
    bool SignalRingOn() { return device_.ModemLine(MS_RING_ON); }
    bool SignalRLSD() { return device_.ModemLine(MS_RLSD_ON); }
    bool SignalRTS() const { return FSignalRTS; }
    bool SignalDTR() const { return FSignalDTR; }

    // Why the last open or device operation failed (busy, no permission, gone away), for the
    // operator; empty when nothing failed since the last Open.
    AnsiString LastErrorText() const { return lastErrorText_; }
    std::string DevicePath() const { return device_.Path(); }
    // The port as messages name it: "COM5 (/dev/serial/by-id/... -> /dev/ttyUSB0)".
    const std::string& DeviceDescription() const { return device_.Description(); }
    // What the last Open asked of the driver for low latency and what it got (SerialDriver.h).
    const TLowLatency& LowLatency() const { return device_.LowLatency(); }
    // Whether the line cannot carry anything: the port is closed, or its device went away
    // (unplugged, the far end closed). A closed or lost port is opened again with Open().
    bool LineGone() { return !device_.IsOpen() || device_.Gone(); }
    // Bytes received but not yet cut into a line.
    const std::string& ReceiveBuffer() const { return cutter_.Pending(); }

    // Records everything on the line from now on into `trace` (not owned; null: no trace): its
    // device's transfers, speeds, opens and closes, and the port's mode. The sequencer running on
    // this port adds its run and step markers to the same trace.
    void SetTrace(TLineTrace* trace);
    TLineTrace* Trace() const { return trace_; }

private:
    QString QPortName() const { return FPortName.ToQString(); }
    void SetQPortName(const QString& n) { SetFNazwa(AnsiString::FromQString(n)); }
    bool ApplyLine();
    // One reception pass (the timer's work): reads what the device holds, cuts the lines, runs
    // OnLineCheck on each and queues them. Does nothing while a pass is in progress (a handler
    // re-entering), in character mode or when closed. The number of bytes read.
    long Receive();
    bool WriteBytes(const char* data, int len);
    // Polls the input queue until `count` bytes can be taken; the number read into `out`.
    int ReadBytes(char* out, int count, bool exact, bool stopWhenMore);
    void PollPause();
    const char* Terminator() const { return FCROnly ? "\r" : "\r\n"; }
    // Tells the trace the port's mode.
    void TraceMode() {
        if (trace_) trace_->SetMode(FCharMode ? TTraceMode::Char : FCROnly ? TTraceMode::LineCR : TTraceMode::Line);
    }

    TSerialDevice device_;
    // Runs the reception pass when the port has bytes; nothing ticks while the line is quiet.
    class TReception;
    std::unique_ptr<TReception> timer_;
    TLineCutter cutter_;
    std::deque<AnsiString> lines_;
    bool busy_ = false;
    AnsiString lastErrorText_;
    TLineTrace* trace_ = nullptr;

    int FTimeOut = 1000;
    bool FQuickMode = false;
    AnsiString FPortName = "COM1";
    ::lumora::BaudRate FBaudRate = 9600;
    bool FMode485 = false;
    bool FCROnly = false;
    bool FCharMode = false;
    int FWait485 = 5;
    bool FSignalRTS = false;
    bool FSignalDTR = false;
};

namespace LineCom {
void Register();
}

}  // namespace lumora
