// The lock/fuse, options and progress windows, and the modal runs of the first two.
#include "avr/AvrWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "avr/AvrIsp.h"
#include "avr/AvrOperation.h"
#include "platform/Prompt.h"

namespace lumora {

namespace {

// A dialog whose title bar is customised to show exactly a title, a system menu, minimise and
// close.
constexpr Qt::WindowFlags kModalFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// Auto-default is turned off so focusing a button does not make Enter click it. Only a button
// given setDefault answers Enter.
QPushButton* Button(QWidget* parent, const char* caption, int left, int top, int width, int height) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setGeometry(left, top, width, height);
    b->setAutoDefault(false);
    return b;
}

// Runs a modal window; the original's modal results (mrOk, mrCancel, ...). The close box and Esc
// give Cancel.
int RunModal(QDialog& dialog) {
    // The driver is copied into the call, so changing ModalDriver later does not affect a pending
    // run. The call is queued with the dialog as its context, so it fires inside exec's loop and
    // is dropped if the dialog goes first. A rejection (close box, Esc) becomes mrCancel, and any
    // other done() value is returned unchanged.
    auto& driver = TAvrIsp::ModalDriver();
    if (!driver && !CanShowDialogs()) return mrCancel;  // no one to answer it
    if (driver) QTimer::singleShot(0, &dialog, [&dialog, d = driver] { d(dialog); });
    const int r = dialog.exec();
    return r == QDialog::Rejected ? mrCancel : r;
}

// Prefers a running modal dialog, so a new window stacks above it. It may return null, which makes
// the window top-level.
QWidget* MainForm() { return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow(); }

}  // namespace

// True only when the application object is a QApplication. A core or GUI-only application cannot
// build widgets.
bool AvrWindowsAvailable() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

TAvrFuseWindow* TAvrIsp::FuseWindow() const { return fuseWindow_; }
TAvrOptionsWindow* TAvrIsp::OptionsWindow() const { return optionsWindow_; }
TAvrProgressWindow* TAvrIsp::ProgressWindow() const { return progressWindow_; }

// One driver shared by every instance, empty by default. A set driver lets RunModal proceed even
// where dialogs cannot be shown.
std::function<void(QDialog&)>& TAvrIsp::ModalDriver() {
    static std::function<void(QDialog&)> driver;
    return driver;
}

// ---- progress window -------------------------------------------------------------------------

TAvrProgressWindow::TAvrProgressWindow(TAvrIsp& isp)
    : QDialog(MainForm(), Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    // A tool window that stays on top, with a title and no close box. The only way to interrupt a
    // routine from it is the abort button.
    setWindowTitle("Program Progress");
    setFixedSize(287, 88);
    label_ = new QLabel(this);
    label_->setGeometry(4, 8, 273, 17);
    bar_ = new QProgressBar(this);
    bar_->setGeometry(4, 32, 277, 16);
    bar_->setTextVisible(false);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    button_ = Button(this, "Przerwij", 104, 56, 75, 25);
    // The button only raises abort_ through FPButton. The running routine has to check abort_ to
    // stop.
    QObject::connect(button_, &QPushButton::clicked, this, [&isp] { isp.FPButton(nullptr); });
}

void TAvrProgressWindow::SetLabel(const AnsiString& text) { label_->setText(text.ToQString()); }
// A maximum below the minimum collapses the range, e.g. SetRange(5, 10) gives 10..10.
void TAvrProgressWindow::SetRange(int max, int min) { bar_->setRange(min, max > min ? max : min); }
void TAvrProgressWindow::SetPosition(int position) { bar_->setValue(position); }
void TAvrProgressWindow::SetAbortEnabled(bool enabled) { button_->setEnabled(enabled); }

void TAvrIsp::CreatePWindow() {
    // At most one progress window exists at a time. It is shown non-modally, so the routine keeps
    // running.
    if (progressWindow_ || !AvrWindowsAvailable()) return;
    progressWindow_ = new TAvrProgressWindow(*this);
    progressWindow_->show();
}

void TAvrIsp::DeletePWindow() { delete progressWindow_.data(); }

// Only sets the flag; nothing is stopped here.
void TAvrIsp::FPButton(TObject*) { abort_ = true; }

// ---- lock and fuse window --------------------------------------------------------------------

TAvrFuseWindow::TAvrFuseWindow(TAvrIsp& isp) : QDialog(MainForm(), kModalFlags) {
    setWindowTitle("Lock i Fuse Bits");
    setFixedSize(335, 431);
    static const char* const captions[4] = {"Lock Bits:", "Fuse Bits:", "High Fuse Bits:", "Extended Fuse Bits:"};
    for (int i = 0; i < 4; ++i) {
        Groups[i] = new QGroupBox(captions[i], this);
        // A 2 by 2 grid: groups 0 and 1 at y 12 (x 8 and 168), groups 2 and 3 at y 200.
        Groups[i]->setGeometry(8 + 160 * (i % 2), i < 2 ? 12 : 200, 153, 185);
        // Groups and boxes start disabled, and only FuseShowOf enables them for the selected
        // device.
        Groups[i]->setEnabled(false);
        for (int k = 0; k < 8; ++k) {
            Boxes[i][k] = new QCheckBox(Groups[i]);
            Boxes[i][k]->setGeometry(8, 20 + 20 * k, 113, 17);
            Boxes[i][k]->setEnabled(false);
        }
    }
    static const char* const buttons[4] = {"Odczyt", "Zapisz", "Ustaw", "Anuluj"};
    for (int i = 0; i < 4; ++i) Buttons[i] = Button(this, buttons[i], 9 + 80 * i, 396, 70, 25);
    // Enter triggers Ustaw, which takes the boxes and closes with mrOk.
    Buttons[2]->setDefault(true);
    QObject::connect(Buttons[0], &QPushButton::clicked, this, [&isp] { isp.FFButton0(nullptr); });
    QObject::connect(Buttons[1], &QPushButton::clicked, this, [&isp] { isp.FFButton1(nullptr); });
    QObject::connect(Buttons[2], &QPushButton::clicked, this, [&isp] { isp.FFButton2(nullptr); });
    QObject::connect(Buttons[3], &QPushButton::clicked, this, [&isp] { isp.FFButton3(nullptr); });
}

void TAvrIsp::CreateFWindow() {
    if (!fuseWindow_ && AvrWindowsAvailable()) fuseWindow_ = new TAvrFuseWindow(*this);
}

void TAvrIsp::DeleteFWindow() { delete fuseWindow_.data(); }

void TAvrIsp::FFShow(TObject*) {
    if (const TAvrDevice* d = Selected()) FuseShowOf(*d);
}

// A box is enabled only when its group is enabled and its bit in Disabled is clear. For example,
// Disabled 0x81 keeps boxes 0 and 7 disabled. A null caption leaves the box blank.
void TAvrIsp::FuseShowOf(const TAvrDevice& d) {
    if (!fuseWindow_) return;
    for (int i = 0; i < 4; ++i) {
        const TAvrWindowGroup& g = d.Window[i];
        fuseWindow_->Groups[i]->setEnabled(g.Enabled);
        for (int k = 0; k < 8; ++k) {
            QCheckBox* box = fuseWindow_->Boxes[i][k];
            box->setText(g.Captions[k] ? QString::fromLatin1(g.Captions[k]) : QString());
            box->setEnabled(g.Enabled && !(g.Disabled & (1 << k)));
        }
    }
}

// A ticked box is a 0 bit. For example, FFuseBits 0xE1 leaves boxes 0, 5, 6 and 7 unticked and
// ticks boxes 1 to 4.
void TAvrIsp::UpdateFWindow() {
    if (!fuseWindow_) return;
    const int bytes[4] = {FLockBits, FFuseBits, FHighFuseBits, FExtendedFuseBits};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 8; ++k) fuseWindow_->Boxes[i][k]->setChecked(!(bytes[i] & (1 << k)));
    if (const TAvrDevice* d = Selected()) UpdateFWindowOf(*d);
}

void TAvrIsp::UpdateFWindowOf(const TAvrDevice& d) {
    // SPI enable cannot be changed serially: it shows programmed.
    if (fuseWindow_ && d.SpiBoxGroup >= 0) fuseWindow_->Boxes[d.SpiBoxGroup][d.SpiBoxBit]->setChecked(true);
}

// Each byte: the sum of 2^k over the unticked boxes of its group, disabled boxes included.
void TAvrIsp::TakeFuseBoxes() {
    // The inverse of UpdateFWindow: boxes 1 to 4 ticked give 0xE1. Callers must check that
    // fuseWindow_ exists, since it is used without a test.
    int bytes[4] = {};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 8; ++k)
            if (!fuseWindow_->Boxes[i][k]->isChecked()) bytes[i] |= 1 << k;
    PutLockBuf(bytes[0]);
    PutFuseBuf(bytes[1]);
    PutHighFuseBuf(bytes[2]);
    PutExtFuseBuf(bytes[3]);
}

void TAvrIsp::FFButton0(TObject*) {
    // Works without the window too, because UpdateFWindow returns early when there is none.
    ReadLockFuse();
    UpdateFWindow();
}

void TAvrIsp::FFButton1(TObject*) {
    if (!fuseWindow_) return;
    // The boxes go into the buffers, then to the chip. The window is refreshed from the fields and
    // stays open.
    TakeFuseBoxes();
    ProgLockFuse(true);
    UpdateFWindow();
}

void TAvrIsp::FFButton2(TObject*) {
    if (!fuseWindow_) return;
    // Only takes the boxes into the buffers; nothing is written to the chip.
    TakeFuseBoxes();
    fuseWindow_->done(mrOk);
}

void TAvrIsp::FFButton3(TObject*) {
    if (fuseWindow_) fuseWindow_->done(mrCancel);
}

int TAvrIsp::DisplayLockFuse() {
    TOp op(*this);
    // A refused operation returns eBusy directly, without Ret.
    if (op.Refused()) return eBusy;
    if (FProcessor.IsEmpty()) return Ret(eNoProcessor);
    CreateFWindow();
    if (!fuseWindow_) return Ret(eCancelled);
    UpdateFWindow();
    FFShow(nullptr);
    const int r = RunModal(*fuseWindow_);
    DeleteFWindow();
    // mrOk gives 0 and mrCancel gives eCancelled. Any other modal result is passed on as the code.
    return Ret(r == mrOk ? 0 : r == mrCancel ? eCancelled : r);
}

// ---- options window --------------------------------------------------------------------------

TAvrOptionsWindow::TAvrOptionsWindow(TAvrIsp& isp) : QDialog(MainForm(), kModalFlags) {
    setWindowTitle("Opcje ...");
    setFixedSize(170, 231);
    // This order must match the eight option fields in CreateOWindow and FOButton0.
    static const char* const captions[8] = {"Erase", "Program Flash", "Program Eeprom", "Verify Flash", "Verify Eeprom",
                                            "Security", "Verify Security", "Verify CRC"};
    for (int j = 0; j < 8; ++j) {
        Boxes[j] = new QCheckBox(captions[j], this);
        Boxes[j]->setGeometry(8, 20 + 20 * j, 97, 17);
    }
    Buttons[0] = Button(this, "Ok", 9, 196, 70, 25);
    Buttons[1] = Button(this, "Anuluj", 89, 196, 70, 25);
    Buttons[0]->setDefault(true);
    QObject::connect(Buttons[0], &QPushButton::clicked, this, [&isp] { isp.FOButton0(nullptr); });
    QObject::connect(Buttons[1], &QPushButton::clicked, this, [&isp] { isp.FOButton1(nullptr); });
}

void TAvrIsp::CreateOWindow() {
    if (optionsWindow_ || !AvrWindowsAvailable()) return;
    optionsWindow_ = new TAvrOptionsWindow(*this);
    // The boxes are filled once from the fields. The fields change only when Ok is pressed.
    const bool options[8] = {FEraseOption, FProgramFlashOption, FProgramEepromOption, FVerifyFlashOption,
                             FVerifyEepromOption, FSecurityOption, FVerifySecurityOption, FVerifyCRCOption};
    for (int j = 0; j < 8; ++j) optionsWindow_->Boxes[j]->setChecked(options[j]);
}

void TAvrIsp::DeleteOWindow() { delete optionsWindow_.data(); }

void TAvrIsp::FOButton0(TObject*) {
    if (!optionsWindow_) return;
    bool* options[8] = {&FEraseOption, &FProgramFlashOption, &FProgramEepromOption, &FVerifyFlashOption,
                        &FVerifyEepromOption, &FSecurityOption, &FVerifySecurityOption, &FVerifyCRCOption};
    // All eight fields are copied at once. Cancel leaves every field unchanged.
    for (int j = 0; j < 8; ++j) *options[j] = optionsWindow_->Boxes[j]->isChecked();
    optionsWindow_->done(mrOk);
}

void TAvrIsp::FOButton1(TObject*) {
    if (optionsWindow_) optionsWindow_->done(mrCancel);
}

int TAvrIsp::DisplayOption() {
    TOp op(*this);
    if (op.Refused()) return eBusy;
    // Unlike DisplayLockFuse, no processor is required here.
    CreateOWindow();
    if (!optionsWindow_) return Ret(eCancelled);
    const int r = RunModal(*optionsWindow_);
    DeleteOWindow();
    return Ret(r == mrOk ? 0 : r == mrCancel ? eCancelled : r);
}

}  // namespace lumora
