// avr-isp: an example host of TAvrIsp. Loads a project (or HEX files), finds the programmer on
// the given port and runs Program() with the chosen options, showing the programmer's windows
// when there is a display. Exit code: 0, or 1 with the error's text on stderr.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "avr/AvrIsp.h"
#include "serial/LineCom.h"

using namespace lumora;

namespace {
// The defaults shown in parentheses are the ones main sets before it reads the arguments.
void Usage() {
    std::printf(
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
        "  --quiet              no confirmation box\n");
}

// Prints the programmer's last error text as UTF-8 and returns exit code 1.
int Fail(TAvrIsp& isp) {
    std::fprintf(stderr, "avr-isp: %s\n", isp.GetErrorName().ToUtf8().c_str());
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TLineCom line;
    // Defaults are set first so that --port and --baud can override them.
    line.SetFNazwa("COM1");
    line.SetFBaudRate(38400);
    TAvrIsp isp;
    bool options = false, fuses = false;
    // Arguments take effect in the order given. A failing load stops at once with exit code 1,
    // while usage errors exit with 2.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argument by advancing i. A missing value ends the program with exit
        // code 2.
        auto value = [&]() -> AnsiString {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "avr-isp: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return AnsiString::FromUtf8(argv[++i]);
        };
        if (a == "--port") line.SetFNazwa(value());
        else if (a == "--baud") line.SetFBaudRate(value().ToIntDef(38400));
        else if (a == "--processor") isp.SetProcesor(value());
        else if (a == "--project") {
            // A nonzero result from a load is treated as failure.
            if (isp.ReadProject(value())) return Fail(isp);
        } else if (a == "--flash") {
            if (isp.ReadFlashHex(value())) return Fail(isp);
        } else if (a == "--eeprom") {
            if (isp.ReadEepromHex(value())) return Fail(isp);
        } else if (a == "--erase") isp.SetEraseOption(true);
        else if (a == "--program-flash") isp.SetProgramFlashOption(true);
        else if (a == "--program-eeprom") isp.SetProgramEepromOption(true);
        else if (a == "--verify") {
            // --verify switches on all three verify options together.
            isp.SetVerifyFlashOption(true);
            isp.SetVerifyEepromOption(true);
            isp.SetVerifySecurityOption(true);
        } else if (a == "--security") isp.SetSecurityOption(true);
        else if (a == "--options") options = true;
        else if (a == "--fuses") fuses = true;
        else if (a == "--quiet") isp.SetDisplayProgramOK(false);
        else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "avr-isp: unknown option '%s'\n", a.c_str());
            Usage();
            return 2;
        }
    }
    // The programmer must be found on the line before any window or programming step.
    if (isp.InitProgramator(&line)) return Fail(isp);
    if (options && isp.DisplayOption()) return Fail(isp);
    // The fuse window is bracketed by opening and closing the programmer. The close runs even when
    // the window reports an error, before Fail.
    if (fuses) {
        isp.OpenProgramator();
        const int r = isp.DisplayLockFuse();
        isp.CloseProgramator();
        if (r) return Fail(isp);
    }
    // On failure the program exits without calling CloseProgramator.
    if (isp.Program()) return Fail(isp);
    isp.CloseProgramator();
    return 0;
}
