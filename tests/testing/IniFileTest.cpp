// TIniFileSA: value encodings, lookups, order, when the file is written, and saves that survive
// a crash.
#include <gtest/gtest.h>

#include <QFile>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "inifile/Inifilesa.h"

using namespace lumora;

namespace {

// Each test works on files inside the fixture's cwd object. The helpers turn a bare name into a
// path there through cwd.File, so tests never touch the real working folder.
class IniFileTest : public ::testing::Test {
protected:
    // Reads in binary so the CR LF pairs the store writes are compared byte for byte. A file that
    // cannot be opened gives an empty string.
    std::string Slurp(const std::string& name) {
        std::ifstream in(cwd.File(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Truncates and writes in binary, so the file holds exactly the given bytes, with their line
    // ends as given.
    void Put(const std::string& name, const std::string& bytes) {
        std::ofstream out(cwd.File(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    AnsiString Path(const std::string& name) { return AnsiString(cwd.File(name)); }

    test::TTempCwd cwd;
};

// The writes sit in an inner scope, so the store is destroyed before the file is read. The
// expected text shows that leaving the scope is what saved it.
TEST_F(IniFileTest, EveryValueKindIsWrittenAndReadBack) {
    // A date and a time of day summed into one value, so the date-only and time-only writers each
    // have a part to drop.
    const TDateTime when = EncodeDate(2026, 12, 13) + EncodeTime(14, 5, 9, 0);
    {
        TIniFileSA ini(Path("v.ini"));
        ini.WriteString("S", "Text", "Łódź, żółć = 5"_ansi);
        ini.WriteInteger("S", "Int", -42);
        ini.WriteBool("S", "Yes", true);
        ini.WriteBool("S", "No", false);
        ini.WriteFloat("S", "Half", 1.5);
        ini.WriteFloat("S", "Third", 1.0 / 3.0);
        ini.WriteFloat("S", "Big", 1e20);
        ini.WriteDateTime("S", "When", when);
        ini.WriteDate("S", "Day", when);
        ini.WriteTime("S", "Hour", when);
        EXPECT_TRUE(ini.Modified());
    }
    // Saved form: CR LF after every line, bools as 1 and 0, 1/3 cut to 15 significant digits, 1e20
    // as "1E+20". The text value is written as is, its "=" included.
    const std::string expected = "[S]\r\nText=" + "Łódź, żółć = 5"_ansi.str() +
                                 "\r\nInt=-42\r\nYes=1\r\nNo=0\r\nHalf=1.5\r\nThird=0.333333333333333\r\nBig=1E+20\r\n"
                                 "When=2026-12-13 14:05:09\r\nDay=2026-12-13\r\nHour=14:05:09\r\n";
    EXPECT_EQ(Slurp("v.ini"), expected);

    TIniFileSA ini(Path("v.ini"));
    EXPECT_EQ(ini.ReadString("S", "Text", ""), "Łódź, żółć = 5"_ansi);
    EXPECT_EQ(ini.ReadInteger("S", "Int", 0), -42);
    EXPECT_TRUE(ini.ReadBool("S", "Yes", false));
    EXPECT_FALSE(ini.ReadBool("S", "No", true));
    EXPECT_EQ(ini.ReadFloat("S", "Half", 0), 1.5);
    EXPECT_EQ(ini.ReadFloat("S", "Third", 0), 0.333333333333333);  // 15 digits are kept
    EXPECT_EQ(ini.ReadFloat("S", "Big", 0), 1e20);
    // Compared within 1e-8 of the unit rather than exactly, because the time of day comes back
    // from whole-second text into a floating fraction.
    EXPECT_NEAR(ini.ReadDateTime("S", "When", 0), when, 1e-8);
    EXPECT_EQ(ini.ReadDate("S", "Day", 0), EncodeDate(2026, 12, 13));
    EXPECT_NEAR(ini.ReadTime("S", "Hour", 0), EncodeTime(14, 5, 9, 0), 1e-9);
    // Reading alone leaves a freshly opened store unmodified.
    EXPECT_FALSE(ini.Modified());
}

TEST_F(IniFileTest, ValuesThatDoNotParseGiveTheDefault) {
    Put("bad.ini",
        "[S]\r\nhex=$1F\r\nhex0x=0x10\r\nword=abc\r\nempty=\r\ntrue=true\r\ntwo=2\r\nspace= 7\r\n"
        "float=1,5\r\ntwopoints=1,2.5\r\nnan=NAN\r\ninf=INF\r\nexp=2.5e-3\r\nday=2026-02-30\r\nlate=24:00:00\r\nshort=2026-1-2\r\n"
        "dayonly=2026-12-13\r\ntimeonly=10:20:30\r\n");
    TIniFileSA ini(Path("bad.ini"));
    // "$1F" reads as 31 and "0x10" as 16. A word, an empty value and a missing key each give back
    // whatever default was passed.
    const struct { const char* key; int def; int expected; } ints[] = {
        {"hex", 0, 31}, {"hex0x", 0, 16}, {"word", 7, 7}, {"empty", 8, 8}, {"missing", 9, 9}, {"two", 0, 2}};
    for (const auto& k : ints) EXPECT_EQ(ini.ReadInteger("S", k.key, k.def), k.expected) << k.key;
    // Each unreadable key is read with both defaults where it matters: "true" gives false with
    // false and true with true, so that text is not a bool here.
    const struct { const char* key; bool def; bool expected; } bools[] = {
        {"true", false, false}, {"true", true, true}, {"two", false, false}, {"word", true, true}, {"hex", true, true}};
    for (const auto& k : bools) EXPECT_EQ(ini.ReadBool("S", k.key, k.def), k.expected) << k.key;
    EXPECT_EQ(ini.ReadFloat("S", "float", -1), 1.5);  // a decimal comma, as stations wrote it
    // A comma and a point in one value is refused rather than guessed at.
    EXPECT_EQ(ini.ReadFloat("S", "twopoints", -1), -1);
    EXPECT_EQ(ini.ReadFloat("S", "nan", -1), -1);
    EXPECT_EQ(ini.ReadFloat("S", "inf", -1), -1);
    EXPECT_EQ(ini.ReadFloat("S", "exp", -1), 2.5e-3);
    EXPECT_EQ(ini.ReadFloat("S", "word", -1), -1);
    // The value is well formed but names a day that does not exist, so the default comes back.
    EXPECT_EQ(ini.ReadDate("S", "day", -1), -1);
    EXPECT_EQ(ini.ReadTime("S", "late", -1), -1);
    // Month and day must have two digits each. Unpadded text gives the default.
    EXPECT_EQ(ini.ReadDateTime("S", "short", -1), -1);
    // A full timestamp reader takes a date alone (as midnight) or a time alone. A date reader
    // refuses a time alone.
    EXPECT_EQ(ini.ReadDateTime("S", "dayonly", -1), EncodeDate(2026, 12, 13));
    EXPECT_NEAR(ini.ReadDateTime("S", "timeonly", -1), EncodeTime(10, 20, 30, 0), 1e-9);
    EXPECT_EQ(ini.ReadDate("S", "timeonly", -1), -1);
    // Values are untrimmed text.
    EXPECT_EQ(ini.ReadString("S", "space", ""), " 7");
    EXPECT_EQ(ini.ReadString("S", "missing", "def"), "def");
    EXPECT_EQ(ini.ReadString("Nope", "hex", "def"), "def");
}

// The same text in the encodings files come in: read alike; what is neither is named by its line.
TEST_F(IniFileTest, Utf8AndWindows1250FilesReadAlikeAndOtherBytesAreNamed) {
    using E = TIniFileSA::TEncoding;
    // The Windows-1250 form of the text. Every case below states its expected value in this
    // encoding.
    const std::string polish = "Łódź"_ansi.str();
    const struct {
        const char* name;
        std::string bytes;
        E encoding;
        int badLine;
        std::string value;  // of [S] T, in Windows-1250
    } cases[] = {
        {"ascii", "[S]\r\nT=Lodz\r\n", E::Ascii, 0, "Lodz"},
        {"cp1250", "[S]\r\nT=" + polish + "\r\n", E::Windows1250, 0, polish},
        {"utf8", "[S]\r\nT=\xC5\x81\xC3\xB3" "d\xC5\xBA\r\n", E::Utf8, 0, polish},
        {"utf8 bom", "\xEF\xBB\xBF[S]\r\nT=Lodz\r\n", E::Utf8, 0, "Lodz"},
        {"utf8 beyond cp1250", "[S]\r\nA=1\r\nT=\xE6\x97\xA5-\xF0\x9F\x98\x80\r\n", E::Utf8, 3, "?-?"},
        {"neither", "[S]\r\nA=1\nT=a\x81\r\n", E::Neither, 3, "a\x81"},
        {"broken utf8 is cp1250", "[S]\r\nT=\xC5\r\n", E::Windows1250, 0, "\xC5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A store with no file, filled straight from bytes by SetText, so each case is judged
        // without touching disk.
        TIniFileSA ini("", TIniFileSA::StartEmpty);
        ini.SetText(c.bytes);
        // The report gives the encoding the whole text was taken as, and the first line number not
        // in it (0 when every line is). Characters outside Windows-1250 read back as "?".
        EXPECT_EQ(ini.TextReport().Encoding, c.encoding);
        EXPECT_EQ(ini.TextReport().BadLine, c.badLine) << ini.TextReport().BadText.str();
        EXPECT_EQ(ini.ReadString("S", "T", "").str(), c.value);
    }
    TIniFileSA mixed("", TIniFileSA::StartEmpty);
    mixed.SetText("[S]\r\nA=1\r\nB=2\nC=3\r\n");
    EXPECT_EQ(mixed.TextReport().CrLfLines, 3);
    EXPECT_EQ(mixed.TextReport().OtherLines, 1);
    EXPECT_EQ(mixed.TextReport().FirstOtherLine, 3);
}

TEST_F(IniFileTest, TheReadLogNotesWhatEachReadFound) {
    TIniFileSA ini("", TIniFileSA::StartEmpty);
    ini.SetText("[S]\r\nN=12\r\nBad=1O1\r\nF=4,85\r\nB=2\r\n");
    std::vector<TIniFileSA::TKeyRead> log;
    // The store appends one entry per read to the caller's vector until given nullptr. The vector
    // must outlive the reads that log into it.
    ini.SetReadLog(&log);
    ini.ReadInteger("S", "N", 0);
    ini.ReadInteger("S", "Bad", 0);
    ini.ReadFloat("S", "F", 0);
    ini.ReadBool("S", "B", false);
    ini.ReadString("S", "Absent", "");
    ini.SetReadLog(nullptr);
    ini.ReadInteger("S", "N", 0);  // no longer noted
    ASSERT_EQ(log.size(), 5u);
    // "1O1" holds the letter O, so it is present but invalid. "4,85" is valid through the decimal
    // comma. "2" is not a valid bool. An absent key is logged with empty raw text.
    const struct { const char* ident; bool present, valid; const char* raw; } expected[] = {
        {"N", true, true, "12"}, {"Bad", true, false, "1O1"}, {"F", true, true, "4,85"}, {"B", true, false, "2"},
        {"Absent", false, false, ""}};
    for (std::size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(expected[i].ident);
        EXPECT_EQ(log[i].Ident, expected[i].ident);
        EXPECT_EQ(log[i].Present, expected[i].present);
        EXPECT_EQ(log[i].Valid, expected[i].valid);
        EXPECT_EQ(log[i].Raw, expected[i].raw);
    }
}

TEST_F(IniFileTest, FloatsUseAPointWhateverTheSeparator) {
    // DecimalSeparator is global state. It is put back before the last read, so that read proves
    // the file holds a point under the usual separator.
    const char saved = DecimalSeparator;
    DecimalSeparator = ',';
    {
        TIniFileSA ini(Path("f.ini"));
        ini.WriteFloat("S", "V", 2.25);
        EXPECT_EQ(ini.ReadString("S", "V", ""), "2.25");
        EXPECT_EQ(ini.ReadFloat("S", "V", 0), 2.25);
    }
    DecimalSeparator = saved;
    TIniFileSA ini(Path("f.ini"));
    EXPECT_EQ(ini.ReadFloat("S", "V", 0), 2.25);
}

TEST_F(IniFileTest, LookupsIgnoreCaseAndKeepTheFirstWrittenOrder) {
    {
        TIniFileSA ini(Path("o.ini"));
        ini.WriteString("Step1", "MeasNr", "1");
        ini.WriteString("Step1", "Name", "a");
        ini.WriteString("Step2", "Name", "b");
        ini.WriteString("STEP1", "measnr", "2");   // replaces in place, keeps the first spelling's place
        ini.WriteString("step1", "Extra", "x");    // a new key goes to the end of its section
        ini.WriteString("Step3", "Name", "c");     // a new section to the end of the file
    }
    // The key keeps its first place but takes the spelling of the later write. The section keeps
    // its first spelling. The new key ends its section, and the new section ends the file.
    EXPECT_EQ(Slurp("o.ini"), "[Step1]\r\nmeasnr=2\r\nName=a\r\nExtra=x\r\n[Step2]\r\nName=b\r\n[Step3]\r\nName=c\r\n");
    TIniFileSA ini(Path("o.ini"));
    EXPECT_EQ(ini.ReadString("step1", "MEASNR", ""), "2");
    EXPECT_EQ(ini.ReadInteger("sTeP1", "MeasNr", 0), 2);
    // Seeded with a stale entry to show that ReadSections replaces the list rather than appending
    // to it.
    std::vector<AnsiString> list = {"stale"};
    ini.ReadSections(list);
    EXPECT_EQ(list, (std::vector<AnsiString>{"Step1", "Step2", "Step3"}));
    ini.ReadSection("STEP1", list);
    EXPECT_EQ(list, (std::vector<AnsiString>{"measnr", "Name", "Extra"}));
    ini.ReadSectionValues("step1", list);
    EXPECT_EQ(list, (std::vector<AnsiString>{"measnr=2", "Name=a", "Extra=x"}));
    // An unknown section empties the list.
    ini.ReadSection("none", list);
    EXPECT_TRUE(list.empty());
}

TEST_F(IniFileTest, ReadingAcceptsHandMadeFiles) {
    // Lines before the first header, LF and CR line ends, blank lines, a value holding "=".
    Put("h.ini", "orphan=1\n[A]\nk=v=w\n\n[B]\rx=1\r\n[C]\r\nnoequals\r\n");
    TIniFileSA ini(Path("h.ini"));
    std::vector<AnsiString> list;
    ini.ReadSections(list);
    EXPECT_EQ(list, (std::vector<AnsiString>{"A", "B", "C"}));
    EXPECT_EQ(ini.ReadString("A", "k", ""), "v=w");
    EXPECT_EQ(ini.ReadString("B", "x", ""), "1");
    // The line before the first header belongs to no section, so it is not found under the first
    // section.
    EXPECT_EQ(ini.ReadString("A", "orphan", "none"), "none");
    // A line with no "=" is no key, so ReadSection skips it, yet ReadSectionValues still returns
    // it as a raw line.
    ini.ReadSection("C", list);
    EXPECT_TRUE(list.empty());
    ini.ReadSectionValues("C", list);
    EXPECT_EQ(list, (std::vector<AnsiString>{"noequals"}));
    ini.WriteString("B", "y", "2");
    ASSERT_TRUE(ini.UpdateFile());
    // After a save the header-less line and the blank line are gone, every line ends CR LF, and
    // the new key follows the old one in its section.
    EXPECT_EQ(Slurp("h.ini"), "[A]\r\nk=v=w\r\n[B]\r\nx=1\r\ny=2\r\n[C]\r\nnoequals\r\n");
}

TEST_F(IniFileTest, AStoreThatWasOnlyReadWritesNothing) {
    Put("r.ini", "[S]\nK=1\n");
    {
        TIniFileSA ini(Path("r.ini"));
        EXPECT_EQ(ini.ReadInteger("S", "K", 0), 1);
        std::vector<AnsiString> list;
        ini.ReadSections(list);
        ini.DeleteKey("S", "absent");
        ini.EraseSection("absent");
        // The file is removed while the store is still alive, so any write at destruction would
        // bring it back. Deleting an absent key or section does not count as a change.
        QFile::remove(QString::fromStdString(cwd.File("r.ini")));
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(cwd.File("r.ini"))));
    // A missing file is an empty store, and stays missing when nothing is written.
    { TIniFileSA ini(Path("missing.ini")); }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(cwd.File("missing.ini"))));
}

TEST_F(IniFileTest, EraseSectionDeleteKeyAndUpdateFile) {
    TIniFileSA ini(Path("e.ini"));
    ini.WriteString("A", "k1", "1");
    ini.WriteString("A", "k2", "2");
    ini.WriteString("B", "k", "b");
    ini.WriteString("C", "k", "c");
    // A successful save returns true and clears Modified.
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(Slurp("e.ini"), "[A]\r\nk1=1\r\nk2=2\r\n[B]\r\nk=b\r\n[C]\r\nk=c\r\n");
    ini.DeleteKey("a", "K1");
    ini.EraseSection("b");
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(ini.ReadString("A", "k2", ""), "2");
    EXPECT_EQ(ini.ReadString("C", "k", ""), "c");  // the index still finds sections after the erased one
    ini.WriteString("C", "k", "c2");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Slurp("e.ini"), "[A]\r\nk2=2\r\n[C]\r\nk=c2\r\n");
    // With a null stream the binary reader returns 0, and the binary writer leaves the store
    // unmodified.
    EXPECT_EQ(ini.ReadBinaryStream("A", "k2", nullptr), 0);
    ini.WriteBinaryStream("A", "k2", nullptr);
    EXPECT_FALSE(ini.Modified());
}

TEST_F(IniFileTest, ASaveThatCannotBeWrittenSaysSoAndKeepsTheChanges) {
    // The folder does not exist, so the save cannot create the file.
    TIniFileSA ini(AnsiString(cwd.File("no-such-folder/x.ini")));
    ini.WriteString("S", "K", "V");
    EXPECT_FALSE(ini.UpdateFile());
    EXPECT_TRUE(ini.Modified());
    // Pos returns 0 when the text is absent, so nonzero means the error text names the file.
    EXPECT_NE(ini.ErrorText().Pos("x.ini"), 0) << ini.ErrorText().ToUtf8();
    EXPECT_EQ(ini.ReadString("S", "K", ""), "V");
}

TEST_F(IniFileTest, ThereIsNoSectionCap) {
    {
        TIniFileSA ini(Path("big.ini"));
        // 1500 sections, each built by joining "Section" and its number. The read further down
        // also proves that section and key lookups ignore case.
        for (int s = 0; s < 1500; ++s) ini.WriteInteger("Section" + IntToStr(s), "Key", s);
    }
    TIniFileSA ini(Path("big.ini"));
    std::vector<AnsiString> list;
    ini.ReadSections(list);
    EXPECT_EQ(list.size(), 1500u);
    EXPECT_EQ(ini.ReadInteger("section1499", "key", -1), 1499);
}

// A process killed while it saves leaves either the old file or the new one, never a part.
TEST_F(IniFileTest, AnInterruptedSaveLeavesTheOldFile) {
    const std::string old = "[Old]\r\nKey=old value\r\n";
    std::string fresh;
    {
        // 400 sections of 40 keys each make a text large enough that a save takes long enough to
        // be killed part way through.
        TIniFileSA model(Path("model.ini"));
        for (int s = 0; s < 400; ++s)
            for (int k = 0; k < 40; ++k) model.WriteString("S" + IntToStr(s), "Key" + IntToStr(k), "value " + IntToStr(s * k));
        // GetText gives the exact bytes a save writes, which is what the file must equal if the
        // new version survives.
        fresh = model.GetText();
    }
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 12; ++round) {
        Put("p.ini", old);
        int saved[2];
        // The pipe lets the child tell the parent that its first save has finished.
        ASSERT_EQ(pipe(saved), 0);
        const pid_t child = fork();
        // The child never leaves this branch. It saves in a loop until the parent kills it.
        if (child == 0) {
            // Saves the big text over and over until killed; says when the first save is done.
            close(saved[0]);
            TIniFileSA ini(Path("p.ini"));
            ini.SetText(fresh);
            for (bool first = true;; first = false) {
                // The text already holds this value, so every save in the loop writes the same
                // bytes as the first.
                ini.WriteString("S1", "Key1", "value 1");
                ini.UpdateFile();
                // One byte is written only after the first save, and none after later saves.
                if (first) [[maybe_unused]] auto n = write(saved[1], "s", 1);
            }
        }
        ASSERT_GT(child, 0);
        close(saved[1]);
        // Odd rounds kill during a later save over a saved file, even ones early, during any
        // save (or before the first).
        if (round % 2) {
            char c;
            // Blocks until the child reports its first finished save.
            ASSERT_EQ(read(saved[0], &c, 1), 1);
        }
        // The wait before the kill grows by round: 500 µs in the first round, 17 ms in the last
        // (500 + 11 × 1500).
        usleep(static_cast<useconds_t>(500 + round * 1500));
        // SIGKILL cannot be caught, so the child is stopped wherever it happens to be in a save.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(saved[0]);
        const std::string now = Slurp("p.ini");
        // Anything but one of the two whole texts, such as a cut-off file, fails the round.
        ASSERT_TRUE(now == old || now == fresh) << "round " << round << ": " << now.size() << " bytes";
        (now == old ? sawOld : sawNew)++;
        // The surviving file is also reopened to show that it still parses and holds its own key.
        TIniFileSA check(Path("p.ini"));
        if (now == old) {
            EXPECT_EQ(check.ReadString("Old", "Key", ""), "old value");
        } else {
            EXPECT_EQ(check.ReadString("S1", "Key1", ""), "value 1");
        }
    }
    // The six odd rounds each wait for a finished save, and all later saves write the same text,
    // so each of them must leave the new file.
    EXPECT_GE(sawNew, 6);
}

}  // namespace
