/*
 * Holds the datasheet table of parts and a chip that executes serial-programming instructions for
 * a programmer model. FindAvrPart looks up a table row, and a TAvrChip built from that row keeps
 * flash, EEPROM, fuse and lock bytes in public fields that tests can inspect or change. Each
 * four-byte instruction goes through Instruction, which dispatches on the first byte and reports
 * the write time scaled by SlowFactor. Mega parts gather flash words in page_ until a page write
 * commits them, while the classic parts write each byte at once. On classic parts, LockedClassic
 * decides whether the memories answer at all.
 */
#include "avr910/AvrChip.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace lumora::sim {

namespace {

using F = TChipFamily;

// Datasheet facts. Write times: flash page (or byte), EEPROM byte, chip erase, fuse/lock write.
// Codes: the device type this library sends after 'T', then the other programs' code.
const std::vector<TAvrPart> kParts = {
    {"ATMEGA8", "m8 atmega8", {0x1E, 0x93, 0x07}, 8192, 512, 64, F::Mega, false, 0x3F, 0x00, 0xE1, 0xD9, 0xFF, 0xA8,
     4500, 9000, 10000, 4500, {0x76, 0, 0}},
    {"ATMEGA16", "m16 atmega16", {0x1E, 0x94, 0x03}, 16384, 512, 128, F::Mega, false, 0x3F, 0x00, 0xE1, 0x99, 0xFF, 0xA3,
     4500, 9000, 9000, 4500, {0x74, 0, 0}},
    {"ATMEGA169", "m169 atmega169", {0x1E, 0x94, 0x05}, 16384, 512, 128, F::Mega, true, 0x3F, 0x0F, 0x62, 0x99, 0xFF, 0x9E,
     4500, 9000, 9000, 4500, {0x78, 0, 0}},
    {"ATMEGA323", "m323 atmega323", {0x1E, 0x95, 0x01}, 32768, 1024, 128, F::Mega, false, 0x3F, 0x00, 0xF2, 0x99, 0xFF, 0xB0,
     4500, 9000, 9000, 4500, {0x76, 0x73, 0}},
    {"ATMEGA64", "m64 atmega64", {0x1E, 0x96, 0x02}, 65536, 2048, 256, F::Mega, true, 0x3F, 0x03, 0xE1, 0x99, 0xFD, 0xAA,
     4500, 9000, 9000, 4500, {0x79, 0x45, 0}},
    {"ATMEGA128", "m128 atmega128", {0x1E, 0x97, 0x02}, 131072, 4096, 256, F::Mega, true, 0x3F, 0x03, 0xE1, 0x99, 0xFD, 0xAB,
     4500, 9000, 9000, 4500, {0x76, 0x43, 0}},
    {"AT90S2313", "2313 at90s2313", {0x1E, 0x91, 0x01}, 2048, 128, 0, F::ClassicByte, false, 0x06, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
     4000, 4000, 20000, 9000, {0x20, 0, 0}},
    {"AT90S4433", "4433 at90s4433", {0x1E, 0x92, 0x03}, 4096, 256, 0, F::Classic4433, false, 0x06, 0x00, 0xDA, 0xFF, 0xFF, 0xFF,
     9000, 9000, 20000, 9000, {0x30, 0, 0}},
    {"AT90S8515", "8515 at90s8515", {0x1E, 0x93, 0x01}, 8192, 512, 0, F::ClassicByte, false, 0x06, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
     4000, 4000, 20000, 9000, {0x38, 0, 0}},
    {"AT90S8535", "8535 at90s8535", {0x1E, 0x93, 0x03}, 8192, 512, 0, F::ClassicByte, false, 0x06, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
     9000, 9000, 20000, 9000, {0x68, 0, 0}},
};

// The cast to unsigned char keeps tolower away from negative char values, which it does not
// accept.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

constexpr std::uint8_t kSpiEnable = 0x20;  // ATmega high fuse bit 5, AT90S4433 fuse bit 5
constexpr std::uint8_t kEeSave = 0x08;     // ATmega high fuse bit 3

}  // namespace

const std::vector<TAvrPart>& AvrParts() { return kParts; }

const TAvrPart* FindAvrPart(const std::string& name) {
    const std::string want = Lower(name);
    for (const TAvrPart& p : kParts) {
        // The name is lowered before comparing, but aliases are compared as typed, so an alias
        // matches only when the table spells it in lowercase. For example, "M8" becomes "m8" and
        // matches ATMEGA8.
        if (Lower(p.Name) == want) return &p;
        std::istringstream aliases(p.Aliases);
        for (std::string a; aliases >> a;)
            if (a == want) return &p;
    }
    return nullptr;
}

// The chip keeps a reference to the part, so the row must outlive it; rows from AvrParts are
// static. Memories start erased, and page_ has at least two bytes even for parts with PageBytes 0.
TAvrChip::TAvrChip(const TAvrPart& part)
    : Flash(static_cast<std::size_t>(part.FlashBytes), 0xFF),
      Eeprom(static_cast<std::size_t>(part.EepromBytes), 0xFF),
      Fuse(part.Fuse),
      HighFuse(part.HighFuse),
      ExtFuse(part.ExtFuse),
      Signature{part.Signature[0], part.Signature[1], part.Signature[2]},
      part_(part),
      page_(static_cast<std::size_t>(std::max(part.PageBytes, 2)), 0xFF) {}

// Only classic parts lock this way: both bits of 0x06 must be cleared.
bool TAvrChip::LockedClassic() const { return part_.Family != F::Mega && (Lock & 0x06) == 0; }

void TAvrChip::Erase() {
    std::fill(Flash.begin(), Flash.end(), 0xFF);
    // The EEPROM survives only on a Mega whose EESAVE bit is cleared (programmed); classic parts
    // always lose it.
    if (!(part_.Family == F::Mega && !(HighFuse & kEeSave))) std::fill(Eeprom.begin(), Eeprom.end(), 0xFF);
    std::fill(page_.begin(), page_.end(), 0xFF);
    // Erasing is the only way lock bits return to 1; instructions can only clear them.
    Lock = 0xFF;
}

// Bits outside LockMask read 1: with mask 0x3F, a Lock of 0x3C reads 0xFC.
std::uint8_t TAvrChip::ReadLock() const { return static_cast<std::uint8_t>(Lock | ~part_.LockMask); }

std::uint8_t TAvrChip::ReadFuse() const {
    // AT90S4433: six fuse bits, SPI enable programmed.
    if (part_.Family == F::Classic4433) return static_cast<std::uint8_t>((Fuse | 0xC0) & ~kSpiEnable);
    return Fuse;
}

std::uint8_t TAvrChip::ReadFlashByte(long address) const {
    if (LockedClassic()) return 0xFF;
    // The address wraps modulo the flash size, but StuckAddress is compared against the unwrapped
    // address and flips bit 0 of the byte read.
    const std::uint8_t v = Flash[static_cast<std::size_t>(address % part_.FlashBytes)];
    return address == StuckAddress ? static_cast<std::uint8_t>(v ^ 0x01) : v;
}

void TAvrChip::WriteFlashByte(long address, std::uint8_t v) {
    if (LockedClassic()) return;
    // Writing 0x0F into a cell holding 0xF0 leaves 0x00.
    Flash[static_cast<std::size_t>(address % part_.FlashBytes)] &= v;
}

std::array<std::uint8_t, 4> TAvrChip::Instruction(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, int& busyUs) {
    // Each output byte echoes the byte received before it; reads overwrite the last one.
    std::array<std::uint8_t, 4> out{0x00, b1, b2, b3};
    busyUs = 0;
    const bool mega = part_.Family == F::Mega;
    const long word = (static_cast<long>(b2) << 8) | b3;
    // This is at least 1, so the modulo and division below are never by zero for byte-written
    // parts.
    const int pageWords = std::max(part_.PageBytes / 2, 1);
    switch (b1) {
        case 0xAC:
            if (b2 == 0x53) break;  // programming enable: the 53 comes back in the third byte
            // Any second byte matching this pattern erases, whatever the other bytes are.
            if ((b2 & 0xE0) == 0x80) {  // 100x xxxx: chip erase
                Erase();
                busyUs = part_.EraseUs * SlowFactor;
                break;
            }
            // The fuse write time is set first and cleared again on the branches that write
            // nothing.
            busyUs = part_.FuseWriteUs * SlowFactor;
            // On a Mega, b2 selects the target. The high fuse keeps the SPI enable bit programmed,
            // and unused extended bits are forced to 1.
            if (mega) {
                if (b2 == 0xE0) Lock &= static_cast<std::uint8_t>(b4 | ~part_.LockMask);
                else if (b2 == 0xA0) Fuse = b4;
                else if (b2 == 0xA8) HighFuse = static_cast<std::uint8_t>(b4 & ~kSpiEnable);
                else if (b2 == 0xA4 && part_.HasExtFuse) ExtFuse = static_cast<std::uint8_t>(b4 | ~part_.ExtMask);
                else busyUs = 0;
            } else if ((b2 & 0xF9) == 0xF9) {
                // Classic parts take their lock bits from b2 itself: 0xF9 clears bits 1 and 2,
                // which is lock mode 3.
                Lock &= static_cast<std::uint8_t>(b2 | ~part_.LockMask);  // 1111 1ii1
            } else if ((b2 & 0xE0) == 0xA0 && part_.Family == F::Classic4433) {
                // The top three fuse bits are kept, and the low five come from b2.
                Fuse = static_cast<std::uint8_t>((Fuse & 0xE0) | (b2 & 0x1F));  // 101i iiii
            } else {
                busyUs = 0;
            }
            break;
        case 0x20:
        case 0x28:
            // With word 0x0010, 0x20 reads byte 0x20 and 0x28 reads byte 0x21.
            out[3] = ReadFlashByte(word * 2 + (b1 == 0x28 ? 1 : 0));
            break;
        case 0x40:
        case 0x48: {
            const int high = b1 == 0x48 ? 1 : 0;
            if (mega) {
                // Only the in-page bits of the word are used: with 32 words per page, word 33
                // fills slot 1, which is bytes 2 and 3.
                page_[static_cast<std::size_t>((word % pageWords) * 2 + high)] = b4;
            } else {
                // Classic parts write each byte straight to flash and wait the flash time.
                WriteFlashByte(word * 2 + high, b4);
                busyUs = part_.FlashWriteUs * SlowFactor;
            }
            break;
        }
        case 0x4C:
            if (mega) {
                // With 32 words per page, word 0x45 lies in page 2, which starts at byte 128.
                const long first = (word / pageWords) * pageWords * 2;
                // The commit goes through WriteFlashByte, so the AND rule and the classic lock
                // apply, and unloaded slots (0xFF) leave their cells unchanged.
                for (int i = 0; i < pageWords * 2; ++i) WriteFlashByte(first + i, page_[static_cast<std::size_t>(i)]);
                // The buffer is reset so that the next page starts empty.
                std::fill(page_.begin(), page_.end(), 0xFF);
                busyUs = part_.FlashWriteUs * SlowFactor;
            }
            // On classic parts this does nothing and reports no busy time.
            break;
        case 0xA0:
            // EEPROM takes the word value as a byte address, wrapped to its size.
            out[3] = LockedClassic() ? 0xFF : Eeprom[static_cast<std::size_t>(word % part_.EepromBytes)];
            break;
        case 0xC0:
            if (!LockedClassic()) Eeprom[static_cast<std::size_t>(word % part_.EepromBytes)] = b4;
            // The write time is reported even when a locked classic chip ignores the write.
            busyUs = part_.EepromWriteUs * SlowFactor;
            break;
        // With b2 0x08, a Mega gives its high fuse; with b2 0x00, any part other than ClassicByte
        // gives its lock byte; everything else reads 0xFF.
        case 0x58:
            if (b2 == 0x08 && mega) out[3] = HighFuse;
            else if (b2 == 0x00 && part_.Family != F::ClassicByte) out[3] = ReadLock();
            else out[3] = 0xFF;
            break;
        // The extended fuse needs a Mega that has one, and the plain fuse is read on every family
        // except ClassicByte.
        case 0x50:
            if (b2 == 0x08 && mega && part_.HasExtFuse) out[3] = static_cast<std::uint8_t>(ExtFuse | ~part_.ExtMask);
            else if (b2 == 0x00 && part_.Family != F::ClassicByte) out[3] = ReadFuse();
            else out[3] = 0xFF;
            break;
        case 0x38:
            // Only Mega parts report a calibration byte.
            out[3] = mega ? part_.Calibration : 0xFF;
            break;
        case 0x30: {
            // Only the low two bits of b3 count; index 3 reads 0xFF.
            const int n = b3 & 3;
            if (n < 3) out[3] = LockedClassic() ? static_cast<std::uint8_t>(n) : Signature[static_cast<std::size_t>(n)];
            else out[3] = 0xFF;
            break;
        }
        // Other instructions only echo their bytes and take no time.
        default:
            break;
    }
    return out;
}

}  // namespace lumora::sim
