/*
 * Holds the constant rows of the ten AVR devices the programmer knows, and the lookups over them.
 * The window groups and key sections are built once and shared by several rows, so changing one,
 * such as kM16HighKeys, changes every row that names it. FindAvrDevice matches a name and
 * FindAvrDeviceBySignature the three received bytes. Both return a pointer into the static table,
 * valid for the program's life, or nullptr when nothing matches.
 */
#include "avr/AvrDevices.h"

namespace lumora {

namespace {

using G = TAvrWindowGroup;
using S = TAvrKeySection;
// For bits the project file has no key for, such as the unused top bits of a section.
constexpr TAvrBitKey One{};                         // no key: the bit reads as 1
// Each fuse section that carries SPI enable puts it at bit 5, the bit the matching window groups
// keep disabled with 0x20.
constexpr TAvrBitKey Spi{"SPIEnable", true};        // written "1", read as 0
// Rows without a high or extended fuse fill those slots with these: a disabled group and a section
// with no name.
constexpr G kNoGroup{};
constexpr S kNoSection{};

// Lock/fuse window groups.
constexpr G kMegaLock{true, {"Lock 1", "Lock 2", "Boot lock 01", "Boot lock 02", "Boot lock 11", "Boot lock 12", nullptr, nullptr}, 0xC0};
constexpr G kMegaFuse{true, {"Clock source 0", "Clock source 1", "Clock source 2", "Clock source 3", "Start-up time 0",
                             "Start-up time 1", "BOD enable", "BOD level"}, 0x00};
// 0x20 keeps the SPI enable box (bit 5) disabled in the high-fuse groups.
constexpr G kM8High{true, {"Boot reset", "Boot size 0", "Boot size 1", "EEPROM save", "Clock option", "SPI enable",
                           "WDT always on", "Reset disable"}, 0x20};
constexpr G kM16High{true, {"Boot reset", "Boot size 0", "Boot size 1", "EEPROM save", "Clock option", "SPI enable",
                            "JTAG Enable", "OCD Enable"}, 0x20};
constexpr G kM64High{true, {"Boot reset", "Boot size 0", "Boot size 1", "EEPROM save", "Clock option", "SPI enable",
                            "JTAG enable", "OCD enable"}, 0x20};
constexpr G kM169Fuse{true, {"Clock source 0", "Clock source 1", "Clock source 2", "Clock source 3", "Start-up time 0",
                             "Start-up time 1", "Clock output", "Clock divide by 8"}, 0x00};
constexpr G kM169High{true, {"Boot reset", "Boot size 0", "Boot size 1", "EEPROM save", "Watchdog On", "SPI Enable",
                             "JTAG Enable", "OCD Enable"}, 0x20};
// 0xF0 disables bits 4 to 7, the boxes that have no caption.
constexpr G kM169Ext{true, {"Reset Disable", "BOD level 0", "BOD level 1", "BOD level 2"}, 0xF0};
// 0xFC leaves only bits 0 and 1, the two captioned boxes, enabled.
constexpr G kM64Ext{true, {"WDT On", "ATMega103"}, 0xFC};
constexpr G kM128Ext{true, {"WDT always on", "ATMega103 compatibility"}, 0xFC};
// 0xF9 leaves only bits 1 and 2 enabled. The empty caption at bit 0 stays disabled.
constexpr G kClassicLock{true, {nullptr, "Lock 1", "Lock 2"}, 0xF9};
// 0xE0 disables bit 5 (SPI enable) and the captionless bits 6 and 7.
constexpr G kS4433Fuse{true, {"Clock source 0", "Clock source 1", "Clock source 2", "BOD enable", "BOD level", "SPI enable"}, 0xE0};

// Project sections.
constexpr S kMegaLockKeys{"Lock", {{{"Lock1"}, {"Lock2"}, {"BootLock01"}, {"BootLock02"}, {"BootLock11"}, {"BootLock12"}, One, One}}};
constexpr S kMegaFuseKeys{"Fuse", {{{"ClockSource0"}, {"ClockSource1"}, {"ClockSource2"}, {"ClockSource3"},
                                    {"Start-UpTime0"}, {"Start-UpTime1"}, {"BODEnable"}, {"BODLevel"}}}};
constexpr S kM8HighKeys{"HighFuse", {{{"BootReset"}, {"BootSize0"}, {"BootSize1"}, {"EEPROMSave"}, {"ClockOption"}, Spi,
                                      {"WDTAlwaysOn"}, {"ResetDisable"}}}};
constexpr S kM16HighKeys{"HighFuse", {{{"BootReset"}, {"BootSize0"}, {"BootSize1"}, {"EEPROMSave"}, {"ClockOption"}, Spi,
                                       {"JTAGEnable"}, {"OCDEnable"}}}};
constexpr S kM169FuseKeys{"Fuse", {{{"ClockSource0"}, {"ClockSource1"}, {"ClockSource2"}, {"ClockSource3"},
                                     {"Start-UpTime0"}, {"Start-UpTime1"}, {"ClockOutput"}, {"ClockDivideBy8"}}}};
constexpr S kM169HighKeys{"HighFuse", {{{"BootReset"}, {"BootSize0"}, {"BootSize1"}, {"EEPROMSave"}, {"WatchdogOn"}, Spi,
                                        {"JTAGEnable"}, {"OCDEnable"}}}};
// Bits 4 to 7 have no key, matching the four captionless boxes of kM169Ext.
constexpr S kM169ExtKeys{"ExtFuse", {{{"ResetDisable"}, {"BODlevel0"}, {"BODlevel1"}, {"BODlevel2"}, One, One, One, One}}};
constexpr S kM64ExtKeys{"ExtFuse", {{{"WDTOn"}, {"ATMega103"}, One, One, One, One, One, One}}};
// Only bits 1 and 2 have keys, the same two bits kClassicLock enables.
constexpr S kClassicLockKeys{"Lock", {{One, {"Lock1"}, {"Lock2"}, One, One, One, One, One}}};
constexpr S kS4433FuseKeys{"Fuse", {{{"ClockSource0"}, {"ClockSource1"}, {"ClockSource2"}, {"BODEnable"}, {"BODLevel"}, Spi, One, One}}};

// Reported through Ret when CheckProc finds a chip other than the selected one. Every mega row
// shares the first code and every AT90S row the second.
constexpr int kMegaMismatch = 0x10002;
constexpr int kClassicMismatch = 0x1000E;

// Signatures are the real chips' (ATmega323 1E 95 01, ATmega128 1E 97 02), received low byte
// first. ATMEGA323 and ATMEGA128 follow their nearest siblings (ATMEGA16, ATMEGA64);
// AT90S8515 and AT90S8535 follow AT90S2313.
const std::array<TAvrDevice, 10> kDevices{{
    {"ATMEGA8", "ATM8", 'v', {0x07, 0x93, 0x1E}, 8192, 512, TAvrFamily::MegaPaged, 64, false, false, kMegaMismatch,
     {kMegaLock, kMegaFuse, kM8High, kNoGroup}, fbHighFuse, 5, {kMegaLockKeys, kMegaFuseKeys, kM8HighKeys, kNoSection}},
    {"ATMEGA16", "ATM16", 't', {0x03, 0x94, 0x1E}, 16384, 512, TAvrFamily::MegaPaged, 128, false, false, kMegaMismatch,
     {kMegaLock, kMegaFuse, kM16High, kNoGroup}, fbHighFuse, 5, {kMegaLockKeys, kMegaFuseKeys, kM16HighKeys, kNoSection}},
    {"ATMEGA169", "ATM169", 'x', {0x05, 0x94, 0x1E}, 16384, 512, TAvrFamily::MegaPaged, 128, true, false, kMegaMismatch,
     {kMegaLock, kM169Fuse, kM169High, kM169Ext}, fbHighFuse, 5, {kMegaLockKeys, kM169FuseKeys, kM169HighKeys, kM169ExtKeys}},
    {"ATMEGA323", "ATM323", 'v', {0x01, 0x95, 0x1E}, 32768, 1024, TAvrFamily::MegaPaged, 128, false, false, kMegaMismatch,
     {kMegaLock, kMegaFuse, kM16High, kNoGroup}, fbHighFuse, 5, {kMegaLockKeys, kMegaFuseKeys, kM16HighKeys, kNoSection}},
    {"ATMEGA64", "ATM64", 'y', {0x02, 0x96, 0x1E}, 65536, 2048, TAvrFamily::MegaPaged, 256, true, true, kMegaMismatch,
     {kMegaLock, kMegaFuse, kM64High, kM64Ext}, fbHighFuse, 5, {kMegaLockKeys, kMegaFuseKeys, kM16HighKeys, kM64ExtKeys}},
    {"ATMEGA128", "ATM128", 'v', {0x02, 0x97, 0x1E}, 131072, 4096, TAvrFamily::MegaPaged, 256, true, true, kMegaMismatch,
     {kMegaLock, kMegaFuse, kM64High, kM128Ext}, fbHighFuse, 5, {kMegaLockKeys, kMegaFuseKeys, kM16HighKeys, kM64ExtKeys}},
    {"AT90S2313", "AT90S2313", ' ', {0x01, 0x91, 0x1E}, 2048, 128, TAvrFamily::ClassicByte, 0, false, false, kClassicMismatch,
     {kClassicLock, kNoGroup, kNoGroup, kNoGroup}, -1, 0, {kClassicLockKeys, kNoSection, kNoSection, kNoSection}},
    {"AT90S4433", "AT90S4433", '0', {0x03, 0x92, 0x1E}, 4096, 256, TAvrFamily::ClassicText, 0, false, false, kClassicMismatch,
     {kClassicLock, kS4433Fuse, kNoGroup, kNoGroup}, fbFuse, 5, {kClassicLockKeys, kS4433FuseKeys, kNoSection, kNoSection}},
    {"AT90S8515", "AT90S8515", '8', {0x01, 0x93, 0x1E}, 8192, 512, TAvrFamily::ClassicByte, 0, false, false, kClassicMismatch,
     {kClassicLock, kNoGroup, kNoGroup, kNoGroup}, -1, 0, {kClassicLockKeys, kNoSection, kNoSection, kNoSection}},
    {"AT90S8535", "AT90S8535", 'h', {0x03, 0x93, 0x1E}, 8192, 512, TAvrFamily::ClassicByte, 0, false, false, kClassicMismatch,
     {kClassicLock, kNoGroup, kNoGroup, kNoGroup}, -1, 0, {kClassicLockKeys, kNoSection, kNoSection, kNoSection}},
}};

}  // namespace

// The order here is the dispatch order; the names are unique, so a name lookup finds at most one
// row.
const std::array<TAvrDevice, 10>& AvrDevices() { return kDevices; }

const TAvrDevice* FindAvrDevice(const AnsiString& name) {
    for (const TAvrDevice& d : kDevices)
        if (name == d.Name) return &d;
    return nullptr;
}

const TAvrDevice* FindAvrDeviceBySignature(const AnsiString& bytes) {
    // Anything other than exactly three bytes, an empty reply included, finds no row.
    if (bytes.Length() != 3) return nullptr;
    // AnsiString indexes from 1, so bytes[1] is the first received byte and is compared with
    // Signature[0]; 07 93 1E finds ATMEGA8. The ten signatures all differ, so at most one row
    // matches.
    for (const TAvrDevice& d : kDevices)
        if (static_cast<std::uint8_t>(bytes[1]) == d.Signature[0] && static_cast<std::uint8_t>(bytes[2]) == d.Signature[1] &&
            static_cast<std::uint8_t>(bytes[3]) == d.Signature[2])
            return &d;
    return nullptr;
}

}  // namespace lumora
