#include "platform/Prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace lumora {

namespace {

// "Text files|*.txt|All|*.*" -> "Text files (*.txt);;All (*.*)"
QString QtFilter(const AnsiString& filter) {
    const QStringList parts = filter.ToQString().split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return out.join(";;");
}

class TQtPrompt : public TPrompt {
public:
    int MessageBox(const AnsiString& text, const AnsiString& caption, int buttons) override {
        QMessageBox::StandardButtons set = QMessageBox::Ok;
        switch (buttons & mbButtonsMask) {
            case mbOKCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
            case mbYesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
            case mbYesNo: set = QMessageBox::Yes | QMessageBox::No; break;
            default: break;
        }
        const QMessageBox::Icon icon = (buttons & mbIconError) ? QMessageBox::Critical
                                       : (buttons & mbIconInformation) ? QMessageBox::Information
                                                                       : QMessageBox::NoIcon;
        QMessageBox box(icon, caption.ToQString(), text.ToQString(), set, QApplication::activeWindow());
        if (buttons & mbTopMost) box.setWindowFlag(Qt::WindowStaysOnTopHint);
        switch (box.exec()) {
            case QMessageBox::Ok: return mrOk;
            case QMessageBox::Yes: return mrYes;
            case QMessageBox::No: return mrNo;
            default: return mrCancel;
        }
    }
    bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value) override {
        bool ok = false;
        const QString v = QInputDialog::getText(QApplication::activeWindow(), caption.ToQString(), prompt.ToQString(),
                                                QLineEdit::Normal, value.ToQString(), &ok);
        if (ok) value = AnsiString::FromQString(v);
        return ok;
    }
    std::optional<AnsiString> OpenFileName(const TFileDialogOptions& o) override { return Run(o, QFileDialog::AcceptOpen); }
    std::optional<AnsiString> SaveFileName(const TFileDialogOptions& o) override { return Run(o, QFileDialog::AcceptSave); }

private:
    static std::optional<AnsiString> Run(const TFileDialogOptions& o, QFileDialog::AcceptMode mode) {
        QFileDialog dlg(QApplication::activeWindow(), o.Title.ToQString(), o.InitialDir.ToQString(), QtFilter(o.Filter));
        dlg.setAcceptMode(mode);
        dlg.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!o.DefaultExt.IsEmpty()) dlg.setDefaultSuffix(QString(o.DefaultExt.ToQString()).remove(0, o.DefaultExt[1] == '.' ? 1 : 0));
        if (!o.FileName.IsEmpty()) dlg.selectFile(o.FileName.ToQString());
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
        return AnsiString::FromQString(dlg.selectedFiles().first());
    }
};

std::unique_ptr<TPrompt>& Installed() {
    static std::unique_ptr<TPrompt> prompt;
    return prompt;
}

}  // namespace

// Dialogs need a person at a screen: a widget application on a real display.
bool CanShowDialogs() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    const QString p = QGuiApplication::platformName();
    return p != "offscreen" && p != "minimal";
}

TPrompt& Prompt() {
    auto& p = Installed();
    if (!p) {
        if (CanShowDialogs())
            p = std::make_unique<TQtPrompt>();
        else
            p = std::make_unique<TScriptedPrompt>();
    }
    return *p;
}

std::unique_ptr<TPrompt> SetPrompt(std::unique_ptr<TPrompt> prompt) {
    auto old = std::move(Installed());
    Installed() = std::move(prompt);
    return old;
}

void ShowMessage(const AnsiString& text) { Prompt().MessageBox(text, AnsiString(), mbOK); }
int MessageDlg(const AnsiString& text, const AnsiString& caption, int buttons) { return Prompt().MessageBox(text, caption, buttons); }

AnsiString InputBox(const AnsiString& caption, const AnsiString& prompt, const AnsiString& def) {
    AnsiString v = def;
    return Prompt().InputQuery(caption, prompt, v) ? v : def;
}

std::vector<AnsiString> TScriptedPrompt::Messages() const {
    std::vector<AnsiString> out;
    for (const auto& s : history_)
        if (s.kind == Shown::Message) out.push_back(s.text);
    return out;
}

int TScriptedPrompt::MessageBox(const AnsiString& text, const AnsiString& caption, int buttons) {
    history_.push_back({Shown::Message, text, caption, buttons});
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
    if (!v) return false;
    value = *v;
    return true;
}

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

}  // namespace lumora
