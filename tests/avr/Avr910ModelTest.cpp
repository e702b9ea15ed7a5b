// The simulated programmer and chip on their own: replies byte for byte, the address register,
// the page buffer's addressing and what a chip lets a write do.
#include <gtest/gtest.h>

#include "avr910/Avr910Model.h"

namespace lumora::sim {
namespace {

std::string Feed(TAvr910Model& m, const std::string& bytes) {
    std::string out;
    for (const TAvr910Reply& r : m.Feed(bytes)) out += r.Bytes;
    return out;
}

TEST(Avr910ModelTest, AnswersBothDialects) {
    TAvr910Model m(*FindAvrPart("m8"));
    m.Chip().Fuse = 0xE4;
    const struct {
        std::string In, Out;
    } cases[] = {
        {"\x1BS", "AVR ISP"}, {"S", "AVR ISP"}, {"a", "Y"},      {"b", "?"},       {"p", "S"},
        {"V", "38"},          {"\x1BTv", "\r"}, {"TE", "\r"},   {"\x1BP", "\r"}, {std::string("\x1B" "A\x00\x00", 4), "\r"},
        {"c\x11", "\r"},      {"C\x22", "\r"},  {"\x1Bm", "\r"}, {std::string("A\x00\x00", 3), "\r"}, {"R", "\x22\x11"},
        {std::string(".\x50\x00\x00\x00", 5), "\xE4\r"}, {std::string("\x1B:\x50\x00\x00", 5), "\xE4\r"},
        {std::string("\x1B.\xAC\xA0\x00\xE2", 6), std::string("\x00\r", 2)}, {"s", "\x07\x93\x1E"}, {"Z", "?"}, {"\x1BL", "\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.In);
        EXPECT_EQ(Feed(m, c.In), c.Out);
    }
    EXPECT_EQ(m.Chip().Fuse, 0xE2);
    EXPECT_EQ(m.DeviceCode(), 'E');
    const std::string list = Feed(m, "t");
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back(), '\0');
    for (char code : {'v', 't', 'x', 'y', 'E', 'C', ' ', '0', '8', 'h'}) EXPECT_NE(list.find(code), std::string::npos) << code;
}

TEST(Avr910ModelTest, CommandsMayArriveInPieces) {
    TAvr910Model m(*FindAvrPart("m8"));
    EXPECT_EQ(Feed(m, "\x1B"), "");
    EXPECT_EQ(Feed(m, "A"), "");
    EXPECT_EQ(Feed(m, std::string("\x01", 1)), "");
    EXPECT_EQ(Feed(m, std::string("\x02" "d", 2)), std::string("\r\xFF"));
    EXPECT_EQ(m.Address(), 0x0103u);
    ASSERT_EQ(m.Log().size(), 2u);
    EXPECT_EQ(m.Log()[0].Command, std::string("\x1B" "A\x01\x02"));
}

// Loads take the in-page bits of the address, the page write its page bits: a page announced by
// its byte offset still fills the page from its first word.
TEST(Avr910ModelTest, PageBufferAddressing) {
    TAvr910Model m(*FindAvrPart("m8"));  // 32-word pages
    Feed(m, std::string("A\x00\x40", 3));  // byte offset 64 = word 64: page 2, in-page word 0
    Feed(m, "c\x01" "C\x02" "c\x03" "C\x04");
    Feed(m, std::string("A\x00\x20", 3));  // word 32: page 1
    Feed(m, "m");
    EXPECT_EQ(m.Chip().Flash[64], 0x01);
    EXPECT_EQ(m.Chip().Flash[67], 0x04);
    EXPECT_EQ(m.Chip().Flash[128], 0xFF);
    // A cell that was not erased only loses bits.
    Feed(m, std::string("A\x00\x20", 3));
    Feed(m, "c\xF0" "C\xFF" "m");
    EXPECT_EQ(m.Chip().Flash[64], 0x00);
}

TEST(Avr910ModelTest, EraseKeepsTheEepromWhenEesaveIsProgrammed) {
    TAvr910Model m(*FindAvrPart("m16"));
    m.Chip().Eeprom[3] = 0x55;
    m.Chip().Flash[3] = 0x55;
    m.Chip().HighFuse = 0x99 & ~0x08;
    Feed(m, "e");
    EXPECT_EQ(m.Chip().Eeprom[3], 0x55);
    EXPECT_EQ(m.Chip().Flash[3], 0xFF);
    m.Chip().HighFuse = 0x99;
    Feed(m, "e");
    EXPECT_EQ(m.Chip().Eeprom[3], 0xFF);
}

TEST(Avr910ModelTest, WritesTakeTheChipsTime) {
    TAvr910Model m(*FindAvrPart("m8"));
    const auto replies = m.Feed("m");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].DelayUs, 4500);
    m.Chip().SlowFactor = 3;
    EXPECT_EQ(m.Feed("D\x01")[0].DelayUs, 27000);
    m.WriteTimes = false;
    EXPECT_EQ(m.Feed("m")[0].DelayUs, 0);
}

TEST(Avr910ModelTest, LockedClassicChipHidesItsSignatureAndMemories) {
    TAvr910Model m(*FindAvrPart("2313"));
    m.Chip().Flash[0] = 0x12;
    EXPECT_EQ(Feed(m, std::string(".\xAC\xF9\x00\x00", 5)), std::string("\x00\r", 2));
    EXPECT_EQ(Feed(m, "s"), std::string("\x02\x01\x00", 3));
    EXPECT_EQ(Feed(m, std::string("A\x00\x00", 3) + "R"), std::string("\r\xFF\xFF"));
    Feed(m, "e");
    EXPECT_EQ(Feed(m, "s"), "\x01\x91\x1E");
}

}  // namespace
}  // namespace lumora::sim
