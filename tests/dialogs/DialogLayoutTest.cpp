// The step editors and the project settings dialog as a test engineer sees them: the editor of
// every registered step type and the settings dialog, opened offscreen (Fusion, DejaVu Sans) at
// 8, 9 and 10 pt application fonts. Nothing overlaps, no caption or button is narrower than its
// text, whatever a mode button or check box brings up is shown, every page tab is in view, and
// Tab goes once through the dialog top to bottom, left to right, starting on the first field.
//
// With LUMORA_DIALOG_SHOTS set to a folder, every dialog is also saved there as a PNG image at
// each size (step-CODE-Npt.png, settings-Npt.png): the pictures in docs/dialogs come from there.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "testing/Test.h"
#include "testing/TestBox.h"

using namespace lumora;
using namespace lumora::test;

namespace {

// The application's font and style for the scope: what a desktop gives the station.
class TDesktop {
public:
    explicit TDesktop(int points) : font_(QApplication::font()) {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setFont(QFont("DejaVu Sans", points));
    }
    ~TDesktop() { QApplication::setFont(font_); }

private:
    QFont font_;
};

std::string Name(const QWidget* w) {
    const QString n = w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
    QString text;
    if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    return (text.isEmpty() ? n : n + " \"" + text + "\"").toStdString();
}

std::string Rect(const QRect& r) {
    return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height()) + ")";
}

// A page of a page control.
bool IsPage(const QWidget* w) { return w->parentWidget() && qobject_cast<QStackedWidget*>(w->parentWidget()); }

// Whether a control stands shown on its page: it and every widget up to the dialog are shown;
// every page of a page control counts (all pages are looked at, not only the current one).
bool OnPage(const QWidget* w, const QWidget* form) {
    for (; w && w != form; w = w->parentWidget())
        if (!IsPage(w) && w->isHidden()) return false;
    return true;
}

// The widgets whose children are the dialog's controls: the dialog, pages, panels, group boxes
// and plain containers. Anything else (an edit, a spin box, a page control's inner stack) is one
// control, whatever it is made of.
bool IsContainer(const QWidget* w) {
    const QMetaObject* m = w->metaObject();
    return qobject_cast<const QDialog*>(w) || qobject_cast<const QGroupBox*>(w) || m == &QFrame::staticMetaObject ||
           m == &QWidget::staticMetaObject;
}

std::vector<QWidget*> Children(const QWidget* container) {
    std::vector<QWidget*> out;
    for (QWidget* c : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!c->isWindow()) out.push_back(c);
    return out;
}

// The containers of a dialog, every page of every page control included.
void Containers(QWidget* w, std::vector<QWidget*>& out) {
    out.push_back(w);
    for (QWidget* c : Children(w)) {
        if (auto* tabs = qobject_cast<QTabWidget*>(c)) {
            for (int i = 0; i < tabs->count(); ++i) Containers(tabs->widget(i), out);
        } else if (IsContainer(c)) {
            Containers(c, out);
        }
    }
}

// The room a caption's text has inside its control, as the style lays the control out.
QSize TextRoom(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->contentsRect().size() - 2 * QSize(l->margin(), l->margin());
    auto* b = qobject_cast<QAbstractButton*>(w);
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    QStyle::SubElement part = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(w)) part = QStyle::SE_CheckBoxContents;
    if (qobject_cast<QRadioButton*>(w)) part = QStyle::SE_RadioButtonContents;
    return w->style()->subElementRect(part, &opt, w).size();
}

QString Caption(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !qobject_cast<QToolButton*>(w)) return b->text();
    return QString();
}

// What is wrong with a shown dialog, one line each.
std::vector<std::string> Problems(QDialog& form) {
    std::vector<std::string> out;
    std::vector<QWidget*> containers;
    Containers(&form, containers);
    for (QWidget* c : containers) {
        if (!OnPage(c, &form)) continue;
        std::vector<QWidget*> shown;
        for (QWidget* w : Children(c))
            if (!w->isHidden()) shown.push_back(w);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            QWidget* a = shown[i];
            if (!QRect(QPoint(), c->size()).contains(a->geometry()))
                out.push_back("outside: " + Name(a) + " " + Rect(a->geometry()) + " in " + Name(c) + " " +
                              Rect(c->rect()));
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                if (a->geometry().intersects(shown[j]->geometry()))
                    out.push_back("overlap: " + Name(a) + " " + Rect(a->geometry()) + " and " + Name(shown[j]) + " " +
                                  Rect(shown[j]->geometry()));
            const QString text = Caption(a);
            if (text.isEmpty()) continue;
            const QSize need(a->fontMetrics().horizontalAdvance(text), a->fontMetrics().height());
            const QSize room = TextRoom(a);
            if (need.width() > room.width() || need.height() > room.height())
                out.push_back("cut: " + Name(a) + " needs " + std::to_string(need.width()) + "x" +
                              std::to_string(need.height()) + " px, has " + std::to_string(room.width()) + "x" +
                              std::to_string(room.height()));
        }
        // A control made while the dialog is open stays hidden until it is shown.
        for (QWidget* w : Children(c))
            if (w->isHidden() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
                out.push_back("never shown: " + Name(w) + " in " + Name(c));
    }
    for (QTabWidget* tabs : form.findChildren<QTabWidget*>()) {
        QTabBar* bar = tabs->tabBar();
        for (int i = 0; i < bar->count(); ++i) {
            const QRect r = bar->tabRect(i);
            if (!bar->rect().contains(r) || !tabs->rect().contains(r.translated(bar->pos())))
                out.push_back("tab out of view: \"" + bar->tabText(i).toStdString() + "\" " + Rect(r) + " in a bar of " +
                              std::to_string(bar->width()) + " px");
            if (bar->fontMetrics().horizontalAdvance(bar->tabText(i)) > r.width())
                out.push_back("tab cut: \"" + bar->tabText(i).toStdString() + "\"");
        }
        for (QToolButton* arrow : bar->findChildren<QToolButton*>())
            if (arrow->isVisible()) out.push_back("tab scroll arrows shown");
        // Every page's panel as large as the first one's.
        const QFrame* first = tabs->widget(0)->findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly);
        for (int i = 1; i < tabs->count() && first; ++i) {
            const QFrame* panel = tabs->widget(i)->findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly);
            if (panel && panel->geometry() != first->geometry())
                out.push_back("page \"" + bar->tabText(i).toStdString() + "\": panel " + Rect(panel->geometry()) +
                              ", first page's " + Rect(first->geometry()));
        }
    }
    return out;
}

std::string Lines(const std::vector<std::string>& problems) {
    std::string s;
    for (const std::string& p : problems) s += "\n  " + p;
    return s;
}

// The control of a container that holds w (w itself, or the container's child it sits in).
QWidget* Under(QWidget* container, QWidget* w) {
    while (w && w->parentWidget() != container) w = w->parentWidget();
    return w;
}

// Whether control a comes before control b reading the dialog top to bottom, left to right:
// compared where their containers part.
bool Before(QWidget* a, QWidget* b) {
    QWidget* common = a->parentWidget();
    while (common && !common->isAncestorOf(b)) common = common->parentWidget();
    if (!common) return false;
    const QRect ra = Under(common, a)->geometry(), rb = Under(common, b)->geometry();
    return ra.top() < rb.top() || (ra.top() == rb.top() && ra.left() < rb.left());
}

// The controls Tab goes to, once round, from the one with focus: what Qt's focus chain visits.
std::vector<QWidget*> TabCycle(QDialog& form) {
    std::vector<QWidget*> cycle;
    QWidget* start = form.focusWidget();
    if (!start) return cycle;
    QWidget* w = start;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isEnabled() &&
            w->isVisibleTo(&form) && w != &form)
            cycle.push_back(w);
        w = w->nextInFocusChain();
    } while (w && w != start && cycle.size() < 1000);
    return cycle;
}

// Tab goes down the dialog once and then back to the top: the order falls back once only.
std::vector<std::string> TabOrderProblems(QDialog& form) {
    std::vector<std::string> out;
    const std::vector<QWidget*> cycle = TabCycle(form);
    int fallbacks = 0;
    for (std::size_t i = 0; i < cycle.size(); ++i) {
        QWidget* a = cycle[i];
        QWidget* b = cycle[(i + 1) % cycle.size()];
        if (Before(b, a) && ++fallbacks > 1)
            out.push_back("tab order: " + Name(a) + " " + Rect(a->geometry()) + " then " + Name(b) + " " +
                          Rect(b->geometry()));
    }
    return out;
}

// Clicks every enabled radio button and check box in `within` (its own controls), checking the
// dialog after each click.
void ClickEach(QDialog& form, QWidget* within, std::vector<std::string>& out) {
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* b : within->findChildren<QAbstractButton*>())
        if ((qobject_cast<QRadioButton*>(b) || qobject_cast<QCheckBox*>(b)) && b->isEnabled() && OnPage(b, &form))
            buttons.push_back(b);
    for (QAbstractButton* b : buttons) {
        b->click();
        QCoreApplication::processEvents();  // a caption that changed asks its container to fit it again
        for (const std::string& p : Problems(form)) out.push_back("after " + Name(b) + ": " + p);
    }
}

void SaveShot(QDialog& form, const std::string& file) {
    const QByteArray dir = qgetenv("LUMORA_DIALOG_SHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    form.grab().save(QString::fromLocal8Bit(dir) + "/" + QString::fromStdString(file));
}

const int kPointSizes[] = {8, 9, 10};

std::vector<int> StepCodes() {
    std::vector<int> codes;
    for (int code = TTest::FirstNumer(); code <= TTest::LastNumer(); ++code)
        if (TTest::StepTypeRegistered(code)) codes.push_back(code);
    return codes;
}

TEST(DialogLayout, EveryStepEditorShowsEveryControlWhole) {
    ASSERT_GE(StepCodes().size(), 20u);
    for (int points : kPointSizes) {
        TDesktop desktop(points);
        for (int code : StepCodes()) {
            SCOPED_TRACE(std::to_string(code) + " at " + std::to_string(points) + " pt");
            std::unique_ptr<TTest> step(TTest::CreateStep(code));
            bool shown = false;
            ScriptedPrompt().QueueModal([&](QDialog& form) {
                shown = true;
                std::vector<std::string> problems = Problems(form);
                auto* panel = form.findChild<QWidget*>("ComponentPanel");
                ASSERT_NE(panel, nullptr);
                SaveShot(form, "step-" + std::to_string(code) + "-" + std::to_string(points) + "pt.png");
                ClickEach(form, panel, problems);
                // Another button checked now takes Tab in its place.
                for (const std::string& p : TabOrderProblems(form)) problems.push_back("after the clicks: " + p);
                EXPECT_TRUE(problems.empty()) << problems.size() << " problems:" << Lines(problems);
            });
            step->DisplayEdit();
            EXPECT_TRUE(shown);
        }
    }
}

TEST(DialogLayout, StepEditorsTabTopToBottomFromTheStepsFirstField) {
    TDesktop desktop(9);
    for (int code : StepCodes()) {
        SCOPED_TRACE(code);
        std::unique_ptr<TTest> step(TTest::CreateStep(code));
        ScriptedPrompt().QueueModal([&](QDialog& form) {
            auto* panel = form.findChild<QWidget*>("ComponentPanel");
            QWidget* focus = form.focusWidget();
            ASSERT_NE(focus, nullptr);
            // The first field of the step's own page: inside the panel, and nothing on the panel
            // comes before it.
            EXPECT_TRUE(panel->isAncestorOf(focus)) << Name(focus);
            for (QWidget* w : TabCycle(form))
                if (panel->isAncestorOf(w)) {
                    EXPECT_FALSE(Before(w, focus)) << Name(w) << " before " << Name(focus);
                }
            const std::vector<std::string> problems = TabOrderProblems(form);
            EXPECT_TRUE(problems.empty()) << Lines(problems);
        });
        step->DisplayEdit();
    }
}

TEST(DialogLayout, SettingsDialogShowsEveryControlWholeAndStartsOnTheProjectName) {
    for (int points : kPointSizes) {
        SCOPED_TRACE(std::to_string(points) + " pt");
        TDesktop desktop(points);
        TTestBox box;
        ScriptedPrompt().QueueModal([&](QDialog& form) {
            std::vector<std::string> problems = Problems(form);
            SaveShot(form, "settings-" + std::to_string(points) + "pt.png");
            ClickEach(form, &form, problems);
            EXPECT_TRUE(problems.empty()) << problems.size() << " problems:" << Lines(problems);
            ASSERT_NE(form.focusWidget(), nullptr);
            EXPECT_EQ(form.focusWidget()->objectName(), "ProjectName");
            const std::vector<std::string> order = TabOrderProblems(form);
            EXPECT_TRUE(order.empty()) << Lines(order);
        });
        box.Setting();
    }
}

// A field shown for reading: read only, drawn on the window's colour (not the edit colour an
// editable field has) and passed over by Tab.
void ExpectReadOnly(QDialog& form, const char* name, const char* editable) {
    auto* field = form.findChild<QWidget*>(name);
    ASSERT_NE(field, nullptr) << name;
    bool readOnly = false;
    if (auto* e = qobject_cast<QLineEdit*>(field)) readOnly = e->isReadOnly();
    if (auto* m = qobject_cast<QPlainTextEdit*>(field)) readOnly = m->isReadOnly();
    if (auto* b = qobject_cast<QAbstractSpinBox*>(field)) readOnly = b->isReadOnly();
    EXPECT_TRUE(readOnly) << name;
    const QPalette& look = field->palette();
    EXPECT_EQ(look.color(QPalette::Base), look.color(QPalette::Window)) << name;
    auto* other = form.findChild<QWidget*>(editable);
    ASSERT_NE(other, nullptr) << editable;
    EXPECT_NE(look.color(QPalette::Base), other->palette().color(QPalette::Base)) << name << " looks like " << editable;
    for (QWidget* w : TabCycle(form)) EXPECT_FALSE(w == field || field->isAncestorOf(w)) << name << " takes Tab";
}

TEST(DialogLayout, ReadOnlyFieldsLookReadOnly) {
    TDesktop desktop(9);
    const struct {
        int code;
        const char* field;
    } fields[] = {{100, "Identification"}, {101, "Wynik"},        {102, "Wynik"},        {103, "Wynik"},
                  {104, "Wynik"},          {119, "BoxIDValue"},   {119, "DrvVerValue"},  {119, "SoftVerValue"},
                  {122, "ValueTemperatura"}, {122, "ValueWersja"}, {124, "Dialed"}};
    for (const auto& f : fields) {
        SCOPED_TRACE(f.code);
        std::unique_ptr<TTest> step(TTest::CreateStep(f.code));
        ScriptedPrompt().QueueModal([&](QDialog& form) { ExpectReadOnly(form, f.field, "Komunikat"); });
        step->DisplayEdit();
    }
    TTestBox box;
    ScriptedPrompt().QueueModal([&](QDialog& form) {
        for (const char* group : {"HeaderFont", "NoteFont", "ResultFont", "FooterFont"})
            for (const char* part : {"Name", "Size"})
                ExpectReadOnly(form, (std::string(group) + part).c_str(), "ProjectName");
    });
    box.Setting();
}

// A three-state box says what its grey state does; the steps that have them are the tester's
// outputs, the tester's lock and the bus level.
TEST(DialogLayout, ThreeStateBoxesSayWhatGreyMeans) {
    std::map<int, int> found;
    for (int code : StepCodes()) {
        std::unique_ptr<TTest> step(TTest::CreateStep(code));
        ScriptedPrompt().QueueModal([&](QDialog& form) {
            for (QCheckBox* box : form.findChildren<QCheckBox*>()) {
                if (!box->isTristate()) continue;
                ++found[code];
                EXPECT_TRUE(box->toolTip().contains("grey: ")) << code << " " << Name(box);
            }
        });
        step->DisplayEdit();
    }
    EXPECT_EQ(found, (std::map<int, int>{{122, 1}, {123, 8}, {125, 1}}));
}

}  // namespace
