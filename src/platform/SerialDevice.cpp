/*
 * Turns port names into device paths and runs one serial device through open, line settings,
 * transfers, modem lines and close. A COM name is resolved from $LUMORA_COMn, then the ports file,
 * then a /dev/ttyS default. OpenAs then opens, checks and locks the descriptor and asks the driver
 * for low latency. Every later call first checks Lost() or Gone(), so once a hang-up or device
 * error sets gone_, calls fail without touching the descriptor until Close or the next open. Every
 * failure leaves an operator text in errorText_ naming the port, and the tap, when set, hears each
 * open, close, speed and transferred byte.
 */
#include "platform/SerialDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/Settings.h"

namespace lumora {

// Splits the text into lines, trims them and takes the key and path of each COM line. For example
// "  com12 = /dev/ttyUSB0" gives key "com12", path "/dev/ttyUSB0" and number 12.
std::map<int, std::string> ParsePortsFile(std::string_view text) {
    std::map<int, std::string> out;
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        // A last line without '\n' still counts: npos takes the whole rest and leaves text empty,
        // which ends the loop.
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        while (!line.empty() && space(line.front())) line.remove_prefix(1);
        while (!line.empty() && space(line.back())) line.remove_suffix(1);
        // Comments and blank lines are checked after trimming, so an indented '#' also marks a
        // comment.
        if (line.empty() || line.front() == '#') continue;
        // The name runs to the first space or '='; then spaces, one '=', spaces, the path.
        std::size_t k = 0;
        while (k < line.size() && !space(line[k]) && line[k] != '=') ++k;
        const std::string_view key = line.substr(0, k);
        std::string_view rest = line.substr(k);
        while (!rest.empty() && space(rest.front())) rest.remove_prefix(1);
        if (!rest.empty() && rest.front() == '=') rest.remove_prefix(1);
        while (!rest.empty() && space(rest.front())) rest.remove_prefix(1);
        // A length of 4..6 is "COM" plus one to three digits, so the number is at most 999 and
        // cannot overflow; a key with no path after it is skipped.
        if (rest.empty() || key.size() < 4 || key.size() > 6) continue;
        // OR-ing 0x20 lower-cases ASCII letters, so "COM", "Com" and "com" all pass; a first digit
        // of '1'..'9' rejects "COM0" and "COM05".
        if ((key[0] | 0x20) != 'c' || (key[1] | 0x20) != 'o' || (key[2] | 0x20) != 'm' || key[3] < '1' || key[3] > '9') continue;
        int number = 0;
        bool digits = true;
        for (char c : key.substr(3)) {
            if (c < '0' || c > '9') digits = false;
            else number = number * 10 + (c - '0');
        }
        // Three digits can reach 999, so the cap is needed: "COM300 /dev/x" is skipped.
        if (!digits || number > kMaxComNumber) continue;
        out.emplace(number, std::string(rest));  // the first line for a number wins
    }
    return out;
}

std::string PortsFilePath() { return ConfigDir().ToUtf8() + "/ports"; }

namespace {
// A ports file that cannot be opened gives an empty map, the same as one with no COM lines.
std::map<int, std::string> ReadPortsFile() {
    QFile ports(QString::fromStdString(PortsFilePath()));
    if (!ports.open(QIODevice::ReadOnly)) return {};
    // A ports file is a few lines; anything past 1 MiB is not one.
    const QByteArray text = ports.read(1 << 20);
    return ParsePortsFile(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}
}  // namespace

// For each number 1..256 in order, a set $LUMORA_COMn hides any ports-file line for that number.
std::vector<TComMapping> ComMappings() {
    const std::map<int, std::string> file = ReadPortsFile();
    std::vector<TComMapping> out;
    for (int n = 1; n <= kMaxComNumber; ++n) {
        const std::string variable = "LUMORA_COM" + std::to_string(n);
        const QString env = qEnvironmentVariable(variable.c_str());
        if (!env.isEmpty())
            out.push_back({n, env.toStdString(), variable});
        else if (const auto it = file.find(n); it != file.end())
            out.push_back({n, it->second, "ports file"});
    }
    return out;
}

// For example "\\.\com8" matches with number 8 and goes to $LUMORA_COM8, else the ports file's
// COM8 line, else "/dev/ttyS7".
std::string ComPortPath(const AnsiString& name) {
    const QString n = name.ToQString().trimmed();
    if (n.isEmpty()) return {};
    // A name with a '/' is returned as given, without checking that it exists.
    if (n.contains('/')) return n.toStdString();
    // "COMn", also as the Win32 device name "\\.\COMn"; n without leading zeros, 1..256.
    static const QRegularExpression com(R"(^(?:\\\\\.\\)?COM([1-9][0-9]{0,2})$)", QRegularExpression::CaseInsensitiveOption);
    const auto m = com.match(n);
    if (!m.hasMatch()) {
        // Some other word: a device of that name under /dev, unless it speaks of a COM port.
        if (n.contains("COM", Qt::CaseInsensitive) || n.contains('\\')) return {};
        return ("/dev/" + n).toStdString();
    }
    const int number = m.captured(1).toInt();
    // "COM300" passes the pattern's three digits but lies past the last COM number.
    if (number > kMaxComNumber) return {};
    const QString env = qEnvironmentVariable(("LUMORA_COM" + QString::number(number)).toLatin1().constData());
    if (!env.isEmpty()) return env.toStdString();
    const std::map<int, std::string> file = ReadPortsFile();
    if (const auto it = file.find(number); it != file.end()) return it->second;
    // COM numbers start at 1 and ttyS devices at 0: COM1 maps to /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(number - 1);
}

// realpath follows every link: "/dev/serial/by-id/x" resolving to "/dev/ttyUSB0" is shown with an
// arrow. A path that does not resolve, such as a missing device, is shown alone.
std::string PortDescription(const std::string& name, const std::string& path) {
    std::string shown = path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        if (path != resolved) shown += std::string(" -> ") + resolved;
        std::free(resolved);
    }
    // Open(path) passes the path as the name, so the description is the path alone.
    if (name.empty() || name == path) return shown;
    return name + " (" + shown + ")";
}

AnsiString PortNameAsKept(const AnsiString& name) {
    // Pos gives 0 when the text is absent: "com3" becomes "COM3", and "/dev/com3" is kept as given
    // because it holds a '/'.
    return name.Pos("/") == 0 && name.UpperCase().Pos("COM") > 0 ? name.UpperCase() : name;
}

// The name as kept, not the raw text, goes into the description, giving "COM3 (/dev/ttyS2)" for
// "com3".
bool TSerialDevice::OpenPort(const AnsiString& name) {
    const std::string path = ComPortPath(name);
    if (!path.empty()) return OpenAs(PortNameAsKept(name).ToUtf8(), path);
    // A name that maps to nothing still closes any open port and leaves no path or description, so
    // the error text names the name itself.
    Close();
    path_.clear();
    description_.clear();
    openFailure_ = OpenFailure::NoDevice;
    errorText_ = "Nazwa portu „"_ansi + name + "” nie wskazuje żadnego urządzenia (COM1..COM256 albo ścieżka urządzenia)"_ansi;
    return false;
}

void TSerialDevice::Fail(const char* what, int err) {
    errorText_ = AnsiString::FromUtf8(std::string(what) + ": " + description_ + " (" + std::strerror(err) + ")");
}

bool TSerialDevice::Open(const std::string& path) { return OpenAs(path, path); }

// All state from the last open is reset before anything can fail, so LastOpenFailure and ErrorText
// describe this attempt only.
bool TSerialDevice::OpenAs(const std::string& name, const std::string& path) {
    Close();
    path_ = path;
    // The description is set before the open because every Fail text below includes it.
    description_ = PortDescription(name, path);
    lowLatency_ = TLowLatency{};
    gone_ = false;
    openFailure_ = OpenFailure::None;
    errorText_ = AnsiString();
    // O_NONBLOCK keeps reads and writes from blocking; Read and Write rely on EAGAIN to find an
    // empty input or a full output.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        switch (err) {
            case EBUSY:
                openFailure_ = OpenFailure::Busy;
                Fail("Port jest zajęty przez inny program", err);
                break;
            case EACCES:
            case EPERM:
                openFailure_ = OpenFailure::NoPermission;
                Fail("Brak uprawnień do portu (użytkownik musi należeć do grupy dialout)", err);
                break;
            case ENOENT:
            case ENXIO:
            case ENODEV:
            case ENOTDIR:
                openFailure_ = OpenFailure::NoDevice;
                Fail("Port nie istnieje", err);
                break;
            default:
                openFailure_ = OpenFailure::Other;
                Fail("Nie można otworzyć portu", err);
                break;
        }
        return false;
    }
    // A file that opens but is not a terminal is closed again, and ENOTTY supplies the system's
    // reason text.
    if (!::isatty(fd)) {
        ::close(fd);
        openFailure_ = OpenFailure::NotASerialPort;
        Fail("To nie jest port szeregowy", ENOTTY);
        return false;
    }
    // LOCK_NB makes a lock held by another process fail at once, and that is reported as Busy, the
    // same as an EBUSY from open.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        openFailure_ = OpenFailure::Busy;
        Fail("Port jest zajęty przez inny program", err);
        return false;
    }
    ::ioctl(fd, TIOCEXCL);
    // fd_ is set only after every check has passed, so no failure path leaves the device looking
    // open.
    fd_ = fd;
    struct stat st {};
    // Unix98 pseudo-terminal slaves have majors 136..143.
    pty_ = ::fstat(fd, &st) == 0 && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
    // A pseudo-terminal's remembered framing starts as 8 bits and no parity at each open.
    ptyByteSize_ = 8;
    ptyParity_ = 0;
    // The outcome never fails the open; undo_ now holds what Close must put back.
    lowLatency_ = AskLowLatency(*driver_, fd, undo_);
    if (tap_) tap_->Opened(description_);
    return true;
}

void TSerialDevice::Close() {
    // Closing twice does nothing. Undoing low latency, dropping TIOCEXCL and releasing the flock
    // all need the descriptor, so they come before close.
    if (fd_ < 0) return;
    // A device that went away took its settings with it.
    if (gone_)
        undo_ = TLowLatencyUndo{};
    else
        UndoLowLatency(*driver_, fd_, undo_);
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
    gone_ = false;
    // The tap hears the close only after the descriptor is gone.
    if (tap_) tap_->Closed();
}

// The poll waits zero time. Both "no events" and a failing poll give 0, and the full revents are
// returned so InQueue can see whether POLLIN arrived with the check.
short TSerialDevice::LookForHangUp() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return 0;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        gone_ = true;
        Fail("Urządzenie zostało odłączone", EIO);
    }
    return p.revents;
}

// Lost() is checked first so a closed or known-gone device costs no system call.
bool TSerialDevice::Gone() {
    if (!Lost()) LookForHangUp();
    return Lost();
}

// A pseudo-terminal reports the framing SetLine last stored, not what its driver reads back.
bool TSerialDevice::GetLine(TSerialLine& line) {
    if (Gone()) return false;
    std::string why;
    if (termios2io::Get(fd_, line, why)) {
        if (pty_) {
            line.ByteSize = ptyByteSize_;
            line.Parity = ptyParity_;
        }
        return true;
    }
    errorText_ = AnsiString::FromUtf8("Nie można odczytać ustawień portu " + description_ + ": " + why);
    return false;
}

// On a pseudo-terminal the requested size and parity are stored so GetLine reports them back; the
// tap hears the speed only on success.
bool TSerialDevice::SetLine(const TSerialLine& line) {
    if (Gone()) return false;
    std::string why;
    if (termios2io::Set(fd_, line, why, !pty_)) {
        if (pty_) {
            ptyByteSize_ = line.ByteSize;
            ptyParity_ = line.Parity;
        }
        if (tap_) tap_->SpeedSet(line.BaudRate);
        return true;
    }
    errorText_ = AnsiString::FromUtf8("Nie można ustawić parametrów portu " + description_ + ": " + why);
    return false;
}

// Like GetLine and SetLine, a failure keeps the device open and only sets the error text.
bool TSerialDevice::MakeRaw() {
    if (Gone()) return false;
    std::string why;
    if (termios2io::MakeRaw(fd_, why)) return true;
    errorText_ = AnsiString::FromUtf8("Nie można ustawić parametrów portu " + description_ + ": " + why);
    return false;
}

// The exchanges of a transfer go through InQueue, Read and Write once per byte or two. Bytes
// waiting, a byte read or written prove the device is there, so the hang-up check (a poll, which
// on a terminal waits for the kernel's pass over bytes still coming in) runs only when they find
// nothing or fail.
int TSerialDevice::InQueue(bool checkHangUp) {
    // A closed or gone device returns -1 here without any system call.
    if (Lost()) return -1;
    int n = 0;
    if (::ioctl(fd_, FIONREAD, &n) != 0) {
        Gone();  // names a hang-up when that was it
        return -1;
    }
    // Bytes waiting already prove the device is there, so no poll is made.
    if (n > 0 || !checkHangUp) return n;
    const short events = LookForHangUp();
    if (Lost()) return -1;
    // When the poll reports POLLIN, bytes that came in during it are counted again: for example,
    // FIONREAD first 0, the poll sees POLLIN, FIONREAD now 3, so 3 is returned.
    if (!(events & POLLIN)) return 0;
    return ::ioctl(fd_, FIONREAD, &n) == 0 ? n : -1;  // bytes the poll saw in
}

int TSerialDevice::OutQueue() {
    if (Gone()) return -1;
    int n = 0;
    return ::ioctl(fd_, TIOCOUTQ, &n) == 0 ? n : -1;
}

// Returns the byte count read, 0 when nothing waits, or -1 when the device is lost or the read
// fails; the tap hears only bytes actually read.
long TSerialDevice::Read(void* buf, std::size_t len) {
    if (Lost()) return -1;
    // A zero-length read still serves as a hang-up check.
    if (len == 0) return Gone() ? -1 : 0;
    for (;;) {
        const ssize_t n = ::read(fd_, buf, len);
        if (n > 0) {
            if (tap_) tap_->Received(static_cast<const char*>(buf), static_cast<std::size_t>(n));
            return static_cast<long>(n);
        }
        if (n == 0 || errno == EAGAIN) return Gone() ? -1 : 0;  // a hung-up terminal reads as end of file
        if (errno == EINTR) continue;
        // Only EIO, ENXIO and ENODEV mark the device gone; other errors fail this read but leave
        // the device usable.
        gone_ = errno == EIO || errno == ENXIO || errno == ENODEV;
        Fail("Błąd odczytu z portu", errno);
        return -1;
    }
}

// Loops until every byte is taken. On EAGAIN (or a zero return) it waits for POLLOUT for the time
// left.
bool TSerialDevice::Write(const void* buf, std::size_t len, int timeoutMs) {
    if (Lost()) return false;
    // With timeoutMs 0 the deadline is now, so the first EAGAIN fails at once as "not taking
    // data".
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto p = static_cast<const char*>(buf);
    // The tap hears what the device took, once, however the write ends.
    struct TTold {
        TSerialTap* tap;
        const char* from;
        const char*& to;
        ~TTold() {
            if (tap && to > from) tap->Sent(from, static_cast<std::size_t>(to - from));
        }
    } told{tap_, p, p};
    while (len > 0) {
        const ssize_t n = ::write(fd_, p, len);
        if (n > 0) {
            p += n;
            len -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN and a zero-byte write both fall through to the wait below.
        if (n < 0 && errno != EAGAIN) {
            const int err = errno;
            // A hang-up found here sets its own "disconnected" text, which takes the place of the
            // write error.
            if (Gone()) return false;  // says so itself
            gone_ = err == EIO || err == ENXIO || err == ENODEV;
            Fail("Błąd zapisu do portu", err);
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            Fail("Urządzenie nie przyjmuje danych", ETIMEDOUT);
            return false;
        }
        pollfd pf{fd_, POLLOUT, 0};
        ::poll(&pf, 1, static_cast<int>(left));
        // The poll's return is not needed: on a timeout revents is 0, the loop writes again and
        // the deadline check ends it.
        if (pf.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            gone_ = true;
            Fail("Urządzenie zostało odłączone", EIO);
            return false;
        }
    }
    return true;
}

// Asking for neither queue succeeds without a flush; both together use one TCIOFLUSH.
bool TSerialDevice::Purge(bool rx, bool tx) {
    if (Gone()) return false;
    if (!rx && !tx) return true;
    return ::tcflush(fd_, rx && tx ? TCIOFLUSH : (rx ? TCIFLUSH : TCOFLUSH)) == 0;
}

bool TSerialDevice::Drain(int timeoutMs) {
    // Polls the output queue rather than blocking in tcdrain, so that a stalled handshake cannot
    // hang the caller.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Checks the output queue about once a millisecond. With timeoutMs 0 it succeeds only when the
    // queue is already empty.
    for (;;) {
        const int q = OutQueue();
        if (q < 0) return false;
        if (q == 0) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// TIOCMBIS sets and TIOCMBIC clears the given TIOCM bit; any ioctl failure is reported with the
// caller's text.
bool TSerialDevice::SetModemLine(int line, bool on, const char* missing) {
    if (Gone()) return false;
    if (::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
    errorText_ = AnsiString::FromUtf8(missing);
    return false;
}

bool TSerialDevice::SetRts(bool on) { return SetModemLine(TIOCM_RTS, on, "Port nie ma linii RTS"); }
bool TSerialDevice::SetDtr(bool on) { return SetModemLine(TIOCM_DTR, on, "Port nie ma linii DTR"); }

// IsOpen is checked first so a closed device reads as the line being off.
bool TSerialDevice::ModemLine(int bit) {
    int bits = 0;
    return IsOpen() && ModemStatus(bits) && (bits & bit) != 0;
}

// Kernel TIOCM bits are renamed to MS_* bits: CTS and carrier on give 0x10 | 0x80 = 0x90.
bool TSerialDevice::ModemStatus(int& bits) {
    bits = 0;
    if (Gone()) return false;
    int m = 0;
    if (::ioctl(fd_, TIOCMGET, &m) != 0) return false;
    if (m & TIOCM_CTS) bits |= MS_CTS_ON;
    if (m & TIOCM_DSR) bits |= MS_DSR_ON;
    if (m & TIOCM_RI) bits |= MS_RING_ON;
    if (m & TIOCM_CD) bits |= MS_RLSD_ON;
    return true;
}

}  // namespace lumora
