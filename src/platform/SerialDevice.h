#pragma once
// A POSIX serial device: opened exclusively (TIOCEXCL, and an advisory flock since root ignores
// TIOCEXCL), raw and non-blocking. Every call fails cleanly once the device has gone away (a USB
// adapter pulled, the far end of a pseudo-terminal closed).

#include <cstddef>
#include <string>

#include "platform/AnsiString.h"
#include "platform/SerialLine.h"

namespace lumora {

// Maps a port name to a device path: "COMn" (in any case, also as "\\.\COMn"; n 1..256 without
// leading zeros) goes to $LUMORA_COMn, else the ports file (ConfigDir()/ports, lines
// "COMn=/dev/..." or "COMn /dev/..."), else /dev/ttyS(n-1). A name holding a '/' is a path
// already; another plain word is a device under /dev. Empty when the name does not map cleanly
// (COM0, COM99999999999, COM3X, "\\.\LPT1"): such a name must never open some other device.
constexpr int kMaxComNumber = 256;
std::string ComPortPath(const AnsiString& name);
// How a port component keeps a name it is given: a COM name ("com3", "\\.\com8") upper-cased,
// anything else (a device path) exactly as given.
AnsiString PortNameAsKept(const AnsiString& name);

// Modem status bits, numbered as the components report them.
enum : int { MS_CTS_ON = 0x10, MS_DSR_ON = 0x20, MS_RING_ON = 0x40, MS_RLSD_ON = 0x80 };

class TSerialDevice {
public:
    enum class OpenFailure { None, Busy, NoPermission, NoDevice, NotASerialPort, Other };

    TSerialDevice() = default;
    ~TSerialDevice() { Close(); }
    TSerialDevice(const TSerialDevice&) = delete;
    TSerialDevice& operator=(const TSerialDevice&) = delete;

    bool Open(const std::string& path);
    // Opens the device a port name maps to (ComPortPath); a name that does not map fails as
    // NoDevice with a text saying so.
    bool OpenPort(const AnsiString& name);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Handle() const { return fd_; }
    const std::string& Path() const { return path_; }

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
    OpenFailure openFailure_ = OpenFailure::None;
    AnsiString errorText_;
};

}  // namespace lumora
