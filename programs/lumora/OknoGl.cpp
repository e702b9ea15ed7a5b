/*
 * Implements the main window and its two helper widgets. TMemo keeps text with CR LF line ends,
 * caps typing at MaxLength, and controls Enter. TStatusBar holds text panels addressed by index.
 * TForma wires buttons and menu actions to handlers: the control buttons insert one character at
 * the caret and switch each other on and off, and the file actions go through LoadMessageFile and
 * SaveMessageFile. Sending checks MessageRefusal first, then gives Com and the window itself, as
 * the TUploadView, to TBoardUpload. The overrides at the end are that view's side: status panels,
 * busy state, taking the message, and resetting the rolling buttons.
 */
#include "OknoGl.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenuBar>
#include <QTextBlock>

#include "Info.h"
#include "MessageFile.h"
#include "platform/Application.h"
#include "platform/Prompt.h"

namespace lumora {

// ---- TMemo ---------------------------------------------------------------------------------

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Every edit, typed or pasted, passes through EnforceMaxLength; SetText gets past it by
    // setting enforcing_.
    connect(this, &QPlainTextEdit::textChanged, this, &TMemo::EnforceMaxLength);
}

// QPlainTextEdit separates lines with '\n', so each break becomes CR LF here and Length counts it
// as two: "ab\ncd" gives "ab\r\ncd", length 6.
QString TMemo::Text() const { return toPlainText().replace('\n', "\r\n"); }

void TMemo::SetText(const QString& text) {
    enforcing_ = true;  // loaded text may exceed MaxLength, as in the original
    // setPlainText emits textChanged, so MemoChange updates the free-character panel even for
    // loaded text.
    setPlainText(QString(text).replace("\r\n", "\n"));
    enforcing_ = false;
    // Puts the caret at the end, so typing continues after the loaded text.
    moveCursor(QTextCursor::End);
}

void TMemo::keyPressEvent(QKeyEvent* e) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // With WantReturns false, a plain Enter is ignored and Qt passes the event on to the parent
    // widget.
    if (enter && !WantReturns && !(e->modifiers() & Qt::ControlModifier)) {
        e->ignore();
        return;
    }
    // Ctrl+Enter always inserts a line break, whatever WantReturns says.
    if (enter && (e->modifiers() & Qt::ControlModifier)) {
        textCursor().insertText("\n");
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void TMemo::EnforceMaxLength() {
    // enforcing_ stops re-entry, because removing text emits textChanged again; a MaxLength of
    // zero or less means no limit.
    if (enforcing_ || MaxLength <= 0) return;
    int excess = Length() - MaxLength;
    if (excess <= 0) return;
    // Drop what was just typed or pasted: the characters before the caret.
    enforcing_ = true;
    QTextCursor c = textCursor();
    // Moves back from the caret one character at a time, extending the selection. Example:
    // MaxLength 250, length 252 after pasting "xy": two steps select "xy". A line break costs 2,
    // so the cut can overshoot by one and leave 249.
    while (excess > 0 && c.position() > 0) {
        c.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        excess -= c.selectedText().front() == QChar::ParagraphSeparator ? 2 : 1;  // a line break is CR LF
    }
    // All the excess goes in one removal, after the loop has measured it.
    c.removeSelectedText();
    setTextCursor(c);
    enforcing_ = false;
    // Emitted after enforcing_ is cleared, so listeners see the final text. The pass this triggers
    // here finds no excess and returns.
    emit textChanged();
}

// ---- TStatusBar ----------------------------------------------------------------------------

TStatusBar::TStatusBar(std::initializer_list<int> widths, QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    std::size_t i = 0;
    for (int w : widths) {
        auto* l = new QLabel(this);
        l->setTextFormat(Qt::PlainText);
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Only the last panel stretches (factor 1) and has just a minimum width; the others keep a
        // fixed width.
        const bool last = ++i == widths.size();
        if (last)
            l->setMinimumWidth(w);
        else
            l->setFixedWidth(w);
        addWidget(l, last ? 1 : 0);
        panels_.push_back(l);
    }
}

// at() throws std::out_of_range for an index with no panel.
void TStatusBar::SetPanelText(int index, const QString& text) { panels_.at(static_cast<std::size_t>(index))->setText(text); }
QString TStatusBar::PanelText(int index) const { return panels_.at(static_cast<std::size_t>(index))->text(); }

// ---- TForma --------------------------------------------------------------------------------

namespace {
QPushButton* MakeButton(const char* caption, QWidget* parent, int x, int y, int w, int h) {
    auto* b = new QPushButton(AnsiString::FromUtf8(caption).ToQString(), parent);
    b->setGeometry(x, y, w, h);
    b->setAutoDefault(false);
    return b;
}
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TForma::TForma(TFInfo* info, QWidget* parent) : QMainWindow(parent), info_(info) {
    setObjectName("Forma");
    setWindowTitle("Programator Lumora");
    QFont font;
    font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "DejaVu Sans"});
    font.setPixelSize(13);
    setFont(font);
    resize(804, 382);
    // The parts below are placed at absolute positions, so the window is fixed at the 804x382 just
    // set.
    setFixedSize(size());

    auto* client = new QWidget(this);
    setCentralWidget(client);

    Memo = new TMemo(client);
    Memo->setObjectName("Memo");
    Memo->setGeometry(72, 40, 433, 97);
    Memo->MaxLength = kMaxMessage;
    Memo->WantReturns = false;
    Memo->setToolTip("Tu wpisz tekst do wyswietlenia");

    GroupB2 = new QGroupBox(Q("Dodaj znak sterujący"), client);
    GroupB2->setGeometry(72, 160, 433, 105);
    ButtonSp = MakeButton("Szybciej", GroupB2, 32, 40, 75, 25);
    ButtonSm = MakeButton("Wolniej", GroupB2, 136, 40, 75, 25);
    ButtonRn = MakeButton("Nie roluj", GroupB2, 232, 40, 75, 25);
    ButtonRt = MakeButton("Rolowanie", GroupB2, 328, 40, 75, 25);
    // Rolling is on at the start, so only "no rolling" is offered; Finished restores this same
    // pair.
    ButtonRt->setEnabled(false);

    RadioGroup = new QGroupBox("Wybierz port szeregowy", client);
    RadioGroup->setGeometry(544, 32, 185, 105);
    auto* radios = new QButtonGroup(RadioGroup);
    for (int i = 0; i < 4; ++i) {
        RadioItems[static_cast<std::size_t>(i)] = new QRadioButton("COM" + QString::number(i + 1), RadioGroup);
        RadioItems[static_cast<std::size_t>(i)]->setGeometry(8, 18 + i * 21, 160, 20);
        radios->addButton(RadioItems[static_cast<std::size_t>(i)], i);
    }
    // COM1 is the default, matching the fallback in RadioIndex.
    RadioItems[0]->setChecked(true);

    GroupB1 = new QGroupBox("Transmisja", client);
    GroupB1->setGeometry(544, 160, 185, 105);
    ButtonW = MakeButton("WYŚLIJ", GroupB1, 48, 40, 81, 33);
    QFont bold = ButtonW->font();
    bold.setBold(true);
    ButtonW->setFont(bold);

    StatusBar = new TStatusBar({250, 50, 150}, this);
    setStatusBar(StatusBar);

    Exit1 = menuBar()->addAction("&Zamknij");
    File1 = menuBar()->addMenu("&Plik");
    Load1 = File1->addAction("Otworz");
    File1->addSeparator();
    Save1 = File1->addAction("Zapisz");
    Saveas1 = File1->addAction("zapisz jako");
    Info1 = menuBar()->addAction("&Informacja");

    Com = new TCom();
    Com->setParent(this);
    Com->SetName("Com");
    Com->SetWait(5);
    Com->SetInternalWait(5);
    Com->SetTimeOut(50);
    Com->SetTimeOutChar(50);
    Com->SetInternalError(1);
    Com->SetBaudRate(2400);
    Com->SetFBits(8);
    Com->SetFEOFChar(13);
    Com->SetWait485(5);

    connect(ButtonW, &QPushButton::clicked, this, &TForma::ButtonWClick);
    connect(Memo, &QPlainTextEdit::textChanged, this, &TForma::MemoChange);
    connect(ButtonSp, &QPushButton::clicked, this, &TForma::ButtonSpClick);
    connect(ButtonSm, &QPushButton::clicked, this, &TForma::ButtonSmClick);
    connect(ButtonRn, &QPushButton::clicked, this, &TForma::ButtonRnClick);
    connect(ButtonRt, &QPushButton::clicked, this, &TForma::ButtonRtClick);
    connect(Load1, &QAction::triggered, this, &TForma::Load1Click);
    connect(Save1, &QAction::triggered, this, &TForma::Save1Click);
    connect(Saveas1, &QAction::triggered, this, &TForma::Saveas1Click);
    connect(Exit1, &QAction::triggered, this, &TForma::Exit1Click);
    connect(Info1, &QAction::triggered, this, &TForma::Info1Click);

    // The placeholder text counts against the free characters until the user edits it.
    Memo->SetText("tu wpisz tekst do wyswietlenia");
    Memo->setFocus();
}

int TForma::RadioIndex() const {
    for (int i = 0; i < 4; ++i)
        if (RadioItems[static_cast<std::size_t>(i)]->isChecked()) return i;
    // If no radio button is checked, COM1 is used.
    return 0;
}

void TForma::MemoChange() {
    // Length counts each line break as two, so 10 characters on two lines leave 250 - 11 = 239
    // free.
    StatusBar->SetPanelText(0, "Wolnych znakow: " + QString::number(kMaxMessage - Memo->Length()));
}

void TForma::InsertControl(const QString& ch) {
    // The insert goes through the memo, so EnforceMaxLength drops it when the memo is full, yet
    // the caller still changes its buttons.
    Memo->textCursor().insertText(ch);
    Memo->setFocus();
}

void TForma::ButtonSpClick() {
    InsertControl("+");
    ButtonSm->setEnabled(true);
    // Pre-increment: the seventh click from zero makes SpeedSteps 7 and disables the button;
    // ButtonSmClick stops the same way at -7.
    if (++SpeedSteps > 6) ButtonSp->setEnabled(false);
}

void TForma::ButtonSmClick() {
    InsertControl("-");
    ButtonSp->setEnabled(true);
    if (--SpeedSteps < -6) ButtonSm->setEnabled(false);
}

void TForma::ButtonRnClick() {
    InsertControl(">");
    // Rn and Rt alternate: one of the two is enabled at a time.
    ButtonRn->setEnabled(false);
    ButtonRt->setEnabled(true);
}

void TForma::ButtonRtClick() {
    InsertControl("<");
    ButtonRt->setEnabled(false);
    ButtonRn->setEnabled(true);
}

void TForma::Load1Click() {
    TFileDialogOptions o;
    o.Filter = "pliki tekstowe|*.txt";
    o.DefaultExt = ".txt";
    if (auto name = Prompt().OpenFileName(o)) {
        QString why;
        if (auto text = LoadMessageFile(name->ToQString(), &why)) {
            // SetText has no limit, so a longer file is cut here to kMaxMessage UTF-16 units, with
            // CR LF counting two.
            Memo->SetText(text->size() > kMaxMessage ? text->left(kMaxMessage) : *text);
            // The file name is remembered only after a load succeeds.
            CurrentFileName = name->ToQString();
        } else {
            Prompt().MessageBox("Nie można otworzyć pliku "_ansi + *name + ": " + AnsiString::FromQString(why), "", mbOK);
        }
    }
    Memo->setFocus();
}

void TForma::SaveTo(const QString& path) {
    QString why;
    if (!SaveMessageFile(path, Memo->Text(), &why))
        Prompt().MessageBox("Nie można zapisać pliku "_ansi + AnsiString::FromQString(path) + ": " + AnsiString::FromQString(why), "", mbOK);
}

void TForma::Save1Click() {
    if (!CurrentFileName.isEmpty()) {
        SaveTo(CurrentFileName);
        return;
    }
    Saveas1Click();  // the name chosen here is not remembered
}

void TForma::Saveas1Click() {
    TFileDialogOptions o;
    o.Filter = "Pliki tekstowe|*.txt";
    o.DefaultExt = ".txt";
    if (auto name = Prompt().SaveFileName(o)) SaveTo(name->ToQString());
}

void TForma::Exit1Click() { Application->Terminate(); }

void TForma::closeEvent(QCloseEvent* e) {
    Application->Terminate();
    QMainWindow::closeEvent(e);
}

void TForma::Info1Click() {
    // info_ may be null, because the constructor's default is nullptr.
    if (info_) info_->exec();
}

// Lower-casing uses the default locale's rules.
QString TForma::LoweredMemo() const { return QLocale().toLower(Memo->Text()); }

void TForma::ButtonWClick() {
    // A message the board cannot take is refused before the port is opened.
    if (const AnsiString why = MessageRefusal(LoweredMemo().left(kMaxMessage)); !why.IsEmpty()) {
        ShowMessage(why);
        LastResult = TUploadResult::Refused;
        return;
    }
    TBoardUpload upload(*Com, *this);
    upload.SetTiming(Timing);
    // The port name comes from the radio choice: the third button gives "COM3".
    LastResult = upload.Run(AnsiString("COM") + IntToStr(RadioIndex() + 1));
}

void TForma::SetPortText(const AnsiString& text) { StatusBar->SetPanelText(1, text.ToQString()); }

void TForma::SetStatusText(const AnsiString& text) {
    StatusBar->SetPanelText(2, text.ToQString());
    repaint();  // show it now: the exchange sleeps on this thread
}

void TForma::ShowMessage(const AnsiString& text) { Prompt().MessageBox(text, AnsiString(), mbOK); }

// Locks the port choice and the send button while an exchange runs.
void TForma::SetBusy(bool busy) {
    RadioGroup->setEnabled(!busy);
    ButtonW->setEnabled(!busy);
}

QString TForma::TakeMessage() {
    const QString lower = LoweredMemo();
    // The memo then shows the lowered text. The whole text is returned; the refusal check saw only
    // its first kMaxMessage characters.
    Memo->SetText(lower);
    return lower;
}

void TForma::Finished() {
    // Returns the rolling buttons to the state the constructor set.
    ButtonRn->setEnabled(true);
    ButtonRt->setEnabled(false);
    Memo->setFocus();
}

}  // namespace lumora
