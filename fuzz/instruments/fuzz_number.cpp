// A meter's reply of any bytes read into the engineering number: nothing crashes or hangs, the
// result is always normalised, and its texts are written without fault.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "instruments/VantrelNumMan.h"

using namespace lumora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TVantrelNumMan n;
    n.FromText(AnsiString(std::string(reinterpret_cast<const char*>(data), size)));
    const double m = std::fabs(n.Mantissa);
    if (!(m == 0 || (m >= 1 && m < 1000) || (m == 1 && (n.Exponent == 99 || n.Exponent == -99)))) std::abort();
    if (n.Exponent % 3 != 0 || n.Exponent > 99 || n.Exponent < -99) std::abort();
    for (bool prefix : {true, false}) {
        n.UsePrefix = prefix;
        if (n.ToText("V").IsEmpty()) std::abort();
    }
    return 0;
}
