#pragma once
// The serial ports of this machine as the kernel shows them: sysfs under SysfsRoot() (each tty in
// class/tty with its dev numbers, driver, USB device, latency timer) and the device nodes and udev
// links under DevRoot(). Also who may open a port and who holds it open (/proc). Everything read
// here is outside input: files may be missing, empty, huge or hold anything, and whatever ends up
// in a record is printable text.

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "platform/SerialDevice.h"

namespace lumora {

enum class TPortKind {
    Adapter,         // a tty with a device and driver in sysfs: a USB adapter, a UART
    NoUart,          // a ttyS the serial driver registered with no UART behind it (type 0)
    PseudoTerminal,  // a COM mapping that leads to a pseudo-terminal (a simulator)
    Other,           // a COM mapping that leads to another device or file
    Missing,         // a COM mapping that leads to nothing
};

// Whether this user may open a device node, and if not, what to do about it.
struct TPortAccess {
    bool CanOpen = false;
    std::string Why;  // when not: "join the group dialout ...", "no device node ..."
};

struct TPortHolder {
    int Pid = 0;
    std::string Command;  // /proc/PID/comm
};

struct TSerialPortInfo {
    TPortKind Kind = TPortKind::Adapter;
    std::string Name;    // "ttyUSB0"; for a mapping, the name of what it leads to
    std::string Node;    // DevRoot()/ttyUSB0, or the device a mapping resolves to
    bool HasNumbers = false;
    unsigned Major = 0, Minor = 0;
    std::string Driver;  // "ftdi_sio", "cdc_acm", "serial"
    int UsbVendor = -1, UsbProduct = -1;
    int UsbInterface = -1;
    std::string Manufacturer, Product, Serial;
    int LatencyTimer = -1;  // ms; -1: the driver has none
    bool Console = false;   // the kernel writes its console there (class/tty/console/active)
    std::vector<std::string> ById, ByPath;  // udev links under DevRoot()/serial that lead here
    TPortAccess Access;
    std::vector<TComMapping> Com;  // the COM names that map here (Source "default" for ttyS)
    std::vector<TPortHolder> Holders;  // other processes that hold it open
};

// The ports: adapters always; with `all` also ttyS without a UART and every COM mapping that
// leads elsewhere (pseudo-terminals, other devices, nothing). Adapters first, in name order
// (ttyUSB2 before ttyUSB10).
std::vector<TSerialPortInfo> ListSerialPorts(bool all);

// The processes other than this one that hold the character device `rdev` open. A process that
// holds a pseudo-terminal's master is its far end (a simulator keeping its own near end open) and
// is not counted for that pseudo-terminal.
std::vector<TPortHolder> PortHolders(dev_t rdev);

// Access to a node with this mode and owner for a user with these groups. `listedInGroup`: the
// user is a member of the node's group in the group database, though not of this session.
struct TNodeOwner {
    unsigned Mode = 0;  // the permission bits
    unsigned Uid = 0, Gid = 0;
    std::string OwnerName, GroupName;
};
TPortAccess JudgeAccess(const TNodeOwner& node, unsigned uid, const std::vector<unsigned>& groups, bool listedInGroup);

// Readers of outside text, each total: a bad text gives the "none" value.
int ParseHexId(std::string_view text);                                 // "0403\n" -> 0x0403; -1
bool ParseDevNumbers(std::string_view text, unsigned& major, unsigned& minor);  // "188:0\n"
int ParseTtyIndex(std::string_view fdinfo);                            // "tty-index:\t5" -> 5; -1
// A one-line printable form of what a file or a device gave: at most `max` bytes, control
// characters and broken UTF-8 shown as '?', surrounding white space dropped.
std::string Printable(std::string_view text, std::size_t max = 200);

}  // namespace lumora
