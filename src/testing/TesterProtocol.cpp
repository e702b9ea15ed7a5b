/*
 * Builds each tester command as text and runs the basic exchanges over a line port. Every numeric
 * argument is clamped to its field's range before formatting: decimal for channels and numbers,
 * hex for levels and pins. This keeps each field at its fixed width.
 */
#include "testing/TesterProtocol.h"

#include <algorithm>

#include "serial/LineCom.h"

namespace lumora::tester {

namespace {
int Clamp(int v, int lo, int hi) { return std::clamp(v, lo, hi); }
AnsiString Dec(int v, int lo, int hi) { return IntToStr(Clamp(v, lo, hi)); }
// One hex digit: 12 gives "C", and 20 is clamped to 15 and gives "F".
AnsiString Hex1(int v) { return IntToHex(static_cast<unsigned>(Clamp(v, 0, 15)), 1); }
// Two hex digits: 5 gives "05", 300 is clamped and gives "FF".
AnsiString Hex2(int v) { return IntToHex(static_cast<unsigned>(Clamp(v, 0, 255)), 2); }
AnsiString Bit(bool on) { return on ? "1" : "0"; }
AnsiString SignedLevel(int level) {
    // Sign and magnitude, the magnitude in hex: -5 gives "-05", 99 gives "+63", and -120 is
    // clamped to -99 and gives "-63".
    level = Clamp(level, -99, 99);
    return AnsiString(level < 0 ? "-" : "+") + Hex2(level < 0 ? -level : level);
}
}  // namespace

AnsiString Route(int channel) { return "#R" + Dec(channel, 0, 9); }
AnsiString Release() { return "#R0"; }

AnsiString DigitalQuery() { return "#C?"; }
AnsiString DigitalSet(bool on) { return "#C" + Bit(on); }
AnsiString PulseQuery() { return "#P?"; }
AnsiString PulseSet(int value) { return "#P" + Hex1(value); }

AnsiString AnalogSet(int number) { return "#A" + Dec(number, 0, 2); }
AnsiString VoltageSet(int number) { return "#V" + Dec(number, 0, 5); }
AnsiString ModuleSet(int module, int pin1, int pin2) { return "#M" + Hex1(module) + Hex1(pin1) + Hex1(pin2); }

AnsiString Bus(int state) {
    static const char* const lines[] = {"#B0", "#B1", "#BZ"};
    // Out-of-range states fall to the nearest line, e.g. 7 sends "#BZ".
    return lines[Clamp(state, 0, 2)];
}

AnsiString Generator(int number, int level) { return "#G" + Dec(number, 0, 9) + Hex2(level); }
AnsiString Load(int number, int level) { return "#I" + Dec(number, 0, 9) + Hex2(level); }
AnsiString Supply(int level) { return "#U1" + Hex2(level); }

AnsiString Power(int output, int state) { return "#Z" + Dec(output, 0, 7) + Dec(state, 0, 1); }

AnsiString QBus(const AnsiString& payload) { return "#Q" + payload; }
AnsiString QBusQuery() { return "#Q?"; }
AnsiString QBusReset() { return "#QR0"; }
AnsiString QBusRadioMute(bool on) { return "#QAR" + Bit(on); }
AnsiString QBusSpeaker(bool on) { return "#QAS" + Bit(on); }
AnsiString QBusMicrophone(bool on) { return "#QAM" + Bit(on); }
AnsiString QBusSpeakerLevel(int level) { return "#QAL" + SignedLevel(level); }
AnsiString QBusMicrophoneLevel(int level) { return "#QAB" + SignedLevel(level); }
AnsiString QBusAudioFlags(int flags) { return "#QAN" + Hex2(flags); }
AnsiString QBusBeep(int value) { return "#QB" + Hex2(value); }
AnsiString QBusCradleID(int id) { return "#QI" + Hex2(id); }
AnsiString QBusBoxID() { return "#QNR?"; }
AnsiString QBusSoftVersion() { return "#QSV?"; }
AnsiString QBusDriverVersion() { return "#QDV?"; }

AnsiString DialStart() { return "#DS"; }
AnsiString DialQuery() { return "#DD?"; }
AnsiString DialEnd() { return "#DE"; }

AnsiString Lock() { return "#L1"; }
AnsiString Unlock() { return "#UNLOCK_TESTER"; }
AnsiString Reset() { return "*RST"; }
AnsiString Temperature() { return "#TEMP?"; }
AnsiString Version() { return "#WER?"; }

AnsiString Identify() { return "*IDN?"; }

AnsiString Ask(TLineCom* port, const AnsiString& line) {
    // Without a port there is no exchange and the reply is empty, which no acknowledgement
    // matches.
    if (!port) return AnsiString();
    // Clearing first keeps a late reply to an earlier command from being taken as this one's.
    port->ClearBuffors();
    return port->WriteReadLine(line);
}

// A substring test, so extra text around the acknowledgement still counts.
bool Accepted(const AnsiString& reply, const char* ack) { return reply.Pos(ack) > 0; }

AnsiString AskLines(TLineCom* port, const AnsiString& line, int lines) {
    AnsiString text = Ask(port, line);
    // Starting at 1 makes lines the total count: 3 gives the reply plus two more lines. A value of
    // 1 or less gives the reply alone, and a null port stops after Ask.
    for (int i = 1; port && i < lines; ++i) text += "\r\n" + port->ReadLine();
    return text;
}

}  // namespace lumora::tester
