#pragma once
// TIniFileSA: the INI store of project and template files. The whole file is read when the store
// is created and kept in memory; every write marks the store modified, and destruction (or
// UpdateFile) writes the whole file back, only when it was modified.
//
// Sections and keys keep the order in which they were first written; lookups of both ignore
// case. A key's value is everything after the first "=" of its line, untrimmed. Lines end in
// CR LF. Saving never loses the old file: the new text goes to a temporary file in the same
// folder, which is flushed and then renamed over the old one.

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
    // Decimal; "$" hexadecimal is accepted when reading.
    int ReadInteger(const AnsiString& Section, const AnsiString& Ident, int Default) const;
    void WriteInteger(const AnsiString& Section, const AnsiString& Ident, int Value);
    // "1" and "0"; anything else reads as the default.
    bool ReadBool(const AnsiString& Section, const AnsiString& Ident, bool Default) const;
    void WriteBool(const AnsiString& Section, const AnsiString& Ident, bool Value);
    // Up to 15 significant digits with "." as the decimal point, whatever the separator in use.
    double ReadFloat(const AnsiString& Section, const AnsiString& Ident, double Default) const;
    void WriteFloat(const AnsiString& Section, const AnsiString& Ident, double Value);
    // "yyyy-mm-dd hh:nn:ss", "yyyy-mm-dd" and "hh:nn:ss": one fixed form, whatever the locale.
    TDateTime ReadDateTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Default) const;
    TDateTime ReadDate(const AnsiString& Section, const AnsiString& Ident, TDateTime Default) const;
    TDateTime ReadTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Default) const;
    void WriteDateTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Value);
    void WriteDate(const AnsiString& Section, const AnsiString& Ident, TDateTime Value);
    void WriteTime(const AnsiString& Section, const AnsiString& Ident, TDateTime Value);

    // The keys of a section, all section names, all lines of a section (each list is replaced).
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

    AnsiString FFileName;
    std::vector<TSection> sections_;
    std::unordered_map<std::string, std::size_t> index_;  // lower-cased name -> first section of it
    bool FModified = false;
    AnsiString errorText_;
};

}  // namespace lumora
