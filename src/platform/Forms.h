#pragma once
// Forms built in code: a thin modal form over QDialog, and the few controls the components' edit
// and settings dialogs place at fixed pixel positions. Every control gets an object name (the
// property it edits, or its caption) so that a test or a host can find it with findChild.
//
// A form is shown through the prompt interface (Prompt().ShowModal): on a display it is an
// ordinary modal dialog, in a headless run or a test it never waits for a person.
//
// The layout rule. The positions and widths are coded for a small font; the font in use may be
// larger. When a form is shown (and again whenever a caption on it changes) every caption (a
// label, a push button, a check box, a radio button) that is narrower than its text in its own
// font widens to the right into the free space beside it: up to the next shown sibling in its
// row, never past its container's inner edge. A group box whose captions need more room widens
// the same way. A caption also grows to its text's height, and gives up what it overlaps of the
// sibling below it. Coded positions never move, and a caption that fits keeps its coded width.
// Tab then goes through the form top to bottom, left to right (a container's fields together,
// in that order inside it), and the first field the form names takes the focus.

#include <QDialog>
#include <QPointer>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/Component.h"
#include "platform/Prompt.h"

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;

namespace lumora {

// Called with the character typed; clearing it (setting 0) refuses the key.
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// Whether forms can be made here: a widget application runs (a host with only a core
// application, or none, has no forms; their dialogs answer as cancelled).
bool CanCreateForms();

class TForm : public QDialog {
public:
    explicit TForm(QWidget* parent = nullptr);
    // Fixed-size form with this client area, placed at (left, top) unless centred on the
    // active window.
    void SetClient(int width, int height, int left, int top);
    void SetCaption(const AnsiString& caption);

    // Before the form becomes visible (a form that sizes itself to its controls does it here),
    // and as it is shown (filling it).
    TNotifyEvent OnBeforeShow;
    TNotifyEvent OnShow;
    TNotifyEvent OnDblClick;

    // Shows the form modally through the prompt interface; the modal result.
    int ShowModal();
    // Ends the modal run with this result (mrOk, mrCancel, ...).
    void SetModalResult(int result) { done(result); }
    // Prints the form, scaled to fit a page, after the print dialog; false when not printed.
    bool Print();
    // Where the focus starts when the form is shown: the first field Tab reaches in `w` (the
    // field itself, or the first one in a panel or group).
    void SetFirstField(QWidget* w) { firstField_ = w; }
    // Applies the layout rule (above) and the tab order, and puts the focus on the first field.
    // Called after OnShow; a host that moves controls of a shown form may call it again.
    void Arrange();

    // Runs OnBeforeShow before the form becomes visible.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void reject() override { done(mrCancel); }

private:
    // On a layout request (a caption changed) while shown: the layout rule again.
    void Refit(QEvent* event);
    QPointer<QWidget> firstField_;
    bool arranging_ = false;
};

namespace forms {

QLabel* Label(QWidget* parent, const AnsiString& caption, int left, int top, int width, int height,
              const char* name = nullptr);
// An edit with its caption in a label just above it (top is the edit's top).
QLineEdit* LabeledEdit(QWidget* parent, const AnsiString& caption, int left, int top, int width, const char* name);
QCheckBox* CheckBox(QWidget* parent, const AnsiString& caption, int left, int top, int width, const char* name,
                    bool threeState = false);
// A button that runs `onClick` and then, when `modalResult` is not mrNone, ends the form's run
// with it.
QPushButton* Button(TForm* form, QWidget* parent, const AnsiString& caption, int left, int top, int width, int height,
                    int modalResult, TNotifyEvent onClick, const char* name);
// A page control whose tabs are padded half as much as the style pads them, so that more of them
// fit side by side.
QTabWidget* PageControl(QWidget* parent, int left, int top, int width, int height);
// A page of a page control holding a bevelled panel (4, 4; width x height) on which the page's
// fields stand; the panel is returned.
QFrame* Page(QTabWidget* pages, const AnsiString& caption, int panelWidth, int panelHeight, const char* panelName);
QGroupBox* GroupBox(QWidget* parent, const AnsiString& caption, int left, int top, int width, int height,
                    const char* name = nullptr);
// A group box of radio buttons in one column; the group's id is the item's index.
QButtonGroup* RadioGroup(QWidget* parent, const AnsiString& caption, std::initializer_list<AnsiString> items, int left,
                         int top, int width, int height, const char* name);
// A radio button standing on its own; siblings under the same parent exclude each other.
QRadioButton* RadioButton(QWidget* parent, const AnsiString& caption, int left, int top, int width, const char* name);
QSpinBox* SpinEdit(QWidget* parent, int left, int top, int width, int minValue, int maxValue, const char* name);
QPlainTextEdit* Memo(QWidget* parent, int left, int top, int width, int height, bool readOnly, const char* name);
// A field that shows a value the user does not edit (a line edit, a spin box or a memo): read
// only, on the window's colour instead of the edit colour, its spin arrows gone, and passed over
// by Tab (a click still reaches it, to select and copy).
void SetReadOnly(QWidget* field);
// The layout rule of the forms (see above) on `root` and everything in it; TForm applies it when
// it is shown.
void FitCaptions(QWidget* root);
// Tab through `root` top to bottom, left to right; the fields in Tab order.
std::vector<QWidget*> OrderTabs(QWidget* root);
// Only the characters the handler lets through reach the edit (typed or pasted); a handler may
// also put another character in the typed one's place.
void FilterKeys(QLineEdit* edit, TKeyPressEvent onKeyPress);
// The common filter: digits and backspace only.
void DigitsOnly(TObject* Sender, char& Key);

// Text of an edit, and setting it, in Windows-1250.
AnsiString Text(const QLineEdit* edit);
void SetText(QLineEdit* edit, const AnsiString& text);

}  // namespace forms

// A description that an editor replaces by its default: empty, or beginning with "-".
inline bool IsPlaceholder(const AnsiString& text) { return text.IsEmpty() || text[1] == '-'; }

}  // namespace lumora
