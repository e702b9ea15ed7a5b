// The INI reader on any bytes: nothing may crash, and what it reads must survive a write and a
// second read unchanged (the text it writes is a fixed point).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "inifile/Inifilesa.h"

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TIniFileSA ini("");  // no file behind it: nothing is read, and nothing is written (not modified)
    ini.SetText(bytes);
    std::vector<AnsiString> sections, keys, lines;
    ini.ReadSections(sections);
    for (const AnsiString& s : sections) {
        ini.ReadSection(s, keys);
        ini.ReadSectionValues(s, lines);
        for (const AnsiString& k : keys) {
            ini.ReadString(s, k, "");
            ini.ReadInteger(s, k, 0);
            ini.ReadBool(s, k, false);
            ini.ReadFloat(s, k, 0);
            ini.ReadDateTime(s, k, 0);
            ini.ReadDate(s, k, 0);
            ini.ReadTime(s, k, 0);
        }
    }
    const std::string once = ini.GetText();
    TIniFileSA again("");
    again.SetText(once);
    if (again.GetText() != once) std::abort();
    // Writing a value and reading it back through the same lookups.
    if (!sections.empty()) {
        ini.WriteString(sections.front(), "FuzzKey", "v");
        if (ini.ReadString(sections.front().UpperCase(), "fuzzkey", "") != "v") std::abort();
        ini.DeleteKey(sections.front(), "FUZZKEY");
        ini.EraseSection(sections.back());
    }
    ini.SetText("");  // modified again: leave nothing to write on destruction
    return 0;
}
