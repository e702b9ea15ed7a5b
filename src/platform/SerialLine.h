#pragma once
// Line settings of a serial device, in the numbering the components use (parity 0 none, 1 odd,
// 2 even, 3 mark, 4 space; stop bits 0 one, 1 one and a half, 2 two). Kept free of the termios
// headers: the termios2 code lives in a source file of its own.

#include <string>

namespace lumora {

struct TSerialLine {
    int BaudRate = 9600;
    int ByteSize = 8;
    int Parity = 0;
    int StopBits = 0;
    unsigned char EofChar = 13;
    unsigned char XonChar = 0x11;
    unsigned char XoffChar = 0x13;
    bool OutX = false;        // XON/XOFF on output
    bool InX = false;         // XON/XOFF on input
    bool RtsCtsFlow = false;  // hardware handshake
};

namespace termios2io {
// Reads the device's current settings.
bool Get(int fd, TSerialLine& line, std::string& why);
// Applies settings; any rate through BOTHER. Refuses what the device cannot do (with why).
// A pseudo-terminal has no framing (its driver forces 8 data bits, no parity): checkFraming
// false skips that part of the read-back.
bool Set(int fd, const TSerialLine& line, std::string& why, bool checkFraming = true);
// Raw, binary line without flow control: what a serial driver gives a newly opened port.
bool MakeRaw(int fd, std::string& why);
}  // namespace termios2io

}  // namespace lumora
