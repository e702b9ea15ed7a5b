// lumora-ports: the serial ports of this machine, for setting up a station. Lists each adapter
// with its stable udev names, USB ids and strings, driver, latency timer, whether this user can
// open it (and what to do when not), which COM name maps to it and who has it open; --probe asks
// each port "*IDN?" (the identity query of the test steps) and prints what answered. A port that
// another process has open is never written to: it is checked before the open and again after
// it, and the open itself is exclusive.
//
// Exit code: 0 listed; 1 there is nothing to list from (no class/tty in sysfs) or the port --port
// names is not there; 2 a bad option. A port that does not answer the probe is not an error.
// Reads sysfs under $LUMORA_SYSFS_ROOT (/sys) and device nodes under $LUMORA_DEV_ROOT (/dev).
#include <QCoreApplication>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Language.h"
#include "QtNoise.h"
#include "platform/SerialPorts.h"
#include "serial/BaudRate.h"
#include "serial/LineCom.h"
#include "util/Unitid.h"

using namespace lumora;

namespace {

// Gives tr() the "LumoraPorts" context that kUsage is marked with.
struct LumoraPorts {
    Q_DECLARE_TR_FUNCTIONS(LumoraPorts)
};
// Converts a translated QString to the std::string that printf and the port records use; Qt's
// toStdString gives UTF-8.
std::string S(const QString& text) { return text.toStdString(); }

// Translated at each use: help prints it to stdout, BadOption to stderr.
constexpr const char* kUsage = QT_TRANSLATE_NOOP("LumoraPorts",
    "usage: lumora-ports [options]\n"
    "\n"
    "Lists the serial ports of this machine: USB adapters (ttyUSB, ttyACM) and UARTs (ttyS with\n"
    "a chip behind them), each with its stable names (/dev/serial/by-id/..., by-path/...), USB\n"
    "ids, maker, product and serial number, driver, latency timer, whether you can open it (and\n"
    "what to do when not), the COM name that maps to it and who has it open.\n"
    "\n"
    "  --all         also ttyS without a chip, and every COM name ($LUMORA_COMn, the ports file)\n"
    "                that leads elsewhere: pseudo-terminals (simulators), other devices, nothing\n"
    "  --port P      this port only: COM1..COM256 or a device path\n"
    "  --probe       open each port and ask \"*IDN?\"; prints the identity that answered. A port\n"
    "                that another program has open, or the kernel's console, is left alone\n"
    "  --baud N      the probe's line speed (9600): 110..256000\n"
    "  --timeout MS  how long the probe waits for an answer (1000)\n"
    "  --language L  the language of the program's texts: en or pl (default: the Language\n"
    "                setting of [Programs], else the system's locale)\n"
    "  -h, --help    this text\n"
    "  -v, --version the program's version\n"
    "\n"
    "COM names map through $LUMORA_COMn, else the lines \"COMn=PATH\" of the ports file, else\n"
    "/dev/ttyS(n-1); put a port's by-id name in the ports file: it stays with the adapter\n"
    "whichever USB socket it is in and whatever order the adapters were plugged in.\n"
    "\n"
    "exit codes: 0 listed; 1 nothing to list from, or the --port port is not there; 2 a bad option\n");

// The defaults match the usage text: 9600 baud and 1000 ms; an empty Port means every port is
// listed.
struct TOptions {
    bool All = false, Probe = false;
    int Baud = 9600;
    int TimeOutMs = 1000;
    std::string Port;
};

// Every bad option exits with 2, and the usage text follows the reason on stderr.
int BadOption(const std::string& why) {
    std::fprintf(stderr, "lumora-ports: %s\n%s", why.c_str(), S(LumoraPorts::tr(kUsage)).c_str());
    return 2;
}

// The suffix after a port's node; an adapter has none.
std::string KindNote(TPortKind kind) {
    switch (kind) {
        case TPortKind::Adapter: return "";
        case TPortKind::NoUart: return S(LumoraPorts::tr(" (no UART behind it)"));
        case TPortKind::PseudoTerminal: return S(LumoraPorts::tr(" (pseudo-terminal)"));
        case TPortKind::Other: return S(LumoraPorts::tr(" (not a serial adapter)"));
        case TPortKind::Missing: return S(LumoraPorts::tr(" (missing)"));
    }
    return "";
}

// Masked to 16 bits, so that the result is always four hex digits: 0x403 gives "0403".
std::string Hex4(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%04x", v & 0xFFFF);
    return b;
}

// Holders are joined with commas as "command (pid N)", with "?" for a holder whose command is
// unknown.
std::string HoldersText(const std::vector<TPortHolder>& holders) {
    std::string s;
    for (const TPortHolder& h : holders) s += (s.empty() ? "" : ", ") + (h.Command.empty() ? "?" : h.Command) + " " + S(LumoraPorts::tr("(pid %1)").arg(h.Pid));
    return s;
}

void Line(const QString& key, const std::string& value) { std::printf("  %s: %s\n", key.toUtf8().constData(), value.c_str()); }

// Asks the port "*IDN?" as a test step does; what to print after "identity: ".
std::string Probe(const TSerialPortInfo& port, int baud, int timeOutMs) {
    const auto notAsked = [](const QString& why) { return S(LumoraPorts::tr("not asked: %1").arg(why)); };
    // Each check ends the probe before anything is opened; the kernel's console is never opened,
    // even though it is a real UART.
    if (port.Kind == TPortKind::Missing) return notAsked(LumoraPorts::tr("the port is not there"));
    if (port.Kind == TPortKind::NoUart) return notAsked(LumoraPorts::tr("no UART behind it"));
    if (port.Kind == TPortKind::Other) return notAsked(LumoraPorts::tr("not a serial port"));
    if (port.Console) return notAsked(LumoraPorts::tr("the kernel's console"));
    struct stat st {};
    // stat failing and a node that is not a character device are reported alike.
    if (::stat(port.Node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return notAsked(LumoraPorts::tr("not a device"));
    // Only the device sysfs speaks of: a node with other numbers is something else.
    if (port.HasNumbers && st.st_rdev != makedev(port.Major, port.Minor))
        return notAsked(LumoraPorts::tr("%1 is not device %2:%3")
                            .arg(QString::fromStdString(port.Node))
                            .arg(port.Major)
                            .arg(port.Minor));
    const auto openIn = [&notAsked](const std::vector<TPortHolder>& holders) {
        return notAsked(LumoraPorts::tr("open in %1").arg(QString::fromStdString(HoldersText(holders))));
    };
    // The holders of the device number are looked at before the open.
    if (const auto holders = PortHolders(st.st_rdev); !holders.empty()) return openIn(holders);
    TLineCom line;
    line.SetFNazwa(AnsiString::FromUtf8(port.Node));
    line.SetFBaudRate(baud);
    line.SetTimeOut(timeOutMs);
    // The serial layer's own reason for the failed open is what gets printed.
    if (!line.Open()) return notAsked(line.LastErrorText().ToQString());
    // Someone may have opened it between the look and the open.
    if (const auto holders = PortHolders(st.st_rdev); !holders.empty()) {
        line.Close();
        return openIn(holders);
    }
    // Read while the port is still open; NotSupported adds nothing to the answer.
    const TLowLatency latency = line.LowLatency();
    TUnitID id;
    id.Clear();
    id.ReadID(&line);
    line.Close();
    std::string answer = Printable(id.FID().ToUtf8(), 300);
    // Only when all four fields are empty is the answer reported as "no answer" at the baud rate
    // in use.
    if (id.Nazwa().IsEmpty() && id.Typ().IsEmpty() && id.NumerSeryjny().IsEmpty() && id.Software().IsEmpty())
        answer = S(LumoraPorts::tr("no answer at %1 baud").arg(baud));
    if (latency.State != TLowLatencyState::NotSupported)
        answer += " " + S(LumoraPorts::tr("[low latency %1]").arg(LowLatencyStateName(latency.State)));
    return answer;
}

// The COM numbers something maps, and those already offered: a new ports-file line takes the
// lowest free one.
struct TComNumbers {
    // Indexed by COM number 1..kMaxComNumber; index 0 is not used.
    std::vector<bool> taken = std::vector<bool>(kMaxComNumber + 1, false);
    // Marks the number it returns, so two unmapped adapters are offered different numbers: with 1
    // and 2 taken, the first call gives 3 and the next gives 4; 0 means every number is taken.
    int Next() {
        for (int n = 1; n <= kMaxComNumber; ++n)
            if (!taken[static_cast<std::size_t>(n)]) {
                taken[static_cast<std::size_t>(n)] = true;
                return n;
            }
        return 0;
    }
};

void Print(const TSerialPortInfo& p, const TOptions& o, TComNumbers& free) {
    std::printf("%s%s\n", p.Node.c_str(), KindNote(p.Kind).c_str());
    // A negative vendor marks a port that is not on USB, and the whole device line is then left
    // out.
    if (p.UsbVendor >= 0) {
        std::string usb = "USB " + Hex4(p.UsbVendor) + ":" + Hex4(p.UsbProduct);
        if (!p.Manufacturer.empty()) usb += ", " + p.Manufacturer;
        if (!p.Product.empty()) usb += ", " + p.Product;
        if (!p.Serial.empty()) usb += ", " + S(LumoraPorts::tr("serial %1").arg(QString::fromStdString(p.Serial)));
        if (p.UsbInterface >= 0) usb += ", " + S(LumoraPorts::tr("interface %1").arg(p.UsbInterface));
        Line(LumoraPorts::tr("device"), usb);
    }
    if (!p.Driver.empty()) Line(LumoraPorts::tr("driver"), p.Driver);
    if (p.Console) Line(LumoraPorts::tr("console"), S(LumoraPorts::tr("the kernel writes its console here")));
    for (const std::string& l : p.ById) Line("by-id", l);
    for (const std::string& l : p.ByPath) Line("by-path", l);
    // Values above 1 ms carry the note that Lumora asks for 1 ms while it has the port open.
    if (p.LatencyTimer >= 0)
        Line(LumoraPorts::tr("latency timer"),
             S(p.LatencyTimer > 1 ? LumoraPorts::tr("%1 ms (Lumora asks for 1 ms while it has the port open)").arg(p.LatencyTimer)
                                  : LumoraPorts::tr("%1 ms").arg(p.LatencyTimer)));
    // The access reason is the serial layer's own text.
    if (p.Kind != TPortKind::Missing)
        Line(LumoraPorts::tr("access"), p.Access.CanOpen ? S(LumoraPorts::tr("yes"))
                                                         : S(LumoraPorts::tr("no: %1").arg(QString::fromStdString(p.Access.Why))));
    for (const TComMapping& m : p.Com) {
        std::string from = m.Source;
        // The path is shown only when the mapping is not the default one and leads somewhere other
        // than this node.
        if (m.Source != "default" && m.Path != p.Node) from += ": " + Printable(m.Path, 400);
        // The source (an environment variable, the ports file, "default") is a name, not a word.
        Line("COM", "COM" + std::to_string(m.Number) + " (" + from + ")");
    }
    // Only an adapter with no COM name gets a suggested ports-file line, naming the by-id name
    // first, then by-path, then the node.
    if (p.Com.empty() && p.Kind == TPortKind::Adapter) {
        const std::string stable = !p.ById.empty() ? p.ById.front() : (!p.ByPath.empty() ? p.ByPath.front() : p.Node);
        const int n = free.Next();
        // When Next gives 0 the suggestion reads "COMn=", leaving the number to the user.
        Line("COM", S(LumoraPorts::tr("none (to map one, add a line \"%1\" to %2)")
                          .arg(QString::fromStdString("COM" + (n > 0 ? std::to_string(n) : std::string("n")) + "=" + stable),
                               QString::fromStdString(PortsFilePath()))));
    }
    if (!p.Holders.empty()) Line(LumoraPorts::tr("in use by"), HoldersText(p.Holders));
    if (o.Probe) Line(LumoraPorts::tr("identity"), Probe(p, o.Baud, o.TimeOutMs));
}

}  // namespace

int main(int argc, char** argv) {
    station::PrepareProgram();
    QCoreApplication app(argc, argv);
    {
        QString error;
        // The language comes first, from the arguments without the program's name; the loop below
        // skips --language and its value.
        if (!station::InstallLanguage(app, station::LanguageOption(app.arguments().mid(1)), &error)) {
            std::fprintf(stderr, "lumora-ports: %s\n", error.toUtf8().constData());
            return 2;
        }
    }
    TOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string value;
        bool inlineValue = false;
        // "--name=value" is split only for arguments beginning with "--"; "-x=1" stays a single
        // argument.
        if (const std::size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a.resize(eq);
            inlineValue = true;
        }
        if (a == "--port" || a == "--baud" || a == "--timeout" || a == "--language") {
            if (!inlineValue) {
                // A value given as the next argument is taken by moving i past it.
                if (i + 1 >= argc) return BadOption(S(LumoraPorts::tr("%1 needs a value").arg(QString::fromStdString(a))));
                value = argv[++i];
            }
            if (a == "--language") continue;  // chosen above
            if (a == "--port") {
                // ComPortPath gives an empty path for anything that is neither a COM name nor a
                // device path.
                if (ComPortPath(AnsiString::FromUtf8(value)).empty()) return BadOption(S(LumoraPorts::tr("--port: %1 is not a port (COM1..COM256 or a device path)").arg(QString::fromStdString(value))));
                o.Port = value;
                continue;
            }
            char* end = nullptr;
            if (a == "--timeout") {
                const long ms = std::strtol(value.c_str(), &end, 10);
                // strtol must use up the whole text: "10ms" and "" are refused along with values
                // outside 1..600000.
                if (value.empty() || *end != '\0' || ms < 1 || ms > 600000) return BadOption(S(LumoraPorts::tr("--timeout: %1 is not 1..600000 ms").arg(QString::fromStdString(value))));
                o.TimeOutMs = static_cast<int>(ms);
                continue;
            }
            const long baud = std::strtol(value.c_str(), &end, 10);
            // The last test refuses a long that does not fit in int, since its cast alone could
            // pass IsValidBaudRate.
            if (value.empty() || *end != '\0' || !IsValidBaudRate(static_cast<int>(baud)) || baud != static_cast<int>(baud))
                return BadOption(S(LumoraPorts::tr("--baud: %1 is not a line speed (110 300 600 1200 2400 4800 9600 14400 19200 "
                                                   "38400 56000 57600 115200 128000 230400 256000)")
                                       .arg(QString::fromStdString(value))));
            o.Baud = static_cast<int>(baud);
            continue;
        }
        // Only the four options above take a value, so "--probe=1" is refused.
        if (inlineValue) return BadOption(S(LumoraPorts::tr("%1 takes no value").arg(QString::fromStdString(a))));
        if (a == "-h" || a == "--help") {
            std::fputs(S(LumoraPorts::tr(kUsage)).c_str(), stdout);
            return 0;
        }
        if (a == "-v" || a == "--version") {
            std::printf("lumora-ports %s\n", QT_STRINGIFY(LUMORA_VERSION));
            return 0;
        }
        if (a == "--all") o.All = true;
        else if (a == "--probe") o.Probe = true;
        else
            return BadOption(S((a.rfind("-", 0) == 0 ? LumoraPorts::tr("unknown option %1") : LumoraPorts::tr("unknown argument %1"))
                                   .arg(QString::fromStdString(a))));
    }

    struct stat st {};
    // Without class/tty there is nothing to list from: exit 1, not 2.
    if (::stat((SysfsRoot() + "/class/tty").c_str(), &st) != 0) {
        std::fprintf(stderr, "lumora-ports: %s\n",
                     S(LumoraPorts::tr("no %1/class/tty: nothing to list from").arg(QString::fromStdString(SysfsRoot()))).c_str());
        return 1;
    }
    // With --port every port is listed, so that one which would otherwise be hidden can still be
    // found.
    std::vector<TSerialPortInfo> ports = ListSerialPorts(o.All || !o.Port.empty());
    if (!o.Port.empty()) {
        // The one port: the record of what the name leads to, looked for among all of them.
        const std::string path = ComPortPath(AnsiString::FromUtf8(o.Port));
        std::string real;
        if (char* r = ::realpath(path.c_str(), nullptr)) {
            real = r;
            std::free(r);
        }
        std::vector<TSerialPortInfo> one;
        for (TSerialPortInfo& p : ports) {
            char* r = ::realpath(p.Node.c_str(), nullptr);
            const bool same = r && real == r;
            std::free(r);
            if (same) one.push_back(std::move(p));
        }
        if (one.empty()) {
            // An empty real path means the name leads to nothing at all, not to some other device.
            const QString why = real.empty()
                                    ? LumoraPorts::tr("nothing at %1").arg(QString::fromStdString(path))
                                    : LumoraPorts::tr("%1 is not a serial port of this machine").arg(QString::fromStdString(real));
            std::fprintf(stderr, "lumora-ports: %s: %s\n", o.Port.c_str(), S(why).c_str());
            return 1;
        }
        ports = std::move(one);
    }
    TComNumbers free;
    // Every COM number in use, from the mappings and from the listed ports, is marked taken, so
    // that a suggested line never reuses one.
    for (const TComMapping& m : ComMappings()) free.taken[static_cast<std::size_t>(m.Number)] = true;
    for (const TSerialPortInfo& p : ports)
        for (const TComMapping& m : p.Com) free.taken[static_cast<std::size_t>(m.Number)] = true;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // A blank line goes between ports, not before the first.
        if (i > 0) std::printf("\n");
        Print(ports[i], o, free);
        // Flushed after each port, since a probe can wait up to the timeout before the next port
        // is printed.
        std::fflush(stdout);
    }
    if (ports.empty())
        std::printf("%s\n", S(o.All ? LumoraPorts::tr("no serial ports")
                                     : LumoraPorts::tr("no serial ports (--all also shows ttyS without a chip and the COM "
                                                       "names that lead elsewhere)"))
                               .c_str());
    // Having no ports is still a listing and exits 0.
    return 0;
}
