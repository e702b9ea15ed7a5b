// TCRC: known answers from the public CRC catalogue through every algorithm that applies, the
// presets, refusals, the writers' replacements, Reflect, the table text and registration.
#include <gtest/gtest.h>

#include <QVariant>
#include <cstring>
#include <string>

#include "platform/Palette.h"
#include "util/Crc.h"

namespace lumora {
namespace {

// Nine digits; calls pass length 9, so the terminating zero is not part of the message.
const char kCheck[] = "123456789";

// One catalogue entry. check is the CRC of kCheck, and init is the direct start value.
struct CatalogueCase {
    const char* name;
    unsigned width;
    quint64 poly, init;
    bool refin, refout;
    quint64 xorout, check;
};

// Widths 3, 4, 5, 6, 7, 12 and 31 are not multiples of 8, so the table algorithms refuse them.
// Every polynomial here is odd, which NonDirectFromDirectByInverse relies on.
const CatalogueCase kCatalogue[] = {
    {"CRC-3/GSM", 3, 0x3, 0x0, false, false, 0x7, 0x4},
    {"CRC-4/G-704", 4, 0x3, 0x0, true, true, 0x0, 0x7},
    {"CRC-5/USB", 5, 0x05, 0x1F, true, true, 0x1F, 0x19},
    {"CRC-6/CDMA2000-A", 6, 0x27, 0x3F, false, false, 0x0, 0x0D},
    {"CRC-7/MMC", 7, 0x09, 0x0, false, false, 0x0, 0x75},
    {"CRC-8", 8, 0x07, 0x0, false, false, 0x0, 0xF4},
    {"CRC-12/UMTS", 12, 0x80F, 0x0, false, true, 0x0, 0xDAF},
    {"CRC-12/DECT", 12, 0x80F, 0x0, false, false, 0x0, 0xF5B},
    {"CRC-16/ARC", 16, 0x8005, 0x0, true, true, 0x0, 0xBB3D},
    {"CRC-16/IBM-3740", 16, 0x1021, 0xFFFF, false, false, 0x0, 0x29B1},
    {"CRC-16/XMODEM", 16, 0x1021, 0x0, false, false, 0x0, 0x31C3},
    {"CRC-16/KERMIT", 16, 0x1021, 0x0, true, true, 0x0, 0x2189},
    {"CRC-16/MODBUS", 16, 0x8005, 0xFFFF, true, true, 0x0, 0x4B37},
    {"CRC-24/OPENPGP", 24, 0x864CFB, 0xB704CE, false, false, 0x0, 0x21CF02},
    {"CRC-24/BLE", 24, 0x00065B, 0x555555, true, true, 0x0, 0xC25A56},
    {"CRC-31/PHILIPS", 31, 0x04C11DB7, 0x7FFFFFFF, false, false, 0x7FFFFFFF, 0x0CE9E46C},
    {"CRC-32", 32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF, 0xCBF43926},
    {"CRC-32/BZIP2", 32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0xFFFFFFFF, 0xFC891918},
    {"CRC-32C", 32, 0x1EDC6F41, 0xFFFFFFFF, true, true, 0xFFFFFFFF, 0xE3069283},
    {"CRC-40/GSM", 40, 0x0004820009, 0x0, false, false, 0xFFFFFFFFFF, 0xD4164FC646},
    {"CRC-64/ECMA-182", 64, 0x42F0E1EBA9EA3693, 0x0, false, false, 0x0, 0x6C40DF5F0B497347},
    {"CRC-64/XZ", 64, 0x42F0E1EBA9EA3693, ~0ULL, true, true, ~0ULL, 0x995DC9BBDF1939FA},
    {"CRC-64/WE", 64, 0x42F0E1EBA9EA3693, ~0ULL, false, false, ~0ULL, 0x62EC59E3F1A4F00A},
    {"CRC-64/GO-ISO", 64, 0x1B, ~0ULL, true, true, ~0ULL, 0xB90956C775A41001},
};

// SetBits comes first because the writers replace a value wider than the current width with zero:
// at the constructor's 16 bits, SetPolynom(0x04C11DB7) before SetBits(32) would leave 0. Direct is
// set because the catalogue gives the direct start value.
void Configure(TCRC& crc, const CatalogueCase& c) {
    crc.SetBits(c.width);
    crc.SetPolynom(c.poly);
    crc.SetCrcInit(c.init);
    crc.SetCrcXor(c.xorout);
    crc.SetDirect(true);
    crc.SetReflectedBefore(c.refin);
    crc.SetReflectedAfter(c.refout);
}

// The non-direct start value that leads to the catalogue's (direct) one: the register run back
// over `width` zero bits, which undoes the forward run because every polynomial here is odd.
quint64 NonDirectFromDirectByInverse(const CatalogueCase& c) {
    const quint64 top = 1ULL << (c.width - 1);
    const quint64 mask = c.width == 64 ? ~0ULL : (1ULL << c.width) - 1;
    quint64 r = c.init;
    // Undoes one forward step per pass. The forward step shifts left and xors the polynomial when
    // the top bit falls out; with an odd polynomial that xor sets bit 0. So a set low bit shows
    // the xor happened, and it is reversed with the top bit restored.
    for (unsigned i = 0; i < c.width; ++i) r = (r & 1) ? (((r ^ c.poly) >> 1) | top) : (r >> 1);
    return r & mask;
}

TEST(CrcCatalogue, EveryAlgorithmThatAppliesGivesTheCheckValue) {
    TCRC crc;
    for (const auto& c : kCatalogue) {
        SCOPED_TRACE(c.name);
        Configure(crc, c);
        // Both bit-by-bit algorithms take every width.
        EXPECT_EQ(crc.CRCBitByBit(kCheck, 9), c.check);
        EXPECT_EQ(crc.CRCBitByBitFast(kCheck, 9), c.check);
        if (c.width % 8 == 0) {
            EXPECT_EQ(crc.CRCTable(kCheck, 9), c.check);
            EXPECT_EQ(crc.CRCTableFast(kCheck, 9), c.check);
            // The two CRC forms are checked only for widths the table algorithms take.
            EXPECT_EQ(crc.CRC(AnsiString(kCheck)), c.check);
            EXPECT_EQ(crc.CRC(kCheck, 9), c.check);
        } else {
            // A refusal returns 0 with Error set; the LastCRC check below shows that the
            // bit-by-bit result survives it.
            EXPECT_EQ(crc.CRCTable(kCheck, 9), 0u);
            EXPECT_TRUE(crc.Error());
            EXPECT_EQ(crc.CRCTableFast(kCheck, 9), 0u);
            EXPECT_TRUE(crc.Error());
        }
        EXPECT_EQ(crc.LastCRC(), c.check);  // a refusal keeps the last result
    }
}

TEST(CrcCatalogue, NonDirectStartValueGivesTheSameCheckValues) {
    TCRC crc;
    for (const auto& c : kCatalogue) {
        SCOPED_TRACE(c.name);
        Configure(crc, c);
        crc.SetDirect(false);
        // Set after SetDirect(false), so the start value is read in non-direct form; all four
        // algorithms must still give the catalogue value.
        crc.SetCrcInit(NonDirectFromDirectByInverse(c));
        EXPECT_EQ(crc.CRCBitByBit(kCheck, 9), c.check);
        EXPECT_EQ(crc.CRCBitByBitFast(kCheck, 9), c.check);
        if (c.width % 8 == 0) {
            EXPECT_EQ(crc.CRCTable(kCheck, 9), c.check);
            EXPECT_EQ(crc.CRCTableFast(kCheck, 9), c.check);
        }
    }
}

struct PresetCase {
    const char* name;
    // A pointer to a TCRC member function, called as (crc.*p.preset)().
    void (TCRC::*preset)();
    unsigned width;
    quint64 poly, init, xorout;
    bool refin, refout;
    quint64 check;
};

const PresetCase kPresets[] = {
    {"SetCRC8", &TCRC::SetCRC8, 8, 0x07, 0, 0, false, false, 0xF4},
    {"SetCRC16", &TCRC::SetCRC16, 16, 0x8005, 0, 0, true, true, 0xBB3D},
    {"SetCRCCCITT", &TCRC::SetCRCCCITT, 16, 0x1021, 0xFFFF, 0, false, false, 0x29B1},
    {"SetCRC32", &TCRC::SetCRC32, 32, 0x04C11DB7, 0xFFFFFFFF, 0xFFFFFFFF, true, true, 0xCBF43926},
};

TEST(CrcPresets, SetEveryParameterAndGiveTheirCheckValues) {
    for (const auto& p : kPresets) {
        SCOPED_TRACE(p.name);
        TCRC crc;
        // Leave everything the preset must overwrite in a different state, and Error set.
        crc.SetBits(12);
        crc.SetPolynom(0x80F);
        crc.SetCrcInit(0x123);
        crc.SetCrcXor(0x456);
        crc.SetDirect(false);
        crc.SetReflectedBefore(!p.refin);
        crc.SetReflectedAfter(!p.refout);
        // Width 12 makes the table algorithm refuse, leaving Error set for the preset to clear.
        crc.CRCTable(kCheck, 9);
        ASSERT_TRUE(crc.Error());

        (crc.*p.preset)();
        EXPECT_FALSE(crc.Error());
        EXPECT_EQ(crc.BitsNumber(), p.width);
        EXPECT_EQ(crc.CRCPolyNom(), p.poly);
        EXPECT_EQ(crc.InitCRC(), p.init);
        EXPECT_EQ(crc.FinalXOR(), p.xorout);
        EXPECT_TRUE(crc.Direct());
        EXPECT_EQ(crc.ReflectedBefore(), p.refin);
        EXPECT_EQ(crc.ReflectedAfter(), p.refout);
        EXPECT_EQ(crc.CRC(AnsiString(kCheck)), p.check);
        EXPECT_EQ(crc.CRCTable(kCheck, 9), p.check);
        EXPECT_EQ(crc.CRCBitByBit(kCheck, 9), p.check);
        EXPECT_EQ(crc.CRCBitByBitFast(kCheck, 9), p.check);
    }
}

// The constructor's parameters give the CRC-16/ARC check value, the same as the SetCRC16 preset,
// and LastCRC starts at zero.
TEST(CrcPresets, ConstructorStartsAsCrc16WithNoResult) {
    TCRC crc;
    EXPECT_EQ(crc.BitsNumber(), 16u);
    EXPECT_EQ(crc.CRCPolyNom(), 0x8005u);
    EXPECT_TRUE(crc.ReflectedBefore());
    EXPECT_EQ(crc.LastCRC(), 0u);
    EXPECT_FALSE(crc.Error());
    EXPECT_EQ(crc.CRC(AnsiString(kCheck)), 0xBB3Du);
}

TEST(CrcRefusals, RefusedComputationsSetErrorReturnZeroAndKeepLastCrc) {
    TCRC crc;
    crc.SetCRC32();
    // Puts the CRC-32 check value in LastCRC; each refusal must leave it there.
    ASSERT_EQ(crc.CRC(AnsiString(kCheck)), 0xCBF43926u);

    struct Case {
        const char* what;
        quint64 (*run)(TCRC&);
    };
    // Empty input is refused by the fast algorithms and the text form. A null buffer with nonzero
    // length is refused by all four. The augmented algorithms accept zero bytes, as the next test
    // shows.
    const Case cases[] = {
        {"CRC of an empty text", [](TCRC& c) { return c.CRC(AnsiString()); }},
        {"CRCTableFast of no bytes", [](TCRC& c) { return c.CRCTableFast(kCheck, 0); }},
        {"CRCBitByBitFast of no bytes", [](TCRC& c) { return c.CRCBitByBitFast(kCheck, 0); }},
        {"CRCTableFast of a null buffer", [](TCRC& c) { return c.CRCTableFast(nullptr, 9); }},
        {"CRCTable of a null buffer", [](TCRC& c) { return c.CRCTable(nullptr, 9); }},
        {"CRCBitByBit of a null buffer", [](TCRC& c) { return c.CRCBitByBit(nullptr, 9); }},
        {"CRCBitByBitFast of a null buffer", [](TCRC& c) { return c.CRCBitByBitFast(nullptr, 9); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.run(crc), 0u);
        EXPECT_TRUE(crc.Error());
        EXPECT_EQ(crc.LastCRC(), 0xCBF43926u);
        // The next accepted computation clears Error again.
        EXPECT_EQ(crc.CRCBitByBitFast(kCheck, 9), 0xCBF43926u);
        EXPECT_FALSE(crc.Error());
    }
}

TEST(CrcRefusals, Width12RefusesTheTableAlgorithmsOnly) {
    TCRC crc;
    crc.SetBits(12);
    crc.SetPolynom(0x80F);
    crc.SetCrcInit(0);
    crc.SetCrcXor(0);
    crc.SetReflectedBefore(false);
    crc.SetReflectedAfter(false);
    EXPECT_EQ(crc.CRCTableFast(kCheck, 9), 0u);
    EXPECT_TRUE(crc.Error());
    EXPECT_EQ(crc.CRC(AnsiString(kCheck)), 0u);
    EXPECT_TRUE(crc.Error());
    EXPECT_EQ(crc.CRCTable(kCheck, 0), 0u);  // refused for the width, not the length
    EXPECT_TRUE(crc.Error());
    // The bit-by-bit algorithms take width 12; 0xF5B is the CRC-12/DECT check value.
    EXPECT_EQ(crc.CRCBitByBit(kCheck, 9), 0xF5Bu);
    EXPECT_FALSE(crc.Error());
    EXPECT_EQ(crc.CRCBitByBitFast(kCheck, 9), 0xF5Bu);
}

TEST(CrcRefusals, NoBytesThroughTheAugmentedAlgorithmsGiveTheEmptyMessageCrc) {
    // The CRC of an empty message is the start value through the ending.
    struct Case {
        void (TCRC::*preset)();
        quint64 empty;
    };
    // CCITT's 0xFFFF comes through unchanged. CRC-32's all-ones start meets its all-ones final
    // xor, giving 0. CRC-16 starts at 0 with no xor, and reflecting 0 is still 0.
    const Case cases[] = {
        {&TCRC::SetCRCCCITT, 0xFFFF},  // start 0xFFFF, nothing reflected or inverted
        {&TCRC::SetCRC32, 0x0},        // all ones, inverted
        {&TCRC::SetCRC16, 0x0},
    };
    for (const auto& c : cases) {
        TCRC crc;
        (crc.*c.preset)();
        // A null buffer with zero length is accepted here, unlike a null buffer with nine bytes in
        // the refusal test.
        EXPECT_EQ(crc.CRCBitByBit(nullptr, 0), c.empty);
        EXPECT_FALSE(crc.Error());
        EXPECT_EQ(crc.CRCTable(kCheck, 0), c.empty);
        EXPECT_FALSE(crc.Error());
    }
    // With a reflected output but plain input the start value comes out reversed.
    TCRC crc;
    crc.SetBits(16);
    crc.SetPolynom(0x1021);
    crc.SetCrcInit(0x1234);
    crc.SetCrcXor(0);
    crc.SetReflectedBefore(false);
    crc.SetReflectedAfter(true);
    // 0x1234 reversed over 16 bits is 0x2C48.
    EXPECT_EQ(crc.CRCBitByBit(nullptr, 0), TCRC::Reflect(0x1234, 16));
    EXPECT_EQ(crc.CRCTable(nullptr, 0), TCRC::Reflect(0x1234, 16));
}

// The writers never set Error. The width is clamped to 1..64. Values that do not fit are replaced
// by zero rather than cut: 0x107 at width 8 gives 0, not 0x07.
TEST(CrcWriters, ReplaceOutOfRangeValuesSilently) {
    TCRC crc;
    crc.SetBits(0);
    EXPECT_EQ(crc.BitsNumber(), 1u);
    crc.SetBits(100);
    EXPECT_EQ(crc.BitsNumber(), 64u);
    crc.SetPolynom(~0ULL);  // every bit fits 64 bits
    EXPECT_EQ(crc.CRCPolyNom(), ~0ULL);

    crc.SetBits(8);
    crc.SetPolynom(0x107);
    EXPECT_EQ(crc.CRCPolyNom(), 0u);
    crc.SetPolynom(0xFF);
    EXPECT_EQ(crc.CRCPolyNom(), 0xFFu);
    crc.SetCrcInit(0x100);
    EXPECT_EQ(crc.InitCRC(), 0u);
    crc.SetCrcInit(0xA5);
    EXPECT_EQ(crc.InitCRC(), 0xA5u);
    crc.SetCrcXor(0x1FF);
    EXPECT_EQ(crc.FinalXOR(), 0u);
    crc.SetCrcXor(0x5A);
    EXPECT_EQ(crc.FinalXOR(), 0x5Au);
    EXPECT_FALSE(crc.Error());
}

TEST(CrcWriters, NarrowingTheWidthDropsParametersThatNoLongerFit) {
    TCRC crc;
    crc.SetCRC32();
    // Narrowing applies the same rule to the stored values; 0xFFFFFFFF also reaches past 16 bits
    // and becomes 0.
    crc.SetBits(16);
    EXPECT_EQ(crc.CRCPolyNom(), 0u);  // 0x04C11DB7 reaches past 16 bits
    EXPECT_EQ(crc.InitCRC(), 0u);
    EXPECT_EQ(crc.FinalXOR(), 0u);

    crc.SetCRCCCITT();
    crc.SetBits(32);  // widening keeps them
    EXPECT_EQ(crc.CRCPolyNom(), 0x1021u);
    EXPECT_EQ(crc.InitCRC(), 0xFFFFu);
}

TEST(CrcWriters, PropertiesGoThroughTheWritersByName) {
    TCRC crc;
    // setProperty reaches the same writers, so 100 is clamped to 64. The width is set first, so
    // the 64-bit values that follow fit.
    EXPECT_TRUE(crc.setProperty("BitsNumber", 100u));
    EXPECT_EQ(crc.BitsNumber(), 64u);
    EXPECT_TRUE(crc.setProperty("CRCPolyNom", QVariant::fromValue<quint64>(0x42F0E1EBA9EA3693ULL)));
    EXPECT_TRUE(crc.setProperty("InitCRC", QVariant::fromValue<quint64>(~0ULL)));
    EXPECT_TRUE(crc.setProperty("FinalXOR", QVariant::fromValue<quint64>(~0ULL)));
    EXPECT_TRUE(crc.setProperty("Direct", true));
    EXPECT_TRUE(crc.setProperty("ReflectedBefore", true));
    EXPECT_TRUE(crc.setProperty("ReflectedAfter", true));
    EXPECT_EQ(crc.CRC(AnsiString(kCheck)), 0x995DC9BBDF1939FAULL);  // CRC-64/XZ
    EXPECT_EQ(crc.property("LastCRC").value<quint64>(), 0x995DC9BBDF1939FAULL);
    // setProperty returns false for the read-only LastCRC.
    EXPECT_FALSE(crc.setProperty("LastCRC", QVariant::fromValue<quint64>(1)));  // read only
    EXPECT_FALSE(crc.property("Error").toBool());
}

TEST(CrcWriters, ChangingReflectedBeforeBetweenCallsRebuildsTheTable) {
    TCRC crc;
    crc.SetCRC16();
    ASSERT_EQ(crc.CRC(AnsiString(kCheck)), 0xBB3Du);
    // The table depends on ReflectedBefore, so a table kept from the first call would give 0xBB3D
    // again.
    crc.SetReflectedBefore(false);  // reflected output only: 0x177F (computed with crccheck)
    EXPECT_EQ(crc.CRC(AnsiString(kCheck)), 0x177Fu);
    EXPECT_EQ(crc.CRCTable(kCheck, 9), 0x177Fu);
    crc.SetReflectedBefore(true);
    EXPECT_EQ(crc.CRC(AnsiString(kCheck)), 0xBB3Du);

    crc.SetCRC32();
    ASSERT_EQ(crc.CRC(AnsiString(kCheck)), 0xCBF43926u);
    crc.SetReflectedBefore(false);
    EXPECT_EQ(crc.CRC(AnsiString(kCheck)), 0x1898913Fu);
}

TEST(CrcWriters, PolynomialAndWidthChangesRebuildTheTable) {
    TCRC crc;
    crc.SetCRC32();
    ASSERT_EQ(crc.CRC(AnsiString(kCheck)), 0xCBF43926u);
    crc.SetPolynom(0x1EDC6F41);  // CRC-32C
    EXPECT_EQ(crc.CRC(AnsiString(kCheck)), 0xE3069283u);
    // Widening keeps the 32-bit values; each is then replaced, ending at the CRC-64/GO-ISO
    // parameters.
    crc.SetBits(64);
    crc.SetPolynom(0x1B);
    crc.SetCrcInit(~0ULL);
    crc.SetCrcXor(~0ULL);
    EXPECT_EQ(crc.CRC(AnsiString(kCheck)), 0xB90956C775A41001ULL);  // CRC-64/GO-ISO
}

TEST(CrcReflect, ReversesTheLowBitsAndDropsTheRest) {
    struct Case {
        quint64 value;
        unsigned bits;
        quint64 expected;
    };
    // A bit count of 0 gives 0, since there are no low bits to reverse.
    const Case cases[] = {
        {0x01, 8, 0x80},
        {0x80, 8, 0x01},
        {0x3, 4, 0xC},
        {0xF3, 4, 0xC},  // the high nibble is dropped
        {0x1, 1, 0x1},
        {0x2, 1, 0x0},
        {0xFFFF, 0, 0x0},
        {0x8005, 16, 0xA001},
        {0x04C11DB7, 32, 0xEDB88320},
        {0x42F0E1EBA9EA3693, 64, 0xC96C5795D7870F42},
        {0x1, 64, 0x8000000000000000},
        {0x1, 12, 0x800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(TCRC::Reflect(c.value, c.bits), c.expected);
    }
}

TEST(CrcTableText, ShowsTheTableInHexOrDecimal) {
    TCRC crc;
    crc.SetCRC16();
    // The argument is a digit count. Hex entries are padded to it but never cut: with 2 digits,
    // 0xC0C1 still shows four digits.
    const std::string hex = crc.TabeleToAnsiString(4).str();
    // rfind(s, 0) == 0 tests that the text begins with s.
    EXPECT_EQ(hex.rfind("0x0000, 0xC0C1, 0xC181, ", 0), 0u);
    EXPECT_EQ(hex.substr(hex.size() - 8), ", 0x4040");
    // 256 entries of 6 characters plus 255 separators of 2 characters come to 2046.
    EXPECT_EQ(hex.size(), 256 * 6 + 255 * 2);  // "0x" + 4 digits, ", " between

    EXPECT_EQ(crc.TabeleToAnsiString(2).str().rfind("0x00, 0xC0C1, ", 0), 0u);  // never cut
    EXPECT_EQ(crc.TabeleToAnsiString(6).str().rfind("0x000000, 0x00C0C1, ", 0), 0u);

    crc.SetCRC8();
    // A digit count of 0 gives unpadded decimal. CRC-8's entry 1 is the polynomial 7, and entry 2
    // is 14.
    const std::string dec = crc.TabeleToAnsiString(0).str();
    EXPECT_EQ(dec.rfind("0, 7, 14, 9, 28, ", 0), 0u);
    EXPECT_EQ(dec.substr(dec.size() - 5), ", 243");
}

TEST(CrcTableText, ShowsTheTableAsItStandsWithoutRebuilding) {
    TCRC crc;
    crc.SetCRC8();
    const AnsiString before = crc.TabeleToAnsiString(2);
    // SetPolynom does not rebuild the table, so the text still shows the old one. After
    // TableGenerate, entry 1 is the new polynomial 0x31 and entry 2 is 0x62.
    crc.SetPolynom(0x31);  // table now invalid, still the old entries
    EXPECT_EQ(crc.TabeleToAnsiString(2), before);
    crc.TableGenerate();
    EXPECT_EQ(crc.TabeleToAnsiString(2).str().rfind("0x00, 0x31, 0x62, ", 0), 0u);
}

TEST(CrcRegister, PutsTCRCOnPelvane) {
    // The class is found both on the page listing and by name. Create gives the instance the owner
    // passed in, and at constructor defaults it yields the CRC-16 check value.
    Crc::Register();
    const auto classes = TPalette::Instance().ClassesOn("Pelvane");
    bool found = false;
    for (const auto& c : classes) found = found || c == "TCRC";
    EXPECT_TRUE(found);
    const TComponentClass* cls = TPalette::Instance().Find("TCRC");
    ASSERT_NE(cls, nullptr);
    TComponent owner;
    TComponent* made = cls->Create(&owner);
    auto* crc = qobject_cast<TCRC*>(made);
    ASSERT_NE(crc, nullptr);
    EXPECT_EQ(crc->Owner(), &owner);
    EXPECT_EQ(crc->CRC(AnsiString(kCheck)), 0xBB3Du);
}

}  // namespace
}  // namespace lumora
