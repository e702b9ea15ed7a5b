// The form kit's layout rule on small hand-made forms: where a caption may widen and where it may
// not, what it does when its text changes on a shown form, the Tab order and the first field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <vector>

#include "TestSupport.h"
#include "platform/Forms.h"

using namespace lumora;

namespace {

const char* const kLong = "A caption much longer than the width it was given";

int TextWidth(const QWidget* w, const char* text) { return w->fontMetrics().horizontalAdvance(QString(text)); }

// A shown form (offscreen), 400 x 120, hidden again at the end.
class FormLayoutTest : public ::testing::Test {
protected:
    FormLayoutTest() { form.SetClient(400, 120, 0, 0); }
    ~FormLayoutTest() override { form.hide(); }
    void Show() {
        form.show();
        QCoreApplication::processEvents();
    }
    TForm form{nullptr};
};

TEST_F(FormLayoutTest, ACaptionWidensToTheRightIntoFreeSpaceOnly) {
    QLabel* blocked = forms::Label(&form, kLong, 8, 8, 40, 14, "Blocked");
    QLabel* neighbour = forms::Label(&form, "B", 150, 8, 40, 14, "Neighbour");
    QLabel* free = forms::Label(&form, kLong, 8, 40, 40, 14, "Free");
    QLabel* fits = forms::Label(&form, "ok", 8, 72, 120, 14, "Fits");
    QLabel* capped = forms::Label(&form, kLong, 300, 72, 40, 14, "Capped");
    Show();
    // Up to the neighbour less the gap; the neighbour stays where it was.
    EXPECT_EQ(blocked->geometry(), QRect(8, 8, 150 - 4 - 8, blocked->height()));
    EXPECT_EQ(neighbour->pos(), QPoint(150, 8));
    // Nothing beside it: as wide as its text.
    EXPECT_EQ(free->pos(), QPoint(8, 40));
    EXPECT_GE(free->width(), TextWidth(free, kLong));
    EXPECT_LT(free->width(), TextWidth(free, kLong) + 8);
    // A caption that fits keeps its coded width; one at the edge stops at the form's inner edge.
    EXPECT_EQ(fits->width(), 120);
    EXPECT_EQ(capped->geometry().right() + 1, 400 - 4);
    // Rows apart: a caption below another is no obstacle beside it.
    EXPECT_GE(free->height(), free->fontMetrics().height());
}

TEST_F(FormLayoutTest, ASiblingHiddenOnPurposeTakesNoRoomAndOverlapsBelowAreGivenUp) {
    QLabel* caption = forms::Label(&form, kLong, 8, 8, 40, 14, "Caption");
    QLabel* hidden = forms::Label(&form, "H", 100, 8, 40, 14, "Hidden");
    hidden->hide();
    // Coded 1 px into the next row, as radio columns 16 px apart with 17 px buttons are.
    QCheckBox* upper = forms::CheckBox(&form, "upper", 8, 40, 200, "Upper");
    QCheckBox* lower = forms::CheckBox(&form, "lower", 8, 56, 200, "Lower");
    Show();
    EXPECT_GE(caption->width(), TextWidth(caption, kLong));
    EXPECT_EQ(upper->geometry().bottom() + 1, lower->y());
    EXPECT_EQ(lower->height(), 17);
}

TEST_F(FormLayoutTest, AGroupBoxWidensForItsCaptions) {
    QGroupBox* group = forms::GroupBox(&form, "Group:", 8, 8, 100, 60, "Group");
    QCheckBox* box = forms::CheckBox(group, kLong, 8, 20, 80, "Box");
    QLineEdit* edit = forms::LabeledEdit(&form, "Edit", 300, 40, 60, "Edit");
    Show();
    // The group grows to its caption's need or up to the edit, whichever comes first; the box
    // inside takes what the group then gives.
    EXPECT_EQ(group->geometry().right() + 1, 300 - 4);
    EXPECT_EQ(box->geometry().right() + 1, group->width() - 4);
    EXPECT_EQ(edit->geometry(), QRect(300, 40, 60, 21));
}

TEST_F(FormLayoutTest, ACaptionChangedOnTheShownFormIsFittedAgain) {
    QLabel* caption = forms::Label(&form, "short", 8, 8, 60, 14, "Caption");
    Show();
    EXPECT_EQ(caption->width(), 60);
    caption->setText(kLong);
    QCoreApplication::processEvents();  // the label's layout request reaches the form
    EXPECT_GE(caption->width(), TextWidth(caption, kLong));
    // Short again: back to the coded width.
    caption->setText("short");
    QCoreApplication::processEvents();
    EXPECT_EQ(caption->width(), 60);
    // Code that moves a control gives it a new coded place.
    caption->setGeometry(20, 30, 70, 20);
    form.Arrange();
    EXPECT_EQ(caption->geometry(), QRect(20, 30, 70, 20));
}

TEST_F(FormLayoutTest, TabGoesTopToBottomLeftToRightFromTheFirstField) {
    // Made in another order than they stand; the group's fields go together.
    QLineEdit* bottom = forms::LabeledEdit(&form, "Bottom", 8, 90, 100, "Bottom");
    QGroupBox* group = forms::GroupBox(&form, "Group:", 200, 20, 190, 90, "Group");
    QLineEdit* inGroupLower = forms::LabeledEdit(group, "Lower", 8, 60, 100, "InGroupLower");
    QLineEdit* inGroupUpper = forms::LabeledEdit(group, "Upper", 8, 28, 100, "InGroupUpper");
    QLineEdit* right = forms::LabeledEdit(&form, "Right", 120, 20, 60, "Right");
    QLineEdit* left = forms::LabeledEdit(&form, "Left", 8, 20, 100, "Left");
    QSpinBox* shown = forms::SpinEdit(&form, 8, 50, 60, 0, 9, "Shown");
    forms::SetReadOnly(shown);
    form.SetFirstField(group);
    Show();
    EXPECT_EQ(forms::OrderTabs(&form),
              (std::vector<QWidget*>{left, right, inGroupUpper, inGroupLower, shown, bottom}));
    EXPECT_EQ(inGroupUpper->nextInFocusChain(), inGroupLower);
    // The focus starts on the group's first field; Tab passes over the read-only field, drawn on
    // the window's colour.
    EXPECT_EQ(form.focusWidget(), inGroupUpper);
    EXPECT_FALSE(shown->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(shown->palette().color(QPalette::Base), shown->palette().color(QPalette::Window));
}

}  // namespace
