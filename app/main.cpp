// The board programmer program. With a display it shows its window; with --send or --file it
// uploads one message headlessly:
//   lumora --send TEXT [--port COMn]      lumora --file F [--port COMn]
// printing each status text as it changes; exit 0 when the board stored the message, else 1
// with the failure's text on stderr.
#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QRegularExpression>
#include <cstdio>

#include "BoardUpload.h"
#include "Info.h"
#include "MessageFile.h"
#include "OknoGl.h"
#include "platform/Application.h"
#include "platform/Exception.h"
#include "platform/Prompt.h"

using namespace lumora;

namespace {

// Sends the upload's progress to the terminal instead of a window. Port texts are always printed,
// and status texts are printed only when they are non-empty and differ from the last one.
// ShowMessage keeps the text as the failure that Headless prints to stderr, and busy and finished
// signals are ignored.
class THeadlessView : public TUploadView {
public:
    explicit THeadlessView(QString message) : message_(std::move(message)) {}
    void SetPortText(const AnsiString& text) override { Print(text); }
    void SetStatusText(const AnsiString& text) override {
        // lastStatus_ is updated even by an empty status, so a status that repeats after an empty
        // one is printed again.
        if (!text.IsEmpty() && text != lastStatus_) Print(text);
        lastStatus_ = text;
    }
    void ShowMessage(const AnsiString& text) override { failure_ = text; }
    void SetBusy(bool) override {}
    // The message is lowered with the current locale's rules before upload, e.g. "Hello" is sent
    // as "hello".
    AnsiString TakeMessage() override { return AnsiString::FromQString(QLocale().toLower(message_)); }
    void Finished() override {}
    const AnsiString& Failure() const { return failure_; }

private:
    static void Print(const AnsiString& text) {
        // Flushing after each line makes every status appear as it changes, even when stdout is a
        // pipe and not a terminal.
        std::printf("%s\n", text.ToUtf8().c_str());
        std::fflush(stdout);
    }
    QString message_;
    AnsiString lastStatus_, failure_;
};

// Runs one upload at 2400 baud on the named port. It returns 0 only when the result is Stored.
// Otherwise it returns 1 after writing the view's failure text and, when there is one, the port's
// last error text to stderr.
int Headless(const QString& message, const QString& port) {
    TCom com;
    com.SetBaudRate(2400);
    THeadlessView view(message);
    TBoardUpload upload(com, view);
    const TUploadResult result = upload.Run(AnsiString::FromQString(port));
    if (result == TUploadResult::Stored) return 0;
    std::fprintf(stderr, "%s\n", view.Failure().ToUtf8().c_str());
    if (!com.LastErrorText().IsEmpty()) std::fprintf(stderr, "%s\n", com.LastErrorText().ToUtf8().c_str());
    return 1;
}

// Checks the raw argv before any Qt application object exists, because the choice between
// QCoreApplication and QApplication must be made first. It accepts both the "--send X" and
// "--send=X" forms.
bool WantsHeadless(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--send" || a == "--file" || a.rfind("--send=", 0) == 0 || a.rfind("--file=", 0) == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (WantsHeadless(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCommandLineParser p;
        p.setApplicationDescription("Uploads a message to the LED display board.");
        p.addHelpOption();
        p.addOption({"send", "The message to upload.", "TEXT"});
        p.addOption({"file", "A message file to upload.", "F"});
        // The port defaults to COM1 and is upper-cased, so "com3" is accepted. The pattern takes
        // COM followed by a number with no leading zero: COM1 and COM12 pass, while COM0 and COM01
        // exit with 2.
        p.addOption({"port", "The serial port, COM1..COM4.", "COMn", "COM1"});
        p.process(app);
        const QString port = p.value("port").toUpper();
        if (!QRegularExpression("^COM[1-9][0-9]*$").match(port).hasMatch()) {
            std::fprintf(stderr, "bad port name: %s\n", qPrintable(port));
            return 2;
        }
        QString message = p.value("send");
        // When both options are given, --file replaces --send. The file's text is cut to
        // kMaxMessage characters. A load failure exits with 2, which is kept apart from the 1 an
        // upload failure returns.
        if (p.isSet("file")) {
            QString why;
            auto text = LoadMessageFile(p.value("file"), &why);
            if (!text) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(p.value("file")), qPrintable(why));
                return 2;
            }
            message = text->left(kMaxMessage);
        }
        return Headless(message, port);
    }

    QApplication app(argc, argv);
    try {
        // The info window is created on the heap and then parented to forma, so forma owns it.
        // Passing its own window flags keeps its window flags through the reparenting.
        auto* info = new TFInfo;
        TForma forma(info);
        info->setParent(&forma, info->windowFlags());
        forma.show();
        Application->Run();
    } catch (const Exception& e) {
        Prompt().MessageBox(e.Message(), "Lumora", mbOK);
    } catch (const std::exception& e) {
        Prompt().MessageBox(AnsiString(), "Lumora", mbOK);
    }
    return 0;
}
