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
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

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

void TForm::setVisible(bool visible) {
    if (visible && !isVisible() && OnBeforeShow) OnBeforeShow(this);
    QDialog::setVisible(visible);
}

void TForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (OnShow) OnShow(this);
    Arrange();
}

namespace {
// The widgets whose children are a form's controls: the form, panels, group boxes, pages and
// plain containers. Anything else (an edit, a spin box, a memo) is one control, whatever it is
// made of inside; a page control's pages are reached through it.
bool IsContainer(const QWidget* w) {
    const QMetaObject* m = w->metaObject();
    return qobject_cast<const QDialog*>(w) || qobject_cast<const QGroupBox*>(w) || m == &QFrame::staticMetaObject ||
           m == &QWidget::staticMetaObject;
}

void WatchContainers(QWidget* w, QObject* watcher) {
    for (QWidget* c : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (c->isWindow()) continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(c)) {
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->widget(i)->installEventFilter(watcher);
                WatchContainers(tabs->widget(i), watcher);
            }
        } else if (IsContainer(c)) {
            c->installEventFilter(watcher);
            WatchContainers(c, watcher);
        }
    }
}
}  // namespace

void TForm::Arrange() {
    if (arranging_) return;
    arranging_ = true;
    forms::FitCaptions(this);
    const std::vector<QWidget*> order = forms::OrderTabs(this);
    // A caption that changes while the form is open asks its container to lay it out again
    // (a layout request): the rule is applied again then.
    WatchContainers(this, this);
    if (firstField_) {
        for (QWidget* w : order)
            if ((w == firstField_ || firstField_->isAncestorOf(w)) && (w->focusPolicy() & Qt::TabFocus) &&
                w->isEnabled() && w->isVisibleTo(this)) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
    }
    arranging_ = false;
}

void TForm::Refit(QEvent* event) {
    if (event->type() != QEvent::LayoutRequest || !isVisible() || arranging_) return;
    arranging_ = true;
    forms::FitCaptions(this);
    arranging_ = false;
}

bool TForm::event(QEvent* event) {
    Refit(event);  // a caption of the form's own changed
    return QDialog::event(event);
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
    Refit(event);  // one in a panel or group
    return QDialog::eventFilter(watched, event);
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

namespace {
// The application's style with half the horizontal padding of a tab.
class TCompactTabStyle : public QProxyStyle {
public:
    explicit TCompactTabStyle(QStyle* base) : QProxyStyle(base) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_TabBarTabHSpace ? value / 2 : value;
    }
};

// One such style per application style (made again when the application's style changes); the
// application owns them.
QStyle* CompactTabStyle() {
    static QPointer<QStyle> style;
    static QString base;
    const QString name = QApplication::style()->name();
    if (!style || base != name) {
        style = new TCompactTabStyle(QStyleFactory::create(name));
        style->setParent(QCoreApplication::instance());
        base = name;
    }
    return style;
}
}  // namespace

QTabWidget* PageControl(QWidget* parent, int left, int top, int width, int height) {
    auto* t = new QTabWidget(parent);
    t->setGeometry(left, top, width, height);
    t->setObjectName("PageControl");
    t->tabBar()->setStyle(CompactTabStyle());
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
    if (readOnly) SetReadOnly(m);
    Name(m, name);
    return m;
}

void SetReadOnly(QWidget* field) {
    if (auto* e = qobject_cast<QLineEdit*>(field)) e->setReadOnly(true);
    if (auto* m = qobject_cast<QPlainTextEdit*>(field)) m->setReadOnly(true);
    if (auto* s = qobject_cast<QAbstractSpinBox*>(field)) {
        s->setReadOnly(true);
        s->setButtonSymbols(QAbstractSpinBox::NoButtons);
    }
    QPalette look = field->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        look.setColor(g, QPalette::Base, look.color(g, QPalette::Window));
    field->setPalette(look);
    field->setFocusPolicy(Qt::ClickFocus);
}

// ---- the layout rule -----------------------------------------------------------------------

namespace {

constexpr int kGap = 4;  // kept between a widened caption and the next control beside it

std::vector<QWidget*> Controls(const QWidget* container) {
    std::vector<QWidget*> out;
    for (QWidget* c : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!c->isWindow()) out.push_back(c);
    return out;
}

bool HiddenOnPurpose(const QWidget* w) {
    return w->testAttribute(Qt::WA_WState_Hidden) && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

// The geometry the code gave a control: kept on the control when the rule first changes it, and
// taken again from the control when code has moved or resized it since.
QRect Coded(QWidget* w) {
    const QVariant fitted = w->property("lumoraFitted");
    if (!fitted.isValid() || fitted.toRect() != w->geometry()) {
        w->setProperty("lumoraCoded", w->geometry());
        w->setProperty("lumoraFitted", w->geometry());
    }
    return w->property("lumoraCoded").toRect();
}

void Place(QWidget* w, const QRect& r) {
    w->setGeometry(r);
    w->setProperty("lumoraFitted", r);
}

// Where a container's controls must end: its inner edge.
int InnerRight(const QWidget* c, int width) {
    if (qobject_cast<const QGroupBox*>(c) || qobject_cast<const QDialog*>(c)) return width - kGap;
    if (auto* f = qobject_cast<const QFrame*>(c); f && f->frameWidth() > 0) return width - f->frameWidth() - 2;
    return width;
}

bool IsCaption(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return !l->text().isEmpty();
    if (qobject_cast<const QPushButton*>(w) || qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return !static_cast<const QAbstractButton*>(w)->text().isEmpty();
    return false;
}

// The size a caption needs to show all of its text in its font: the text and what the style
// draws around it (a label's frame and margin, a button's bevel, a box's indicator).
QSize CaptionSize(QWidget* w) {
    const QFontMetrics fm = w->fontMetrics();
    if (auto* l = qobject_cast<QLabel*>(w)) {
        const QSize text = fm.size(Qt::TextSingleLine, l->text());
        const int m = 2 * l->margin();
        return {text.width() + m + w->width() - l->contentsRect().width(),
                text.height() + m + w->height() - l->contentsRect().height()};
    }
    auto* b = static_cast<QAbstractButton*>(w);
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    QStyle::SubElement part = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(w)) part = QStyle::SE_CheckBoxContents;
    if (qobject_cast<QRadioButton*>(w)) part = QStyle::SE_RadioButtonContents;
    const QRect room = w->style()->subElementRect(part, &opt, w);
    const QSize text = fm.size(Qt::TextShowMnemonic, b->text());
    return {text.width() + w->width() - room.width(), text.height() + w->height() - room.height()};
}

// The width a control asks for: a caption its text's, a container what its controls ask for
// (each from where it stands) and its inner margin, anything else its coded width.
int WantedWidth(QWidget* w) {
    const QRect coded = Coded(w);
    if (IsCaption(w)) return std::max(coded.width(), CaptionSize(w).width());
    if (!IsContainer(w) || qobject_cast<QDialog*>(w)) return coded.width();
    int right = 0;
    for (QWidget* c : Controls(w)) right = std::max(right, Coded(c).left() + WantedWidth(c));
    return std::max(coded.width(), right + (coded.width() - InnerRight(w, coded.width())));
}

void FitContainer(QWidget* container);

// Widens (and heightens) the controls of one container into its free space.
void FitControls(QWidget* container) {
    const std::vector<QWidget*> controls = Controls(container);
    const int innerRight = InnerRight(container, container->width());
    for (QWidget* w : controls) {
        const bool caption = IsCaption(w);
        const bool box = IsContainer(w) && !qobject_cast<QTabWidget*>(w);
        if (!caption && !box) continue;
        const QRect coded = Coded(w);
        // Beside it: the nearest sibling in its row to the right. Siblings hidden on purpose (a
        // set that is not shown now) take no room.
        int softRight = innerRight, hardRight = container->width();
        for (QWidget* s : controls) {
            if (s == w || HiddenOnPurpose(s)) continue;
            const QRect r = Coded(s);
            if (r.left() <= coded.left() || r.bottom() < coded.top() || r.top() > coded.bottom()) continue;
            softRight = std::min(softRight, r.left() - kGap);
            hardRight = std::min(hardRight, r.left());
        }
        int width = std::max(coded.width(), std::min(WantedWidth(w), softRight - coded.left()));
        width = std::min(width, hardRight - coded.left());
        // Below it: the nearest sibling under it, where the widened control stands.
        int height = coded.height();
        if (caption) {
            int bottom = container->height();
            for (QWidget* s : controls) {
                if (s == w || HiddenOnPurpose(s)) continue;
                const QRect r = Coded(s);
                if (r.top() <= coded.top() || r.right() < coded.left() || r.left() >= coded.left() + width) continue;
                bottom = std::min(bottom, r.top());
            }
            height = std::min(std::max(coded.height(), CaptionSize(w).height()), bottom - coded.top());
        }
        Place(w, QRect(coded.left(), coded.top(), std::max(width, 0), std::max(height, 0)));
    }
    for (QWidget* w : controls) FitContainer(w);
}

void FitContainer(QWidget* w) {
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) FitControls(tabs->widget(i));
    } else if (IsContainer(w)) {
        FitControls(w);
    }
}

void CollectTabs(QWidget* container, std::vector<QWidget*>& out) {
    std::vector<QWidget*> controls = Controls(container);
    std::stable_sort(controls.begin(), controls.end(), [](const QWidget* a, const QWidget* b) {
        return a->y() < b->y() || (a->y() == b->y() && a->x() < b->x());
    });
    // Every control that takes the focus at all is placed: a radio button that is not checked
    // takes Tab again once it is, and a field passed over by Tab still keeps its place.
    for (QWidget* w : controls) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            if (tabs->tabBar()->focusPolicy() != Qt::NoFocus) out.push_back(tabs->tabBar());
            for (int i = 0; i < tabs->count(); ++i) CollectTabs(tabs->widget(i), out);
            continue;
        }
        if (w->focusPolicy() != Qt::NoFocus) out.push_back(w);
        if (IsContainer(w)) CollectTabs(w, out);
    }
}

}  // namespace

void FitCaptions(QWidget* root) { FitContainer(root); }

std::vector<QWidget*> OrderTabs(QWidget* root) {
    std::vector<QWidget*> order;
    CollectTabs(root, order);
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    return order;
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
