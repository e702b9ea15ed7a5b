#pragma once
// The AVR910 serial programmer's commands as this component sends them. Every command that is
// sent on its own goes out behind ESC (0x1B); the bytes of the transfer loops ('c', 'C', 'R',
// 'D', 'd') go without it. Replies are raw bytes: most commands are acknowledged with CR.

#include <cstdint>
#include <string>

#include "platform/AnsiString.h"

namespace lumora::avr910 {

inline constexpr char kEsc = 0x1B;
inline constexpr char kAck = 0x0D;      // CR: the acknowledgement
inline constexpr char kUniAck = 0x00;   // first byte of a new universal command's reply
inline constexpr const char* kIdentity = "AVR ISP";
inline constexpr char kAutoIncrement = 'Y';

inline AnsiString Escaped(std::string body) { return AnsiString(std::string(1, kEsc) + body); }

inline AnsiString Identify() { return Escaped("S"); }
inline AnsiString AutoIncrementQuery() { return Escaped("a"); }
inline AnsiString SelectDevice(char code) { return Escaped(std::string{'T', code}); }
inline AnsiString EnterProgramming() { return Escaped("P"); }
inline AnsiString LeaveProgramming() { return Escaped("L"); }
inline AnsiString ChipErase() { return Escaped("e"); }
inline AnsiString ReadSignature() { return Escaped("s"); }
// The address register holds a word address for flash and a byte address for EEPROM; the
// programmer takes whatever it is given.
inline AnsiString SetAddress(unsigned address) {
    return Escaped(std::string{'A', static_cast<char>((address >> 8) & 0xFF), static_cast<char>(address & 0xFF)});
}
inline AnsiString WritePage() { return Escaped("m"); }
// Universal command: three bytes of a serial-programming instruction; replies data, then one more byte.
inline AnsiString Universal(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
    return Escaped(std::string{':', static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3)});
}
// New universal command: all four instruction bytes; replies 00, then CR.
inline AnsiString NewUniversal(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4) {
    return Escaped(std::string{'.', static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3), static_cast<char>(b4)});
}

// Transfer bytes.
inline constexpr char kLoadLow = 'c';
inline constexpr char kLoadHigh = 'C';
inline constexpr char kReadWord = 'R';
inline constexpr char kWriteEeprom = 'D';
inline constexpr char kReadEeprom = 'd';

// Serial-programming instructions carried by the universal commands.
namespace spi {
inline constexpr std::uint8_t kReadLock[3] = {0x58, 0x00, 0x00};
inline constexpr std::uint8_t kReadFuse[3] = {0x50, 0x00, 0x00};
inline constexpr std::uint8_t kReadHighFuse[3] = {0x58, 0x08, 0x00};
inline constexpr std::uint8_t kReadExtFuse[3] = {0x50, 0x08, 0x00};
inline constexpr std::uint8_t kReadCalibration[3] = {0x38, 0x00, 0x00};
inline constexpr std::uint8_t kWrite = 0xAC;
inline constexpr std::uint8_t kWriteFuse = 0xA0;
inline constexpr std::uint8_t kWriteHighFuse = 0xA8;
inline constexpr std::uint8_t kWriteExtFuse = 0xA4;
inline constexpr std::uint8_t kWriteMegaLock = 0xE0;
}  // namespace spi

// The signature a locked AT90S chip answers (received order).
inline constexpr std::uint8_t kLockedClassicSignature[3] = {0x02, 0x01, 0x00};

}  // namespace lumora::avr910
