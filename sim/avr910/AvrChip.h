#pragma once
// A simulated AVR chip as its serial-programming interface sees it: flash, EEPROM, lock and fuse
// bytes, signature, calibration, a page buffer, and the four-byte instructions that reach them.
// It knows nothing of lines or programmers. Part facts are typed here on their own (from the
// datasheets), not taken from the library's device table, so that a wrong row there shows.
//
// Conventions: a flash or page write can only clear bits of a cell that was not erased (the
// cell becomes old AND new); page loads take only the in-page bits of the word address; a page
// write takes only its page bits. Unused lock and fuse bits read 1; SPI enable reads programmed
// and cannot be changed serially. An AT90S chip locked in mode 3 answers the signature 00 01 02,
// reads its memories as FF and ignores writes to them. EESAVE programmed keeps the EEPROM
// through a chip erase.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lumora::sim {

enum class TChipFamily { Mega, ClassicByte, Classic4433 };

struct TAvrPart {
    const char* Name;       // "ATMEGA8"
    const char* Aliases;    // "m8 atmega8": the names --part accepts, space separated
    std::uint8_t Signature[3];  // 1E 9x yy
    int FlashBytes;
    int EepromBytes;
    int PageBytes;          // 0: written byte by byte
    TChipFamily Family;
    bool HasExtFuse;
    std::uint8_t LockMask;  // lock bits that exist
    std::uint8_t ExtMask;   // extended fuse bits that exist
    std::uint8_t Fuse, HighFuse, ExtFuse;  // factory values
    std::uint8_t Calibration;
    int FlashWriteUs, EepromWriteUs, EraseUs, FuseWriteUs;
    char Codes[3];          // device codes the programmer lists: ours and other programs' (0: none)
};

const std::vector<TAvrPart>& AvrParts();
// By name or alias, case-insensitive; nullptr when unknown.
const TAvrPart* FindAvrPart(const std::string& name);

class TAvrChip {
public:
    explicit TAvrChip(const TAvrPart& part);
    const TAvrPart& Part() const { return part_; }

    // One serial-programming instruction; the four bytes the chip shifts out meanwhile (each the
    // byte received before it, except a read's data in the last one). `busyUs` is the time the
    // chip then needs (a write), 0 otherwise.
    std::array<std::uint8_t, 4> Instruction(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, int& busyUs);

    void Erase();
    bool LockedClassic() const;  // an AT90S chip in lock mode 3

    std::vector<std::uint8_t> Flash, Eeprom;
    std::uint8_t Lock = 0xFF, Fuse = 0xFF, HighFuse = 0xFF, ExtFuse = 0xFF;
    std::array<std::uint8_t, 3> Signature{};  // what the chip answers (a fault may change it)
    // A cell that reads back otherwise than written (byte address, -1: none).
    long StuckAddress = -1;
    // Write times are multiplied by this (slow writes).
    int SlowFactor = 1;

private:
    std::uint8_t ReadLock() const;
    std::uint8_t ReadFuse() const;
    std::uint8_t ReadFlashByte(long address) const;
    void WriteFlashByte(long address, std::uint8_t v);

    const TAvrPart& part_;
    std::vector<std::uint8_t> page_;
};

}  // namespace lumora::sim
