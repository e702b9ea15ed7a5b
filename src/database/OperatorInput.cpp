#include "database/OperatorInput.h"

#include <QList>

#include "platform/AnsiString.h"

namespace lumora {

namespace {
// The value as a message quotes it: as given (a long one cut).
QString Quoted(const QString& value) {
    constexpr int kShown = 40;
    return '"' + (value.size() > kShown ? value.left(kShown) + QChar(0x2026) : value) + '"';
}

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029; }

// A control character in words, the way an operator would name the key that typed it.
QString ControlName(char32_t c) {
    switch (c) {
        case '\t': return "a tab";
        case '\n': return "a line break";
        case '\r': return "a carriage return";
        case 0x1B: return "an escape character";
        default: break;
    }
    return "the control character U+" + QString::number(static_cast<unsigned>(c), 16).rightJustified(4, '0').toUpper();
}
}  // namespace

int MaxLength(TOperatorField field) {
    switch (field) {
        case TOperatorField::Serial: return 22;
        case TOperatorField::Inspector:
        case TOperatorField::Acceptor:
        case TOperatorField::HardwareVersion: break;
    }
    return 10;
}

const char* FieldName(TOperatorField field) {
    switch (field) {
        case TOperatorField::Serial: return "the serial number";
        case TOperatorField::Inspector: return "the inspector";
        case TOperatorField::Acceptor: return "the acceptor";
        case TOperatorField::HardwareVersion: break;
    }
    return "the hardware version";
}

QString OperatorInputProblem(TOperatorField field, const QString& value) {
    const QString name = FieldName(field);
    if (value.isEmpty()) return name + " is empty";
    if (value.trimmed().isEmpty()) return name + ' ' + Quoted(value) + " is blank";
    // By code point: a character outside the Basic Multilingual Plane is one pair of UTF-16 units.
    int at = 0;
    for (const uint u : value.toUcs4()) {
        const char32_t c = u;
        ++at;
        if (IsControl(c))
            return name + ' ' + Quoted(value) + " holds " + ControlName(c) + " at " + QString::number(at) +
                   "; the record takes printable characters only";
        if (UnicodeToCp1250(c) == 0)
            return name + ' ' + Quoted(value) + " holds \"" + QString::fromUcs4(&c, 1) + "\" at " +
                   QString::number(at) + ", which Windows-1250 cannot hold (the record would store '?')";
    }
    // Every character is now one of Windows-1250's, one unit in the QString and one byte stored.
    if (value.size() > MaxLength(field))
        return name + ' ' + Quoted(value) + " is " + QString::number(value.size()) +
               " characters; the record holds at most " + QString::number(MaxLength(field));
    return {};
}

}  // namespace lumora
