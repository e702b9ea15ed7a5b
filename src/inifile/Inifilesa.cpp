/*
 * Keeps an INI file in memory as an ordered list of sections, each with its raw "key=value" lines
 * and a map from case-folded key to line position, plus a map from folded section name to section
 * position. The constructor reads the file, and SetText runs Decode to choose UTF-8 or
 * Windows-1250 and count line ends into report_, then splits the text into sections. Readers go
 * through Find and Value and, when readLog_ is set, note each read. Writers edit lines and set
 * FModified, and UpdateFile, also run by the destructor, writes GetText back only then. Both maps
 * store positions, so any insertion or removal must be followed by Index or IndexSections.
 */
#include "inifile/Inifilesa.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <climits>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace lumora {

namespace {

// Strict fixed-width fields: "yyyy-mm-dd" and "hh:nn:ss".
bool Digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    // Fails when the field runs past the end, and only ASCII digits count, so a sign or space
    // fails too. Example: Digits("07:30:00", 3, 2, n) sets n to 30.
    if (at + n > s.size()) return false;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = v;
    return true;
}

// Only exactly ten characters in the form yyyy-mm-dd pass, and QDate::isValid also rejects month
// 13 or day 30 of month 2.
bool ParseDate(std::string_view s, TDateTime& out) {
    int y, m, d;
    if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !Digits(s, 0, 4, y) || !Digits(s, 5, 2, m) || !Digits(s, 8, 2, d))
        return false;
    if (!QDate::isValid(y, m, d)) return false;
    out = EncodeDate(y, m, d);
    return true;
}

// Only exactly hh:nn:ss passes, with hours up to 23 and minutes and seconds up to 59, so a second
// of 60 fails; milliseconds become 0.
bool ParseTime(std::string_view s, TDateTime& out) {
    int h, n, sec;
    if (s.size() != 8 || s[2] != ':' || s[5] != ':' || !Digits(s, 0, 2, h) || !Digits(s, 3, 2, n) || !Digits(s, 6, 2, sec))
        return false;
    if (h > 23 || n > 59 || sec > 59) return false;
    out = EncodeTime(h, n, sec, 0);
    return true;
}

std::string DateText(TDateTime v) {
    int y, m, d;
    DecodeDate(v, y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

// The length of the UTF-8 sequence at `at` (0: not valid UTF-8 there).
std::size_t Utf8Length(std::string_view s, std::size_t at) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(at);
    std::size_t n = 0;
    char32_t min = 0, cp = 0;
    if (c < 0x80) return 1;
    // Example: bytes C4 85 give n = 2 and cp = (0x04 << 6) | 0x05 = 0x105, which is at least min
    // 0x80, so the length is 2.
    if (c >= 0xC2 && c <= 0xDF) n = 2, min = 0x80, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, min = 0x800, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, min = 0x10000, cp = c & 0x07;
    else return 0;
    if (at + n > s.size()) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(at + i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(at + i) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// The bytes Windows-1250 leaves unassigned, and NUL, which no text holds.
bool NotWindows1250(unsigned char c) { return c == 0x81 || c == 0x83 || c == 0x88 || c == 0x90 || c == 0x98 || c == 0; }

// Milliseconds are dropped, so a time written with WriteTime or WriteDateTime reads back without
// its fraction of a second.
std::string TimeText(TDateTime v) {
    int h, n, s, ms;
    DecodeTime(v, h, n, s, ms);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, n, s);
    return buf;
}

}  // namespace

// Every key in index_ and Keys is folded this way, which makes section and key lookups ignore
// letter case.
std::string TIniFileSA::Fold(const AnsiString& s) { return std::move(s.LowerCase().str()); }

// The key is the text before the first '='. Lines without '=' stay in Lines but get no entry. With
// duplicate keys, emplace keeps the earliest line, so reads and writes reach that one.
void TIniFileSA::TSection::Index() {
    Keys.clear();
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        const std::string& line = Lines[i].str();
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) Keys.emplace(Fold(AnsiString(line.substr(0, eq))), i);
    }
}

// An empty name or StartEmpty gives an empty file. A missing or unopenable file also gives an
// empty file, and no error is reported for it.
TIniFileSA::TIniFileSA(const AnsiString& FileName, TStart start) : FFileName(FileName) {
    if (FFileName.IsEmpty() || start == StartEmpty) return;
    QFile file(FFileName.ToQString());
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        SetText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
}

std::string TIniFileSA::Decode(std::string_view bytes) {
    report_ = TTextReport{};
    // The BOM is removed and noted. Valid UTF-8 with a BOM takes the converting branch even when
    // every byte is ASCII.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
        report_.HadBom = true;
    }
    // Which encodings the bytes can be in, and where the line ends are not CR LF.
    bool utf8 = true, cp1250 = true, high = false;
    int line = 1, utf8Bad = 0, cpBad = 0;
    std::size_t nextChar = 0;  // where the next UTF-8 sequence starts
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) high = true;
        if (cp1250 && NotWindows1250(c)) {
            cp1250 = false;
            cpBad = line;
        }
        // UTF-8 is checked only where a sequence starts, tracked by nextChar, so continuation
        // bytes are not read as lead bytes. Windows-1250 is checked on every byte.
        if (utf8 && i == nextChar) {
            const std::size_t n = Utf8Length(bytes, i);
            // NUL is one valid UTF-8 byte, but it counts as not text here, as it does for
            // Windows-1250.
            if (n == 0 || (n == 1 && c == 0)) {
                utf8 = false;
                utf8Bad = line;
            }
            nextChar = i + (n == 0 ? 1 : n);
        }
        if (c == '\r' || c == '\n') {
            // For CR LF the LF is skipped, and nextChar moves with it because that LF is a
            // one-byte sequence of its own.
            const bool crlf = c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
            if (crlf) {
                ++report_.CrLfLines;
                ++i;
                ++nextChar;
            } else if (!report_.OtherLines++) {
                report_.FirstOtherLine = line;
            }
            ++line;
        }
    }
    // Pure ASCII is returned unchanged, and Encoding keeps its reset value. A NUL clears cp1250,
    // so such text takes the later branches.
    if (!high && cp1250 && !report_.HadBom) return std::string(bytes);  // ASCII: both encodings read it alike
    // When the bytes are valid in both encodings, UTF-8 is chosen.
    if (utf8 && (high || report_.HadBom)) {
        report_.Encoding = TEncoding::Utf8;
        // What Windows-1250 cannot hold is kept as "?" and named.
        std::string out;
        out.reserve(bytes.size());
        line = 1;
        for (std::size_t i = 0; i < bytes.size();) {
            const std::size_t n = Utf8Length(bytes, i);
            // The bytes are known to be valid UTF-8 here, so n is never 0. Lines are counted at LF
            // and at a lone CR, so a CR LF counts once.
            if (n == 1) {
                if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) {
                    ++line;
                }
                out += bytes[i++];
                continue;
            }
            const QString ch = QString::fromUtf8(bytes.data() + i, static_cast<qsizetype>(n));
            // A character outside the BMP is two UTF-16 units and never maps. A result of 0 or
            // less is taken to mean there is no Windows-1250 byte for it.
            const int b = ch.size() == 1 ? UnicodeToCp1250(ch[0].unicode()) : 0;
            if (b > 0) {
                out += static_cast<char>(b);
            } else {
                out += '?';
                // Only the first character that cannot be held is named. Later ones just become
                // '?'.
                if (!report_.BadLine) {
                    report_.BadLine = line;
                    // The code point is printed in upper-case hex padded to four digits, so 0x3A9
                    // gives "03A9".
                    const QString code = QString::number(ch.toUcs4().value(0), 16).toUpper().rightJustified(4, '0');
                    report_.BadText = AnsiString::FromQString(
                        "the character U+" + code +
                        " cannot be held in Windows-1250, the encoding of the station's files and records");
                }
            }
            i += n;
        }
        return out;
    }
    if (cp1250) {
        report_.Encoding = TEncoding::Windows1250;
        return std::string(bytes);
    }
    // This branch is reached only when some byte is unassigned in Windows-1250, so cpBad is set.
    // The bytes are kept as received.
    report_.Encoding = TEncoding::Neither;
    report_.BadLine = cpBad ? cpBad : utf8Bad;
    report_.BadText = "the bytes are neither UTF-8 nor Windows-1250 text";
    return std::string(bytes);
}

// Saves unsaved changes. A failure here is recorded only in errorText_.
TIniFileSA::~TIniFileSA() { UpdateFile(); }

void TIniFileSA::IndexSections() {
    // The cache is reset because positions may have changed. The value -1 is never below the size,
    // so Find skips the cache.
    lastFound_ = static_cast<std::size_t>(-1);
    index_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i) index_.emplace(Fold(sections_[i].Name), i);
}

void TIniFileSA::SetText(std::string_view raw) {
    const std::string text = Decode(raw);
    const std::string_view bytes(text);
    sections_.clear();
    TSection* current = nullptr;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // A line ends at CR LF, LF or CR, as hand-edited files have them.
        std::size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(pos, end - pos);
        // When a CR is followed by LF, the LF is skipped as well, so CR LF ends one line.
        pos = end + 1;
        if (end < bytes.size() && bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
        if (line.empty()) continue;  // the files hold no blank lines: one typed by hand is dropped
        if (line[0] == '[') {
            // The first and last characters are dropped, whatever the last one is, and "[" alone
            // gives an empty name. A repeated header makes a second section, which index_ cannot
            // reach but GetText still writes.
            sections_.push_back(TSection{AnsiString(line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string_view()), {}, {}});
            // The pointer is taken again after each push_back, because growing the vector may move
            // the earlier sections.
            current = &sections_.back();
        } else if (current) {
            current->Lines.emplace_back(line);
        }
        // Lines before the first section header belong to no section and are ignored.
    }
    for (TSection& s : sections_) s.Index();
    IndexSections();
    FModified = false;
}

// Text is always written with CR LF and no BOM. The reserve counts "[", "]\r\n" and each line plus
// CR LF. Example: section "ab" with line "k=1" needs 6 + 5 = 11 bytes.
std::string TIniFileSA::GetText() const {
    std::size_t size = 0;
    for (const TSection& s : sections_) {
        size += static_cast<std::size_t>(s.Name.Length()) + 4;
        for (const AnsiString& l : s.Lines) size += static_cast<std::size_t>(l.Length()) + 2;
    }
    std::string out;
    out.reserve(size);
    for (const TSection& s : sections_) {
        out += '[';
        out += s.Name.str();
        out += "]\r\n";
        for (const AnsiString& l : s.Lines) {
            out += l.str();
            out += "\r\n";
        }
    }
    return out;
}

bool TIniFileSA::UpdateFile() {
    // An unchanged file is not written, and the call reports success.
    if (!FModified) return true;
    if (FFileName.IsEmpty()) {
        errorText_ = "Nie można zapisać pliku: brak nazwy pliku"_ansi;
        return false;
    }
    const std::string text = GetText();
    // QSaveFile writes a temporary file beside the target, flushes it to disk on commit and
    // renames it over the target: a crash at any point leaves the old file or the new one.
    QSaveFile file(FFileName.ToQString());
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit()) {
        // FModified stays true on failure, so a later call or the destructor tries again.
        errorText_ = AnsiString::FromQString(QString("Nie można zapisać pliku %1: %2").arg(FFileName.ToQString(), file.errorString()));
        file.cancelWriting();
        return false;
    }
    errorText_ = AnsiString();
    FModified = false;
    return true;
}

// ---- lookups -------------------------------------------------------------------------------

const TIniFileSA::TSection* TIniFileSA::Find(const AnsiString& Section) const {
    // Readers read a section's keys one after another: the last section found, asked for by the
    // same name, is found without folding the name again.
    if (lastFound_ < sections_.size() && sections_[lastFound_].Name == Section) return &sections_[lastFound_];
    // The cache compares names exactly. A name differing only in case misses it, is found through
    // the folded index, and then becomes the cached section.
    const auto it = index_.find(Fold(Section));
    if (it == index_.end()) return nullptr;
    lastFound_ = it->second;
    return &sections_[it->second];
}

// A new section keeps the name as given, with its case. The returned reference is valid only until
// sections_ grows again.
TIniFileSA::TSection& TIniFileSA::FindOrAdd(const AnsiString& Section) {
    const auto it = index_.find(Fold(Section));
    if (it != index_.end()) return sections_[it->second];
    sections_.push_back(TSection{Section, {}, {}});
    index_.emplace(Fold(Section), sections_.size() - 1);
    return sections_.back();
}

bool TIniFileSA::Value(const AnsiString& Section, const AnsiString& Ident, AnsiString& out) const {
    const TSection* s = Find(Section);
    if (!s) return false;
    const auto it = s->Keys.find(Fold(Ident));
    if (it == s->Keys.end()) return false;
    const std::string& line = s->Lines[it->second].str();
    // The value is everything after the first '=', untrimmed, so "k=a=b" gives "a=b".
    out = AnsiString(line.substr(line.find('=') + 1));
    return true;
}

// ---- values --------------------------------------------------------------------------------

void TIniFileSA::Note(const AnsiString& Section, const AnsiString& Ident, TKind kind, bool present, bool valid,
                      const AnsiString& raw) const {
    // A value is only recorded as valid when it is also present.
    if (readLog_) readLog_->push_back(TKeyRead{Section, Ident, kind, present, present && valid, raw});
}

AnsiString TIniFileSA::ReadString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Default) const {
    AnsiString v;
    const bool present = Value(Section, Ident, v);
    if (readLog_) Note(Section, Ident, TKind::Text, present, true, v);
    return present ? v : Default;
}

// A value is one line of the file: each line break inside it (CR LF, CR or LF) becomes one space,
// so that a value can never split the file into keys or sections of its own.
AnsiString TIniFileSA::OneLine(const AnsiString& value) {
    const std::string& v = value.str();
    if (v.find_first_of("\r\n") == std::string::npos) return value;
    std::string out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\r' || v[i] == '\n') {
            if (v[i] == '\r' && i + 1 < v.size() && v[i + 1] == '\n') ++i;
            out += ' ';
        } else {
            out += v[i];
        }
    }
    return AnsiString(std::move(out));
}

void TIniFileSA::WriteString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value) {
    TSection& s = FindOrAdd(Section);
    // FModified is set even when the value written equals the stored one.
    FModified = true;
    AnsiString line = Ident + "=" + OneLine(Value);
    const std::string key = Fold(Ident);
    const auto it = s.Keys.find(key);
    if (it != s.Keys.end()) {
        // The line keeps its position but takes Ident's spelling. The folded key is unchanged, so
        // Keys still matches.
        s.Lines[it->second] = std::move(line);
        return;
    }
    s.Lines.push_back(std::move(line));
    // A key holding "=" would be found under its text before that "=" when read back.
    const std::string& stored = s.Lines.back().str();
    s.Keys.emplace(Fold(AnsiString(stored.substr(0, stored.find('=')))), s.Lines.size() - 1);
}

int TIniFileSA::ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default) const {
    AnsiString v;
    const bool present = Value(Section, Ident, v);
    // A text that parses to something other than INT_MIN is valid, and ToIntDef(0) returning
    // INT_MIN catches the text for INT_MIN itself. Example: "x" is invalid and "-2147483648" is
    // valid.
    if (readLog_) Note(Section, Ident, TKind::Integer, present, v.ToIntDef(INT_MIN) != INT_MIN || v.ToIntDef(0) == INT_MIN, v);
    return present ? v.ToIntDef(Default) : Default;
}

void TIniFileSA::WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value) {
    WriteString(Section, Ident, IntToStr(Value));
}

bool TIniFileSA::ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default) const {
    AnsiString v;
    const bool present = Value(Section, Ident, v);
    const int n = v.ToIntDef(-1);
    if (readLog_) Note(Section, Ident, TKind::Bool, present, n == 0 || n == 1, v);
    if (!present) return Default;
    // Only the integers 0 and 1 count. A present value such as 2 or "true" gives Default.
    return n == 1 ? true : (n == 0 ? false : Default);
}

void TIniFileSA::WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value) {
    WriteString(Section, Ident, Value ? "1" : "0");
}

double TIniFileSA::ReadFloat(const AnsiString& Section, const AnsiString& Ident, double Default) const {
    AnsiString v;
    const bool present = Value(Section, Ident, v);
    std::string t = v.Trim().str();
    for (char& c : t)
        if (c == DecimalSeparator || c == ',') c = '.';
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    double d = 0;
    const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    const bool valid = !t.empty() && ec == std::errc() && p == t.data() + t.size() && std::isfinite(d);
    if (readLog_) Note(Section, Ident, TKind::Float, present, valid, v);
    return present && valid ? d : Default;
}

void TIniFileSA::WriteFloat(const AnsiString& Section, const AnsiString& Ident, double Value) {
    std::string t = FloatToStr(Value).str();
    // The value is always written with '.', so ReadFloat reads it under any locale.
    for (char& c : t)
        if (c == DecimalSeparator) c = '.';
    WriteString(Section, Ident, AnsiString(std::move(t)));
}

TDateTime TIniFileSA::ReadDateTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Default) const {
    AnsiString v;
    const bool present = Value(Section, Ident, v);
    const std::string t = v.Trim().str();
    TDateTime d = 0, tm = 0;
    TDateTime out = Default;
    bool valid = true;
    // For a date before day zero the time is subtracted, keeping it as the size of the fraction.
    // Example: d = -2 with tm = 0.25 gives -2.25. An invalid present value leaves out at Default.
    if (t.size() == 19 && t[10] == ' ' && ParseDate(std::string_view(t).substr(0, 10), d) &&
        ParseTime(std::string_view(t).substr(11), tm))
        out = d < 0 ? d - tm : d + tm;
    else if (ParseDate(t, d))
        out = d;
    else if (ParseTime(t, tm))
        out = tm;
    else
        valid = false;
    if (readLog_) Note(Section, Ident, TKind::Date, present, valid, v);
    return present ? out : Default;
}

TDateTime TIniFileSA::ReadDate(const AnsiString& Section, const AnsiString& Ident, TDateTime Default) const {
    AnsiString v;
    TDateTime d = 0;
    // Unlike ReadDateTime, this accepts only the strict date form and notes nothing in readLog_.
    return Value(Section, Ident, v) && ParseDate(v.Trim().str(), d) ? d : Default;
}

TDateTime TIniFileSA::ReadTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Default) const {
    AnsiString v;
    TDateTime t = 0;
    return Value(Section, Ident, v) && ParseTime(v.Trim().str(), t) ? t : Default;
}

void TIniFileSA::WriteDateTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Value) {
    // This is the 19-character form that ReadDateTime checks first.
    WriteString(Section, Ident, AnsiString(DateText(Value) + " " + TimeText(Value)));
}

void TIniFileSA::WriteDate(const AnsiString& Section, const AnsiString& Ident, TDateTime Value) {
    WriteString(Section, Ident, AnsiString(DateText(Value)));
}

void TIniFileSA::WriteTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Value) {
    WriteString(Section, Ident, AnsiString(TimeText(Value)));
}

// ---- sections ------------------------------------------------------------------------------

void TIniFileSA::ReadSection(const AnsiString& Section, std::vector<AnsiString>& Strings) const {
    // Key names come back in file order with their stored case, and lines without '=' are skipped.
    Strings.clear();
    const TSection* s = Find(Section);
    if (!s) return;
    for (const AnsiString& l : s->Lines) {
        const std::size_t eq = l.str().find('=');
        if (eq != std::string::npos) Strings.emplace_back(l.str().substr(0, eq));
    }
}

void TIniFileSA::ReadSections(std::vector<AnsiString>& Strings) const {
    Strings.clear();
    for (const TSection& s : sections_) Strings.push_back(s.Name);
}

void TIniFileSA::ReadSectionValues(const AnsiString& Section, std::vector<AnsiString>& Strings) const {
    Strings.clear();
    // The whole lines are returned, including lines without '='.
    if (const TSection* s = Find(Section)) Strings = s->Lines;
}

void TIniFileSA::EraseSection(const AnsiString& Section) {
    const auto it = index_.find(Fold(Section));
    if (it == index_.end()) return;
    // Only the section that index_ points to is removed, and a later section of the same name
    // becomes reachable after reindexing.
    sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(it->second));
    IndexSections();
    FModified = true;
}

void TIniFileSA::DeleteKey(const AnsiString& Section, const AnsiString& Ident) {
    const auto it = index_.find(Fold(Section));
    if (it == index_.end()) return;
    TSection& s = sections_[it->second];
    const auto k = s.Keys.find(Fold(Ident));
    if (k == s.Keys.end()) return;
    // Removing a line shifts later positions, so the key map is rebuilt. A duplicate of the
    // deleted key then becomes the one found.
    s.Lines.erase(s.Lines.begin() + static_cast<std::ptrdiff_t>(k->second));
    s.Index();
    FModified = true;
}

int TIniFileSA::ReadBinaryStream(const AnsiString&, const AnsiString&, QIODevice*) const { return 0; }
void TIniFileSA::WriteBinaryStream(const AnsiString&, const AnsiString&, QIODevice*) {}

}  // namespace lumora
