/*
 * Turns wiring text into a TWiring and back, and works out what the tester's digital and PWM
 * inputs read, given the unit's faults and power. Parse checks each comma-separated part into a
 * local copy, so the caller's wiring changes only when the whole text is valid. DigitalIn and
 * PulsesIn then apply the fields on every reading.
 */
#include "tester/Wiring.h"

#include <algorithm>
#include <cstdlib>

namespace lumora::sim {

namespace {
// A whole decimal number (with an optional sign) and nothing else.
bool Number(const std::string& text, int lo, int hi, int& value) {
    // Checked first because strtol on an empty string leaves end at the terminator, which would
    // pass as 0.
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Trailing text such as "3x" leaves end on 'x' and fails. strtol accepts a leading sign, so
    // "+3" gives 3.
    if (*end != '\0' || v < lo || v > hi) return false;
    value = static_cast<int>(v);
    return true;
}
}  // namespace

bool TWiring::Parse(const std::string& text, TWiring& wiring, std::string* error) {
    TWiring w;
    std::size_t from = 0;
    // The <= makes an empty trailing part count, so "loopback," fails and an empty text fails as
    // one empty part. A repeated key keeps its last value.
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string part = text.substr(from, comma - from);
        const std::size_t colon = part.find(':');
        const std::string name = part.substr(0, colon);
        const std::string arg = colon == std::string::npos ? std::string() : part.substr(colon + 1);
        bool ok = false;
        // fixed and loopback take no argument, so "fixed:1" fails. The numeric keys need one, so a
        // bare "stuck" fails on its empty argument.
        if (name == "fixed" && colon == std::string::npos)
            ok = true;
        else if (name == "loopback" && colon == std::string::npos)
            ok = w.Loopback = true;
        else if (name == "powered")
            ok = Number(arg, 0, 7, w.PoweredBy);
        else if (name == "stuck")
            ok = Number(arg, 0, 1, w.Stuck);
        else if (name == "pwm-offset")
            ok = Number(arg, -15, 15, w.PwmOffset);
        if (!ok) {
            if (error) *error = "bad wiring '" + part + "' (fixed, loopback, powered:K, stuck:0|1, pwm-offset:N)";
            return false;
        }
        from = comma + 1;
    }
    wiring = w;
    return true;
}

std::string TWiring::Text() const {
    std::string t;
    auto add = [&t](const std::string& part) { t += (t.empty() ? "" : ",") + part; };
    if (Loopback) add("loopback");
    if (PoweredBy >= 0) add("powered:" + std::to_string(PoweredBy));
    if (Stuck >= 0) add("stuck:" + std::to_string(Stuck));
    // The explicit plus lets the text parse back unchanged: +3 gives "pwm-offset:+3".
    if (PwmOffset != 0) add("pwm-offset:" + std::string(PwmOffset > 0 ? "+" : "") + std::to_string(PwmOffset));
    return t.empty() ? "fixed" : t;
}

int TWiring::DigitalIn(int fixedLevel, int digitalOut, const int power[8]) const {
    // A stuck input wins over power: stuck:1 reads 1 even when its power output is off.
    if (Stuck >= 0) return Stuck;
    if (PoweredBy >= 0 && !power[PoweredBy]) return 0;
    return (Loopback ? digitalOut : fixedLevel) ? 1 : 0;
}

int TWiring::PulsesIn(int fixedLevel, int pulseOut, const int power[8]) const {
    if (PoweredBy >= 0 && !power[PoweredBy]) return 0;
    // Example: fixed level 14 with pwm-offset:+3 reads 15, not 17.
    return std::clamp((Loopback ? pulseOut : fixedLevel) + PwmOffset, 0, 15);
}

}  // namespace lumora::sim
