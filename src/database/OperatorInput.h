#pragma once
// What people type or scan into a test record: the serial number (the record's report number),
// the inspector, the acceptor (the record's supervisor) and the hardware version. The lengths are
// the `tests` columns'; a host checks a value when it is given, before the unit is tested, so that
// a record is never refused, or stored changed, after the test.

#include <QString>

namespace lumora {

enum class TOperatorField { Serial, Inspector, Acceptor, HardwareVersion };

// The length of the field's column in characters (Windows-1250 bytes).
int MaxLength(TOperatorField field);
// The field as the operator knows it: "the serial number", "the inspector", "the acceptor",
// "the hardware version".
const char* FieldName(TOperatorField field);

// Empty when the value can go into the record as it is; else why not, in English, naming the
// field and the limit: nothing but blanks (or nothing at all), a control character (tab, line
// break, escape, the C1 controls), a character Windows-1250 cannot hold (it would be stored as
// '?'), or more characters than the column holds. The reason quotes the value as given, control
// characters and all: a host shows it as it shows other outside text (EscapeControls on a
// terminal).
QString OperatorInputProblem(TOperatorField field, const QString& value);

}  // namespace lumora
