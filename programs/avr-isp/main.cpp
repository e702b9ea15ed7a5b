// avr-isp: an example host of TAvrIsp. Loads a project (or HEX files), finds the programmer on
// the given port and runs Program() with the chosen options, showing the programmer's windows
// when there is a display. Exit code: 0, 1 with the error's text on stderr, 2 for a bad option.
// Without a display it runs headless (no windows: they answer as cancelled).
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Language.h"
#include "QtNoise.h"
#include "avr/AvrIsp.h"
#include "platform/Prompt.h"
#include "serial/LineCom.h"

using namespace lumora;

namespace {
// Declares no data. It only gives this program's own texts the translation context AvrIspHost, so
// that AvrIspHost::tr looks them up under that name in the catalogue InstallLanguage put in place.
struct AvrIspHost {
    Q_DECLARE_TR_FUNCTIONS(AvrIspHost)
};

// Prints the help on stdout in the language installed before any option is read. It is shown for
// --help (exit 0) and after an unknown option (exit 2).
void Usage() {
    std::fputs(AvrIspHost::tr(
        "usage: avr-isp [options]\n"
        "  --port COMn          the programmer's port (COM1; LUMORA_COMn or the ports file map it)\n"
        "  --baud N             its speed (38400)\n"
        "  --processor NAME     ATMEGA8 ATMEGA16 ATMEGA169 ATMEGA323 ATMEGA64 ATMEGA128\n"
        "                       AT90S2313 AT90S4433 AT90S8515 AT90S8535 (ATMEGA8)\n"
        "  --project FILE.avr   load a project (device, HEX files, options, lock/fuse bits)\n"
        "  --flash F.hex  --eeprom E.hex   load HEX files instead\n"
        "  --erase --program-flash --program-eeprom --verify --security   options of the job\n"
        "  --options            choose the options in the options window\n"
        "  --fuses              edit the lock/fuse bits in their window first\n"
        "  --quiet              no confirmation box\n"
        "  --language L         the language of the program's texts: en or pl (default: the\n"
        "                       Language setting of [Programs], else the system's locale)\n"
        "  -h, --help           this text\n"
        "  -v, --version        the program's version\n"
        "Without a display the job runs headless: the windows are not shown (--options and --fuses\n"
        "then end the job as cancelled).\n").toUtf8().constData(), stdout);
}

// Writes TAvrIsp's own error text on stderr as UTF-8 and gives exit code 1. Every programmer call
// in main that answers nonzero ends the run here.
int Fail(TAvrIsp& isp) {
    std::fprintf(stderr, "avr-isp: %s\n", isp.GetErrorName().ToUtf8().c_str());
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    station::PrepareProgram();
    // The windows need a display; a job, the help and the version do not.
    std::unique_ptr<QCoreApplication> app;
    if (DisplayAvailable())
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    // The programmer's own windows and messages are the library's: only ours are translated.
    if (QString error; !station::InstallLanguage(*app, station::LanguageOption(app->arguments().mid(1)), &error)) {
        // A bad --language value or Language setting stops the run before any other option is
        // looked at. The text is already in the locale's language, because InstallLanguage
        // installed that first.
        std::fprintf(stderr, "avr-isp: %s\n", error.toUtf8().constData());
        return 2;
    }
    // Help and version are looked for in a pass of their own, so they win over every other option,
    // even an unknown one written before them. Neither needs the programmer or its port.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        }
        if (a == "--version" || a == "-v") {
            // QT_STRINGIFY turns the LUMORA_VERSION macro into its literal text.
            std::printf("avr-isp %s\n", QT_STRINGIFY(LUMORA_VERSION));
            return 0;
        }
    }
    // Defaults are COM1 at 38400; --port and --baud below replace them.
    TLineCom line;
    line.SetFNazwa("COM1");
    line.SetFBaudRate(38400);
    TAvrIsp isp;
    bool options = false, fuses = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the argument after the current option and moves i past it, so the loop never reads
        // a value as an option. An option with nothing after it ends the process with exit 2 right
        // here.
        auto value = [&]() -> AnsiString {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "avr-isp: %s\n",
                             AvrIspHost::tr("%1 needs a value").arg(QString::fromStdString(a)).toUtf8().constData());
                std::exit(2);
            }
            return AnsiString::FromUtf8(argv[++i]);
        };
        // The value is taken only to step over it.
        if (a == "--language") value();  // chosen above
        else if (a == "--port") line.SetFNazwa(value());
        else if (a == "--baud") line.SetFBaudRate(value().ToIntDef(38400));
        else if (a == "--processor") isp.SetProcesor(value());
        else if (a == "--project") {
            // Each read answers nonzero on failure. The first file that cannot be read ends the
            // run before the programmer is contacted.
            if (isp.ReadProject(value())) return Fail(isp);
        } else if (a == "--flash") {
            if (isp.ReadFlashHex(value())) return Fail(isp);
        } else if (a == "--eeprom") {
            if (isp.ReadEepromHex(value())) return Fail(isp);
        } else if (a == "--erase") isp.SetEraseOption(true);
        else if (a == "--program-flash") isp.SetProgramFlashOption(true);
        else if (a == "--program-eeprom") isp.SetProgramEepromOption(true);
        else if (a == "--verify") {
            // --verify turns on all three checks at once: flash, EEPROM and the security bits.
            isp.SetVerifyFlashOption(true);
            isp.SetVerifyEepromOption(true);
            isp.SetVerifySecurityOption(true);
        } else if (a == "--security") isp.SetSecurityOption(true);
        else if (a == "--options") options = true;
        else if (a == "--fuses") fuses = true;
        else if (a == "--quiet") isp.SetDisplayProgramOK(false);
        else {
            // Anything else, a stray value included, gets the help text and exit 2.
            std::fprintf(stderr, "avr-isp: %s\n",
                         AvrIspHost::tr("unknown option '%1'").arg(QString::fromStdString(a)).toUtf8().constData());
            Usage();
            return 2;
        }
    }
    // Every option has been applied by now, so the windows and the job below see the final
    // settings and the port chosen.
    if (isp.InitProgramator(&line)) return Fail(isp);
    // Headless, the options window answers as cancelled, so --options then ends the run through
    // Fail.
    if (options && isp.DisplayOption()) return Fail(isp);
    if (fuses) {
        // The lock/fuse window needs the programmer open. It is closed again before the answer is
        // checked, so a cancelled or failed edit still closes it.
        isp.OpenProgramator();
        const int r = isp.DisplayLockFuse();
        isp.CloseProgramator();
        if (r) return Fail(isp);
    }
    // The job runs with the options gathered above; CloseProgramator follows only when it
    // succeeds.
    if (isp.Program()) return Fail(isp);
    isp.CloseProgramator();
    return 0;
}
