#pragma once
// The tester box's line protocol: every command a step sends to the tester, built by name, and
// every acknowledgement it looks for. Steps use these and never spell a tester line by hand.
//
// Every command is one line (the port adds CR LF). A reply is accepted when it contains the
// command's acknowledgement. Arguments out of a command's range are clamped to it, as the
// steps' own setters do.

#include "platform/AnsiString.h"

namespace lumora {

class TLineCom;

namespace tester {

// Acknowledgements.
inline constexpr const char* RouteOK = "#ROK";
inline constexpr const char* DigitalOK = "#COK";
inline constexpr const char* PulseOK = "#POK";
inline constexpr const char* AnalogOK = "#AOK";
inline constexpr const char* VoltageOK = "#VOK";
inline constexpr const char* ModuleOK = "#MOK";
inline constexpr const char* BusOK = "#BOK";
inline constexpr const char* GeneratorOK = "#GOK";
inline constexpr const char* LoadOK = "#IOK";
inline constexpr const char* SupplyOK = "#UOK";
inline constexpr const char* PowerOK = "#ZOK";
inline constexpr const char* QBusOK = "#QOK";
inline constexpr const char* DialOK = "#DOK";
inline constexpr const char* ResetDone = "End Reset";

// Lines of text the multi-line replies hold (the reply itself and the lines after it).
inline constexpr int TemperatureLines = 3;
inline constexpr int VersionLines = 4;

// Channel routing: "#R" + digit. Channel 0 releases the line (answered with RouteOK).
AnsiString Route(int channel);  // 0..9
AnsiString Release();           // "#R0"

// Digital input and output, pulse counter.
AnsiString DigitalQuery();            // "#C?" -> "0" or "1"
AnsiString DigitalSet(bool on);       // "#C0" / "#C1"
AnsiString PulseQuery();              // "#P?" -> a number 0..15
AnsiString PulseSet(int value);       // "#P" + one hex digit, 0..15

// Setting steps.
AnsiString AnalogSet(int number);                       // "#A" + 0..2
AnsiString VoltageSet(int number);                      // "#V" + 0..5
AnsiString ModuleSet(int module, int pin1, int pin2);   // "#M" + three hex digits, each 0..15

// Bus: 0 low, 1 high, 2 high impedance.
AnsiString Bus(int state);  // "#B0", "#B1", "#BZ"

// Ramps: a level travels as two hex digits 00..FF.
AnsiString Generator(int number, int level);  // "#G" + digit + level
AnsiString Load(int number, int level);       // "#I" + digit + level
AnsiString Supply(int level);                 // "#U1" + level

// Power outputs: output 0..7, state 0 or 1.
AnsiString Power(int output, int state);  // "#Z" + output + state

// QBus device relayed by the tester: every "#Q" line is answered with QBusOK or a value.
AnsiString QBus(const AnsiString& payload);    // "#Q" + payload
AnsiString QBusQuery();                        // "#Q?" -> a number, non-zero when connected
AnsiString QBusReset();                        // "#QR0"
AnsiString QBusRadioMute(bool on);             // "#QAR" + 0/1
AnsiString QBusSpeaker(bool on);               // "#QAS" + 0/1
AnsiString QBusMicrophone(bool on);            // "#QAM" + 0/1
AnsiString QBusSpeakerLevel(int level);        // "#QAL" + sign + two hex digits, -99..99
AnsiString QBusMicrophoneLevel(int level);     // "#QAB" + sign + two hex digits, -99..99
AnsiString QBusAudioFlags(int flags);          // "#QAN" + two hex digits
AnsiString QBusBeep(int value);                // "#QB" + two hex digits
AnsiString QBusCradleID(int id);               // "#QI" + two hex digits
AnsiString QBusBoxID();                        // "#QNR?" -> a decimal number
AnsiString QBusSoftVersion();                  // "#QSV?" -> the version text
AnsiString QBusDriverVersion();                // "#QDV?" -> a decimal number

// Dial capture.
AnsiString DialStart();  // "#DS" -> DialOK
AnsiString DialQuery();  // "#DD?" -> the dialled digits and one terminating character
AnsiString DialEnd();    // "#DE" -> exactly DialOK

// Service.
AnsiString Lock();         // "#L1": the line goes to the device programmer; any reply
AnsiString Unlock();       // "#UNLOCK_TESTER": back to the tester; any reply
AnsiString Reset();        // "*RST" -> ResetDone
AnsiString Temperature();  // "#TEMP?" -> TemperatureLines lines
AnsiString Version();      // "#WER?" -> VersionLines lines

// Instrument identification, answered by the instrument on the selected channel.
AnsiString Identify();  // "*IDN?"

// The usual exchange: clear the port's buffers, send the line, return the next line received
// (empty after the port's time-out).
AnsiString Ask(TLineCom* port, const AnsiString& line);
// Whether a reply holds the acknowledgement.
bool Accepted(const AnsiString& reply, const char* ack);
// Ask, and append the next lines - 1 received lines, joined by CR LF.
AnsiString AskLines(TLineCom* port, const AnsiString& line, int lines);

}  // namespace tester
}  // namespace lumora
