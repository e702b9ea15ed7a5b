/*
 * Picks and runs the prompt that every operator dialog goes through. On its first call, Prompt()
 * builds a TQtPrompt when CanShowDialogs holds, which maps message flags, filters and file options
 * onto Qt's standard dialogs. Otherwise it builds a TScriptedPrompt, which records each request in
 * its history and answers from a queue for each kind. SetPrompt swaps the installed prompt, and
 * ShowMessage, MessageDlg and InputBox go through whichever one is installed when they are called.
 */
#include "platform/Prompt.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <cstdlib>

#include "platform/Canvas.h"

namespace lumora {

namespace {

// "Text files|*.txt|All|*.*" -> "Text files (*.txt);;All (*.*)"
QString QtFilter(const AnsiString& filter) {
    const QStringList parts = filter.ToQString().split('|');
    QStringList out;
    // Parts pair up as description and pattern, and an odd trailing part is dropped. The ';'
    // between several patterns becomes a space: "Images|*.bmp;*.png" gives "Images (*.bmp *.png)".
    for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return out.join(";;");
}

class TQtPrompt : public TPrompt {
public:
    int MessageBox(const AnsiString& text, const AnsiString& caption, int flags) override {
        QMessageBox::StandardButtons set = QMessageBox::Ok;
        // Button sets other than these three, mbOK among them, fall back to a lone OK button.
        switch (flags & mbButtonsMask) {
            case mbOKCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
            case mbYesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
            case mbYesNo: set = QMessageBox::Yes | QMessageBox::No; break;
            default: break;
        }
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // An icon value not listed here, such as 0, shows no icon.
        switch (flags & mbIconMask) {
            case mbIconError: icon = QMessageBox::Critical; break;
            case mbIconQuestion: icon = QMessageBox::Question; break;
            case mbIconWarning: icon = QMessageBox::Warning; break;
            case mbIconInformation: icon = QMessageBox::Information; break;
            default: break;
        }
        QMessageBox box(icon, caption.ToQString(), text.ToQString(), set, QApplication::activeWindow());
        // A system-modal box stays above every window so the operator cannot miss it.
        if (flags & (mbSystemModal | mbTopMost)) box.setWindowFlag(Qt::WindowStaysOnTopHint);
        switch (box.exec()) {
            case QMessageBox::Ok: return mrOk;
            case QMessageBox::Yes: return mrYes;
            case QMessageBox::No: return mrNo;
            // Cancel, closing the box and any other button all answer mrCancel.
            default: return mrCancel;
        }
    }
    bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) override {
        bool ok = false;
        // The current value is the dialog's starting text. It is written back only when the dialog
        // is confirmed.
        const QString v = QInputDialog::getText(QApplication::activeWindow(), caption.ToQString(), prompt.ToQString(),
                                                QLineEdit::Normal, value.ToQString(), &ok);
        if (ok) value = AnsiString::FromQString(v);
        return ok;
    }
    std::optional<AnsiString> OpenFileName(const TFileDialogOptions& o) override { return Run(o, QFileDialog::AcceptOpen); }
    std::optional<AnsiString> SaveFileName(const TFileDialogOptions& o) override { return Run(o, QFileDialog::AcceptSave); }
    int ShowModal(QDialog& form) override { return form.exec(); }
    bool FontDialog(TFont& font) override {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font.ToQFont(), QApplication::activeWindow());
        if (ok) font.SetFromQFont(chosen);
        return ok;
    }
    bool PrintDialog(QPrinter& printer) override {
        QPrintDialog dlg(&printer, QApplication::activeWindow());
        return dlg.exec() == QDialog::Accepted;
    }

private:
    static std::optional<AnsiString> Run(const TFileDialogOptions& o, QFileDialog::AcceptMode mode) {
        QFileDialog dlg(QApplication::activeWindow(), o.Title.ToQString(), o.InitialDir.ToQString(), QtFilter(o.Filter));
        dlg.setAcceptMode(mode);
        dlg.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        // DefaultExt is one-based, and a leading dot is dropped: ".txt" becomes the suffix "txt".
        if (!o.DefaultExt.IsEmpty()) dlg.setDefaultSuffix(QString(o.DefaultExt.ToQString()).remove(0, o.DefaultExt[1] == '.' ? 1 : 0));
        if (!o.FileName.IsEmpty()) dlg.selectFile(o.FileName.ToQString());
        // A cancelled dialog, or one that returns no file, gives nothing.
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
        return AnsiString::FromQString(dlg.selectedFiles().first());
    }
};

std::unique_ptr<TPrompt>& Installed() {
    static std::unique_ptr<TPrompt> prompt;
    return prompt;
}

}  // namespace

bool DisplayAvailable() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

// Dialogs need a person at a screen: a widget application on a real display.
bool CanShowDialogs() {
    // A core or GUI-only application cannot host widget dialogs.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const QString p = QGuiApplication::platformName();
    // The offscreen and minimal platforms show nothing to a person.
    return p != "offscreen" && p != "minimal";
}

TPrompt& Prompt() {
    auto& p = Installed();
    // The choice is made once. An application created later does not change a prompt already
    // built, until SetPrompt(nullptr) empties the slot again.
    if (!p) {
        if (CanShowDialogs())
            p = std::make_unique<TQtPrompt>();
        else
            p = std::make_unique<TScriptedPrompt>();
    }
    return *p;
}

// Passing null leaves the slot empty, so the next Prompt() call builds the default again.
std::unique_ptr<TPrompt> SetPrompt(std::unique_ptr<TPrompt> prompt) {
    auto old = std::move(Installed());
    Installed() = std::move(prompt);
    return old;
}

void ShowMessage(const AnsiString& text) { Prompt().MessageBox(text, AnsiString(), mbOK); }
int MessageDlg(const AnsiString& text, const AnsiString& caption, int buttons) { return Prompt().MessageBox(text, caption, buttons); }

AnsiString InputBox(const AnsiString& caption, const AnsiString& prompt, const AnsiString& def) {
    AnsiString v = def;
    // A cancelled query gives back def, not whatever the prompt left in v.
    return Prompt().InputQuery(caption, prompt, v) ? v : def;
}

std::vector<AnsiString> TScriptedPrompt::Messages() const {
    std::vector<AnsiString> out;
    for (const auto& s : history_)
        if (s.kind == Shown::Message) out.push_back(s.text);
    return out;
}

int TScriptedPrompt::MessageBox(const AnsiString& text, const AnsiString& caption, int flags) {
    history_.push_back({Shown::Message, text, caption, flags});
    const int buttons = flags & mbButtonsMask;
    // A queued answer is returned as it is, whatever buttons the box has. With none queued,
    // mbYesNo or mbYesNoCancel gives mrYes and any other set gives mrOk.
    if (!messageAnswers_.empty()) {
        const int r = messageAnswers_.front();
        messageAnswers_.pop_front();
        return r;
    }
    const int set = buttons & mbButtonsMask;
    return (set == mbYesNo || set == mbYesNoCancel) ? mrYes : mrOk;
}

bool TScriptedPrompt::InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) {
    history_.push_back({Shown::Input, prompt, caption});
    if (inputs_.empty()) return false;
    auto v = std::move(inputs_.front());
    inputs_.pop_front();
    // A queued nullopt cancels the query and leaves value holding its default.
    if (!v) return false;
    value = *v;
    return true;
}

// Open and save dialogs take from the same files_ queue, so the answers are used up in the order
// that dialogs of either kind appear.
std::optional<AnsiString> TScriptedPrompt::OpenFileName(const TFileDialogOptions& o) {
    history_.push_back({Shown::OpenFile, o.Filter, o.Title});
    if (files_.empty()) return std::nullopt;
    auto v = std::move(files_.front());
    files_.pop_front();
    return v;
}

std::optional<AnsiString> TScriptedPrompt::SaveFileName(const TFileDialogOptions& o) {
    history_.push_back({Shown::SaveFile, o.Filter, o.Title});
    if (files_.empty()) return std::nullopt;
    auto v = std::move(files_.front());
    files_.pop_front();
    return v;
}

// The font is copied, so the caller's font need not outlive the queue. Null queues a cancel.
void TScriptedPrompt::QueueFont(const TFont* font) { fonts_.push_back(font ? std::make_shared<TFont>(*font) : nullptr); }

int TScriptedPrompt::ShowModal(QDialog& form) {
    history_.push_back({Shown::Modal, AnsiString(), AnsiString::FromQString(form.windowTitle())});
    if (forms_.empty()) return mrCancel;
    TFormDriver driver = std::move(forms_.front());
    forms_.pop_front();
    // Shown offscreen, so that its show handler fills it as it would for a person; the driver
    // then plays the person. Whatever it leaves open is cancelled.
    form.setResult(mrCancel);
    form.show();
    if (driver) driver(form);
    // A form still visible after the driver returns counts as cancelled. hide() closes it either
    // way, so the next queued form starts on a hidden form.
    const int result = form.isVisible() ? mrCancel : form.result();
    form.hide();
    // QDialog::Rejected is 0, the same as mrNone, so reject() and done(0) both answer mrCancel.
    return result == QDialog::Rejected ? mrCancel : result;
}

bool TScriptedPrompt::FontDialog(TFont& font) {
    // The history records the name of the starting font as the caption.
    history_.push_back({Shown::Font, AnsiString(), font.Name()});
    if (fonts_.empty()) return false;
    auto f = std::move(fonts_.front());
    fonts_.pop_front();
    if (!f) return false;
    font = *f;
    return true;
}

bool TScriptedPrompt::PrintDialog(QPrinter& printer) {
    history_.push_back({Shown::Print, AnsiString(), AnsiString::FromQString(printer.docName())});
    if (prints_.empty()) return false;
    auto file = std::move(prints_.front());
    prints_.pop_front();
    if (!file) return false;
    // A queued file makes the print go to that PDF instead of a queue. A queued nullopt cancels
    // and leaves the printer as it was.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file->ToQString());
    return true;
}

}  // namespace lumora
