// File names from any system, date texts, and the form kit the edit dialogs are built with.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "TestSupport.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/Forms.h"

using namespace lumora;
using namespace lumora::test;

namespace {

// Each case gives a name and the folder, file and extension expected from it. Both slash kinds
// count as separators, and the extension comes from the last dot of the file part only, so
// "/x.tkvt.d/p" has none. An empty name gives three empty parts.
TEST(FileNameTest, FoldersOfEitherSystemAreTakenApart) {
    const struct {
        const char* name;
        const char* path;
        const char* file;
        const char* ext;
    } cases[] = {
        {"/home/st/p.kvt", "/home/st/", "p.kvt", ".kvt"},
        {"C:\\Projekty\\zas.avr", "C:\\Projekty\\", "zas.avr", ".avr"},
        {"d\\e/f.hex", "d\\e/", "f.hex", ".hex"},
        {"p.kvt.bak", "", "p.kvt.bak", ".bak"},
        {"/x.tkvt.d/p", "/x.tkvt.d/", "p", ""},
        {"", "", "", ""},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(ExtractFilePath(k.name), k.path) << k.name;
        EXPECT_EQ(ExtractFileName(k.name), k.file) << k.name;
        EXPECT_EQ(ExtractFileExt(k.name), k.ext) << k.name;
    }
    // A forward slash is added when the text has no trailing separator, and a trailing backslash
    // is kept as it is.
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\a\\"), "C:\\a\\");
}

TEST(FileNameTest, CopyRenameDelete) {
    // The files a, b and c are made under relative names, and cwd.Path() names the folder checked
    // for writing at the end.
    TTempCwd cwd;
    EXPECT_FALSE(FileExists("a"));
    // Copying a missing source reports failure and makes no b.
    EXPECT_FALSE(CopyFile("a", "b"));
    {
        QFile f("a");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Non-ASCII bytes and a CR LF ending let the read-back below show that copy and rename
        // keep the bytes unchanged.
        f.write("zawartość\r\n");
    }
    ASSERT_TRUE(CopyFile("a", "b"));
    EXPECT_TRUE(FileExists("b"));
    EXPECT_TRUE(RenameFile("b", "c"));
    EXPECT_FALSE(FileExists("b"));
    QFile c("c");
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    EXPECT_EQ(c.readAll(), QByteArray("zawartość\r\n"));
    EXPECT_TRUE(DeleteFile("c"));
    EXPECT_FALSE(FileExists("."));  // a folder is not a file
    EXPECT_TRUE(FolderWritable(AnsiString(cwd.Path())));
}

TEST(DateTextTest, FixedFormatsWhateverTheLocale) {
    // Adding EncodeTime to EncodeDate gives one moment, as days with the time of day as the
    // fraction.
    const TDateTime t = EncodeDate(2026, 3, 4) + EncodeTime(5, 6, 7, 0);
    EXPECT_EQ(DateToStr(t), "2026-03-04");
    EXPECT_EQ(TimeToStr(t), "05:06:07");
    EXPECT_EQ(DateTimeToStr(t), "2026-03-04 05:06:07");
}

TEST(FormKitTest, ControlsAreFoundByNameAndBehave) {
    TForm form;
    int clicks = 0;
    auto* edit = forms::LabeledEdit(&form, "Numer", 8, 24, 100, "Numer");
    // DigitsOnly drops every non-digit, from typed keys and from text that is set alike.
    forms::FilterKeys(edit, forms::DigitsOnly);
    auto* check = forms::CheckBox(&form, "Trzy stany", 8, 60, 100, "Three", true);
    auto* radios = forms::RadioGroup(&form, "Poziom", {"0", "1", "Z"}, 8, 80, 120, 90, "Poziom");
    auto* spin = forms::SpinEdit(&form, 140, 24, 60, 0, 15, "Kanal");
    auto* memo = forms::Memo(&form, 140, 60, 120, 60, true, "Opis");
    forms::Button(&form, &form, "Ok", 8, 180, 75, 25, mrOk, [&](TObject*) { ++clicks; }, "Ok");
    // The queued callback runs on the dialog once ShowModal opens it. It finds the controls by the
    // object names given above.
    ScriptedPrompt().QueueModal([&](QDialog& f) {
        auto* e = f.findChild<QLineEdit*>("Numer");
        QTest::keyClicks(e, "1a2-3");
        EXPECT_EQ(e->text(), "123");
        e->setText("4x5");  // pasted text passes the same filter
        EXPECT_EQ(e->text(), "45");
        f.findChild<QCheckBox*>("Three")->setCheckState(Qt::PartiallyChecked);
        // Radio buttons are named by the group's name and the item's index, so "Poziom2" is the
        // third item, "Z", and checkedId reports 2.
        f.findChild<QRadioButton*>("Poziom2")->setChecked(true);
        // The spin edit's range is 0 to 15, so setting 99 leaves 15.
        f.findChild<QSpinBox*>("Kanal")->setValue(99);
        f.findChild<QPushButton*>("Ok")->click();
    });
    // The Ok button carries mrOk, so its click runs the handler once and closes the dialog with
    // that result.
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(check->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(radios->checkedId(), 2);
    EXPECT_EQ(spin->value(), 15);
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(IsPlaceholder(""));
    EXPECT_TRUE(IsPlaceholder("-none"));
    EXPECT_FALSE(IsPlaceholder("Zasilanie"));
    // Escape (reject) is a cancel.
    ScriptedPrompt().QueueModal([](QDialog& f) { f.reject(); });
    EXPECT_EQ(form.ShowModal(), mrCancel);
}

}  // namespace
