// The project checker on a file of any bytes: it never crashes or hangs, every finding names its
// rule and the file, and a file it finds no error in loads with every step MeasNr names.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "inifile/Inifilesa.h"
#include "testing/TestBox.h"

using namespace lumora;

namespace {
std::string Folder() {
    static std::string dir = [] {
        char templ[] = "/tmp/fuzz_check.XXXXXX";
        const char* d = mkdtemp(templ);
        if (!d) std::abort();
        return std::string(d);
    }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool asTemplate = size > 0 && (data[0] & 1);
    const std::string file = Folder() + (asTemplate ? "/in.tkvt" : "/in.kvt");
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TProjectFindings findings = TTestBox::CheckText(bytes, file.c_str());
    for (const TProjectFinding& f : findings) {
        if (!f.Rule || f.File != file.c_str() || f.Text.IsEmpty()) std::abort();
        if (FindingLine(f).isEmpty()) std::abort();
    }
    if (HasErrors(findings)) return 0;
    // No error: the file loads, with the steps it claims.
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(size));
    TIniFileSA ini(file.c_str());
    const int claimed = ini.ReadInteger("General", "MeasNr", 0);
    if (ini.ReadBool("General", "PromptACK", false)) return 0;  // loading would ask the operator
    TTestBox box;
    if (!(asTemplate ? box.LoadTemplate(file.c_str()) : box.Load(file.c_str()))) std::abort();
    if (box.Count() != claimed) std::abort();
    return 0;
}
