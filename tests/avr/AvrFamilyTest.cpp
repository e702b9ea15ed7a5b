// Every device type against the simulated chip: flash and EEPROM both ways, lock and fuse bytes,
// and the byte sequences that the chip's addressing depends on.
#include <random>

#include "AvrBench.h"
#include "avr/AvrWindows.h"

namespace lumora::test {
namespace {

// Bytes at the start, a hole, and bytes near the end of an image of `size`.
AnsiString Pattern(int size, unsigned seed) {
    // A fixed seed makes the pattern the same on every run. Bytes 0–300 and bytes size-77 through
    // size-4 are random, and the rest stay 0xFF. For example, with size 512 the random tail covers
    // bytes 435 to 508, and the last three bytes stay 0xFF.
    std::mt19937 random(seed);
    std::string s(static_cast<std::size_t>(size), '\xFF');
    for (int i = 0; i < 301 && i < size; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(random());
    for (int i = size - 77; i < size - 3; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(random());
    return AnsiString(s);
}

// Runs each test once for every device name listed in INSTANTIATE_TEST_SUITE_P below.
class AvrEveryDevice : public AvrBench, public ::testing::WithParamInterface<const char*> {};

TEST_P(AvrEveryDevice, FlashProgramsVerifiesAndReadsBack) {
    Start(GetParam());
    // The image length is taken from the buffer that SetProcesor sized for this device, so the
    // pattern covers the whole flash.
    const AnsiString image = Pattern(isp.GetFlash().Length(), 1);
    isp.GetFlash() = image;
    EXPECT_EQ(isp.ProgFlash(true, true), 0) << isp.GetErrorName().ToUtf8();
    EXPECT_EQ(Image(ChipFlash()), image);
    // After programming, the programmer must be out of programming mode.
    EXPECT_FALSE(model->InProgrammingMode());
    EXPECT_EQ(isp.VerifyFlash(false), 0);

    // Resetting the buffer means ReadFlash must refill it from the chip; otherwise the comparison
    // below would pass on the old image.
    isp.SetProcesor(isp.Processor());  // blank image
    EXPECT_EQ(isp.ReadFlash(), 0) << isp.GetErrorName().ToUtf8();
    EXPECT_EQ(isp.GetFlash(), image);
}

TEST_P(AvrEveryDevice, EepromBothWays) {
    Start(GetParam());
    const AnsiString image = Pattern(isp.GetEeprom().Length(), 2);
    isp.GetEeprom() = image;
    EXPECT_EQ(isp.ProgEeprom(true, false), 0) << isp.GetErrorName().ToUtf8();
    // The chip's EEPROM must match the image byte for byte after programming.
    EXPECT_EQ(Image(model->Chip().Eeprom), image);
    EXPECT_EQ(isp.VerifyEeprom(true), 0);
    isp.SetProcesor(isp.Processor());
    EXPECT_EQ(isp.ReadEeprom(), 0);
    EXPECT_EQ(isp.GetEeprom(), image);

    // A slice at an address, both ways.
    EXPECT_EQ(isp.ProgEeprom(16, AnsiString("\x01\x02\x03"), true), 0);
    // The three placeholder characters set how many bytes ReadEeprom returns.
    AnsiString back("...");
    EXPECT_EQ(isp.ReadEeprom(15, back), 0);
    // AnsiString indices start at 1, so image[16] is the byte at address 15. That byte is
    // unchanged; the next two are the first two bytes just written at 16.
    EXPECT_EQ(back, AnsiString(std::string{image[16], '\x01', '\x02'}));
}

TEST_P(AvrEveryDevice, ChipOfAnotherTypeIsRefusedWithTheFamilysCode) {
    Start(GetParam());
    // The family is chosen by name prefix. An ATMEGA part reports eOtherChip for a foreign
    // signature, and an AT90S part reports eUnknownOrLocked.
    const bool mega = AnsiString(GetParam()).Pos("ATMEGA") == 1;
    model->Chip().Signature = {0x1E, 0x90, 0x07};  // some other chip
    EXPECT_EQ(isp.ReadFlash(), mega ? eOtherChip : eUnknownOrLocked);
    EXPECT_EQ(isp.ProgEeprom(false, false), mega ? eOtherChip : eUnknownOrLocked);
}

INSTANTIATE_TEST_SUITE_P(All, AvrEveryDevice,
                         ::testing::Values("ATMEGA8", "ATMEGA16", "ATMEGA169", "ATMEGA323", "ATMEGA64", "ATMEGA128", "AT90S2313",
                                           "AT90S4433", "AT90S8515", "AT90S8535"),
                         [](const auto& p) { return std::string(p.param); });

// ---- ATmega paged flash ----------------------------------------------------------------------

TEST_F(AvrBench, PageStartIsAByteOffsetAndPageWriteAWordAddress) {
    Start("ATMEGA16");
    std::string img(16384, '\xFF');
    // Only the first 200 bytes are used, which spans two of this chip's 128-byte pages.
    for (int i = 0; i < 200; ++i) img[static_cast<std::size_t>(i)] = static_cast<char>(i);
    isp.GetFlash() = AnsiString(img);
    ASSERT_EQ(isp.ProgFlash(false, true), 0);
    std::vector<std::string> addressing;
    // Keeps only the ESC A and ESC m commands, which carry the addressing.
    for (const std::string& c : Commands())
        if (c[0] == '\x1B' && (c[1] == 'A' || c[1] == 'm')) addressing.push_back(c);
    // Page 0 is loaded from byte offset 0 and written at word 0. Page 1 starts at byte offset 128
    // and is written at word address 64 (128 / 2).
    const std::vector<std::string> expected = {Addr(0), Addr(0), Esc("m"), Addr(128), Addr(64), Esc("m")};
    EXPECT_EQ(addressing, expected);
    EXPECT_EQ(ChipFlash(), std::vector<std::uint8_t>(img.begin(), img.end()));
}

TEST_F(AvrBench, OddTrimmedEndSendsTheHighByteOfTheLastWord) {
    Start("ATMEGA8");
    isp.GetFlash()[3] = '\x42';  // position 3: low byte of word 1
    ASSERT_EQ(isp.ProgFlash(false, true), 0);
    int loads = 0;
    // Counts the low and high load commands.
    for (const std::string& c : Commands()) loads += c[0] == 'c' || c[0] == 'C';
    EXPECT_EQ(loads, 4);  // two words, low and high
    // Chip memory is indexed from 0, so image position 3 lands at Flash[2].
    EXPECT_EQ(model->Chip().Flash[2], 0x42);
}

TEST_F(AvrBench, BlankImageProgramsNothingAndVerifiesEverything) {
    Start("ATMEGA8");
    ASSERT_EQ(isp.ProgFlash(true, true), 0);
    int loads = 0, reads = 0;
    for (const std::string& c : Commands()) {
        loads += c[0] == 'c' || c[0] == 'C';
        reads += c == "R";
    }
    EXPECT_EQ(loads, 0);
    // A blank ATmega8 image loads no words, yet verification still reads all 8192 / 2 = 4096
    // words.
    EXPECT_EQ(reads, 8192 / 2);
}

TEST_F(AvrBench, VerificationReportsThePositionOfTheFirstDifference) {
    Start("ATMEGA8");
    // StuckAddress is 0-based, and ProgFlash returns the 1-based position of the first bad byte.
    model->Chip().StuckAddress = 1;  // the high byte of word 0 reads back wrong: position 2
    isp.GetFlash()[1] = '\x10';
    isp.GetFlash()[2] = '\x20';
    EXPECT_EQ(isp.ProgFlash(true, true), 2);
    EXPECT_EQ(isp.GetErrorName(), "Błąd weryfikacji w bajcie 0002"_ansi);
    EXPECT_FALSE(model->InProgrammingMode());  // 'L' after the failed verification
}

TEST_F(AvrBench, VerificationBeyondPositionFFFFHasAVerificationCode) {
    Start("ATMEGA64");
    model->Chip().StuckAddress = 65535;  // position 65536
    isp.GetFlash()[65536] = '\x00';
    // Positions above 0xFFFF are returned as kVerifyFarBase plus the position, and the message
    // prints the position in hex: 65536 is shown as 10000.
    EXPECT_EQ(isp.ProgFlash(true, true), kVerifyFarBase + 65536);
    EXPECT_EQ(isp.GetErrorName(), "Błąd weryfikacji w bajcie 10000"_ansi);
}

TEST_F(AvrBench, Atmega64ProgramsOnlyTheUsedRangeFromMidPage) {
    Start("ATMEGA64");
    isp.GetFlash()[1001] = '\x11';  // position 1001: word 500, page 3 starts at byte 768
    isp.GetFlash()[1004] = '\x22';
    ASSERT_EQ(isp.ProgFlash(true, true), 0);
    const std::vector<std::string> c = Commands();
    // CheckProc's P s L, the device type, P, then the word address of the first used word.
    ASSERT_GE(c.size(), 6u);
    // Position 1001 is byte 1000, which is word 500. Programming starts at that word, not at the
    // start of its page.
    EXPECT_EQ(c[5], Addr(500));
    EXPECT_EQ(model->Chip().Flash[1000], 0x11);
    EXPECT_EQ(model->Chip().Flash[1003], 0x22);
    int reads = 0;
    for (const std::string& s : c) reads += s == "R";
    EXPECT_EQ(reads, 2);  // words 500 and 501
}

TEST_F(AvrBench, ProgrammingWithoutEraseCannotRaiseBits) {
    Start("ATMEGA8");
    // The chip cell is preset without an erase, so writing 0xF0 over 0x0F only clears bits and
    // leaves 0x00. Verification then fails at position 1.
    model->Chip().Flash[0] = 0x0F;
    isp.GetFlash()[1] = '\xF0';
    EXPECT_EQ(isp.ProgFlash(true, true), 1);
    EXPECT_EQ(model->Chip().Flash[0], 0x00);
}

TEST_F(AvrBench, ChipEraseSendsItsSequenceAndErases) {
    Start("ATMEGA8");
    model->Chip().Flash[5] = 0;
    model->Chip().Lock = 0xFC;
    EXPECT_EQ(isp.ChipErase(), 0);
    // The expected order is Tv, then P to enter programming mode, then e to erase, then L to
    // leave.
    const std::vector<std::string> expected = {Esc("Tv"), Esc("P"), Esc("e"), Esc("L")};
    EXPECT_EQ(Commands(), expected);
    EXPECT_EQ(model->Chip().Flash[5], 0xFF);
    // The erase also resets the lock byte to 0xFF.
    EXPECT_EQ(model->Chip().Lock, 0xFF);
}

// ---- lock and fuse bytes ---------------------------------------------------------------------

struct TFuseCase {
    // The device name and the four byte values written to the image buffers. An Ext of 0xFF means
    // the extended fuse is not compared on read-back.
    const char* Device;
    int Lock, Fuse, High, Ext;
};

class AvrFuses : public AvrBench, public ::testing::WithParamInterface<TFuseCase> {};

TEST_P(AvrFuses, WrittenVerifiedAndReadBack) {
    const TFuseCase& k = GetParam();
    Start(k.Device);
    isp.PutLockBuf(k.Lock);
    isp.PutFuseBuf(k.Fuse);
    isp.PutHighFuseBuf(k.High);
    isp.PutExtFuseBuf(k.Ext);
    EXPECT_EQ(isp.ProgLockFuse(true), 0) << isp.GetErrorName().ToUtf8();
    EXPECT_EQ(isp.VerifyLockFuse(), 0) << isp.GetErrorName().ToUtf8();
    // The buffers are saved after programming, because ProgLockFuse may change them; for example,
    // the high fuse gains bit 0x20.
    const int lock = isp.GetLockBuf(), fuse = isp.GetFuseBuf(), high = isp.GetHighFuseBuf(), ext = isp.GetExtFuseBuf();
    isp.SetProcesor(isp.Processor());
    EXPECT_EQ(isp.ReadLockFuse(), 0) << isp.GetErrorName().ToUtf8();
    EXPECT_EQ(isp.GetLockBuf(), lock);
    if (AnsiString(k.Device) == "AT90S4433") {
        // On AT90S4433, bit 0x20 is forced on both sides before the fuse is compared.
        EXPECT_EQ(isp.GetFuseBuf() | 0x20, fuse | 0x20);
    } else if (AnsiString(k.Device).Pos("ATMEGA") == 1) {
        EXPECT_EQ(isp.GetFuseBuf(), fuse);
        // The chip reports bit 0x20 of the high fuse as programmed, so the read-back is ORed with
        // 0x20 before comparing it with the saved buffer.
        EXPECT_EQ(isp.GetHighFuseBuf() | 0x20, high);
        if (k.Ext != 0xFF) {
            EXPECT_EQ(isp.GetExtFuseBuf() | 0x20, ext);
        }
        // On ATmega parts, reading the fuses also fills the calibration value, which must not stay
        // at 255.
        EXPECT_NE(isp.Calibration(), 255);
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, AvrFuses,
                         ::testing::Values(TFuseCase{"ATMEGA8", 0xFC, 0xE4, 0xC9, 0xFF}, TFuseCase{"ATMEGA16", 0xF0, 0x3F, 0x19, 0xFF},
                                           TFuseCase{"ATMEGA169", 0xFC, 0x42, 0x91, 0xF5}, TFuseCase{"ATMEGA64", 0xFF, 0xE1, 0x89, 0xFF},
                                           TFuseCase{"ATMEGA128", 0xFC, 0xE1, 0x99, 0xFE}, TFuseCase{"ATMEGA323", 0xFC, 0xF2, 0x99, 0xFF},
                                           TFuseCase{"AT90S4433", 0xF9, 0xFA, 0xFF, 0xFF}, TFuseCase{"AT90S2313", 0xFF, 0xFF, 0xFF, 0xFF}),
                         [](const auto& p) { return std::string(p.param.Device); });

TEST_F(AvrBench, HighFuseKeepsSpiEnableSet) {
    Start("ATMEGA16");
    isp.PutHighFuseBuf(0xC9);
    ASSERT_EQ(isp.ProgLockFuseATM16(true), 0);
    // The buffer gains bit 0x20 (0xC9 | 0x20 = 0xE9), while the chip stores the value without it.
    EXPECT_EQ(isp.GetHighFuseBuf(), 0xE9);
    EXPECT_EQ(model->Chip().HighFuse, 0xC9);  // the chip keeps SPI enable programmed
}

// Each byte that reads back otherwise is named by its own code; the first one found wins.
TEST_F(AvrBench, LockAndFuseVerificationNamesTheByte) {
    const struct {
        const char* Name;
        // The chip's high fuse 0x99 differs from the image's 0xB9 only in bit 0x20, which is
        // ignored. That is why the "all equal" case returns 0.
        int Lock, Fuse, High, Ext;  // what the chip holds; the images hold FC 62 B9 FD
        int Code;
    } cases[] = {
        {"all equal", 0xFC, 0x62, 0x99, 0xFD, 0},
        {"fuse", 0xFC, 0x63, 0x99, 0xFD, eFuseVerify},
        {"high fuse", 0xFC, 0x62, 0x98, 0xFD, eHighFuseVerify},
        {"extended fuse", 0xFC, 0x62, 0x99, 0xF5, eExtFuseVerify},
        {"lock", 0xF0, 0x62, 0x99, 0xFD, eLockVerify},
        {"fuse before lock", 0xF0, 0x63, 0x99, 0xFD, eFuseVerify},
    };
    Start("ATMEGA169");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        sim::TAvrChip& chip = model->Chip();
        chip.Lock = static_cast<std::uint8_t>(c.Lock);
        chip.Fuse = static_cast<std::uint8_t>(c.Fuse);
        chip.HighFuse = static_cast<std::uint8_t>(c.High);
        chip.ExtFuse = static_cast<std::uint8_t>(c.Ext);
        isp.PutLockBuf(0xFC);
        isp.PutFuseBuf(0x62);
        isp.PutHighFuseBuf(0xB9);
        isp.PutExtFuseBuf(0xFD);
        EXPECT_EQ(isp.VerifyLockFuse(), c.Code);
        // Each verification must leave programming mode, whether it passes or fails.
        EXPECT_FALSE(model->InProgrammingMode());
    }
}

TEST_F(AvrBench, At90s4433ComparesLockAndFuseEach) {
    Start("AT90S4433");
    model->Chip().Lock = 0xF9;
    isp.PutLockBuf(0xFF);
    isp.PutFuseBuf(0xDA);  // SPI enable shows as programmed on the chip; compared with bit 5 set
    EXPECT_EQ(isp.VerifyLockFuse(), eLockVerify);
    isp.PutLockBuf(0xF9);
    EXPECT_EQ(isp.VerifyLockFuse(), 0);
    isp.PutFuseBuf(0xDB);
    // A fuse differing in bit 0x01 is reported even though the lock matches.
    EXPECT_EQ(isp.VerifyLockFuse(), eFuseVerify);
}

TEST_F(AvrBench, UnknownSignatureAndUnknownDevice) {
    Start("ATMEGA8");
    model->Chip().Signature = {0x1E, 0x90, 0x01};
    // A signature that no device matches gives an empty name and sets eUnknownChip.
    EXPECT_EQ(isp.ReadProcesor(), "");
    EXPECT_EQ(isp.LastError(), eUnknownChip);
    model->Chip().Signature = {0x1E, 0x97, 0x02};  // a real ATmega128
    EXPECT_EQ(isp.ReadProcesor(), "ATMEGA128");
    isp.SetProcesor("XYZ");
    // A processor name that is not known fails with eNoProcessor before the chip is touched.
    EXPECT_EQ(isp.ReadFlash(), eNoProcessor);
    EXPECT_EQ(isp.ChipErase(), eNoProcessor);
    EXPECT_EQ(isp.GetErrorName(), "Nie wybrano procesora");
}

TEST_F(AvrBench, LockedAt90s2313ReadsAsLockedAndRefusesRoutines) {
    Start("AT90S2313");
    isp.PutLockBuf(0xF9);
    ASSERT_EQ(isp.ProgLockFuse(true), 0) << isp.GetErrorName().ToUtf8();
    // The buffer is overwritten so the next check shows that ReadLockFuse really reads 0xF9 from
    // the chip.
    isp.PutLockBuf(0xFF);
    EXPECT_EQ(isp.ReadLockFuse(), 0);
    EXPECT_EQ(isp.GetLockBuf(), 0xF9);
    // A locked classic chip hides its signature, as Avr910ModelTest shows, so reading flash is
    // refused with eUnknownOrLocked.
    EXPECT_EQ(isp.ReadFlash(), eUnknownOrLocked);
    EXPECT_EQ(isp.GetErrorName(), "Nieznany procesor lub zablokowany"_ansi);
}

}  // namespace
}  // namespace lumora::test
