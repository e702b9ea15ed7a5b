// SQL literals, value-kind codes, the number check and the "tests.log" trace.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "DatabaseTestSupport.h"
#include "database/Common.h"

namespace lumora::test {
namespace {

// Each case pairs an input with the literal SqlQuote must give. An empty input becomes the NULL
// keyword padded with spaces, not an empty quoted string. Only the apostrophe is doubled.
TEST(SqlQuote, QuotesAndDoublesApostrophes) {
    const struct {
        AnsiString in;
        AnsiString out;
    } cases[] = {
        {"", " NULL "},
        {"abc", "'abc'"},
        {"'", "''''"},
        {"it's", "'it''s'"},
        {"a;b--c\\n", "'a;b--c\\n'"},  // nothing but the apostrophe is special
        {"Napięcie"_ansi, "'Napięcie'"_ansi},
    };
    // Streaming the input into the failure message shows which case broke.
    for (const auto& c : cases) EXPECT_EQ(SqlQuote(c.in), c.out) << c.in.str();
    // The padding stays when the result is joined to other text, so a comma followed by the NULL
    // literal gives two spaces in a row.
    EXPECT_EQ(", " + SqlQuote(""), ",  NULL ");
}

// Only the float and string kinds map to a letter. Kind 2 and 255 both give an empty code.
TEST(ValueTypeCode, MapsKindsToLetters) {
    EXPECT_EQ(ValueTypeCode(rvtFloat), "F");
    EXPECT_EQ(ValueTypeCode(rvtString), "S");
    EXPECT_EQ(ValueTypeCode(2), "");
    EXPECT_EQ(ValueTypeCode(255), "");
}

// The rejected inputs include whitespace, hex, special values and numbers followed by more SQL, so
// any text that passes can be placed into SQL unquoted.
TEST(IsFloatText, AcceptsOnlyPlainDecimalNumbers) {
    for (const char* good : {"0", "12.5", "-4.75", "+5", "5.", ".5", "1e3", "1.5E-3", "-0.0e+12", "007"})
        EXPECT_TRUE(IsFloatText(good)) << good;
    for (const char* bad : {"", "-", ".", "e3", "1e", "1e+", "1.2.3", "1,5", " 1", "1 ", "0x10", "inf", "NaN",
                            "1); DROP TABLE tests; --", "1--", "1/0", "1+1", "'1'"})
        EXPECT_FALSE(IsFloatText(bad)) << bad;
}

// The 38-digit case shows that no length or overflow limit applies. Only an optional sign followed
// by digits 0-9 passes.
TEST(IsIntegerText, AcceptsSignAndDigits) {
    for (const char* good : {"0", "17", "-3", "+12", "12345678901234567890123456789012345678"})
        EXPECT_TRUE(IsIntegerText(good)) << good;
    for (const char* bad : {"", "+", "1.0", "1e3", " 1", "17 OR 1=1", "1;", "١"})
        EXPECT_FALSE(IsIntegerText(bad)) << bad;
}

// Each test runs in a fresh working directory, so tests.log starts absent and the first write
// creates it.
class TestsLog : public ::testing::Test {
protected:
    TTempCwd cwd_;
};

// Every write that succeeds returns 1. With WriteTestsLog, levels 7 and 0 both produce no level
// word.
TEST_F(TestsLog, CreatesThenAppendsLinesWithLevelWords) {
    EXPECT_EQ(LogError("first"), 1);
    EXPECT_EQ(LogWarning("second\nwith a line feed"), 1);
    EXPECT_EQ(LogNotice("third"), 1);
    EXPECT_EQ(WriteTestsLog("fourth", 7), 1);
    EXPECT_EQ(WriteTestsLog("fifth", 0), 1);

    const auto lines = ReadTestsLog();
    ASSERT_EQ(lines.size(), 5u);
    const std::pair<const char*, const char*> expected[] = {
        {"Error", "first"}, {"Warning", "second\nwith a line feed"}, {"Notice", "third"}, {"", "fourth"}, {"", "fifth"}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].level, expected[i].first);
        EXPECT_EQ(lines[i].message, expected[i].second);
        EXPECT_FALSE(lines[i].stamp.empty());
    }
    // An unknown level leaves its field empty: two TABs in a row.
    EXPECT_NE(ReadFileBytes("tests.log").find("\t\tfourth\r\n"), std::string::npos);
}

// The minute is matched against now and one minute earlier, so a write that falls just before a
// minute boundary still passes.
TEST_F(TestsLog, StampIsLocalDateAndTime) {
    LogNotice("x");
    const auto lines = ReadTestsLog();
    ASSERT_EQ(lines.size(), 1u);
    const QString stamp = QString::fromLatin1(lines[0].stamp.c_str());
    const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm"));
    const QString before = QTime::currentTime().addSecs(-60).toString(QStringLiteral("HH:mm"));
    EXPECT_TRUE(stamp.contains(now) || stamp.contains(before)) << lines[0].stamp;
    // Only the day number is looked for, so the test does not depend on the locale's date layout.
    EXPECT_TRUE(stamp.contains(QString::number(QDate::currentDate().day()))) << lines[0].stamp;
}

TEST_F(TestsLog, WritesWindows1250Bytes) {
    LogNotice("Błąd sekwencji"_ansi);
    const std::string bytes = ReadFileBytes("tests.log");
    const std::string message = "Błąd sekwencji"_ansi.str();
    // This guards the test's own literal: the byte comparisons below mean nothing unless it was
    // built in the single-byte code page.
    ASSERT_EQ(message.size(), 14u);  // one byte per letter, not UTF-8
    EXPECT_EQ(static_cast<unsigned char>(message[1]), UnicodeToCp1250(U'ł'));
    EXPECT_NE(bytes.find("\tNotice\t" + message + "\r\n"), std::string::npos);
    // The UTF-8 spelling of the first word must not occur, so the file is not written as UTF-8.
    EXPECT_EQ(bytes.find("Błąd"), std::string::npos);
}

// Both levels return 0 rather than throw when the log cannot be opened.
TEST_F(TestsLog, UnwritableFileAnswersZero) {
    ASSERT_EQ(mkdir("tests.log", 0755), 0);  // a folder in its place: opening fails even for root
    EXPECT_EQ(LogNotice("lost"), 0);
    EXPECT_EQ(LogError("lost"), 0);
}

}  // namespace
}  // namespace lumora::test
