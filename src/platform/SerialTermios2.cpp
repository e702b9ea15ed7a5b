// termios2 (any baud rate through BOTHER). <asm/termbits.h> clashes with <termios.h>, so this file
// includes only the former.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>

#include "platform/SerialLine.h"

namespace lumora::termios2io {

namespace {
// Load and Store wrap the TCGETS2 and TCSETS2 ioctls; on failure why gets the errno text.
bool Load(int fd, struct termios2& t, std::string& why) {
    if (::ioctl(fd, TCGETS2, &t) == 0) return true;
    why = std::strerror(errno);
    return false;
}
bool Store(int fd, const struct termios2& t, std::string& why) {
    if (::ioctl(fd, TCSETS2, &t) == 0) return true;
    why = std::strerror(errno);
    return false;
}
}  // namespace

bool Get(int fd, TSerialLine& line, std::string& why) {
    struct termios2 t {};
    if (!Load(fd, t, why)) return false;
    // c_ospeed holds the output rate as a plain number; the input rate is not read back.
    line.BaudRate = static_cast<int>(t.c_ospeed);
    switch (t.c_cflag & CSIZE) {
        case CS5: line.ByteSize = 5; break;
        case CS6: line.ByteSize = 6; break;
        case CS7: line.ByteSize = 7; break;
        default: line.ByteSize = 8; break;
    }
    // CMSPAR makes the parity bit constant, PARODD picking mark (3) over space (4); without
    // CMSPAR, PARODD picks odd (1) over even (2).
    if (!(t.c_cflag & PARENB))
        line.Parity = 0;
    else if (t.c_cflag & CMSPAR)
        line.Parity = (t.c_cflag & PARODD) ? 3 : 4;
    else
        line.Parity = (t.c_cflag & PARODD) ? 1 : 2;
    // Only 0 or 2 come back; one and a half is never reported.
    line.StopBits = (t.c_cflag & CSTOPB) ? 2 : 0;
    line.EofChar = t.c_cc[VEOF];
    line.XonChar = t.c_cc[VSTART];
    line.XoffChar = t.c_cc[VSTOP];
    line.OutX = (t.c_iflag & IXON) != 0;
    line.InX = (t.c_iflag & IXOFF) != 0;
    line.RtsCtsFlow = (t.c_cflag & CRTSCTS) != 0;
    return true;
}

bool Set(int fd, const TSerialLine& line, std::string& why, bool checkFraming) {
    // All checks run before the device is touched; 1.5 stop bits get their own message ahead of
    // the range check.
    if (line.BaudRate <= 0) { why = "invalid baud rate"; return false; }
    if (line.StopBits == 1) {
        // A UART gives one and a half stop bits only with 5 data bits, which no one here uses.
        why = "1.5 stop bits are not supported by this device";
        return false;
    }
    if (line.ByteSize < 5 || line.ByteSize > 8 || line.Parity < 0 || line.Parity > 4 || line.StopBits < 0 || line.StopBits > 2) {
        why = "invalid line settings";
        return false;
    }
    struct termios2 t {};
    if (!Load(fd, t, why)) return false;
    // Starts from the current settings, so flags not named here stay as they were; rate, size,
    // parity, stop-bit and hardware-flow bits are cleared before being set from line.
    t.c_cflag &= ~(CBAUD | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= BOTHER | CLOCAL | CREAD;
    t.c_ispeed = t.c_ospeed = static_cast<unsigned>(line.BaudRate);
    // The input rate field, shifted by IBSHIFT, also gets BOTHER so that c_ispeed takes effect.
    t.c_cflag &= ~(CBAUD << IBSHIFT);
    t.c_cflag |= BOTHER << IBSHIFT;
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // Safe after the range check: 5 selects CS5, 8 selects CS8.
    t.c_cflag |= sizes[line.ByteSize - 5];
    switch (line.Parity) {
        case 1: t.c_cflag |= PARENB | PARODD; break;
        case 2: t.c_cflag |= PARENB; break;
        case 3: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
        case 4: t.c_cflag |= PARENB | CMSPAR; break;
        default: break;
    }
    if (line.StopBits == 2) t.c_cflag |= CSTOPB;
    if (line.RtsCtsFlow) t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    if (line.OutX) t.c_iflag |= IXON;
    if (line.InX) t.c_iflag |= IXOFF;
    // Input parity checking only when a parity is set.
    if (line.Parity != 0) t.c_iflag |= INPCK;
    t.c_cc[VEOF] = line.EofChar;
    t.c_cc[VSTART] = line.XonChar;
    t.c_cc[VSTOP] = line.XoffChar;
    if (!Store(fd, t, why)) return false;
    // A driver may take the call and round or ignore what it cannot do: read back and compare.
    struct termios2 back {};
    if (!Load(fd, back, why)) return false;
    const unsigned want = static_cast<unsigned>(line.BaudRate);
    const unsigned got = back.c_ospeed;
    // Accepts within 2 percent: for 115200, a read-back of 115384 differs by 184, and 184 × 50 =
    // 9200 ≤ 115200, so it passes; 117647 gives 122350 and is refused. A zero rate is refused.
    if (got == 0 || (got > want ? got - want : want - got) * 50 > want) {
        why = "the device does not support " + std::to_string(line.BaudRate) + " baud";
        return false;
    }
    // Compares the data bits and whether parity and stick parity are on; PARODD is not compared.
    if (checkFraming && ((back.c_cflag & CSIZE) != sizes[line.ByteSize - 5] || (back.c_cflag & (PARENB | CMSPAR)) != (t.c_cflag & (PARENB | CMSPAR)))) {
        why = "the device does not support these data bits or parity";
        return false;
    }
    return true;
}

bool MakeRaw(int fd, std::string& why) {
    struct termios2 t {};
    if (!Load(fd, t, why)) return false;
    // Clears input translation, stripping and software flow control, output processing, echo,
    // canonical mode and signals; rate and framing are left alone.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~CRTSCTS;
    t.c_cflag |= CLOCAL | CREAD;
    // With VMIN and VTIME both 0, read returns at once with whatever is waiting, possibly nothing.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return Store(fd, t, why);
}

}  // namespace lumora::termios2io
