// A host with no Qt application at all (a service, a command-line runner): the sequencer runs,
// and whatever would need a dialog or fonts answers as refused instead of aborting the program.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "core/Pty.h"
#include "platform/Palette.h"
#include "serial/LineCom.h"
#include "testing/Test.h"
#include "testing/TestBox.h"

using namespace lumora;

TEST(SequencerWithoutApplicationTest, RunsAndRefusesWhatNeedsAScreen) {
    QTemporaryDir dir;
    sim::TPty pty;
    pty.MapToCom(5);
    TLineCom port;
    ASSERT_EQ(port.Open("COM5"), 1);
    TTestBox box;
    box.Add(100);
    box.Add(100);
    ASSERT_TRUE(box.Go(&port));
    EXPECT_TRUE(box.OK());
    // No project name and no settings dialog to ask for one: the save is refused.
    const AnsiString path(dir.filePath("p.kvt").toStdString());
    EXPECT_FALSE(box.Save(path));
    EXPECT_EQ(box.Setting(), 2);
    box.SetProjectName("P");
    EXPECT_TRUE(box.Save(path));
    TTestBox back;
    EXPECT_TRUE(back.Load(path));
    EXPECT_EQ(back.Count(), 2);
    // No fonts without a GUI application: no report, and no abort.
    EXPECT_FALSE(box.SaveReportPdf(AnsiString(dir.filePath("r.pdf").toStdString())));
    EXPECT_FALSE(box.PrintPages(nullptr));
    EXPECT_FALSE(box.PrintPreview());
    EXPECT_TRUE(box.Get(1)->DisplayEdit());
}

TEST(SequencerWithoutApplicationTest, TheLibrarysStepsNeedNoRegistration) {
    // This host never calls RegisterAll: the palette is empty, the factory is not.
    EXPECT_TRUE(TPalette::Instance().Pages().empty());
    for (int code = TTest::FirstNumer() + 1; code <= TTest::LastNumer(); ++code) {
        if (code >= 105 && code <= 108) continue;  // codes without a class of their own
        SCOPED_TRACE(code);
        TTestBox box;
        std::unique_ptr<TTest> step(box.Create(code));
        EXPECT_NE(step->metaObject(), &TTest::staticMetaObject);
        EXPECT_EQ(step->Identyfikator(), code);
    }
    // A loaded project gets its own step classes too.
    TTestBox box;
    ASSERT_TRUE(box.Load(AnsiString(LUMORA_EXAMPLES "/tester-steps.kvt")));
    ASSERT_EQ(box.Count(), 14);
    EXPECT_STREQ(box.Get(12)->metaObject()->className(), "lumora::TTestDigitalIn");
}
