/*
 * Keeps a value as a mantissa and a power of ten. Each assignment puts the value in Mantissa with
 * Exponent 0 and lets Normalize move it by thousands. FromText parses a meter's reply with "." as
 * the point. ToText writes the mantissa with up to three decimals and names the power by an SI
 * prefix when there is one.
 */
#include "instruments/VantrelNumMan.h"

#include <cmath>

#include "platform/Exception.h"

namespace lumora {

namespace {
// The SI prefix of an exponent from 24 down to -24; false for any other.
bool Prefix(int exponent, AnsiString& prefix) {
    // Ordered from 10^24 down in steps of three, so index (24 - exponent) / 3: exponent -6 gives
    // 10, "µ"; exponent 0 gives 8, no prefix.
    static const AnsiString prefixes[] = {"Y", "Z", "E", "P", "T", "G", "M", "k", "", "m", "µ"_ansi, "n", "p", "f", "a", "z", "y"};
    if (exponent > 24 || exponent < -24 || exponent % 3 != 0) return false;
    prefix = prefixes[(24 - exponent) / 3];
    return true;
}
}  // namespace

TVantrelNumMan::TVantrelNumMan() { DecimalSeparator = '.'; }
// Both delegate to the default constructor first, so the separator is set before the assignment
// normalises.
TVantrelNumMan::TVantrelNumMan(int value) : TVantrelNumMan() { *this = value; }
TVantrelNumMan::TVantrelNumMan(double value) : TVantrelNumMan() { *this = value; }

TVantrelNumMan& TVantrelNumMan::operator=(int value) { return *this = static_cast<double>(value); }

// For example, 12345 becomes Mantissa 12.345 with Exponent 3.
TVantrelNumMan& TVantrelNumMan::operator=(double value) {
    Mantissa = value;
    Exponent = 0;
    Normalize();
    return *this;
}

double TVantrelNumMan::ToNumber() const {
    return static_cast<double>(static_cast<long double>(Mantissa) * std::pow(10.0L, static_cast<long double>(Exponent)));
}

void TVantrelNumMan::Normalize() {
    // Not a number is no reading: 0. Infinities are as large as the notation goes.
    if (std::isnan(Mantissa)) {
        Mantissa = 0;
        Exponent = 0;
        return;
    }
    if (std::isinf(Mantissa)) {
        Mantissa = Mantissa > 0 ? 1 : -1;
        Exponent = 99;
        return;
    }
    // The remainder keeps the exponent's sign: Exponent -4 gives r -1, so Exponent becomes -3 and
    // Mantissa is multiplied by 0.1.
    const int r = Exponent % 3;
    Exponent -= r;
    Mantissa *= std::pow(10.0, r);
    // Each pass shifts by at most one thousand each way. 0 leaves at once because neither shift
    // applies to it. 0.0045 takes one pass and becomes 4.5 with Exponent -3.
    for (;;) {
        if (std::fabs(Mantissa) >= 1000) {
            Exponent += 3;
            Mantissa *= 0.001;
        }
        if (std::fabs(Mantissa) > 0 && std::fabs(Mantissa) < 1) {
            Exponent -= 3;
            Mantissa *= 1000;
        }
        // At the bounds the magnitude is 1 and the sign is kept.
        if (Exponent >= 99) {
            Exponent = 99;
            Mantissa = Mantissa < 0 ? -1 : 1;
            return;
        }
        if (Exponent <= -99) {
            Exponent = -99;
            Mantissa = Mantissa < 0 ? -1 : 1;
            return;
        }
        if (Mantissa == 0 || (std::fabs(Mantissa) >= 1 && std::fabs(Mantissa) < 1000)) return;
    }
}

bool TVantrelNumMan::FromText(const AnsiString& text) {
    if (text.IsEmpty()) return false;
    std::string kept;
    for (char c : text.str()) {
        if (c == ',') c = '.';
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E') kept += c;
    }
    // StrToFloat reads the global separator, so it is made "." for the parse and put back
    // afterwards; commas have already become points.
    const char saved = DecimalSeparator;
    DecimalSeparator = '.';
    bool number = true;
    try {
        *this = StrToFloat(AnsiString(kept).Trim());
    } catch (const EConvertError&) {
        Mantissa = 0;
        Exponent = 0;
        number = false;
    }
    DecimalSeparator = saved;
    return number;
}

// 12.3 with Exponent -3 and unit "V" gives "12.3mV". With UsePrefix off it gives "12.3*10^-3 V",
// with a space before the unit.
AnsiString TVantrelNumMan::ToText(const AnsiString& unit) const {
    DecimalSeparator = '.';
    AnsiString s = FormatFloat("##0.###", Mantissa);
    if (!UsePrefix) return s + "*10^" + IntToStr(Exponent) + " " + unit;
    if (AnsiString p; Prefix(Exponent, p)) return s + p + unit;
    return s + "*10^" + IntToStr(Exponent) + unit;
}

bool Between(const TVantrelNumMan& x, const TVantrelNumMan& lower, const TVantrelNumMan& upper) {
    return lower <= x && x <= upper;
}

}  // namespace lumora
