#pragma once
// The bench multimeter's remote commands as the meter steps send them. Every command is one line;
// a query is answered by one reply line and a prompt line, a setting by a prompt line.

#include "platform/AnsiString.h"

namespace lumora::meter {

// Remote mode: the first line the plain set-up sends (the meter's answer is not read).
inline AnsiString Wake() { return "1"; }
inline AnsiString Function(const AnsiString& function) { return function; }  // "VDC", "AAC", "FREQ", "OHMS"
inline AnsiString Rate(const AnsiString& rate) { return "RATE " + rate; }  // "F", "M", "S"
inline AnsiString Range(int range) { return "RANGE " + IntToStr(range); }
inline AnsiString AutoRange() { return "AUTO"; }
inline AnsiString MinMaxClear() { return "MMCLR"; }
inline AnsiString RecordMin() { return "MIN"; }
inline AnsiString RecordMax() { return "MAX"; }

inline AnsiString FunctionQuery() { return "FUNC1?"; }
inline AnsiString RateQuery() { return "RATE?"; }
inline AnsiString ModQuery() { return "MOD?"; }  // 0 none, 1 MIN shown, 2 MAX shown
inline AnsiString RangeQuery() { return "RANGE1?"; }
inline AnsiString AutoQuery() { return "AUTO?"; }  // "1" while ranging itself
// A new measurement, or the value the display shows now.
inline AnsiString Measure() { return "Meas1?"; }
inline AnsiString Displayed() { return "Val1?"; }

}  // namespace lumora::meter
