#pragma once
// TIniFileSA: the INI store of project and template files. The whole file is read when the store
// is created and kept in memory; every write marks the store modified, and destruction (or
// UpdateFile) writes the whole file back, only when it was modified.
//
// Sections and keys keep the order in which they were first written; lookups of both ignore
// case. A key's value is everything after the first "=" of its line, untrimmed. Lines end in
// CR LF. Saving never loses the old file: the new text goes to a temporary file in the same
// folder, which is flushed and then renamed over the old one.
//
// Files are written in Windows-1250. A file that is valid UTF-8 and holds non-ASCII text is read
// as UTF-8 (an editor of today saves so); what the reading found (the encoding, a line neither
// encoding can hold, line ends that are not all CR LF) is kept for the project checker.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/DateTime.h"

class QIODevice;

namespace lumora {

class TIniFileSA {
public:
    enum class TEncoding { Ascii, Windows1250, Utf8, Neither };
    // What reading the file's bytes found. A line is counted from 1.
    struct TTextReport {
        TEncoding Encoding = TEncoding::Ascii;
        int BadLine = 0;      // the first line with text neither encoding holds (0: none)
        AnsiString BadText;   // what is wrong there, in words
        int CrLfLines = 0;    // lines ended by CR LF
        int OtherLines = 0;   // lines ended by LF or CR alone
        int FirstOtherLine = 0;
        bool HadBom = false;  // a UTF-8 byte-order mark, dropped
    };
    // One read of a key, as a reader that wants to know what a file's values became notes it.
    enum class TKind { Text, Integer, Float, Bool, Date };
    struct TKeyRead {
        AnsiString Section, Ident;
        TKind Kind = TKind::Text;
        bool Present = false;  // the key is in the file
        bool Valid = false;    // its value reads as its kind (false also when absent)
        AnsiString Raw;        // the value as the file has it
    };

    // How a store starts: with the file's content, or empty (a file about to be written anew).
    enum TStart { ReadFile, StartEmpty };
    explicit TIniFileSA(const AnsiString& FileName, TStart start = ReadFile);
    ~TIniFileSA();  // writes the file when modified; a failure there is lost: call UpdateFile to see it
    TIniFileSA(const TIniFileSA&) = delete;
    TIniFileSA& operator=(const TIniFileSA&) = delete;

    const AnsiString& FileName() const { return FFileName; }
    bool Modified() const { return FModified; }

    AnsiString ReadString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Default) const;
    // Line breaks inside a value are written as spaces (a value is one line of the file).
    void WriteString(const AnsiString& Section, const AnsiString& Ident, const AnsiString& Value);
    // Every read from now on is appended to `log` (nullptr: no more). The store does not own it.
    void SetReadLog(std::vector<TKeyRead>* log) const { readLog_ = log; }
    const TTextReport& TextReport() const { return report_; }

    // Decimal; "$" hexadecimal is accepted when reading.
    int ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default) const;
    void WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value);
    // "1" and "0"; anything else reads as the default.
    bool ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default) const;
    void WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value);
    // Up to 15 significant digits with "." as the decimal point, whatever the separator in use.
    // Reading takes "," as the point as well: stations whose system wrote a decimal comma made
    // such files.
    double ReadFloat(const AnsiString& Section, const AnsiString& Ident, double Default) const;
    void WriteFloat(const AnsiString& Section, const AnsiString& Ident, double Value);
    // "yyyy-mm-dd hh:nn:ss", "yyyy-mm-dd" and "hh:nn:ss": one fixed form, whatever the locale.
    TDateTime ReadDateTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Default) const;
    TDateTime ReadDate(const AnsiString& Section, const AnsiString& Ident, TDateTime Default) const;
    TDateTime ReadTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Default) const;
    void WriteDateTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Value);
    void WriteDate(const AnsiString& Section, const AnsiString& Ident, TDateTime Value);
    void WriteTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Value);

    // The keys of a section, all section names (in file order, a repeated one each time), all lines
    // of a section (each list is replaced).
    void ReadSection(const AnsiString& Section, std::vector<AnsiString>& Strings) const;
    void ReadSections(std::vector<AnsiString>& Strings) const;
    void ReadSectionValues(const AnsiString& Section, std::vector<AnsiString>& Strings) const;
    void EraseSection(const AnsiString& Section);
    void DeleteKey(const AnsiString& Section, const AnsiString& Ident);
    // Writes the file when modified. False when it could not be written (the old file stays, the
    // store stays modified); ErrorText then says why.
    bool UpdateFile();
    const AnsiString& ErrorText() const { return errorText_; }

    // Binary values are not kept in these files.
    int ReadBinaryStream(const AnsiString& Section, const AnsiString& Name, QIODevice* Value) const;
    void WriteBinaryStream(const AnsiString& Section, const AnsiString& Name, QIODevice* Value);

    // The file's text as it would be written, and the parse of a file's text (the store is then
    // not modified). The constructor and UpdateFile go through these.
    std::string GetText() const;
    void SetText(std::string_view bytes);

private:
    struct TSection {
        AnsiString Name;
        std::vector<AnsiString> Lines;                 // "key=value", as read or written
        std::unordered_map<std::string, std::size_t> Keys;  // lower-cased key -> first line holding it
        void Index();
    };
    static std::string Fold(const AnsiString& s);
    static AnsiString OneLine(const AnsiString& value);
    const TSection* Find(const AnsiString& Section) const;
    TSection& FindOrAdd(const AnsiString& Section);
    void IndexSections();
    // The value of a key; false when the section or key is absent.
    bool Value(const AnsiString& Section, const AnsiString& Ident, AnsiString& out) const;
    void Note(const AnsiString& Section, const AnsiString& Ident, TKind kind, bool present, bool valid,
              const AnsiString& raw) const;
    // The text of the file's bytes in Windows-1250, with report_ filled.
    std::string Decode(std::string_view bytes);

    AnsiString FFileName;
    std::vector<TSection> sections_;
    std::unordered_map<std::string, std::size_t> index_;  // lower-cased name -> first section of it
    bool FModified = false;
    AnsiString errorText_;
    TTextReport report_;
    mutable std::vector<TKeyRead>* readLog_ = nullptr;
    mutable std::size_t lastFound_ = static_cast<std::size_t>(-1);  // the section Find found last
};

}  // namespace lumora
