/*
 * Holds Windows-1250 text as raw bytes in a std::string and turns it into Unicode only at the
 * edges, through the byte table and a reverse search of it. Case changes use two 256-entry tables
 * built once from Qt's Unicode case rules. FloatToStr, StrToFloat and FormatFloat all read the
 * process-wide DecimalSeparator, so changing it changes every later conversion. Index arguments
 * are clipped, not rejected. Integer parsing either throws EConvertError or falls back to a
 * default.
 */
#include "platform/AnsiString.h"

#include <cstring>

#include <cctype>

#include <algorithm>

#include <QByteArray>
#include <QString>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/Exception.h"

namespace lumora {

// Starts as "."; every number conversion in this file reads it at the time of the call.
char DecimalSeparator = '.';

namespace {

// Windows-1250, bytes 0x80..0xFF. The five unassigned bytes map to the C1 control of the same
// value, so that every byte survives a round trip through Unicode.
constexpr std::array<char16_t, 128> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// The byte goes through Unicode, Qt's case change, and back. A byte stays as it is when its other
// case has no Windows-1250 byte.
unsigned char CaseMap(unsigned char b, bool upper) {
    const char16_t u = Cp1250ToUnicode(b);
    const QChar c(u);
    const QChar m = upper ? c.toUpper() : c.toLower();
    if (m == c) return b;
    const int back = UnicodeToCp1250(m.unicode());
    return back > 0 ? static_cast<unsigned char>(back) : b;
}

// Filled once, on the first call to Cases, through a function-local static.
struct CaseTables {
    std::array<unsigned char, 256> up{}, low{};
    CaseTables() {
        for (int i = 0; i < 256; ++i) {
            up[i] = CaseMap(static_cast<unsigned char>(i), true);
            low[i] = CaseMap(static_cast<unsigned char>(i), false);
        }
    }
};
const CaseTables& Cases() {
    static const CaseTables t;
    return t;
}

// Every byte up to the space counts as blank, NUL and control bytes included; bytes from 0x80 up
// never do.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

char16_t Cp1250ToUnicode(unsigned char byte) { return byte < 0x80 ? byte : kHigh[byte - 0x80]; }

// A linear search of the table. It returns 0 both for an unrepresentable code point and for U+0000
// itself, so a caller must tell the two apart, as FromQString does.
int UnicodeToCp1250(char32_t cp) {
    if (cp < 0x80) return static_cast<int>(cp);
    for (int i = 0; i < 128; ++i)
        if (kHigh[i] == cp) return 0x80 + i;
    return 0;
}

// The backslash itself is doubled, so an escape in the output never comes from the input. A byte
// 0x07 becomes "\x07"; U+2028 becomes "\x2028".
QString EscapeControls(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
            case '\\': out += "\\\\"; continue;
            case '\r': out += "\\r"; continue;
            case '\n': out += "\\n"; continue;
            case '\t': out += "\\t"; continue;
            case 0x1B: out += "\\e"; continue;
            default: break;
        }
        // C0, DEL and C1 controls, and the line and paragraph separators.
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0x2028 || u == 0x2029)
            out += QString("\\x%1").arg(static_cast<unsigned>(u), u > 0xFF ? 4 : 2, 16, QChar('0'));
        else
            out += c;
    }
    return out;
}

AnsiString::AnsiString(int value) : s_(std::to_string(value)) {}
AnsiString::AnsiString(unsigned value) : s_(std::to_string(value)) {}
AnsiString::AnsiString(long long value) : s_(std::to_string(value)) {}
AnsiString::AnsiString(double value) : s_(FloatToStr(value).str()) {}

// A surrogate maps to 0, so a high surrogate writes "?" and its low surrogate is skipped. U+0000
// is kept as a NUL byte.
AnsiString AnsiString::FromQString(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text) {
        const int b = c.isSurrogate() ? 0 : UnicodeToCp1250(c.unicode());
        if (c.isLowSurrogate()) continue;  // one '?' per surrogate pair
        out += (b > 0 || c.unicode() == 0) ? static_cast<char>(b) : '?';
    }
    return AnsiString(std::move(out));
}

AnsiString AnsiString::FromUtf8(std::string_view utf8) {
    return FromQString(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

// One character per byte, through the table; every byte has a mapping.
QString AnsiString::ToQString() const {
    QString out;
    out.reserve(static_cast<qsizetype>(s_.size()));
    for (char c : s_) out.append(QChar(Cp1250ToUnicode(static_cast<unsigned char>(c))));
    return out;
}

std::string AnsiString::ToUtf8() const { return ToQString().toUtf8().toStdString(); }
QByteArray AnsiString::ToByteArray() const { return QByteArray(s_.data(), static_cast<qsizetype>(s_.size())); }
AnsiString AnsiString::FromByteArray(const QByteArray& b) { return AnsiString(std::string(b.constData(), static_cast<std::size_t>(b.size()))); }

// 1-based: "abc".Pos("c") is 3. An empty pattern gives 0, not 1.
int AnsiString::Pos(const AnsiString& sub) const {
    if (sub.s_.empty()) return 0;
    const auto p = s_.find(sub.s_);
    return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
}

// A start below 1 counts as 1, and a count past the end stops at the end: "abcdef".SubString(0, 2)
// is "ab".
AnsiString AnsiString::SubString(int index1, int count) const {
    if (index1 < 1) index1 = 1;
    if (count <= 0 || index1 > Length()) return {};
    return AnsiString(s_.substr(static_cast<std::size_t>(index1 - 1), static_cast<std::size_t>(count)));
}

// A start outside the text, or a count of zero or less, leaves the text unchanged.
AnsiString& AnsiString::Delete(int index1, int count) {
    if (index1 >= 1 && index1 <= Length() && count > 0)
        s_.erase(static_cast<std::size_t>(index1 - 1), static_cast<std::size_t>(count));
    return *this;
}

// The position is clipped to 1..Length()+1, so any position past the end appends.
AnsiString& AnsiString::Insert(const AnsiString& str, int index1) {
    if (index1 < 1) index1 = 1;
    if (index1 > Length() + 1) index1 = Length() + 1;
    s_.insert(static_cast<std::size_t>(index1 - 1), str.s_);
    return *this;
}

AnsiString AnsiString::TrimLeft() const {
    std::size_t i = 0;
    while (i < s_.size() && IsBlank(s_[i])) ++i;
    return AnsiString(s_.substr(i));
}

AnsiString AnsiString::TrimRight() const {
    std::size_t n = s_.size();
    while (n > 0 && IsBlank(s_[n - 1])) --n;
    return AnsiString(s_.substr(0, n));
}

AnsiString AnsiString::Trim() const { return TrimLeft().TrimRight(); }

AnsiString AnsiString::UpperCase() const {
    std::string out = s_;
    const auto& up = Cases().up;
    for (char& c : out) c = static_cast<char>(up[static_cast<unsigned char>(c)]);
    return AnsiString(std::move(out));
}

AnsiString AnsiString::LowerCase() const {
    std::string out = s_;
    const auto& low = Cases().low;
    for (char& c : out) c = static_cast<char>(low[static_cast<unsigned char>(c)]);
    return AnsiString(std::move(out));
}

// Both sides are lowercased through the table, then compared byte by byte as std::string compares
// chars.
int AnsiString::AnsiCompareIC(const AnsiString& other) const {
    const std::string a = LowerCase().s_, b = other.LowerCase().s_;
    return a < b ? -1 : (a > b ? 1 : 0);
}

namespace {
// Accepts surrounding blanks, one sign, then "$" or "0x" for hexadecimal. All the rest must be
// digits of that base, since from_chars must reach the end. Decimal values must fit an int,
// "-2147483648" included. Hexadecimal values may use 32 bits and are read as a signed 32-bit
// value, so "$FFFFFFFF" gives -1. "-$10" gives -16.
bool ParseInt(const std::string& text, long long& out) {
    std::string t = AnsiString(text).Trim().str();
    bool neg = false;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    int base = 10;
    if (i < t.size() && t[i] == '$') { base = 16; ++i; }
    else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) { base = 16; i += 2; }
    if (i >= t.size()) return false;
    unsigned long long v = 0;
    auto [p, ec] = std::from_chars(t.data() + i, t.data() + t.size(), v, base);
    if (ec != std::errc() || p != t.data() + t.size()) return false;
    if (base == 10 && v > (neg ? 2147483648ULL : 2147483647ULL)) return false;
    if (base == 16 && v > 0xFFFFFFFFULL) return false;
    out = neg ? -static_cast<long long>(v) : static_cast<long long>(base == 16 ? static_cast<std::int32_t>(v) : v);
    return true;
}
}  // namespace

// The failing text is quoted in the exception message.
int AnsiString::ToInt() const {
    long long v = 0;
    if (!ParseInt(s_, v)) throw EConvertError("'" + *this + "' is not a valid integer value");
    return static_cast<int>(v);
}

int AnsiString::ToIntDef(int def) const {
    long long v = 0;
    return ParseInt(s_, v) ? static_cast<int>(v) : def;
}

double AnsiString::ToDouble() const { return StrToFloat(*this); }

AnsiString IntToStr(long long value) { return AnsiString(std::to_string(value)); }

// A negative width counts as 0; shorter numbers are padded with zeros: IntToHex(255, 4) is "00FF".
AnsiString IntToHex(unsigned long long value, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*llX", digits < 0 ? 0 : digits, value);
    return AnsiString(buf);
}

AnsiString FloatToStr(double value) {
    // Up to 15 significant digits, as the original formatting gave them.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    std::string s = buf;
    if (s.find('E') != std::string::npos) {
        // "1.5E+20" form: keep the exponent as written, without leading zeros.
        auto e = s.find('E');
        std::string mant = s.substr(0, e), ex = s.substr(e + 1);
        // For example, "1E-05" becomes "1E-5".
        char sign = ex[0];
        ex = ex.substr(1);
        while (ex.size() > 1 && ex[0] == '0') ex.erase(0, 1);
        s = mant + "E" + (sign == '-' ? "-" : "+") + ex;
    }
    // Only the point is replaced, so the exponent form keeps its "E".
    for (char& c : s)
        if (c == '.') c = DecimalSeparator;
    return AnsiString(s);
}

// The whole trimmed text must be one number, with DecimalSeparator as its point. from_chars does
// not take a leading "+", so it is removed first. "inf" and "nan" parse but are refused by the
// finiteness check.
double StrToFloat(const AnsiString& text) {
    std::string t = text.Trim().str();
    for (char& c : t)
        if (c == DecimalSeparator) c = '.';
    // A leading "+" is a sign like "-" (instruments write "+1.2345E+0").
    if (t.size() > 1 && t[0] == '+' && (std::isdigit(static_cast<unsigned char>(t[1])) || t[1] == '.')) t.erase(0, 1);
    if (t.empty()) throw EConvertError("'" + text + "' is not a valid floating point value");
    double v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || p != t.data() + t.size() || !std::isfinite(v))
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return v;
}

AnsiString FormatFloat(const AnsiString& format, double value) {
    // The pattern: '#' and '0' digit places, one '.'; '0' places are always written.
    const std::string& f = format.str();
    const std::size_t point = f.find('.');
    const std::string ip = f.substr(0, point);
    const std::string fp = point == std::string::npos ? std::string() : f.substr(point + 1);
    // "##0.###" gives minInt 1, minDec 0 and maxDec 3.
    const int minInt = static_cast<int>(std::count(ip.begin(), ip.end(), '0'));
    const int minDec = static_cast<int>(std::count(fp.begin(), fp.end(), '0'));
    const int maxDec = static_cast<int>(std::count(fp.begin(), fp.end(), '0') + std::count(fp.begin(), fp.end(), '#'));
    if (!std::isfinite(value)) return FloatToStr(value);
    // Fifteen significant digits, as the value holds them, then rounded half away from zero on
    // those decimal digits (not on the binary value, which would round 1.0005 down).
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    std::string digits;
    for (const char* p = buf; *p && *p != 'e'; ++p)
        if (std::isdigit(static_cast<unsigned char>(*p))) digits += *p;
    int exp10 = std::atoi(std::strchr(buf, 'e') + 1);  // value = 0.d1d2... * 10^(exp10 + 1)
    // For 1.0005 and "##0.###": the digits are "100050000000000", exp10 is 0 and keep is 4.
    // digits[4] is "5", so the kept "1000" rounds to "1001", which prints as "1.001".
    int keep = exp10 + 1 + maxDec;                      // digits kept
    // The value is below the last kept place's half; for example, 0.00004 with three decimals
    // gives keep -1 and prints "0".
    if (keep < 0) {
        digits = "0";
        exp10 = 0;
        keep = 1;
    } else if (keep < static_cast<int>(digits.size())) {
        const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        if (up) {
            int i = keep - 1;
            for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i) digits[static_cast<std::size_t>(i)] = '0';
            if (i >= 0)
                ++digits[static_cast<std::size_t>(i)];
            else {
                // A carry out of every digit adds a new leading digit. For 0.0006 with three
                // decimals, keep is 0, the digits become "1" and exp10 becomes -3, so the fraction
                // is "001".
                digits.insert(digits.begin(), '1');
                ++exp10;
            }
        }
        if (digits.empty()) digits = "0";
    }
    // Integer and fraction parts.
    std::string intPart, fracPart;
    const int intDigits = exp10 + 1;
    for (int i = 0; i < intDigits; ++i) intPart += i < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(i)] : '0';
    for (int i = 0; i < maxDec; ++i) {
        const int at = intDigits + i;
        fracPart += at >= 0 && at < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(at)] : '0';
    }
    while (static_cast<int>(fracPart.size()) > minDec && !fracPart.empty() && fracPart.back() == '0') fracPart.pop_back();
    // Leading zeros go and are then put back up to minInt, so "##0" always writes at least "0".
    intPart.erase(0, std::min(intPart.find_first_not_of('0'), intPart.size()));
    while (static_cast<int>(intPart.size()) < minInt) intPart.insert(intPart.begin(), '0');
    std::string out = intPart;
    if (!fracPart.empty()) out += DecimalSeparator + fracPart;
    const bool zero = (intPart + fracPart).find_first_not_of('0') == std::string::npos;
    // A value that rounds to all zeros loses its sign: -0.0001 with "##0.###" gives "0", not "-0".
    if (value < 0 && !zero) out.insert(out.begin(), '-');
    return AnsiString(out);
}

int StrToInt(const AnsiString& text) { return text.ToInt(); }
int StrToIntDef(const AnsiString& text, int def) { return text.ToIntDef(def); }
AnsiString StringOfChar(char c, int count) { return AnsiString(std::string(count > 0 ? count : 0, c)); }

// Two passes: the first measures and the second writes, into a copied list because the first pass
// uses up its own. A format error (n < 0) gives an empty string.
AnsiString Format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, ap2);
    va_end(ap2);
    return AnsiString(std::move(out));
}

inline namespace literals {
// The literal's UTF-8 bytes go through FromUtf8, so characters with no Windows-1250 byte become
// "?".
AnsiString operator""_ansi(const char* utf8, std::size_t len) { return AnsiString::FromUtf8(std::string_view(utf8, len)); }
}  // namespace literals

}  // namespace lumora
