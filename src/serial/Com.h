#pragma once
// TCom: one serial port with synchronous, polled I/O. Reads never wait in the driver: they poll
// the input-queue count between short waits (which keep the event loop running unless
// QuickMode is set). Failures are reported through results, OnError and InternalError; nothing
// throws.

#include <cstdint>

#include "platform/AnsiString.h"
#include "platform/Component.h"
#include "platform/SerialDevice.h"
#include "serial/BaudRate.h"

namespace lumora {


// The port's settings record, laid out as the stations' settings record (28 bytes).
struct TDCB {
    std::uint32_t DCBlength = 28;
    std::uint32_t BaudRate = 9600;
    std::uint32_t fBinary : 1 = 1;
    std::uint32_t fParity : 1 = 0;
    std::uint32_t fOutxCtsFlow : 1 = 0;
    std::uint32_t fOutxDsrFlow : 1 = 0;
    std::uint32_t fDtrControl : 2 = 0;
    std::uint32_t fDsrSensitivity : 1 = 0;
    std::uint32_t fTXContinueOnXoff : 1 = 0;
    std::uint32_t fOutX : 1 = 0;
    std::uint32_t fInX : 1 = 0;
    std::uint32_t fErrorChar : 1 = 0;
    std::uint32_t fNull : 1 = 0;
    std::uint32_t fRtsControl : 2 = 0;  // 2 = handshake
    std::uint32_t fAbortOnError : 1 = 0;
    std::uint32_t fDummy2 : 17 = 0;
    std::uint16_t wReserved = 0;
    std::uint16_t XonLim = 0;
    std::uint16_t XoffLim = 0;
    std::uint8_t ByteSize = 8;
    std::uint8_t Parity = 0;
    std::uint8_t StopBits = 0;
    char XonChar = 0x11;
    char XoffChar = 0x13;
    char ErrorChar = 0;
    char EofChar = 13;
    char EvtChar = 0;
    std::uint16_t wReserved1 = 0;
};
static_assert(sizeof(TDCB) == 28);

// What the driver says it can do, refreshed by SetDCB.
struct TCommProp {
    std::uint32_t dwProvSpec1 = 0;
    std::uint32_t dwMaxBaud = 0;
    std::uint32_t dwCurrentTxQueue = 0;
    std::uint32_t dwCurrentRxQueue = 0;
};
constexpr std::uint32_t COMMPROP_INITIALIZED = 0xE73CF52E;

class TCom : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int IsOpen READ GetHandle)
    Q_PROPERTY(int Wait READ Wait WRITE SetWait)
    Q_PROPERTY(int InternalWait READ InternalWait WRITE SetInternalWait)
    Q_PROPERTY(int TimeOut READ TimeOut WRITE SetTimeOut)
    Q_PROPERTY(int WaitChar READ WaitChar WRITE SetWaitChar)
    Q_PROPERTY(int InternalWaitChar READ InternalWaitChar WRITE SetInternalWaitChar)
    Q_PROPERTY(int TimeOutChar READ TimeOutChar WRITE SetTimeOutChar)
    Q_PROPERTY(bool QuickMode READ QuickMode WRITE SetQuickMode)
    Q_PROPERTY(int InternalError READ InternalError WRITE SetInternalError)
    Q_PROPERTY(QString PortName READ QPortName WRITE SetQPortName)
    Q_PROPERTY(int BaudRate READ BaudRate WRITE SetBaudRate)
    Q_PROPERTY(int NumberOfBits READ GetFBits WRITE SetFBits)
    Q_PROPERTY(int Parity READ GetFParity WRITE SetFParity)
    Q_PROPERTY(int StopBits READ GetFStopBits WRITE SetFStopBits)
    Q_PROPERTY(int EOFChar READ GetFEOFChar WRITE SetFEOFChar)
    Q_PROPERTY(int CharToRead READ GetCharToRead)
    Q_PROPERTY(int CharToSend READ GetCharToSend)
    Q_PROPERTY(bool Mode485 READ Mode485 WRITE SetMode485)
    Q_PROPERTY(int Wait485 READ Wait485 WRITE SetWait485)
    Q_PROPERTY(bool SignalCTS READ SignalCTS)
    Q_PROPERTY(bool SignalDSR READ SignalDSR)
    Q_PROPERTY(bool SignalRingOn READ SignalRingOn)
    Q_PROPERTY(bool SignalRLSD READ SignalRLSD)
    Q_PROPERTY(bool SignalRTS READ SignalRTS WRITE SetSignalRTS)
    Q_PROPERTY(bool SignalDTR READ SignalDTR WRITE SetSignalDTR)

public:
    explicit TCom(TComponent* AOwner = nullptr);
    ~TCom() override;

    // Events.
    TNotifyEvent OnError;
    TNotifyEvent OnTimeOut;

    // Port.
    int Open();
    int Open(const AnsiString& name);
    bool Close();
    bool ClearBuffors();
    TDCB GetDCB() const { return FDCB; }
    void SetDCB(const TDCB& dcb);
    bool SetParam(::lumora::BaudRate baud, int ignored, std::uint8_t bits, std::uint8_t parity, std::uint8_t stopBits,
                  std::uint8_t eofChar);
    bool SetParam();
    int GetHandle() const { return device_.IsOpen() ? device_.Handle() + 1 : 0; }

    // Writes.
    bool Write(const AnsiString& text);
    bool WriteChar(const char* buffer, int len);
    bool WriteWithEOL(const AnsiString& text);
    bool WriteWithEOLChar(const char* buffer, int len);
    bool WriteWithEOLAndOK(const AnsiString& text, bool readReply);
    bool WriteWithEOLAndOKChar(const char* buffer, int len, bool readReply);

    // Reads.
    AnsiString Read(int count, bool exact);
    int ReadChar(char* buffer, int count, bool exact);
    AnsiString ReadLine();

    // Combined.
    AnsiString WriteAndRead(const AnsiString& text, int count, bool exact);
    AnsiString WriteAndReadWithEOL(const AnsiString& text, int count);
    AnsiString WriteAndReadLine(const AnsiString& text);
    int WriteAndReadChar(char* buffer, int len, bool exact);
    int WriteAndReadWithEOLChar(char* buffer, int len, bool exact);
    AnsiString WriteAndReadLineChar(const char* buffer, int len);

    // Utilities.
    int Delay(int ms);
    int Error(int code);
    bool ClearBuf(AnsiString& text);
    bool ClearChar(char* buffer, int len);

    // Setters with checks; a bad value stores the default and reports Error(0).
    void SetFNazwa(const AnsiString& name);
    void SetFBaudRate(::lumora::BaudRate baud);
    void SetFBits(int bits);
    void SetFParity(int parity);
    void SetFStopBits(int stopBits);
    void SetFEOFChar(int eofChar);
    void SetSignalRTS(bool value);
    void SetSignalDTR(bool value);

    static int FindRS_Unit(::lumora::BaudRate baud, bool ask);

    // Property readers and plain writers.
    int Wait() const { return FWait; }
    void SetWait(int v) { FWait = v; }
    int InternalWait() const { return FInternalWait; }
    void SetInternalWait(int v) { FInternalWait = v; }
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int v) { FTimeOut = v; }
    int WaitChar() const { return FWaitChar; }
    void SetWaitChar(int v) { FWaitChar = v; }
    int InternalWaitChar() const { return FInternalWaitChar; }
    void SetInternalWaitChar(int v) { FInternalWaitChar = v; }
    int TimeOutChar() const { return FTimeOutChar; }
    void SetTimeOutChar(int v) { FTimeOutChar = v; }
    bool QuickMode() const { return FQuickMode; }
    void SetQuickMode(bool v) { FQuickMode = v; }
    int InternalError() const { return FInternalError; }
    void SetInternalError(int v) { FInternalError = v; }
    AnsiString PortName() const { return FPortName; }
    ::lumora::BaudRate BaudRate() const { return FBaudRate; }
    void SetBaudRate(::lumora::BaudRate v) { FBaudRate = v; }  // plain field, unchecked
    int GetFBits() const { return FNumberOfBits; }
    int GetFParity() const { return FParity; }
    int GetFStopBits() const { return FStopBits; }
    int GetFEOFChar() const { return FEOFChar; }
    int GetCharToRead();
    int GetCharToSend();
    bool Mode485() const { return FMode485; }
    void SetMode485(bool v) { FMode485 = v; }
    int Wait485() const { return FWait485; }
    void SetWait485(int v) { FWait485 = v; }
    bool SignalCTS() { return device_.ModemLine(MS_CTS_ON); }
    bool SignalDSR() { return device_.ModemLine(MS_DSR_ON); }
    bool SignalRingOn() { return device_.ModemLine(MS_RING_ON); }
    bool SignalRLSD() { return device_.ModemLine(MS_RLSD_ON); }
    bool SignalRTS() const { return FSignalRTS; }
    bool SignalDTR() const { return FSignalDTR; }

    // Why the last open or device operation failed, as a text for the operator; empty when
    // nothing failed. Names the device path (busy, no permission, no such device, gone away).
    AnsiString LastErrorText() const { return lastErrorText_; }
    // The device path the port name maps to.
    std::string DevicePath() const { return device_.Path(); }
    // The port as messages name it: "COM5 (/dev/serial/by-id/... -> /dev/ttyUSB0)".
    const std::string& DeviceDescription() const { return device_.Description(); }
    // What the last Open asked of the driver for low latency and what it got (SerialDriver.h).
    const TLowLatency& LowLatency() const { return device_.LowLatency(); }

private:
    QString QPortName() const { return FPortName.ToQString(); }
    void SetQPortName(const QString& n) { SetFNazwa(AnsiString::FromQString(n)); }
    // ClearCommError: refreshes the input-queue count; false when the device has gone away.
    bool RefreshStatus();
    void CopySettingsToDCB();
    bool ApplyDCB();
    bool WriteBytes(const char* data, int len, int wait);
    int ReadBytes(char* out, int count, bool exact, int wait, int internalWait, int timeOut);
    int TakeBytes(char* out, int n);
    void NoteDeviceError();

    TSerialDevice device_;
    TDCB FDCB;
    TCommProp FCommProp;
    int inQueue_ = 0;  // cbInQue of the last status refresh
    AnsiString lastErrorText_;

    int FWait = 5;
    int FInternalWait = 5;
    int FTimeOut = 50;
    int FWaitChar = 0;
    int FInternalWaitChar = 0;
    int FTimeOutChar = 50;
    bool FQuickMode = false;
    int FInternalError = 1;
    AnsiString FPortName;
    ::lumora::BaudRate FBaudRate = 9600;
    int FNumberOfBits = 8;
    int FParity = 0;
    int FStopBits = 0;
    int FEOFChar = 13;
    bool FMode485 = false;
    int FWait485 = 5;
    bool FSignalRTS = false;
    bool FSignalDTR = false;
};

namespace Com {
void Register();
}

}  // namespace lumora
