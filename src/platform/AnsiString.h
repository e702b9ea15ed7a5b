#pragma once
// 8-bit text in Windows-1250, with 1-based indexes, as the stations' files, serial lines and logs
// carry it. Conversions to UTF-8 and QString happen only at the edges (screen, database).

#include <cstdint>
#include <string>
#include <string_view>

class QString;
class QByteArray;

namespace lumora {

class AnsiString {
public:
    AnsiString() = default;
    AnsiString(const char* bytes) : s_(bytes ? bytes : "") {}
    AnsiString(const char* bytes, std::size_t len) : s_(bytes ? std::string(bytes, len) : std::string()) {}
    AnsiString(std::string bytes) : s_(std::move(bytes)) {}
    AnsiString(std::string_view bytes) : s_(bytes) {}
    explicit AnsiString(char c) : s_(1, c) {}
    explicit AnsiString(int value);
    explicit AnsiString(unsigned value);
    explicit AnsiString(long long value);
    explicit AnsiString(double value);  // shortest form, DecimalSeparator as the point

    // Edges.
    static AnsiString FromUtf8(std::string_view utf8);  // characters outside Windows-1250 become '?'
    static AnsiString FromQString(const QString& text);
    std::string ToUtf8() const;
    QString ToQString() const;
    QByteArray ToByteArray() const;
    static AnsiString FromByteArray(const QByteArray& bytes);

    // Bytes.
    const char* c_str() const { return s_.c_str(); }
    const char* data() const { return s_.data(); }
    const std::string& str() const { return s_; }
    std::string& str() { return s_; }
    int Length() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void SetLength(int len) { s_.resize(len < 0 ? 0 : static_cast<std::size_t>(len)); }
    char& operator[](int index1) { return s_[static_cast<std::size_t>(index1 - 1)]; }  // 1-based
    char operator[](int index1) const { return s_[static_cast<std::size_t>(index1 - 1)]; }

    // Text operations, 1-based; out-of-range arguments are clipped as the original string type did.
    int Pos(const AnsiString& sub) const;  // 0 when absent
    AnsiString SubString(int index1, int count) const;
    AnsiString& Delete(int index1, int count);
    AnsiString& Insert(const AnsiString& str, int index1);
    AnsiString Trim() const;
    AnsiString TrimLeft() const;
    AnsiString TrimRight() const;
    AnsiString UpperCase() const;  // Windows-1250 aware
    AnsiString LowerCase() const;
    int AnsiCompareIC(const AnsiString& other) const;

    // Numbers. ToInt accepts decimal and "$"/"0x" hexadecimal and throws EConvertError.
    int ToInt() const;
    int ToIntDef(int def) const;
    double ToDouble() const;  // throws EConvertError; accepts DecimalSeparator

    AnsiString& operator+=(const AnsiString& o) { s_ += o.s_; return *this; }
    AnsiString& operator+=(const char* o) { s_ += (o ? o : ""); return *this; }
    AnsiString& operator+=(char c) { s_ += c; return *this; }
    friend AnsiString operator+(AnsiString a, const AnsiString& b) { a += b; return a; }
    friend AnsiString operator+(AnsiString a, const char* b) { a += b; return a; }
    friend AnsiString operator+(const char* a, const AnsiString& b) { return AnsiString(a) + b; }
    friend AnsiString operator+(AnsiString a, char c) { a += c; return a; }
    friend bool operator==(const AnsiString& a, const AnsiString& b) { return a.s_ == b.s_; }
    friend bool operator==(const AnsiString& a, const char* b) { return a.s_ == (b ? b : ""); }
    friend bool operator<(const AnsiString& a, const AnsiString& b) { return a.s_ < b.s_; }

private:
    std::string s_;
};

// Polish (and any other) literals in our UTF-8 sources: "Bląd transmisji"_ansi holds the
// Windows-1250 bytes. The one way we write non-ASCII text in code.
inline namespace literals {
AnsiString operator""_ansi(const char* utf8, std::size_t len);
}

// Windows-1250 <-> Unicode for a single byte / code point (0 when not representable).
char16_t Cp1250ToUnicode(unsigned char byte);
int UnicodeToCp1250(char32_t cp);

// The text with its control characters written out (\r, \n, \t, \e, \xNN; a backslash
// doubled), so that device data shows on one line as what it is.
QString EscapeControls(const QString& text);

// The process-wide decimal separator used by number formatting and parsing.
extern char DecimalSeparator;

AnsiString IntToStr(long long value);
AnsiString IntToHex(unsigned long long value, int digits);
AnsiString FloatToStr(double value);
double StrToFloat(const AnsiString& text);  // throws EConvertError; a leading "+" is accepted
// A number by a pattern of '0' (always written) and '#' (written when needed) digit places around
// one '.', e.g. "##0.###": rounded half away from zero on the value's decimal digits, no trailing
// zeros beyond the '0' places, DecimalSeparator as the point.
AnsiString FormatFloat(const AnsiString& format, double value);
int StrToInt(const AnsiString& text);
int StrToIntDef(const AnsiString& text, int def);
AnsiString StringOfChar(char c, int count);
AnsiString Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace lumora

template <> struct std::hash<lumora::AnsiString> {
    std::size_t operator()(const lumora::AnsiString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};
