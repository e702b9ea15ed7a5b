// A project or template file of any bytes: loading never crashes or hangs and makes at most a
// file's worth of steps; what loaded saves, and the saved file is a fixed point (loaded and saved
// again, the same bytes; once more when the first save happens to be valid UTF-8 too).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "inifile/Inifilesa.h"
#include "platform/Palette.h"
#include "testing/TestBox.h"

using namespace lumora;

namespace {
std::string Folder() {
    static std::string dir = [] {
        char templ[] = "/tmp/fuzz_project.XXXXXX";
        const char* d = mkdtemp(templ);
        if (!d) std::abort();
        RegisterAll();
        return std::string(d);
    }();
    return dir;
}
void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
}
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string dir = Folder();
    const bool asTemplate = size > 0 && (data[0] & 1);
    const std::string ext = asTemplate ? ".tkvt" : ".kvt";
    const std::string in = dir + "/in" + ext, first = dir + "/first" + ext, second = dir + "/second" + ext;
    WriteFile(in, data, size);
    TTestBox box;
    const bool loaded = asTemplate ? box.LoadTemplate(in.c_str()) : box.Load(in.c_str());
    if (box.Count() > TTestBox::MaxSteps) std::abort();
    if (!loaded) return 0;
    if (box.ProjectName().IsEmpty()) box.SetProjectName("P");
    box.SetPromptSPR(false);
    box.SetPromptSerialNr(false);
    box.SetPromptACK(false);
    std::remove(first.c_str());
    std::remove(second.c_str());
    if (!box.Save(first.c_str())) std::abort();
    TTestBox again;
    const bool reloaded = asTemplate ? again.LoadTemplate(first.c_str()) : again.Load(first.c_str());
    if (!reloaded) std::abort();
    if (!again.Save(second.c_str())) std::abort();
    if (ReadFile(first) != ReadFile(second)) {
        // A saved file is Windows-1250; one whose bytes happen to be valid UTF-8 as well is read as
        // UTF-8 (the one ambiguity of the two encodings). From then on the file must be stable.
        if (TIniFileSA(first.c_str()).TextReport().Encoding != TIniFileSA::TEncoding::Utf8) std::abort();
        const std::string third = dir + "/third" + ext;
        std::remove(third.c_str());
        TTestBox once;
        if (!(asTemplate ? once.LoadTemplate(second.c_str()) : once.Load(second.c_str())) || !once.Save(third.c_str()))
            std::abort();
        if (ReadFile(second) != ReadFile(third)) std::abort();
    }
    return 0;
}
