// Project and template files: the layout to the byte, backups, templates by extension, what a
// load does with missing or hostile content, and saves that cannot be made.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "StepFixture.h"
#include "TestSupport.h"
#include "platform/Application.h"
#include "testing/Test.h"
#include "testing/TestBox.h"
#include "util/Unitid.h"

using namespace lumora;
using namespace lumora::test;

namespace {

// Reads the whole file as bytes, or returns "<missing>" when it cannot be opened, so comparing an
// absent file with an empty one fails.
std::string Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}
// Replaces the file's contents. A failed open returns from this helper only: the calling test
// carries on and fails later on the content it expected.
void Write(const QString& path, const std::string& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}
// Fixture files are looked up under the LUMORA_TEST_DATA directory.
QString Data(const char* name) { return QString(LUMORA_TEST_DATA) + "/" + name; }
// Paths reach the box through the local 8-bit encoding, so a non-ASCII temporary path arrives the
// way the platform spells it.
AnsiString A(const QString& s) { return AnsiString(s.toLocal8Bit().toStdString()); }

// Each test gets its own temporary directory, removed afterwards, and an empty box, so no file or
// step carries over from another test.
class ProjectFileTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    TTestBox box;
};

TEST_F(ProjectFileTest, ProjectAndTemplateFilesKeepTheirLayoutToTheByte) {
    const QString project = Path("p.kvt");
    ASSERT_TRUE(QFile::copy(Data("two_steps.kvt"), project));
    std::vector<std::pair<int, int>> progress;
    box.OnEventProgress = [&](TObject*, int i, int n) { progress.emplace_back(i, n); };
    ASSERT_TRUE(box.Load(A(project)));
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{2, 2}}));  // loading reports from the second step
    ASSERT_EQ(box.Count(), 2);
    EXPECT_EQ(box.ProjectName(), "Zasilacz 12V");
    EXPECT_EQ(box.CycleTime(), 61500);
    EXPECT_EQ(box.DateTimeString(), "2026-03-14 09:26:53");
    EXPECT_EQ(box.Get(1)->NazwaPolska1(), "Napięcie"_ansi);
    EXPECT_TRUE(box.Get(1)->Result());  // a loaded project shows its last verdicts
    EXPECT_EQ(box.Get(1)->Identification()->Nazwa(), "SIMTRON");
    EXPECT_EQ(box.Get(2)->Identyfikator(), 108);  // no class for the code: its keys are kept
    // Each loaded step records the project's directory, ending in a slash, as its project path.
    for (int i = 1; i <= 2; ++i) EXPECT_EQ(box.Get(i)->CurrentProjektPath(), A(dir.path() + "/"));

    // Saved again: the same bytes, the old file kept as the backup.
    progress.clear();
    ASSERT_TRUE(box.Save(A(project)));
    // The project was copied byte for byte from the fixture, so both the rewritten file and its
    // backup must equal the fixture.
    EXPECT_EQ(Bytes(project), Bytes(Data("two_steps.kvt")));
    EXPECT_EQ(Bytes(project + ".bak"), Bytes(Data("two_steps.kvt")));
    // Saving reports every step, 1 of 2 and then 2 of 2, while loading reported only the last.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));

    // The template of the same project: no run data, results written as 0, no identities.
    ASSERT_TRUE(box.SaveTemplate(A(Path("p.tkvt"))));
    EXPECT_EQ(Bytes(Path("p.tkvt")), Bytes(Data("two_steps.tkvt")));
    // Save routes a name ending in ".tkvt" to the template, and reads it back as one.
    ASSERT_TRUE(box.Save(A(Path("q.tkvt"))));
    EXPECT_EQ(Bytes(Path("q.tkvt")), Bytes(Data("two_steps.tkvt")));
    TTestBox t;
    ASSERT_TRUE(t.LoadTemplate(A(Path("q.tkvt"))));
    EXPECT_FALSE(t.Get(1)->Result());
    // A loaded template gives the step the default unit ID and the box the default header font and
    // a cycle time of 0.
    EXPECT_EQ(t.Get(1)->Identification()->FID(), TUnitID::DefaultID);
    EXPECT_EQ(t.CzcionkaNaglowka()->Name(), "MS Sans Serif");
    EXPECT_EQ(t.CycleTime(), 0);
}

// The folder's name ends in ".tkvt.d" but the file's in ".kvt": the cycle time and unit ID keys,
// which templates do not write, show that a project was written.
TEST_F(ProjectFileTest, OnlyTheFileNamesExtensionMakesATemplate) {
    box.SetProjectName("P");
    box.Add(100);
    ASSERT_TRUE(QDir(dir.path()).mkdir("x.tkvt.d"));
    const QString project = Path("x.tkvt.d/p.kvt");
    ASSERT_TRUE(box.Save(A(project)));
    EXPECT_NE(Bytes(project).find("CykleTime="), std::string::npos);
    EXPECT_NE(Bytes(project).find("Unit_ID="), std::string::npos);
}

TEST_F(ProjectFileTest, AbsentOrDamagedContentLoadsSafely) {
    const struct {
        const char* name;
        std::string text;
        bool loads;
        int steps;
        const char* projectName;
    } cases[] = {
        {"missing file", "", false, 0, "p.kvt"},
        {"no steps", "[General]\r\nMeasNr=0\r\nProjectName=X\r\n", false, 0, "X"},
        {"missing sections", "[General]\r\nMeasNr=3\r\n", true, 3, "p.kvt"},
        {"claims far too many", "[General]\r\nMeasNr=2147483647\r\n[Measurement1]\r\nID=113\r\n", true, TTestBox::MaxSteps,
         "p.kvt"},
        {"negative count", "[General]\r\nMeasNr=-5\r\n", false, 0, "p.kvt"},
        {"garbage", "\x01\x02[[[\r\n=\r\n[General\r\nMeasNr=x\r\n", false, 0, "p.kvt"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const QString path = Path("p.kvt");
        // Removed before every case, so "missing file" finds nothing and every other case starts
        // from its own text alone.
        QFile::remove(path);
        if (!k.text.empty()) Write(path, k.text);
        // Set before every load, so an empty serial number afterwards shows the load cleared it,
        // even when it fails.
        box.SetNumerSeryjny("left over");
        const auto t0 = TickCount64();
        EXPECT_EQ(box.Load(A(path)), k.loads);
        // Each load must finish within two seconds, including the case that claims 2147483647
        // steps and is capped at MaxSteps.
        EXPECT_LT(TickCount64() - t0, 2000);
        EXPECT_EQ(box.Count(), k.steps);
        EXPECT_EQ(box.NumerSeryjny(), "");  // cleared first, whatever the file
        // Where the file names no project, the project name falls back to the file's name,
        // "p.kvt".
        if (k.steps) {
            EXPECT_EQ(box.ProjectName(), k.projectName);
            // A step without a section is a base step with the base defaults.
            EXPECT_EQ(box.Get(box.Count())->Identyfikator(), 100);
            EXPECT_EQ(box.Get(box.Count())->Opoznienie1(), 100);
        }
    }
}

TEST_F(ProjectFileTest, ValuesWithLineBreaksStayOnOneLine) {
    // The name tries to start a new General section with a count of 99. Reading back a single step
    // with spaces in place of the breaks shows the value stayed on its line.
    box.SetProjectName("P\r\n[General]\r\nMeasNr=99");
    box.Add(100);
    box.Get(1)->SetKomunikat("a\nb\rc");
    const QString path = Path("p.kvt");
    ASSERT_TRUE(box.Save(A(path)));
    TTestBox back;
    ASSERT_TRUE(back.Load(A(path)));
    EXPECT_EQ(back.Count(), 1);
    EXPECT_EQ(back.ProjectName(), "P [General] MeasNr=99");
    EXPECT_EQ(back.Get(1)->Komunikat(), "a b c");
}

TEST_F(ProjectFileTest, ARefusedSaveLeavesTheFileAlone) {
    const QString path = Path("p.kvt");
    Write(path, "old\r\n");
    box.Add(100);
    // No project name and nobody to fill in the settings dialog.
    EXPECT_FALSE(box.Save(A(path)));
    // A name, but the serial number prompt is cancelled.
    box.SetProjectName("P");
    box.SetPromptSerialNr(true);
    EXPECT_FALSE(box.Save(A(path)));
    EXPECT_EQ(Bytes(path), "old\r\n");
    // The cancelled prompt stopped the save before any backup was made and before the old bytes
    // were touched.
    EXPECT_FALSE(QFile::exists(path + ".bak"));
    // A cancelled file dialog.
    EXPECT_FALSE(box.Save(""));
    EXPECT_EQ(ScriptedPrompt().History().back().caption, "Zapisz jako");
    EXPECT_EQ(ScriptedPrompt().History().back().text,
              "Brimsel files(*.kvt)|*.kvt|Brimsel template files(*.tkvt)|*.tkvt|All files (*.*)|*.*");
    // More steps than a file can hold.
    box.SetPromptSerialNr(false);
    // With the step added earlier, this makes MaxSteps + 1 steps, one more than a file holds. The
    // refusal shows exactly one message and writes nothing.
    for (int i = 0; i < TTestBox::MaxSteps; ++i) box.Add(100);
    ScriptedPrompt().ClearHistory();
    EXPECT_FALSE(box.Save(A(path)));
    EXPECT_EQ(Bytes(path), "old\r\n");
    EXPECT_EQ(ScriptedPrompt().Messages().size(), 1u);
    box.Delete(1);
    EXPECT_TRUE(box.Save(A(path)));  // exactly the most a file holds
    TTestBox back;
    ASSERT_TRUE(back.Load(A(path)));
    EXPECT_EQ(back.Count(), TTestBox::MaxSteps);
}

TEST_F(ProjectFileTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
    box.SetProjectName("P");
    box.Add(100);
    const QString path = Path("p.kvt");
    ASSERT_TRUE(box.Save(A(path)));
    const std::string old = Bytes(path);
    // Forty more steps make the new file clearly larger than the saved one, so the size limit
    // below must cut the write short.
    for (int i = 0; i < 40; ++i) box.Add(100);

    // Root ignores directory permissions, so the read-only case runs only for other users. Write
    // access is restored afterwards so the size-limit case and the cleanup can write.
    if (geteuid() != 0) {
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_FALSE(box.Save(A(path)));
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(Bytes(path), old);
    }
    // A full disk (permissions do not stop root): files may not grow past the old file's size.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = old.size() + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved40 = box.Save(A(path));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved40);
    EXPECT_FALSE(box.LastFileError().IsEmpty());
    EXPECT_EQ(Bytes(path), old);
    TTestBox back;
    // The old one-step project must still load whole after the failed save.
    ASSERT_TRUE(back.Load(A(path)));
    EXPECT_EQ(back.Count(), 1);
}

TEST_F(ProjectFileTest, BackupReplacesTheOlderBackup) {
    const QString path = Path("p.kvt");
    Write(path, "second\r\n");
    Write(path + ".bak", "first\r\n");
    box.SetProjectName("P");
    box.Add(100);
    // The existing backup "first" is overwritten with the previous project "second", so only one
    // backup generation is kept.
    ASSERT_TRUE(box.Save(A(path)));
    EXPECT_EQ(Bytes(path + ".bak"), "second\r\n");
}

TEST_F(ProjectFileTest, ShrinkingAProjectLeavesNoStaleSections) {
    box.SetProjectName("P");
    for (int i = 0; i < 5; ++i) box.Add(100);
    const QString path = Path("p.kvt");
    ASSERT_TRUE(box.Save(A(path)));
    box.Delete(5);
    box.Delete(4);
    box.Delete(3);
    ASSERT_TRUE(box.Save(A(path)));
    // The save after deleting steps 5, 4 and 3 rewrites the file, so no section of a deleted step
    // survives.
    EXPECT_EQ(Bytes(path).find("[Measurement3]"), std::string::npos);
}

TEST_F(ProjectFileTest, TemplateAskingForTheAcceptorTwice) {
    const QString path = Path("t.tkvt");
    // PromptACK=1 makes the template load ask for the acceptor. Each case queues one answer per
    // question, so two successful answers mean two questions.
    Write(path, "[General]\r\nMeasNr=2\r\nProjectName=T\r\nPromptACK=1\r\n[Header]\r\nName=Arial\r\n");
    const struct {
        std::vector<std::optional<AnsiString>> answers;
        bool loads;
        int steps;
    } cases[] = {
        {{AnsiString("Anna"), AnsiString("Anna")}, true, 2},
        {{AnsiString("Anna"), std::nullopt}, false, 0},  // the second question cancelled
        {{std::nullopt}, false, 0},
    };
    // The same box is reused. A cancelled question fails the load and leaves no steps, even right
    // after a successful load.
    for (const auto& k : cases) {
        for (const auto& a : k.answers) ScriptedPrompt().QueueInput(a);
        ScriptedPrompt().ClearHistory();
        EXPECT_EQ(box.LoadTemplate(A(path)), k.loads);
        EXPECT_EQ(box.Count(), k.steps);
        EXPECT_EQ(ScriptedPrompt().History().size(), k.answers.size());
        EXPECT_EQ(ScriptedPrompt().History()[0].caption, "Akceptujacy");
    }
    // Template fonts: what the file says, else the defaults.
    ScriptedPrompt().QueueInput(AnsiString("A"));
    ScriptedPrompt().QueueInput(AnsiString("A"));
    ASSERT_TRUE(box.LoadTemplate(A(path)));
    EXPECT_EQ(box.CzcionkaNaglowka()->Name(), "Arial");
    EXPECT_EQ(box.CzcionkaNaglowka()->Size(), 10);
    EXPECT_EQ(box.CzcionkaStopki()->Name(), "Times New Roman");
    EXPECT_EQ(box.CzcionkaStopki()->Charset(), 1);
}

TEST_F(ProjectFileTest, AnEmptyProjectNameBecomesTheFileName) {
    const QString path = Path("Zasilacz.kvt");
    Write(path, "[General]\r\nMeasNr=1\r\n");
    // With no ProjectName key, the project is named after the file, extension included.
    ASSERT_TRUE(box.Load(A(path)));
    EXPECT_EQ(box.ProjectName(), "Zasilacz.kvt");
}

}  // namespace
