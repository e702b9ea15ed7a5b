// The project checker: a file per rule that breaks it, the sample projects clean, strict loading,
// and the same project in the forms stations wrote it (decimal comma, UTF-8, Windows-1250).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <set>

#include "avr/TestProgramator.h"
#include "inifile/Inifilesa.h"
#include "instruments/TestFlukeV.h"
#include "instruments/TestVoiceDial.h"
#include "testing/TestBox.h"
#include "testing/TestDigitalOut.h"

using namespace lumora;

namespace {

// Returns an empty string when the file cannot be opened.
std::string Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}
// Truncates so the file holds exactly the given bytes.
void Write(const QString& path, const std::string& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}
// Converts a QString path into the AnsiString form the box and the voice dial take.
AnsiString A(const QString& s) { return AnsiString::FromQString(s); }

// One finding per line in the checker's own wording. An empty result means no findings, which is
// what the clean checks compare against.
std::string Lines(const TProjectFindings& findings) {
    std::string out;
    for (const TProjectFinding& f : findings) out += FindingLine(f).toStdString() + "\n";
    return out;
}
// Matches on the rule id. A nullptr section or key matches any.
bool Has(const TProjectFindings& findings, const char* rule, const char* section = nullptr, const char* key = nullptr) {
    return std::any_of(findings.begin(), findings.end(), [&](const TProjectFinding& f) {
        return std::string(f.Rule->Id) == rule && (!section || f.Section == section) && (!key || f.Key == key);
    });
}

// A small WAV file: a few PCM samples, enough to be played.
std::string Wav() {
    std::string w = "RIFF" + std::string(4, '\0') + "WAVEfmt ";
    // Little-endian, lowest byte first, as RIFF headers are.
    const auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) w += static_cast<char>(v >> (8 * i)); };
    const auto u16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) w += static_cast<char>(v >> (8 * i)); };
    // The fmt chunk is 16 bytes: PCM format 1, one channel, 8000 Hz, byte rate 16000 (8000 samples
    // × 2 bytes), block align 2, 16 bits per sample.
    u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
    w += "data";
    // A data chunk of 16 zero bytes, which is eight silent 16-bit samples.
    u32(16);
    w += std::string(16, '\0');
    return w;
}

}  // namespace

// A project of a supply measurement, a digital output, the programmer and a voice dial, saved by
// the sequencer beside its programmer project and with its voice files.
class ProjectCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString examples = LUMORA_EXAMPLES;
        ASSERT_TRUE(QFile::copy(examples + "/blink.avr", dir.filePath("blink.avr")));
        ASSERT_TRUE(QFile::copy(examples + "/blink.hex", dir.filePath("blink.hex")));
        ASSERT_TRUE(QDir(dir.path()).mkpath("voices/English"));
        // A file for each word the dial of "12" needs. Changing the number to "129" breaks it,
        // since no "9" file exists.
        for (const char* word : {"dn", "1", "2", "d"}) Write(dir.filePath(QString("voices/English/%1.wav").arg(word)), Wav());
        // The voice folder is static and shared, so TearDown clears it and later tests do not
        // inherit this one.
        TTestVoiceDial::SetVoiceFolder(A(dir.filePath("voices")));

        TTestBox box;
        box.SetProjectName("Zasilanie 5V");
        box.Add(TTestFlukeV::Code);
        box.Add(TTestDigitalOut::Code);
        box.Add(TTestProgramator::Code);
        box.Add(TTestVoiceDial::Code);
        auto* meter = static_cast<TTestFlukeV*>(box.Get(1));
        meter->SetMin(4.85);
        meter->SetMax(5.15);
        // A bare name that the project resolves beside its own file. This is why the break rows
        // copy the blink files next to the checked path.
        static_cast<TTestProgramator*>(box.Get(3))->SetNazwaProjektu("blink.avr");
        auto* dial = static_cast<TTestVoiceDial*>(box.Get(4));
        dial->SetValue(0);
        dial->SetToDial("12");
        // The saved bytes become the reference text that every break row edits.
        ASSERT_TRUE(box.Save(A(Project())));
        good = Bytes(Project());
        ASSERT_FALSE(good.empty());
    }
    void TearDown() override { TTestVoiceDial::SetVoiceFolder(AnsiString()); }

    QString Project() const { return dir.filePath("supply.kvt"); }
    // Checks an edited copy of the good text as if it sat at the given name in the test folder. No
    // file is written.
    TProjectFindings CheckWith(const std::function<void(std::string&)>& change, const char* name = "supply.kvt") {
        std::string text = good;
        change(text);
        return TTestBox::CheckText(text, A(dir.filePath(name)));
    }
    // The text with the first `from` (after `after`) replaced by `to`.
    static void Replace(std::string& text, const std::string& from, const std::string& to, const std::string& after = "") {
        // Searching starts at the first occurrence of `after`, or at the start when `after` is
        // empty.
        const std::size_t start = after.empty() ? 0 : text.find(after);
        ASSERT_NE(start, std::string::npos) << after;
        const std::size_t at = text.find(from, start);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }

    QTemporaryDir dir;
    std::string good;
};

TEST_F(ProjectCheckTest, TheSampleProjectsAndAFreshlySavedOneAreClean) {
    EXPECT_EQ(Lines(TTestBox::CheckFile(A(Project()))), "");
#ifdef LUMORA_VOICES_DIR
    TTestVoiceDial::SetVoiceFolder(AnsiString(LUMORA_VOICES_DIR));
#endif
    // Both project forms in the examples folder are checked.
    for (const QString& name : QDir(LUMORA_EXAMPLES).entryList({"*.kvt", "*.tkvt"}, QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
#ifndef LUMORA_VOICES_DIR
        // Without real voice files the voice-dial sample cannot find its words, so it is skipped.
        if (name == "voice-dial.kvt") continue;
#endif
        EXPECT_EQ(Lines(TTestBox::CheckFile(A(QString(LUMORA_EXAMPLES "/") + name))), "");
    }
}


// One row per rule: a change to the good project (or to the files beside it) that breaks it, and
// where the finding must point.
struct TBreak {
    const char* Rule;
    const char* Section;  // nullptr: anywhere
    const char* Key;
    std::function<void(std::string&)> Text;
    // Runs on a fresh folder holding copies of the blink files, to break a file the project
    // depends on.
    std::function<void(const QTemporaryDir&)> Files = {};
    // The name the text is checked under. One row breaks only by naming the file "supply.tkvt".
    const char* Name = "supply.kvt";
};

TEST_F(ProjectCheckTest, EveryRuleFindsAFileThatBreaksIt) {
    using S = std::string;
    // Turns one replacement into a row's text change. R("", "") replaces nothing at the start, for
    // rows that break only files or the name.
    const auto R = [](S from, S to, S after = "") { return [=](S& t) { Replace(t, from, to, after); }; };
    // Examples of breaks: a misspelt header loses Measurement2, MeasNr=3 leaves Measurement4
    // beyond the count, Min=5.2 lies above Max=5.15, and "1O1" holds a letter O.
    const std::vector<TBreak> breaks = {
        {"encoding", nullptr, nullptr, R("ProjectName=Zasilanie 5V", "ProjectName=Zasilanie 5V\x81")},
        {"encoding", nullptr, nullptr, R("ProjectName=Zasilanie 5V", "ProjectName=\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x98\x80")},
        {"line-ends", nullptr, nullptr, R("\r\n", "\n")},
        {"no-steps", "General", "MeasNr", R("MeasNr=4", "MeasNr=0")},
        {"no-steps", "General", "MeasNr", R("MeasNr=4\r\n", "")},
        {"too-many-steps", "General", "MeasNr", R("MeasNr=4", "MeasNr=2000")},
        {"missing-step", "Measurement2", nullptr, R("[Measurement2]", "[Measurment2]")},
        {"extra-step", "Measurement4", nullptr, R("MeasNr=4", "MeasNr=3")},
        {"duplicate-section", "Measurement1", nullptr, [](S& t) { t += "[Measurement1]\r\nID=100\r\n"; }},
        {"unknown-section", "Ustawienia", nullptr, [](S& t) { t += "[Ustawienia]\r\nA=1\r\n"; }},
        {"unknown-type", "Measurement2", "ID", R("ID=113", "ID=199")},
        {"unknown-type", "Measurement2", "ID", R("ID=113", "ID=1O1")},
        {"unknown-type", "Measurement2", "ID", R("ID=113\r\n", "")},
        {"type-mismatch", "Measurement2", "ModuleName", R("ModuleName=DigitalOut (C) 113", "ModuleName=Fluke V (V?) 101")},
        {"not-a-number", "Measurement1", "Min", R("Min=4.85", "Min=4.85 V")},
        {"not-a-number", "Measurement2", "Wartosc", R("Wartosc=", "Wartosc=x", "[Measurement2]")},
        {"not-a-number", "General", "StopOnError", R("StopOnError=1", "StopOnError=tak")},
        {"clamped", "Measurement1", "Range", R("Range=0", "Range=9", "[Measurement1]")},
        {"clamped", "Measurement1", "Priority", R("Priority=0", "Priority=-4", "[Measurement1]")},
        {"limits", "Measurement1", "Min", R("Min=4.85", "Min=5.2")},
        {"long-wait", "Measurement1", "Wait", R("Wait=0", "Wait=700000", "[Measurement1]")},
        {"unknown-key", "Measurement1", "Mni", R("[Measurement1]\r\n", "[Measurement1]\r\nMni=4.85\r\n")},
        {"missing-file", "Measurement3", nullptr, R("NazwaProjektu=blink.avr", "NazwaProjektu=other.avr")},
        {"missing-file", "Measurement3", nullptr, R("", ""), [](const QTemporaryDir& d) { QFile::remove(d.filePath("blink.hex")); }},
        {"missing-file", "Measurement3", nullptr, R("", ""),
         [](const QTemporaryDir& d) {
             S avr = Bytes(d.filePath("blink.avr"));
             // The programmer project's CRC value is given a leading 1. The finding still lands on
             // the programmer step as a missing file.
             Replace(avr, "CRC=", "CRC=1");
             Write(d.filePath("blink.avr"), avr);
         }},
        {"missing-file", "Measurement4", nullptr, R("ToDial=12", "ToDial=129")},
        {"file-kind", "General", nullptr, R("", ""), {}, "supply.tkvt"},
    };
    // Collects each rule some row triggered, so the final loop can demand a row for every rule the
    // checker knows.
    std::set<std::string> covered;
    for (const TBreak& b : breaks) {
        SCOPED_TRACE(std::string(b.Rule) + " " + (b.Section ? b.Section : "") + " " + (b.Key ? b.Key : ""));
        const TCheckRule* rule = ProjectCheckRule(b.Rule);
        ASSERT_NE(rule, nullptr);
        // A fresh folder per row, so one row's file damage cannot reach the next.
        QTemporaryDir files;
        for (const char* f : {"blink.avr", "blink.hex"}) ASSERT_TRUE(QFile::copy(dir.filePath(f), files.filePath(f)));
        if (b.Files) b.Files(files);
        std::string text = good;
        b.Text(text);
        // The path lies in that row's folder, so relative names resolve against its copies.
        const TProjectFindings found = TTestBox::CheckText(text, A(files.filePath(b.Name)));
        EXPECT_TRUE(Has(found, b.Rule, b.Section, b.Key)) << Lines(found);
        // An error stops the project; a warning alone does not.
        EXPECT_EQ(HasErrors(found), rule->Severity == TSeverity::Error) << Lines(found);
        covered.insert(b.Rule);
    }
    // A missing file is the one rule a text cannot break.
    const TProjectFindings none = TTestBox::CheckFile(A(dir.filePath("none.kvt")));
    EXPECT_TRUE(Has(none, "unreadable")) << Lines(none);
    covered.insert("unreadable");
    for (const TCheckRule& r : ProjectCheckRules()) EXPECT_TRUE(covered.count(r.Id)) << "no file breaks " << r.Id;
}

TEST_F(ProjectCheckTest, FindingsNameTheFileSectionKeyAndQuoteTheText) {
    std::string text = good;
    // An escape byte in the value is quoted in the finding as "\e", not passed through raw.
    Replace(text, "Min=4.85", "Min=\x1b[31m");
    const TProjectFindings found = TTestBox::CheckText(text, A(Project()));
    ASSERT_EQ(found.size(), 1u) << Lines(found);
    EXPECT_EQ(FindingLine(found[0]).toStdString(),
              Project().toStdString() +
                  ": [Measurement1] Min: error: Min=\"\\e[31m\" is not a number: it would be read as its default (not-a-number)");
}

TEST_F(ProjectCheckTest, StrictLoadRefusesAnErrorAndKeepsTheProjectLoaded) {
    TTestBox box;
    ASSERT_TRUE(box.LoadStrict(A(Project())));
    EXPECT_TRUE(box.Findings().empty());
    ASSERT_EQ(box.Count(), 4);

    std::string text = good;
    Replace(text, "ID=113", "ID=199");
    Write(dir.filePath("bad.kvt"), text);
    // The strict load refuses the file but keeps the four steps already loaded, and the error text
    // quotes the offending line.
    EXPECT_FALSE(box.LoadStrict(A(dir.filePath("bad.kvt"))));
    EXPECT_TRUE(Has(box.Findings(), "unknown-type"));
    EXPECT_NE(box.LastFileError().str().find("ID=199"), std::string::npos) << box.LastFileError().str();
    EXPECT_EQ(box.Count(), 4);  // what was loaded stays
    EXPECT_EQ(box.Get(2)->Identyfikator(), TTestDigitalOut::Code);

    // A warning alone loads.
    text = good;
    Replace(text, "[Measurement1]\r\n", "[Measurement1]\r\nMni=4.85\r\n");
    Write(dir.filePath("warned.kvt"), text);
    // A warning-only finding still loads, and the finding stays readable from the box.
    EXPECT_TRUE(box.LoadStrict(A(dir.filePath("warned.kvt"))));
    EXPECT_TRUE(Has(box.Findings(), "unknown-key"));

    // The default load keeps its old way, and the checker judges what is loaded.
    EXPECT_TRUE(box.Load(A(dir.filePath("bad.kvt"))));
    EXPECT_TRUE(Has(box.Check(), "unknown-type", "Measurement2", "ID"));
}

TEST_F(ProjectCheckTest, ALoadedProjectIsCheckedAsItWouldBeSaved) {
    TTestBox box;
    ASSERT_TRUE(box.Load(A(Project())));
    EXPECT_EQ(Lines(box.Check()), "");
    // Check judges the steps as they stand in memory: Min 6 above Max 5.15 breaks the limits rule,
    // and gone.avr is missing.
    static_cast<TTestFlukeV*>(box.Get(1))->SetMin(6);
    static_cast<TTestProgramator*>(box.Get(3))->SetNazwaProjektu("gone.avr");
    const TProjectFindings found = box.Check();
    EXPECT_TRUE(Has(found, "limits", "Measurement1")) << Lines(found);
    EXPECT_TRUE(Has(found, "missing-file", "Measurement3")) << Lines(found);
}

TEST_F(ProjectCheckTest, DecimalCommaUtf8AndWindows1250FormsLoadToTheSameSteps) {
    // The Windows-1250 file as the sequencer writes it, with Polish text in it.
    TTestBox box;
    ASSERT_TRUE(box.Load(A(Project())));
    // Non-ASCII text makes the Windows-1250 bytes differ from their UTF-8 form, which the next
    // assertions rely on.
    box.Get(1)->SetNazwaPolska1("Napięcie zasilania"_ansi);
    box.SetProjectName("Płytka zasilacza"_ansi);
    ASSERT_TRUE(box.Save(A(dir.filePath("cp1250.kvt"))));
    const std::string cp1250 = Bytes(dir.filePath("cp1250.kvt"));
    std::string comma = cp1250;
    // Only the two limit values change, to the decimal comma.
    Replace(comma, "Min=4.85", "Min=4,85");
    Replace(comma, "Max=5.15", "Max=5,15");
    const std::string utf8 = AnsiString(cp1250).ToUtf8();
    ASSERT_NE(utf8, cp1250);
    const std::string bom = "\xEF\xBB\xBF" + utf8;

    for (const auto& [name, bytes] : std::vector<std::pair<QString, std::string>>{
             {"comma.kvt", comma}, {"utf8.kvt", utf8}, {"bom.kvt", bom}}) {
        SCOPED_TRACE(name.toStdString());
        Write(dir.filePath(name), bytes);
        EXPECT_EQ(Lines(TTestBox::CheckFile(A(dir.filePath(name)))), "");
        TTestBox loaded;
        ASSERT_TRUE(loaded.Load(A(dir.filePath(name))));
        EXPECT_EQ(loaded.ProjectName(), "Płytka zasilacza"_ansi);
        EXPECT_DOUBLE_EQ(static_cast<TTestFlukeV*>(loaded.Get(1))->Od(), 4.85);
        // Saved again, it is the Windows-1250 file to the byte.
        ASSERT_TRUE(loaded.Save(A(dir.filePath("again-" + name))));
        // Each form saves back to the Windows-1250 bytes with points, whatever form it was read
        // from.
        EXPECT_EQ(Bytes(dir.filePath("again-" + name)), cp1250);
    }
}
