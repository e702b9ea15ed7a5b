/*
 * Implements the system side of TSerialDriver (the TIOCGSERIAL/TIOCSSERIAL ioctls and sysfs
 * attribute files) and the low-latency request built on it. AskLowLatency first tries the driver's
 * ASYNC_LOW_LATENCY flag and then the adapter's latency_timer. Each step reaches the port only
 * through the TSerialDriver it is given, and each records what it changed in a TLowLatencyUndo
 * that UndoLowLatency later reverses. A process-wide atomic switch and $LUMORA_LOW_LATENCY
 * together decide whether anything is asked.
 */
#include "platform/SerialDriver.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace lumora {

namespace {

// A set, non-empty variable wins over the fallback, and trailing slashes are dropped ("/tmp/sys//"
// gives "/tmp/sys") while "/" alone is kept.
std::string Root(const char* variable, const char* fallback) {
    const char* v = std::getenv(variable);
    std::string root = v && *v ? v : fallback;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

// The process-wide switch; atomic so SetLowLatencyWanted on one thread and an open on another do
// not race.
std::atomic<bool> wanted{true};

// Errors meaning the driver has no such call; AskLowLatency treats them as "not supported" and
// does not note them.
bool Unsupported(int err) { return err == ENOTTY || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP || err == 515 /* ENOIOCTLCMD */; }
bool Refusal(int err) { return err == EPERM || err == EACCES || err == EROFS; }

std::string Reason(const std::string& what, int err) { return what + " (" + std::strerror(err) + ")"; }

}  // namespace

std::string SysfsRoot() { return Root("LUMORA_SYSFS_ROOT", "/sys"); }
std::string DevRoot() { return Root("LUMORA_DEV_ROOT", "/dev"); }

int TSerialDriver::GetFlags(int fd, int& flags) {
    serial_struct s{};
    if (::ioctl(fd, TIOCGSERIAL, &s) != 0) return errno;
    flags = s.flags;
    return 0;
}

// The whole structure is read first so the write-back changes only the flags.
int TSerialDriver::SetFlags(int fd, int flags) {
    serial_struct s{};
    if (::ioctl(fd, TIOCGSERIAL, &s) != 0) return errno;
    s.flags = flags;
    return ::ioctl(fd, TIOCSSERIAL, &s) == 0 ? 0 : errno;
}

// Stops reading once 4096 bytes are held. The result is 0, or the errno of the open or of the last
// read.
int TSerialDriver::ReadAttribute(const std::string& path, std::string& text) {
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    char buf[256];
    ssize_t n;
    // An attribute is a page at most; a file that goes on is not one.
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 4096) text.append(buf, static_cast<std::size_t>(n));
    const int err = n < 0 ? errno : 0;
    ::close(fd);
    return err;
}

// Checks the file before opening it: a missing path gives stat's errno, a non-regular file EINVAL,
// and a file with no write bit EACCES.
int TSerialDriver::WriteAttribute(const std::string& path, const std::string& text) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return EACCES;
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    const ssize_t n = ::write(fd, text.data(), text.size());
    // A short write counts as EIO. A close error is reported only when the write itself succeeded.
    int err = n < 0 ? errno : (static_cast<std::size_t>(n) == text.size() ? 0 : EIO);
    if (::close(fd) != 0 && err == 0) err = errno;
    return err;
}

// A function-local static, built on first use and shared by every device given no driver.
TSerialDriver& SystemSerialDriver() {
    static TSerialDriver driver;
    return driver;
}

const char* LowLatencyStateName(TLowLatencyState state) {
    switch (state) {
        case TLowLatencyState::Off: return "off";
        case TLowLatencyState::NotSupported: return "not supported";
        case TLowLatencyState::Asked: return "asked";
        case TLowLatencyState::Granted: return "granted";
        case TLowLatencyState::Refused: return "refused";
        case TLowLatencyState::Failed: return "failed";
    }
    return "?";
}

void SetLowLatencyWanted(bool on) { wanted = on; }

// The switch is checked first. The variable turns low latency off only for 0, off, no or false in
// any case, and any other set value leaves it on.
bool LowLatencyWanted() {
    if (!wanted) return false;
    const char* v = std::getenv("LUMORA_LOW_LATENCY");
    if (!v) return true;
    for (const char* off : {"0", "off", "no", "false"})
        if (::strcasecmp(v, off) == 0) return false;
    return true;
}

// Only trailing newlines, spaces, tabs and carriage returns are trimmed: "16\n" gives 16, while "
// 16", "1.5" and, with max 255, "256" give -1. Nine digits at most keep the long from overflowing.
int ParseAttributeNumber(const std::string& text, int max) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
    if (end == 0 || end > 9) return -1;
    long value = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value <= max ? static_cast<int>(value) : -1;
}

// For example major 188, minor 0 under "/sys" gives "/sys/dev/char/188:0/device/latency_timer".
std::string LatencyTimerPath(dev_t rdev) {
    return SysfsRoot() + "/dev/char/" + std::to_string(major(rdev)) + ":" + std::to_string(minor(rdev)) + "/device/latency_timer";
}

// Clears `undo` first so an early return leaves nothing to put back.
TLowLatency AskLowLatency(TSerialDriver& driver, int fd, TLowLatencyUndo& undo) {
    undo = TLowLatencyUndo{};
    TLowLatency out;
    if (!LowLatencyWanted()) {
        out.State = TLowLatencyState::Off;
        return out;
    }
    bool granted = false, refused = false, failed = false, asked = false;
    auto note = [&out](const std::string& text) { out.Detail += (out.Detail.empty() ? "" : "; ") + text; };

    // The driver's flag.
    int flags = 0;
    // A driver without the call is passed over silently; any other error marks the request failed.
    if (const int err = driver.GetFlags(fd, flags); err != 0) {
        if (!Unsupported(err)) {
            failed = true;
            note(Reason("TIOCGSERIAL", err));
        }
    } else if (flags & ASYNC_LOW_LATENCY) {
        granted = out.Flag = true;
    } else if (const int set = driver.SetFlags(fd, flags | ASYNC_LOW_LATENCY); set != 0) {
        if (Refusal(set)) {
            refused = true;
            note(Reason("TIOCSSERIAL", set));
        } else if (!Unsupported(set)) {
            failed = true;
            note(Reason("TIOCSSERIAL", set));
        }
    } else {
        // ClearFlag is set whenever SetFlags succeeded, even when the flag does not read back, so
        // close clears it either way.
        undo.ClearFlag = true;
        int back = 0;
        if (driver.GetFlags(fd, back) == 0 && (back & ASYNC_LOW_LATENCY))
            granted = out.Flag = true;
        else
            asked = true;
    }

    // The adapter's latency timer.
    struct stat st {};
    // Only character devices have a dev/char entry, so the timer step is skipped for anything
    // else.
    if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode)) {
        const std::string path = LatencyTimerPath(st.st_rdev);
        std::string text;
        if (const int err = driver.ReadAttribute(path, text); err != 0) {
            // ENOENT and ENOTDIR mean the port has no latency timer, as on a non-FTDI port, and
            // are not noted.
            if (err != ENOENT && err != ENOTDIR) {
                failed = true;
                note(Reason("latency_timer " + path, err));
            }
        } else if (const int before = ParseAttributeNumber(text, 255); before < 0) {
            failed = true;
            note("latency_timer " + path + ": not a number of milliseconds");
        } else {
            out.TimerBefore = out.Timer = before;
            // A timer already at 0 or 1 ms counts as granted and is left unchanged, so nothing is
            // put back on close.
            if (before <= 1) {
                granted = true;
            } else if (const int err = driver.WriteAttribute(path, "1"); err != 0) {
                (Refusal(err) ? refused : failed) = true;
                note(Reason("latency_timer " + path, err));
            } else {
                // The adapter's own folder, not the device number: a number freed by an unplugged
                // adapter may be another adapter's by the time the port is closed.
                char* real = ::realpath(path.c_str(), nullptr);
                // When realpath fails the unresolved path is kept for the undo.
                undo.TimerPath = real ? real : path;
                std::free(real);
                undo.Timer = before;
                std::string now;
                // A timer that cannot be read back leaves Timer at -1 and marks the request
                // failed.
                const int after = driver.ReadAttribute(path, now) == 0 ? ParseAttributeNumber(now, 255) : -1;
                out.Timer = after;
                if (after >= 0 && after <= 1) {
                    granted = true;
                } else {
                    failed = true;
                    note("latency_timer " + path + ": reads " + (after < 0 ? std::string("nothing") : std::to_string(after)) + " after 1 was written");
                }
            }
        }
    }

    // The best outcome wins: a refused flag with a timer already at 1 ms still reads as Granted,
    // and Asked shows only when nothing was granted, refused or failed.
    out.State = granted   ? TLowLatencyState::Granted
                : refused ? TLowLatencyState::Refused
                : failed  ? TLowLatencyState::Failed
                : asked   ? TLowLatencyState::Asked
                          : TLowLatencyState::NotSupported;
    return out;
}

// Restores the timer to its value at open, then clears the flag only if this open set it, keeping
// the driver's other flags.
void UndoLowLatency(TSerialDriver& driver, int fd, TLowLatencyUndo& undo) {
    if (!undo.TimerPath.empty()) driver.WriteAttribute(undo.TimerPath, std::to_string(undo.Timer));
    if (undo.ClearFlag) {
        int flags = 0;
        if (driver.GetFlags(fd, flags) == 0) driver.SetFlags(fd, flags & ~ASYNC_LOW_LATENCY);
    }
    // The reset makes a second call do nothing.
    undo = TLowLatencyUndo{};
}

}  // namespace lumora
