#pragma once
// TVantrelNumMan: the meter steps' number in engineering notation — a mantissa from 1 up to (but
// not including) 1000, or 0, and a power of ten that is a multiple of 3 within -99..99 — written
// with an SI prefix ("12.3mV") or as "12.3*10^-3 V".

#include "platform/AnsiString.h"

namespace lumora {

class TVantrelNumMan {
public:
    TVantrelNumMan();
    TVantrelNumMan(int value);
    TVantrelNumMan(double value);
    TVantrelNumMan& operator=(int value);
    TVantrelNumMan& operator=(double value);

    bool UsePrefix = true;
    double Mantissa = 0;
    int Exponent = 0;

    // Mantissa x 10^Exponent, worked out in extended precision.
    double ToNumber() const;
    // A meter's reply: "," is a point, anything but digits, signs, points and E is dropped; an
    // empty text changes nothing, a text that is not a number makes the value 0. True when the
    // text held a number (the value is then that number).
    bool FromText(const AnsiString& text);
    void Normalize();
    AnsiString ToText(const AnsiString& unit) const;

    friend bool operator>=(const TVantrelNumMan& a, const TVantrelNumMan& b) { return a.ToNumber() >= b.ToNumber(); }
    friend bool operator<=(const TVantrelNumMan& a, const TVantrelNumMan& b) { return a.ToNumber() <= b.ToNumber(); }
};

// lower <= x <= upper.
bool Between(const TVantrelNumMan& x, const TVantrelNumMan& lower, const TVantrelNumMan& upper);

}  // namespace lumora
