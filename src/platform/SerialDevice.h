#pragma once
// A POSIX serial device: opened exclusively (TIOCEXCL, and an advisory flock since root ignores
// TIOCEXCL), raw and non-blocking. Every call fails cleanly once the device has gone away (a USB
// adapter pulled, the far end of a pseudo-terminal closed).

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/SerialDriver.h"
#include "platform/SerialLine.h"

namespace lumora {

// Maps a port name to a device path: "COMn" (in any case, also as "\\.\COMn"; n 1..256 without
// leading zeros) goes to $LUMORA_COMn, else the ports file (ConfigDir()/ports, lines
// "COMn=/dev/..." or "COMn /dev/..."), else /dev/ttyS(n-1). A name holding a '/' is a path
// already; another plain word is a device under /dev. Empty when the name does not map cleanly
// (COM0, COM99999999999, COM3X, "\\.\LPT1"): such a name must never open some other device.
// A path may be a link: the udev names /dev/serial/by-id/... and /dev/serial/by-path/... stay
// with the adapter whatever order the adapters were plugged in, and open as the device they
// point at.
constexpr int kMaxComNumber = 256;
std::string ComPortPath(const AnsiString& name);

// The ports file's COM lines, number to path; the first line for a number wins. A line is
// "COMn=PATH", "COMn PATH" or "COMn = PATH" (the path may hold '=' itself, as udev's by-id names
// can); '#' starts a comment line; anything else is skipped.
std::map<int, std::string> ParsePortsFile(std::string_view text);
std::string PortsFilePath();  // ConfigDir()/ports
// Every COM name that something maps: from $LUMORA_COMn (Source "LUMORA_COMn") or the ports file
// (Source "ports file"), by number. The default /dev/ttyS(n-1) is not listed.
struct TComMapping {
    int Number = 0;
    std::string Path;
    std::string Source;
};
std::vector<TComMapping> ComMappings();

// How messages name a port: the name given, the path it maps to and, when that path is a link,
// the device it resolves to now: "COM5 (/dev/serial/by-id/usb-FTDI_...-if00-port0 -> /dev/ttyUSB0)",
// "COM1 (/dev/ttyS0)", "/dev/ttyUSB0". (The operator's texts are Windows-1250, which has no arrow.)
std::string PortDescription(const std::string& name, const std::string& path);
// How a port component keeps a name it is given: a COM name ("com3", "\\.\com8") upper-cased,
// anything else (a device path) exactly as given.
AnsiString PortNameAsKept(const AnsiString& name);

// What a trace of the line is told by the device: every byte read and written, when it was, and
// the line speed set. Implemented by the line port's trace (serial/LineTrace.h); the device only
// reports, it never waits for the tap.
class TSerialTap {
public:
    virtual ~TSerialTap() = default;
    virtual void Opened(const std::string& description) = 0;
    virtual void Closed() = 0;
    virtual void SpeedSet(int baud) = 0;
    virtual void Sent(const char* data, std::size_t len) = 0;
    virtual void Received(const char* data, std::size_t len) = 0;
};

// Modem status bits, numbered as the components report them.
enum : int { MS_CTS_ON = 0x10, MS_DSR_ON = 0x20, MS_RING_ON = 0x40, MS_RLSD_ON = 0x80 };

class TSerialDevice {
public:
    enum class OpenFailure { None, Busy, NoPermission, NoDevice, NotASerialPort, Other };

    // `driver`: what low latency is asked of (the system's when none; a test's stand-in).
    explicit TSerialDevice(TSerialDriver* driver = nullptr) : driver_(driver ? driver : &SystemSerialDriver()) {}
    ~TSerialDevice() { Close(); }
    TSerialDevice(const TSerialDevice&) = delete;
    TSerialDevice& operator=(const TSerialDevice&) = delete;

    // Opens a device path. Low latency is asked of the driver (SerialDriver.h); what it says is
    // kept in LowLatency() and never fails the open. Close puts back what was changed.
    bool Open(const std::string& path);
    // Opens the device a port name maps to (ComPortPath); a name that does not map fails as
    // NoDevice with a text saying so.
    bool OpenPort(const AnsiString& name);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }
    const std::string& Path() const { return path_; }
    // The port as messages name it (PortDescription of the last open's name and path).
    const std::string& Description() const { return description_; }
    // What the last open asked of the driver for low latency, and what it got.
    const TLowLatency& LowLatency() const { return lowLatency_; }
    // Every transfer, speed, open and close from now on is told to `tap` (not owned; null: none).
    void SetTap(TSerialTap* tap) { tap_ = tap; }
    TSerialTap* Tap() const { return tap_; }

    OpenFailure LastOpenFailure() const { return openFailure_; }
    // The last failure as a text for the operator (Polish), naming the device.
    const AnsiString& ErrorText() const { return errorText_; }

    // True once the device has hung up or failed; checked by every operation (by the transfers
    // when they find nothing or fail).
    bool Gone();

    bool IsPseudoTerminal() const { return pty_; }
    bool GetLine(TSerialLine& line);
    bool SetLine(const TSerialLine& line);
    bool MakeRaw();

    // Bytes waiting to be read, -1 on failure. When none wait, a hang-up is looked for unless
    // `checkHangUp` is false (a caller about to wait on the descriptor sees it there anyway).
    int InQueue(bool checkHangUp = true);
    int OutQueue();  // bytes waiting to be sent, -1 on failure
    // Reads at most len bytes that are already waiting; -1 on failure.
    long Read(void* buf, std::size_t len);
    // Writes all bytes, waiting at most timeoutMs for the device to take them.
    bool Write(const void* buf, std::size_t len, int timeoutMs);
    bool Purge(bool rx, bool tx);
    // Waits until the output queue is empty, at most timeoutMs.
    bool Drain(int timeoutMs);
    // False (with ErrorText) when the device has no such line, as a pseudo-terminal has none.
    bool SetRts(bool on);
    bool SetDtr(bool on);
    // MS_* bits; false when the device has no modem lines.
    bool ModemStatus(int& bits);
    // One MS_* input line; false when closed or without modem lines.
    bool ModemLine(int bit);

private:
    bool OpenAs(const std::string& name, const std::string& path);
    void Fail(const char* what, int err);
    // Closed, or known to be gone (no system call).
    bool Lost() const { return fd_ < 0 || gone_; }
    // One zero-time poll: marks the device gone on a hang-up; the poll's events, 0 when none.
    short LookForHangUp();
    bool SetModemLine(int line, bool on, const char* missing);
    int fd_ = -1;
    bool gone_ = false;
    bool pty_ = false;  // a pseudo-terminal: framing is only remembered, the driver ignores it
    int ptyByteSize_ = 8, ptyParity_ = 0;
    std::string path_;
    std::string description_;
    TSerialDriver* driver_;
    TSerialTap* tap_ = nullptr;
    TLowLatency lowLatency_;
    TLowLatencyUndo undo_;
    OpenFailure openFailure_ = OpenFailure::None;
    AnsiString errorText_;
};

}  // namespace lumora
