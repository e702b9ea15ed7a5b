// Line cutting on any bytes, split into reads at points the input chooses, in both modes. A line
// never holds its terminator, the kept partial line stays within its cap, and in CR LF mode every
// byte comes out again unless the cap dropped some.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "serial/LineCom.h"

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool crOnly = data[0] & 1;
    const std::size_t chunk = 1 + data[1] % 64;
    const std::string input(reinterpret_cast<const char*>(data) + 2, size - 2);
    TLineCutter cutter;
    std::string out;
    bool capped = false;
    for (std::size_t at = 0; at < input.size(); at += chunk) {
        const std::string piece = input.substr(at, chunk);
        cutter.Append(piece.data(), piece.size());
        AnsiString line;
        while (cutter.Next(line, crOnly)) {
            if (line.str().find(crOnly ? "\r" : "\r\n") != std::string::npos) std::abort();
            out += line.str();
            out += crOnly ? "\r" : "\r\n";
        }
        if (cutter.Pending().size() > TLineCutter::MaxPartial) std::abort();
        capped = capped || cutter.Pending().size() == TLineCutter::MaxPartial;
    }
    if (!crOnly && !capped && out + cutter.Pending() != input) std::abort();
    return 0;
}
