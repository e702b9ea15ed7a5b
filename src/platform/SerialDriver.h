#pragma once
// Low latency for serial ports. Every exchange with an instrument waits for its reply, so what a
// driver adds to a turnaround is paid once per exchange. Linux has two knobs:
// - the driver's ASYNC_LOW_LATENCY flag (TIOCGSERIAL/TIOCSSERIAL, which the user who has the port
//   open may change); ftdi_sio runs its adapter's latency timer at 1 ms while it is set;
// - the latency timer of an FTDI adapter itself, a sysfs attribute of the USB serial port
//   (<sysfs>/dev/char/MAJ:MIN/device/latency_timer, which is <sysfs>/class/tty/ttyUSBn/device/
//   latency_timer: milliseconds, 16 by default, writable by root unless a udev rule says so).
// TSerialDevice asks for both on open and undoes what it changed on close. A driver with neither
// (a pseudo-terminal) is left alone, and nothing the driver refuses fails the open: the outcome
// is kept for the host to read (TSerialDevice::LowLatency()).
//
// TSerialDriver is the seam between the device and the system: the system driver does the ioctls
// and file I/O; a test derives from it to stand in for a driver that supports, refuses or fails.

#include <string>
#include <sys/types.h>

namespace lumora {

// $LUMORA_SYSFS_ROOT, else "/sys"; $LUMORA_DEV_ROOT, else "/dev" (a test points them at a tree
// of its own). Read at each call.
std::string SysfsRoot();
std::string DevRoot();

class TSerialDriver {
public:
    virtual ~TSerialDriver() = default;
    // The open port's ASYNC_* flags: 0, or the errno (ENOTTY or EINVAL: the driver has no such
    // call). SetFlags changes the flags only, every other field as the driver gave it.
    virtual int GetFlags(int fd, int& flags);
    virtual int SetFlags(int fd, int flags);
    // A sysfs attribute's text: 0, or the errno (ENOENT: the port has no such attribute). A file
    // without any write bit is refused (EACCES) as sysfs refuses a read-only attribute, root
    // included.
    virtual int ReadAttribute(const std::string& path, std::string& text);
    virtual int WriteAttribute(const std::string& path, const std::string& text);
};

// The one the devices use unless given another.
TSerialDriver& SystemSerialDriver();

enum class TLowLatencyState {
    Off,           // turned off (SetLowLatencyWanted(false), $LUMORA_LOW_LATENCY=0): nothing asked
    NotSupported,  // the driver has neither knob (a pseudo-terminal); also before the first open
    Asked,         // the driver took the request but does not show it back (cdc_acm)
    Granted,       // the flag is on or the latency timer at 1 ms (also when they were already)
    Refused,       // the driver or sysfs said no (no permission); the port runs as it was
    Failed,        // an error other than a refusal; the port runs as it was
};
// "off", "not supported", "asked", "granted", "refused", "failed".
const char* LowLatencyStateName(TLowLatencyState state);

// What an open asked and got.
struct TLowLatency {
    TLowLatencyState State = TLowLatencyState::NotSupported;
    bool Flag = false;     // ASYNC_LOW_LATENCY was found on or set
    int TimerBefore = -1;  // the adapter's latency timer at open, ms; -1: it has none
    int Timer = -1;        // the latency timer as left for the open port, ms; -1: none
    std::string Detail;    // what was refused or failed, with the system's reason (UTF-8)
};

// The process-wide switch, on by default. $LUMORA_LOW_LATENCY set to 0, off, no or false turns it
// off as well; each open looks at both.
void SetLowLatencyWanted(bool on);
bool LowLatencyWanted();

// What an open changed, so that close can put it back.
struct TLowLatencyUndo {
    bool ClearFlag = false;
    std::string TimerPath;  // empty: the timer was not changed
    int Timer = -1;
};

// The latency timer attribute of the character device `rdev` under SysfsRoot().
std::string LatencyTimerPath(dev_t rdev);
// Asks the driver of the open port for low latency and says what came of it; `undo` gets what to
// put back. Nothing is asked when LowLatencyWanted() is false.
TLowLatency AskLowLatency(TSerialDriver& driver, int fd, TLowLatencyUndo& undo);
// Puts back what AskLowLatency changed (the timer first: ftdi_sio falls back to it when the flag
// goes). Errors are ignored: the adapter may be gone.
void UndoLowLatency(TSerialDriver& driver, int fd, TLowLatencyUndo& undo);

// A decimal number 0..max read from a sysfs attribute ("16\n"); -1 when the text is not one.
int ParseAttributeNumber(const std::string& text, int max);

}  // namespace lumora
