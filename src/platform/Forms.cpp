#include "platform/Forms.h"

#include "platform/Canvas.h"
#include "platform/Printer.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>

namespace lumora {

bool CanCreateForms() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

TForm::TForm(QWidget* parent) : QDialog(parent ? parent : QApplication::activeWindow()) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void TForm::SetClient(int width, int height, int left, int top) {
    setFixedSize(width, height);
    // Centred on the window in front (the main form), else placed where the form was designed.
    if (QWidget* over = parentWidget()) {
        const QPoint c = over->frameGeometry().center();
        move(c.x() - width / 2, c.y() - height / 2);
    } else {
        move(left, top);
    }
}

void TForm::SetCaption(const AnsiString& caption) { setWindowTitle(caption.ToQString()); }

int TForm::ShowModal() { return Prompt().ShowModal(*this); }

bool TForm::Print() {
    TPrinter printer;
    printer.SetTitle(AnsiString::FromQString(windowTitle()));
    if (!Prompt().PrintDialog(*printer.QtPrinter())) return false;
    const QPixmap image = grab();
    if (!printer.BeginDoc()) return false;
    QSize size = image.size();
    size.scale(QSize(printer.PageWidth(), printer.PageHeight()), Qt::KeepAspectRatio);
    TBitmap bitmap;
    bitmap.Assign(image.toImage());
    printer.Canvas()->StretchDraw(TRect{0, 0, size.width(), size.height()}, &bitmap);
    return printer.EndDoc();
}

void TForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (OnShow) OnShow(this);
}

void TForm::mouseDoubleClickEvent(QMouseEvent* event) {
    QDialog::mouseDoubleClickEvent(event);
    if (OnDblClick) OnDblClick(this);
}

namespace forms {

namespace {
void Name(QWidget* w, const char* name) {
    if (name) w->setObjectName(QString::fromUtf8(name));
}

// Runs a key filter on every character typed into an edit.
class TKeyFilter : public QObject {
public:
    TKeyFilter(QLineEdit* edit, TKeyPressEvent handler) : QObject(edit), edit_(edit), handler_(std::move(handler)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != edit_ || event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        char c = 0;
        if (key->key() == Qt::Key_Backspace) {
            c = '\b';
        } else {
            const AnsiString typed = AnsiString::FromQString(key->text());
            if (typed.IsEmpty()) return false;  // cursor keys and the like
            c = typed[1];
        }
        char k = c;
        handler_(edit_, k);
        if (k != 0 && k != c && c != '\b') {
            // The handler put another character in its place.
            edit_->insert(AnsiString(std::string(1, k)).ToQString());
            return true;
        }
        return k == 0;  // refused: swallowed
    }
    // Pasted text passes the same filter character by character (and takes its replacements).
    void Sanitize() {
        const AnsiString text = Text(edit_);
        AnsiString kept;
        for (int i = 1; i <= text.Length(); ++i) {
            char k = text[i];
            handler_(edit_, k);
            if (k != 0) kept += AnsiString(std::string(1, k));
        }
        if (!(kept == text)) SetText(edit_, kept);
    }

private:
    QLineEdit* edit_;
    TKeyPressEvent handler_;
};
}  // namespace

QLabel* Label(QWidget* parent, const AnsiString& caption, int left, int top, int width, int height, const char* name) {
    auto* l = new QLabel(caption.ToQString(), parent);
    l->setGeometry(left, top, width, height);
    Name(l, name);
    return l;
}

QLineEdit* LabeledEdit(QWidget* parent, const AnsiString& caption, int left, int top, int width, const char* name) {
    auto* l = new QLabel(caption.ToQString(), parent);
    l->setGeometry(left, top - 16, width, 14);
    auto* e = new QLineEdit(parent);
    e->setGeometry(left, top, width, 21);
    l->setBuddy(e);
    Name(e, name);
    if (name) l->setObjectName(QString::fromUtf8(name) + "Label");
    return e;
}

QCheckBox* CheckBox(QWidget* parent, const AnsiString& caption, int left, int top, int width, const char* name,
                    bool threeState) {
    auto* c = new QCheckBox(caption.ToQString(), parent);
    c->setGeometry(left, top, width, 17);
    c->setTristate(threeState);
    Name(c, name);
    return c;
}

QPushButton* Button(TForm* form, QWidget* parent, const AnsiString& caption, int left, int top, int width, int height,
                    int modalResult, TNotifyEvent onClick, const char* name) {
    auto* b = new QPushButton(caption.ToQString(), parent);
    b->setGeometry(left, top, width, height);
    b->setAutoDefault(false);
    Name(b, name);
    QObject::connect(b, &QPushButton::clicked, b, [form, b, modalResult, onClick] {
        if (onClick) onClick(b);
        if (modalResult != mrNone && form) form->SetModalResult(modalResult);
    });
    return b;
}

QTabWidget* PageControl(QWidget* parent, int left, int top, int width, int height) {
    auto* t = new QTabWidget(parent);
    t->setGeometry(left, top, width, height);
    t->setObjectName("PageControl");
    return t;
}

QFrame* Page(QTabWidget* pages, const AnsiString& caption, int panelWidth, int panelHeight, const char* panelName) {
    auto* page = new QWidget;
    auto* panel = new QFrame(page);
    panel->setGeometry(4, 4, panelWidth, panelHeight);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    Name(panel, panelName);
    pages->addTab(page, caption.ToQString());
    return panel;
}

QGroupBox* GroupBox(QWidget* parent, const AnsiString& caption, int left, int top, int width, int height,
                    const char* name) {
    auto* g = new QGroupBox(caption.ToQString(), parent);
    g->setGeometry(left, top, width, height);
    Name(g, name);
    return g;
}

QButtonGroup* RadioGroup(QWidget* parent, const AnsiString& caption, std::initializer_list<AnsiString> items, int left,
                         int top, int width, int height, const char* name) {
    auto* box = GroupBox(parent, caption, left, top, width, height, name);
    auto* group = new QButtonGroup(box);
    group->setObjectName(box->objectName() + "Group");
    int id = 0;
    const int step = items.size() ? (height - 20) / static_cast<int>(items.size()) : 0;
    for (const AnsiString& item : items) {
        auto* r = new QRadioButton(item.ToQString(), box);
        r->setGeometry(8, 16 + id * step, width - 16, 17);
        r->setObjectName(box->objectName() + QString::number(id));
        group->addButton(r, id++);
    }
    return group;
}

QRadioButton* RadioButton(QWidget* parent, const AnsiString& caption, int left, int top, int width, const char* name) {
    auto* r = new QRadioButton(caption.ToQString(), parent);
    r->setGeometry(left, top, width, 17);
    Name(r, name);
    return r;
}

QSpinBox* SpinEdit(QWidget* parent, int left, int top, int width, int minValue, int maxValue, const char* name) {
    auto* s = new QSpinBox(parent);
    s->setGeometry(left, top, width, 22);
    s->setRange(minValue, maxValue);
    Name(s, name);
    return s;
}

QPlainTextEdit* Memo(QWidget* parent, int left, int top, int width, int height, bool readOnly, const char* name) {
    auto* m = new QPlainTextEdit(parent);
    m->setGeometry(left, top, width, height);
    m->setReadOnly(readOnly);
    Name(m, name);
    return m;
}

void FilterKeys(QLineEdit* edit, TKeyPressEvent onKeyPress) {
    auto* filter = new TKeyFilter(edit, std::move(onKeyPress));
    edit->installEventFilter(filter);
    QObject::connect(edit, &QLineEdit::textChanged, filter, [filter] { filter->Sanitize(); });
}

void DigitsOnly(TObject*, char& Key) {
    if (!((Key >= '0' && Key <= '9') || Key == '\b')) Key = 0;
}

AnsiString Text(const QLineEdit* edit) { return AnsiString::FromQString(edit->text()); }
void SetText(QLineEdit* edit, const AnsiString& text) { edit->setText(text.ToQString()); }

}  // namespace forms

}  // namespace lumora
