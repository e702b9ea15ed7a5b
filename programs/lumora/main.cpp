// The board programmer program. With a display it shows its window; with --send or --file it
// uploads one message headlessly, printing each status text as it changes. See Usage below.
#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BoardUpload.h"
#include "Language.h"
#include "QtNoise.h"
#include "Info.h"
#include "MessageFile.h"
#include "OknoGl.h"
#include "platform/Application.h"
#include "platform/Exception.h"
#include "platform/Prompt.h"
#include "platform/SerialDevice.h"

using namespace lumora;

namespace {

// The command line's texts; the window's and the exchange's are the program's own Polish ones.
struct LumoraBoard {
    // Gives the struct a static tr() in the "LumoraBoard" context, the same context that kUsage is
    // marked with.
    Q_DECLARE_TR_FUNCTIONS(LumoraBoard)
};
// Each message is one prefixed line on stderr, in UTF-8.
void Say(const QString& text) { std::fputs(("lumora: " + text + "\n").toUtf8().constData(), stderr); }

// QT_TRANSLATE_NOOP only marks the text; it is translated in main once the language is installed.
constexpr const char* kUsage = QT_TRANSLATE_NOOP("LumoraBoard",
    "usage: lumora                          the window (needs a display)\n"
    "       lumora --send TEXT [--port P]   upload TEXT to the board without the window\n"
    "       lumora --file F [--port P]      upload the text of the message file F\n"
    "\n"
    "Uploads a message of at most 250 characters to the 32x5 LED display board over a serial\n"
    "line at 2400 baud. Without the window each status text is printed as it changes.\n"
    "\n"
    "  --send TEXT   the message; a longer one is cut to 250 characters (said on stderr)\n"
    "  --file F      a message file (Windows-1250 or UTF-8 text, CR LF or LF lines)\n"
    "  --port P      the port: COM1..COM256 (default COM1) or a device path such as\n"
    "                /dev/ttyUSB0. COMn is $LUMORA_COMn, else the line \"COMn=PATH\" of\n"
    "                ~/.config/lumora/ports, else /dev/ttyS(n-1)\n"
    "  --language L  the language of these texts and messages: en or pl (default: the Language\n"
    "                setting of [Programs], else the system's locale); the window and the\n"
    "                board's status texts are Polish\n"
    "  -h, --help    this text\n"
    "  -v, --version the program's version\n"
    "\n"
    "exit codes: 0 the board stored the message; 1 the exchange failed (port busy or missing,\n"
    "no edit mode, a wrong echo, no end marker), the reason on stderr; 2 nothing was tried:\n"
    "a bad option, port name, message or file, or no display for the window.\n");

struct TArgs {
    bool help = false, version = false;
    bool send = false, file = false;
    QString text, path, port = "COM1";
};

// Reads the command line; false with why on stderr for anything it does not know.
bool ReadArgs(int argc, char** argv, TArgs& a) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool inlineValue = false;
        // Only arguments that begin with "--" are split at '=': "--port=/dev/ttyUSB0" gives arg
        // "--port" and value "/dev/ttyUSB0", while "-h=x" stays whole and is unknown.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.erase(eq);
            inlineValue = true;
        }
        // Uses the inline value or takes the next argument, moving i so that value is not read as
        // an option; a value starting with "-", as in "--send -x", is accepted.
        auto take = [&](QString& out) {
            if (!inlineValue) {
                if (i + 1 >= argc) {
                    Say(LumoraBoard::tr("%1 needs a value").arg(QString::fromStdString(arg)));
                    return false;
                }
                value = argv[++i];
            }
            out = QString::fromLocal8Bit(value.c_str());
            return true;
        };
        if (arg == "-h" || arg == "--help") a.help = true;
        else if (arg == "-v" || arg == "--version") a.version = true;
        else if (arg == "--send") {
            if (!take(a.text)) return false;
            a.send = true;
        } else if (arg == "--file") {
            if (!take(a.path)) return false;
            a.file = true;
        } else if (arg == "--port") {
            if (!take(a.port)) return false;
        } else if (arg == "--language") {
            QString chosenBefore;  // read before the command line (main)
            if (!take(chosenBefore)) return false;
        } else {
            const QString given = QString::fromLocal8Bit(argv[i]);
            // The message tells an unknown option (leading '-') apart from a stray plain argument.
            Say((arg.rfind("-", 0) == 0 ? LumoraBoard::tr("unknown option %1") : LumoraBoard::tr("unknown argument %1"))
                    .arg(given));
            return false;
        }
        // An inline value on a flag, such as "--help=yes", is refused after the flag has been
        // recorded.
        if (inlineValue && arg != "--send" && arg != "--file" && arg != "--port" && arg != "--language") {
            Say(LumoraBoard::tr("%1 takes no value").arg(QString::fromStdString(arg)));
            return false;
        }
    }
    // A repeated --send or --file just keeps its last value; giving both kinds is refused.
    if (a.send && a.file) {
        Say(LumoraBoard::tr("give --send or --file, not both"));
        return false;
    }
    return true;
}

// Flushed at once, so each status line appears as it happens even when the output goes to a pipe.
void PrintLine(std::FILE* to, const AnsiString& text) {
    std::fprintf(to, "%s\n", text.ToUtf8().c_str());
    std::fflush(to);
}

class THeadlessView : public TUploadView {
public:
    explicit THeadlessView(QString message) : message_(std::move(message)) {}
    void SetPortText(const AnsiString& text) override { PrintLine(stdout, text); }
    // A blinking text (shown, cleared, shown again: the prompt, the reset request) is printed
    // once; clearing the panel prints nothing.
    void SetStatusText(const AnsiString& text) override {
        // A status sequence "A", "", "A" prints A once, but "A", "B", "A" prints three lines.
        if (text.IsEmpty() || text == lastStatus_) return;
        PrintLine(stdout, text);
        lastStatus_ = text;
    }
    // At once, not after the reset blinks that follow a failure.
    void ShowMessage(const AnsiString& text) override { PrintLine(stderr, text); }
    void SetBusy(bool) override {}
    // The message was already lowered and cut by Headless; the same text is returned on every
    // call.
    QString TakeMessage() override { return message_; }
    void Finished() override {}

private:
    QString message_;
    AnsiString lastStatus_;
};

int Headless(const TArgs& args) {
    // The port name is checked before any file is read, so a bad --port exits with 2 and nothing
    // opened.
    if (ComPortPath(AnsiString::FromQString(args.port)).empty()) {
        Say(LumoraBoard::tr("--port %1: not a port name (COM1..COM256, or a device path)").arg(args.port));
        return 2;
    }
    QString message = args.text;
    if (args.file) {
        QString why;
        const auto text = LoadMessageFile(args.path, &why);
        if (!text) {
            Say(args.path + ": " + why);
            return 2;
        }
        message = *text;
    }
    // As the window sends it: lower-cased, at most 250 characters.
    message = QLocale().toLower(message);
    // The size is counted in UTF-16 units, the same as in the window.
    if (message.size() > kMaxMessage) {
        Say(LumoraBoard::tr("the message has %1 characters; the board takes %2: the rest is not sent")
                .arg(message.size())
                .arg(kMaxMessage));
        message.truncate(kMaxMessage);
    }
    // A refused message exits with 2, since no exchange was tried.
    if (const AnsiString why = MessageRefusal(message); !why.IsEmpty()) {
        PrintLine(stderr, why);
        return 2;
    }

    // Only the speed is set here; the window also sets waits, timeouts, bits and an end character.
    TCom com;
    com.SetBaudRate(2400);
    THeadlessView view(message);
    TBoardUpload upload(com, view);
    // A COM name is upper-cased ("com3" becomes "COM3"); a device path with '/' is kept as given.
    const QString port = args.port.contains('/') ? args.port : args.port.toUpper();
    // Any result other than Stored exits with 1; the view has already printed the reasons.
    if (upload.Run(AnsiString::FromQString(port)) != TUploadResult::Stored) return 1;
    PrintLine(stdout, "Tablica zapisała wiadomość (znaków: "_ansi + IntToStr(message.size()) + ")");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    station::PrepareProgram();
    {
        // The command line is read and answered, and a headless upload made, without a window;
        // the window's application comes after this one has ended.
        QCoreApplication core(argc, argv);
        // The language is taken from the raw arguments before ReadArgs, so ReadArgs' own errors
        // are already translated.
        if (QString error; !station::InstallLanguage(core, station::LanguageOption(core.arguments().mid(1)), &error)) {
            Say(error);
            return 2;
        }
        const QString usage = LumoraBoard::tr(kUsage);
        TArgs args;
        if (!ReadArgs(argc, argv, args)) {
            std::fputs(usage.toUtf8().constData(), stderr);
            return 2;
        }
        if (args.help) {
            std::fputs(usage.toUtf8().constData(), stdout);
            return 0;
        }
        if (args.version) {
            std::printf("lumora %s\n", LUMORA_VERSION);
            return 0;
        }
        // A headless upload needs no display, so it returns before the display check.
        if (args.send || args.file) return Headless(args);
        if (!DisplayAvailable()) {
            Say(LumoraBoard::tr("no display for the window; upload without it with --send TEXT or --file F (lumora --help)"));
            return 2;
        }
    }

    QApplication app(argc, argv);
    try {
        auto* info = new TFInfo;
        TForma forma(info);
        // Parenting the dialog to the form deletes it with the form; passing its own window flags
        // keeps it a separate window.
        info->setParent(&forma, info->windowFlags());
        forma.show();
        Application->Run();
    } catch (const Exception& e) {
        Prompt().MessageBox(e.Message(), "Lumora", mbOK);
    } catch (const std::exception& e) {
        Prompt().MessageBox(AnsiString(), "Lumora", mbOK);
    }
    // The exit code is 0 even after an exception has been shown.
    return 0;
}
