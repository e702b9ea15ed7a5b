#pragma once
// The ten AVR device types the programmer knows, as rows of data: sizes, page, family, the code
// a chip mismatch is reported with, the lock and fuse bytes the family moves, the layout of the
// lock/fuse window and the keys of the project file's lock and fuse sections. The routines of
// TAvrIsp take a row; no routine compares device names.

#include <array>
#include <cstdint>

#include "platform/AnsiString.h"

namespace lumora {

enum class TAvrFamily {
    MegaPaged,    // flash written a page at a time through the programmer's page buffer
    ClassicByte,  // flash and EEPROM written byte by byte, transfers from a buffer
    ClassicText,  // byte by byte, every transfer sent and acknowledged as a text command
};

// The four bytes of the lock/fuse window and of the project sections, in this order.
enum TAvrFuseByte { fbLock = 0, fbFuse = 1, fbHighFuse = 2, fbExtFuse = 3 };

// One bit's key in a project section.
struct TAvrBitKey {
    const char* Key = nullptr;  // nullptr: no key, the bit reads as 1
    bool AlwaysSet = false;     // written "1" whatever the bit, read as 0 (SPI enable)
};

struct TAvrKeySection {
    const char* Name = nullptr;  // nullptr: the device has no such section
    std::array<TAvrBitKey, 8> Bits{};
};

struct TAvrWindowGroup {
    bool Enabled = false;
    std::array<const char*, 8> Captions{};  // nullptr shows as an empty caption
    std::uint8_t Disabled = 0;              // bit k set: box k stays disabled in an enabled group
};

struct TAvrDevice {
    const char* Name;     // as Processor holds it
    const char* Suffix;   // of the per-device members: ATM16, AT90S2313, ...
    char Code;            // device type sent after ESC 'T'
    std::array<std::uint8_t, 3> Signature;  // in the order the programmer sends them
    int FlashBytes;
    int EepromBytes;
    TAvrFamily Family;
    int PageBytes;        // 0: no pages
    bool ExtFuse;         // has an extended fuse byte (read, written and verified after the high fuse)
    bool RangeLimited;    // flash and EEPROM transfers cover only the used range of the image
    int MismatchError;    // code of a chip other than the selected one
    std::array<TAvrWindowGroup, 4> Window;
    int SpiBoxGroup;      // the box UpdateFWindow ticks: group and bit, or -1
    int SpiBoxBit;
    std::array<TAvrKeySection, 4> Keys;
};

// The ten rows in the dispatch order.
const std::array<TAvrDevice, 10>& AvrDevices();
// The row of a device name (upper case, as Processor holds it), or nullptr.
const TAvrDevice* FindAvrDevice(const AnsiString& name);
// The row whose signature (in received order) this is, or nullptr.
const TAvrDevice* FindAvrDeviceBySignature(const AnsiString& bytes);

}  // namespace lumora
