// The meter steps' engineering number: reading meter replies, normalising, and the two ways of
// writing it; the number pattern and "+" signs of the platform beneath it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "instruments/VantrelNumMan.h"
#include "platform/Exception.h"

using namespace lumora;

namespace {

TEST(NumberPatternTest, RoundsHalfAwayFromZeroOnTheDecimalDigits) {
    const struct {
        const char* pattern;
        double value;
        const char* text;
    } cases[] = {
        {"##0.###", 12.3, "12.3"},     {"##0.###", 1.0005, "1.001"},  {"##0.###", 2.5, "2.5"},
        {"##0.###", 0.0004, "0"},      {"##0.###", 0.0005, "0.001"},  {"##0.###", -1.2345, "-1.235"},
        {"##0.###", 999.9996, "1000"}, {"##0.###", 4.7, "4.7"},       {"##0.###", 0, "0"},
        {"##0.###", -0.0001, "0"},     {"0.000", 1.5, "1.500"},       {"0", 2.5, "3"},
        {"0", -2.5, "-3"},             {"00.0#", 3.14159, "03.14"},   {"##0.###", 123456.0, "123456"},
    };
    // The pattern and value are streamed with each failure, so a failing row can be told apart
    // from the others.
    for (const auto& k : cases) EXPECT_EQ(FormatFloat(k.pattern, k.value), k.text) << k.pattern << " " << k.value;
}

// A leading plus is taken once as a sign, before digits or before a bare decimal point. A lone
// plus, or a plus followed by a second sign, throws EConvertError.
TEST(NumberPatternTest, APlusSignIsASign) {
    EXPECT_DOUBLE_EQ(StrToFloat("+1.2345E+0"), 1.2345);
    EXPECT_DOUBLE_EQ(StrToFloat("+.5"), 0.5);
    EXPECT_THROW(StrToFloat("+"), EConvertError);
    EXPECT_THROW(StrToFloat("+-1"), EConvertError);
    EXPECT_THROW(StrToFloat("++1"), EConvertError);
}

// The value becomes Mantissa times 10^Exponent, with the exponent a multiple of 3: -0.5 becomes
// -500 at -3, and 999.5 stays at exponent 0. Magnitudes beyond the ±99 exponent range, and both
// infinities, saturate to ±1 at exponent ±99. NaN becomes 0 at exponent 0.
TEST(VantrelNumManTest, NormalisesIntoEngineeringNotation) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        double mantissa;
        int exponent;
    } cases[] = {
        {0.0123, 12.3, -3}, {4700, 4.7, 3},   {0, 0, 0},         {1, 1, 0},         {999.5, 999.5, 0},
        {1000, 1, 3},       {-0.5, -500, -3}, {1e120, 1, 99},    {-1e120, -1, 99},  {1e-120, 1, -99},
        {-1e-120, -1, -99}, {inf, 1, 99},     {-inf, -1, 99},    {std::nan(""), 0, 0},
    };
    for (const auto& k : cases) {
        TVantrelNumMan n(k.value);
        EXPECT_NEAR(n.Mantissa, k.mantissa, 1e-9) << k.value;
        EXPECT_EQ(n.Exponent, k.exponent) << k.value;
    }
    // An exponent that is no multiple of 3 moves into the mantissa first.
    TVantrelNumMan n;
    // Fields are set directly here, so the non-multiple exponent is brought down to the next
    // multiple of 3 below it. For 5e4 that gives 50 at exponent 3, and for 5e-4 it gives 500 at
    // exponent -6.
    n.Mantissa = 5;
    n.Exponent = 4;
    n.Normalize();
    EXPECT_NEAR(n.Mantissa, 50, 1e-12);
    EXPECT_EQ(n.Exponent, 3);
    n.Mantissa = 5;
    n.Exponent = -4;
    n.Normalize();
    EXPECT_NEAR(n.Mantissa, 500, 1e-12);
    EXPECT_EQ(n.Exponent, -6);
    // ToNumber recombines the mantissa and exponent, returning the original 0.0123.
    EXPECT_DOUBLE_EQ(TVantrelNumMan(0.0123).ToNumber(), 0.0123);
}

TEST(VantrelNumManTest, ReadsMeterReplies) {
    const struct {
        const char* reply;
        double value;
    } cases[] = {
        {"+1.2345E+0", 1.2345}, {"-2.5E-3", -0.0025}, {"12,5", 12.5},    {" +4.700E+3 VDC", 4700},
        {"+1E+9", 1e9},         {"garbage", 0},       {"=>", 0},         {"1.2.3", 0},
    };
    for (const auto& k : cases) {
        // Each case starts from 7.0, so the check proves the reply replaced that value: unreadable
        // replies give 0, not 7. A comma works as the decimal point, and a leading space and a
        // trailing unit are skipped.
        TVantrelNumMan n(7.0);
        n.FromText(k.reply);
        // The tolerance is relative, so cases expecting 0 must come out exactly 0.
        EXPECT_NEAR(n.ToNumber(), k.value, std::fabs(k.value) * 1e-12) << k.reply;
    }
    TVantrelNumMan kept(7.0);
    kept.FromText("");  // no reply: the value stays
    EXPECT_DOUBLE_EQ(kept.ToNumber(), 7.0);
}

// With UsePrefix the exponent becomes a metric prefix placed right before the unit; without it the
// text is "*10^n" followed by a space and the unit. 1e27 has no prefix, so it falls back to the
// power form with no space. The mantissa is rounded to three decimals, as -1.23456e9 shows.
TEST(VantrelNumManTest, WritesPrefixesOrPowersOfTen) {
    const struct {
        double value;
        const char* unit;
        bool prefix;
        AnsiString text;
    } cases[] = {
        {0.0123, "V", true, "12.3mV"},
        {0.0123, "V", false, "12.3*10^-3 V"},
        {0, "V", true, "0V"},
        {4700, "Om", true, "4.7kOm"},
        {4.7e-6, "A", true, "4.7µA"_ansi},
        {1e27, "Hz", true, "1*10^27Hz"},
        {-1.23456e9, "V", true, "-1.235GV"},
    };
    for (const auto& k : cases) {
        TVantrelNumMan n(k.value);
        n.UsePrefix = k.prefix;
        EXPECT_EQ(n.ToText(k.unit), k.text) << k.value;
    }
    // Between includes its upper bound: 5.0 lies within 1.0 to 5.0, but 5.1 does not.
    EXPECT_TRUE(Between(TVantrelNumMan(5.0), TVantrelNumMan(1.0), TVantrelNumMan(5.0)));
    EXPECT_FALSE(Between(TVantrelNumMan(5.1), TVantrelNumMan(1.0), TVantrelNumMan(5.0)));
}

}  // namespace
