// lumora-sim tester: the tester box on a pseudo-terminal, with instruments on its channels.
#include <QCoreApplication>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "avr910/Avr910Model.h"
#include "core/Control.h"
#include "core/DeviceHost.h"
#include "core/Options.h"
#include "core/Pty.h"
#include "meter/MeterModel.h"
#include "tester/TesterModel.h"
#include "tester/VoiceEar.h"

namespace lumora::sim {

namespace {

// Joins n values with commas: {3, 0, 5} with n 3 gives "3,0,5".
std::string Joined(const int* values, int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += (i ? "," : "") + std::to_string(values[i]);
    return t;
}

using TMeters = std::map<int, std::unique_ptr<TMeterModel>>;

// "CH:SETTING" or "CH SETTING" for the meter on channel CH; why not, or nothing.
std::string ConfigureMeter(TMeters& meters, const std::string& text) {
    // The channel ends at the first ':' or space, so "2:X" and "2 X" pass the same setting X. The
    // channel must be a whole number from 1 to 9.
    const auto sep = text.find_first_of(": ");
    long long ch = 0;
    if (sep == std::string::npos || !ParseWhole(text.substr(0, sep), 1, 9, ch)) return "'" + text + "' is not CH:SETTING";
    const auto it = meters.find(static_cast<int>(ch));
    // A meter exists only if a --meter option created it, and the message names that option.
    if (it == meters.end()) return "no meter on channel " + std::to_string(ch) + " (--meter " + std::to_string(ch) + ")";
    std::string error;
    // An empty result means success; otherwise the meter's own complaint is passed on.
    return it->second->Configure(text.substr(sep + 1), error) ? std::string() : error;
}

// One line of the control channel; the answer line.
std::string Control(TTesterModel& model, TMeters& meters, const std::string& line) {
    // Each verb is answered with one line, either data, "ok", or a line starting "error:". A bad
    // number or word is refused before any state changes.
    TTesterState& s = model.State();
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (verb == "state" && rest.empty()) {
        // The arrays are printed from index 1 (four generator values, two load values). digital-in
        // and pulses-in are what the wiring makes of the set inputs, outputs and power, not the
        // raw settings.
        return "channel=" + std::to_string(s.Channel) + " locked=" + std::to_string(s.Locked ? 1 : 0) +
               " digital-out=" + std::to_string(s.DigitalOut) + " pulse-out=" + std::to_string(s.PulseOut) +
               " analog=" + std::to_string(s.Analog) + " voltage=" + std::to_string(s.Voltage) +
               " module=" + std::to_string(s.Module) + " pin1=" + std::to_string(s.Pin1) + " pin2=" + std::to_string(s.Pin2) +
               " bus=" + std::string(1, s.Bus) + " generator=" + Joined(s.Generator + 1, 4) + " load=" + Joined(s.Load + 1, 2) +
               " supply=" + std::to_string(s.Supply) + " power=" + Joined(s.Power, 8) +
               " digital-in=" + std::to_string(s.Wiring.DigitalIn(s.DigitalIn, s.DigitalOut, s.Power)) +
               " pulses-in=" + std::to_string(s.Wiring.PulsesIn(s.PulsesIn, s.PulseOut, s.Power)) +
               " wiring=" + s.Wiring.Text();
    }
    if (verb == "set") {
        const auto sp = rest.find(' ');
        const std::string name = rest.substr(0, sp);
        const std::string value = sp == std::string::npos ? std::string() : rest.substr(sp + 1);
        char* end = nullptr;
        const long number = std::strtol(value.c_str(), &end, 10);
        // A value counts as a number only when strtol used the whole string and the result is not
        // negative, so "1x", "-1" and "" all fail.
        const bool isNumber = !value.empty() && *end == '\0' && number >= 0;
        std::string error;
        if (name == "wiring") {
            // The wiring text is parsed straight into the model's state, as --wiring does.
            if (!TWiring::Parse(value, s.Wiring, &error)) return "error: " + error;
        } else if (name == "digital" && isNumber && number <= 1) s.DigitalIn = static_cast<int>(number);
        else if (name == "pulses" && isNumber && number <= 15) s.PulsesIn = static_cast<int>(number);
        else if (name == "reset-ms" && isNumber) s.ResetMs = static_cast<int>(number);
        else if (name == "delay" && isNumber) s.ReplyDelayMs = static_cast<int>(number);
        else return "error: bad setting '" + rest + "'";
        return "ok";
    }
    if (verb == "meter") {
        const std::string error = ConfigureMeter(meters, rest);
        return error.empty() ? "ok" : "error: " + error;
    }
    // The words heard are joined with commas and are empty when the device has heard none.
    if (verb == "qbus" && rest.empty()) {
        // The device under test: its settings and the words it heard.
        const TQBusState& q = model.QBus().State();
        std::string heard;
        for (const std::string& w : model.QBus().Heard()) heard += (heard.empty() ? "" : ",") + w;
        return "radio-mute=" + std::to_string(q.RadioMute) + " speaker=" + std::to_string(q.Speaker) +
               " microphone=" + std::to_string(q.Microphone) + " speaker-level=" + std::to_string(q.SpeakerLevel) +
               " microphone-level=" + std::to_string(q.MicrophoneLevel) + " audio-flags=" + std::to_string(q.AudioFlags) +
               " beep=" + std::to_string(q.Beep) + " cradle=" + std::to_string(q.CradleID) +
               " resets=" + std::to_string(q.Resets) + " heard=" + heard;
    }
    // Only the words Hear acts on are accepted, so "hear dn", "hear 5", "hear d" makes the device
    // dial "5" after its latency.
    if (verb == "hear") {
        // The device hears a word as if it had been spoken.
        if (rest != "dn" && rest != "d" && rest != "rd" && !(rest.size() == 1 && std::isdigit(static_cast<unsigned char>(rest[0]))))
            return "error: bad word '" + rest + "'";
        model.QBus().Hear(rest);
        return "ok";
    }
    if (verb == "fault") {
        // "fault clear" removes all faults; anything else uses the same syntax as --fault.
        if (rest == "clear") {
            model.ClearFaults();
            return "ok";
        }
        std::string head;
        TFault fault;
        if (!ParseFault(rest, head, fault)) return "error: bad fault '" + rest + "'";
        model.SetFault(head, fault);
        return "ok";
    }
    // The whole line is echoed, so a verb given the wrong arguments (such as "state x") also lands
    // here.
    return "error: unknown command '" + line + "'";
}

}  // namespace

// Options fill the model's state before the port exists. The call ends with 2 when --listen and
// --voices are not given together, with 1 when the words cannot be learnt or the link cannot be
// made, else with the event loop's status.
int RunTester(int argc, char** argv) {
    TTesterModel model;
    std::vector<std::unique_ptr<TIdnInstrument>> instruments;
    std::unique_ptr<TAvr910Model> programmer;
    TMeters meters;
    std::string link;
    bool verbose = false, qbusAbsent = false, silent = false, paced = false;
    std::string voices, listen;
    // Builds the handler for both instrument options. prompt is copied because the handler
    // outlives this call, while the other captures refer to locals that live until exec returns.
    auto instrument = [&](bool prompt) -> TTake {
        return [&, prompt](const std::string& v) -> std::string {
            // The channel is the single digit before '=': "3=METER 1" gives channel 3, and "10=X"
            // is refused because its second character is not '='.
            const int ch = v.size() >= 2 && v[1] == '=' ? v[0] - '0' : 0;
            if (ch < 1 || ch > 9) return v + " is not CH=IDN with CH 1..9";
            // The vector owns the instruments and the model keeps only a pointer; each element's
            // address stays the same when the vector grows.
            instruments.push_back(std::make_unique<TIdnInstrument>(v.substr(2), prompt));
            model.Attach(ch, instruments.back().get());
            return {};
        };
    };
    const TOptions options = {
        {"--link", "PATH", "make PATH a symbolic link to the port", Text(link)},
        {"--baud", "N", "the tester's line speed (9600); bytes sent at another speed are noise to it, as on a real line",
         LineSpeed(model.State().Baud)},
        {"--delay", "MS", "wait before every reply (0)", Whole(0, 60'000, model.State().ReplyDelayMs)},
        {"--instrument", "CH=IDN", "instrument on channel CH (1..9) answering *IDN? with IDN", instrument(false)},
        {"--prompt-instrument", "CH=IDN", "the same, with a \"=>\" prompt line after each answer", instrument(true)},
        {"--fault", "CMD=KIND[:ARG][@K][*N]",
         "KIND none|wrong|late|garbage|cut|short|unknown|error|text for the command head CMD (#R0, #C?, #G, *RST, "
         "...) or one exact line (#Z21); ARG: MS for late, the reply line for text; the K sound replies before it "
         "pass; N replies spoiled, 0 = all (none: no reply, short: the first line cut but ended, unknown: \"?>\", "
         "error: \"!>\")",
         [&](const std::string& v) -> std::string {
             std::string head;
             TFault fault;
             // The same parser serves the "fault" control command, so both accept the same text.
             if (!ParseFault(v, head, fault)) return v + " is not CMD=KIND[:ARG][@K][*N]";
             model.SetFault(head, fault);
             return {};
         }},
        {"--instrument-fault", "CH=KIND[:MS][*N]", "the same for the instrument on channel CH (1..9)",
         [&](const std::string& v) -> std::string {
             std::string target;
             TFault fault;
             long long channel = 0;
             // The part before '=' must then be a channel from 1 to 9.
             if (!ParseFault(v, target, fault) || !ParseWhole(target, 1, 9, channel)) return v + " is not CH=KIND[:MS][*N]";
             model.SetInstrumentFault(static_cast<int>(channel), fault);
             return {};
         }},
        {"--meter", "CH[=IDN]", "a bench meter on channel CH (1..9), answering *IDN? with IDN when given",
         [&](const std::string& v) -> std::string {
             long long ch = 0;
             const auto eq = v.find('=');
             if (!ParseWhole(v.substr(0, eq), 1, 9, ch)) return v + " is not CH[=IDN] with CH 1..9";
             // A second --meter on the same channel replaces the first meter and attaches the new
             // one.
             auto& meter = meters[static_cast<int>(ch)];
             meter = eq == std::string::npos ? std::make_unique<TMeterModel>() : std::make_unique<TMeterModel>(v.substr(eq + 1));
             model.Attach(static_cast<int>(ch), meter.get());
             return {};
         }},
        {"--meter-set", "CH:SETTING", std::string("a setting of the meter on channel CH: ") + TMeterModel::ConfigureHelp(),
         [&](const std::string& v) { return ConfigureMeter(meters, v); }},
        {"--silent", "", "the box is switched off: it answers nothing", Flag(silent)},
        {"--paced", "", "bytes travel at the line's speed (10 bits a character)", Flag(paced)},
        {"--wiring", "LIST", "the device under test: fixed (default) or a list of loopback, powered:K, stuck:0|1, pwm-offset:N",
         [&](const std::string& v) -> std::string {
             std::string error;
             return TWiring::Parse(v, model.State().Wiring, &error) ? std::string() : error;
         }},
        {"--reset-ms", "MS", "time a reset takes (50)", Whole(0, 60'000, model.State().ResetMs)},
        {"--digital", "0|1", "the digital input's level", Whole(0, 1, model.State().DigitalIn)},
        {"--pulses", "N", "the pulse inputs, 0..15", Whole(0, 15, model.State().PulsesIn)},
        {"--dial", "DIGITS", "the digits the dial capture reports, whatever the device heard",
         Text(model.QBus().State().FixedDial)},
        {"--qbus-absent", "", "no QBus device on the bus", Flag(qbusAbsent)},
        {"--qbus-box", "N", "the device's box id, 0..255 (17)", Whole(0, 255, model.QBus().State().BoxID)},
        {"--qbus-soft", "TEXT", "the device's software version reply (QB-1.07)", Text(model.QBus().State().SoftVersion)},
        {"--qbus-drv", "N", "the device's driver version (3)", Whole(0, 1'000'000, model.QBus().State().DriverVersion)},
        {"--qbus-connect-after", "N", "the device answers #Q? with 0 for the first N queries (0)",
         Whole(0, 1'000'000, model.QBus().State().ConnectAfter)},
        {"--dial-latency", "MS", "from the device's closing word to its dialling (300)",
         Whole(0, 600'000, model.QBus().State().DialLatencyMs)},
        {"--dial-fault", "misheard:K|dropped:K|never",
         "the device hears the K-th digit of a number as the next digit, does not hear it, or never dials",
         [&](const std::string& v) -> std::string {
             TQBusState& q = model.QBus().State();
             long long k = 0;
             // The option can be given more than once, and each form sets its own field. substr(9)
             // and substr(8) skip "misheard:" and "dropped:".
             if (v == "never") q.NeverDials = true;
             else if (v.rfind("misheard:", 0) == 0 && ParseWhole(v.substr(9), 1, 100, k)) q.MisheardAt = static_cast<int>(k);
             else if (v.rfind("dropped:", 0) == 0 && ParseWhole(v.substr(8), 1, 100, k)) q.DroppedAt = static_cast<int>(k);
             else return v + " is not misheard:K, dropped:K or never";
             return {};
         }},
        {"--voices", "DIR", "the word files the device knows (a language folder, or a folder of them)", Text(voices)},
        {"--listen", "FILE", "the device hears what is played into FILE (an ALSA file output) as it grows", Text(listen)},
        {"--programmer", "PART",
         "an AVR910 programmer with this chip (lumora-sim avr910 --help lists them) takes the line between #L1 and "
         "#UNLOCK_TESTER",
         [&](const std::string& v) -> std::string {
             // An unknown part name is refused. This function owns the programmer; the model gets
             // a pointer to it.
             const TAvrPart* part = FindAvrPart(v);
             if (!part) return "unknown programmer part '" + v + "'";
             programmer = std::make_unique<TAvr910Model>(*part);
             model.AttachProgrammer(programmer.get());
             return {};
         }},
        {"--verbose", "", "log every line to stderr", Flag(verbose)},
    };
    // A non-negative status (help, or a bad option) ends the call here.
    if (const int rc = ReadOptions("tester",
                                   "The tester box with instruments on its channels, on a pseudo-terminal.\n"
                                   "Lines on stdin while it runs: state | set digital|pulses|wiring|reset-ms|delay VALUE |\n"
                                   "fault CMD=KIND... | fault clear | qbus | hear dn|0..9|d|rd | meter CH SETTING;\n"
                                   "each is answered with one line on stdout.",
                                   options, argc, argv);
        rc >= 0)
        return rc;
    // Applied after all the options are read, so it does not depend on option order.
    if (qbusAbsent) model.QBus().State().Present = false;
    // Either both are given or neither: one without the other is refused.
    if (listen.empty() != voices.empty()) {
        std::fprintf(stderr, "lumora-sim tester: --listen and --voices go together\n");
        return 2;
    }
    TVoiceEar ear;
    // Words are learnt only when a folder is given, and a failure ends the call with status 1.
    if (std::string why; !voices.empty() && !ear.Learn(voices, &why)) {
        std::fprintf(stderr, "lumora-sim tester: %s\n", why.c_str());
        return 1;
    }
    model.State().Silent = silent;

    // Ctrl-C and kill end the loop, so that the link is removed; from before the link exists, so
    // that a signal at any moment after it finds the handler.
    QuitOnSignals();
    TPty pty;
    if (std::string why; !link.empty() && !pty.LinkAs(link, &why)) {
        std::fprintf(stderr, "lumora-sim tester: cannot link: %s\n", why.c_str());
        return 1;
    }
    TDeviceHost host(model, pty);
    host.SetPaced(paced);
    // Lines are logged only with --verbose; otherwise OnLine stays unset.
    if (verbose)
        model.OnLine = [](int channel, const std::string& line) { std::fprintf(stderr, "tester[%d] < %s\n", channel, line.c_str()); };
    // The listener exists only with --listen. It feeds each word it recognises to the same Hear
    // that the "hear" command uses.
    std::unique_ptr<TSinkListener> listener;
    if (!listen.empty())
        listener = std::make_unique<TSinkListener>(ear, listen, [&](const std::string& word) {
            if (verbose) std::fprintf(stderr, "device hears %s\n", word.c_str());
            model.QBus().Hear(word);
        });
    // The first line on stdout is where to connect: the link when one was asked for, else the
    // pseudo-terminal's path.
    std::printf("%s\n", (link.empty() ? pty.Path() : link).c_str());
    std::fflush(stdout);
    // The handle is held in `control` until the function returns, so stdin lines keep getting
    // their one-line answers while the loop runs.
    const auto control = ListenForControl([&](const std::string& line) { return Control(model, meters, line); });
    return QCoreApplication::exec();
}

}  // namespace lumora::sim
