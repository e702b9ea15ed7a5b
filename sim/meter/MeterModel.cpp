/*
 * Models a bench multimeter that takes commands from the port line by line and answers with reply
 * lines and prompts. OnBytes gathers characters into lines and splits each line on ';'. Each part
 * goes to Command, which changes the function, rate, range or MIN/MAX state, or takes a reading
 * through Sample and formats it with Reading. Sample combines the series, true value, noise and
 * overload, and feeds the min/max record. The fault table spoils the finished outputs last, keyed
 * by the line's first word, and Configure parses the settings shared by the command line and the
 * control channel.
 */
#include "meter/MeterModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/Options.h"

namespace lumora::sim {

namespace {
// Characters past this are dropped, but the line still ends at the next CR or LF and is carried
// out cut short.
constexpr std::size_t kMaxLine = 256;  // the meter's input buffer; the rest of a longer line is lost

// Row: name, default settle ms, full scales of ranges 1..N at M and F, then at S. Row 0 (VDC) is
// the function after Reset; for example OHMS range 3 at M is 30e3.
const TMeterFunction kFunctions[] = {
    {"VDC", 0, {0.3, 3, 30, 300, 1000}, {0.1, 1, 10, 100, 1000}},
    {"VAC", 0, {0.3, 3, 30, 300, 750}, {0.1, 1, 10, 100, 750}},
    {"ADC", 0, {0.03, 0.1, 10}, {0.01, 0.1, 10}},
    {"AAC", 0, {0.03, 0.1, 10}, {0.01, 0.1, 10}},
    {"OHMS", 2000, {300, 3e3, 30e3, 300e3, 3e6, 30e6, 300e6}, {100, 1e3, 10e3, 100e3, 1e6, 10e6, 100e6}},
    {"FREQ", 1000, {1e3, 10e3, 100e3, 1000e3, 1e6}, {1e3, 10e3, 100e3, 1000e3, 1e6}},
};

// Counts of the display at each rate: the resolution of a range is its full scale over these.
int Counts(char rate) { return rate == 'S' ? 100000 : rate == 'F' ? 3000 : 30000; }

// The unsigned char cast keeps toupper defined for bytes above 127.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
// Only blanks and tabs are trimmed; a line of nothing else gives an empty string.
std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}
std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

const TMeterFunction* FindMeterFunction(const std::string& name) {
    for (const TMeterFunction& f : kFunctions)
        if (name == f.Name) return &f;
    return nullptr;
}

// Clock is set in the initializer list before Reset runs, so the first settle timestamp is real.
TMeterModel::TMeterModel(std::string identity) : Clock(SteadyMs), identity_(std::move(identity)), function_(&kFunctions[0]) {
    values_ = {{"VDC", 5.0}, {"VAC", 230.0}, {"ADC", 0.05}, {"AAC", 0.05}, {"OHMS", 4700.0}, {"FREQ", 1000.0}};
    Reset();
}

// S is 400 ms, F is 50 ms, and any other letter (M) is 200 ms.
int TMeterModel::PeriodMs(char rate) { return rate == 'S' ? 400 : rate == 'F' ? 50 : 200; }

// A function whose value was never set reads 0.
double TMeterModel::Value(const std::string& function) const {
    const auto it = values_.find(function);
    return it == values_.end() ? 0.0 : it->second;
}

// Replaces whatever remained of an earlier series for that function.
void TMeterModel::SetSeries(const std::string& function, std::vector<double> values) {
    series_[function] = std::deque<double>(values.begin(), values.end());
}

// Resets only the measuring state (used by *RST); values, series, noise, settle times, faults,
// ignore counts, echo, silent and identity stay.
void TMeterModel::Reset() {
    function_ = &kFunctions[0];
    rate_ = 'M';
    auto_ = true;
    range_ = 1;
    recording_ = false;
    shown_ = 0;
    haveLast_ = false;
    Changed();
}

// With no Clock the timestamp is 0, and MEAS1? then adds no settle wait.
void TMeterModel::Changed() { changedAt_ = Clock ? Clock() : 0; }

const std::vector<double>& TMeterModel::Ranges() const { return rate_ == 'S' ? function_->Slow : function_->Full; }

// Counts down per use. With "ignore RATE*2", the first two RATE commands are acknowledged and
// dropped, and the third is carried out.
bool TMeterModel::Ignored(const std::string& word) {
    const auto it = ignore_.find(word);
    if (it == ignore_.end() || it->second <= 0) return false;
    --it->second;
    return true;
}

// Order matters: a series value replaces the true value, noise is added, and overload replaces
// everything with HUGE_VAL. An overload of -1 never counts down, and an overloaded reading still
// enters the min/max record.
double TMeterModel::Sample() {
    double v = Value(function_->Name);
    auto s = series_.find(function_->Name);
    if (s != series_.end() && !s->second.empty()) {
        v = s->second.front();
        s->second.pop_front();
    }
    if (noise_ > 0) v += std::normal_distribution<double>(0.0, noise_)(random_);
    if (overload_ != 0) {
        if (overload_ > 0) --overload_;
        v = HUGE_VAL;
    }
    if (recording_) {
        min_ = std::min(min_, v);
        max_ = std::max(max_, v);
    }
    last_ = v;
    haveLast_ = true;
    return v;
}

// Auto-ranging picks the smallest range holding |value|, else the last, where it overloads. For
// VDC 5.0 at M, range 3 (30) is chosen: e = 0, resolution = -3, digits = 3, giving "+5.000E+0".
std::string TMeterModel::Reading(double value) {
    const std::vector<double>& ranges = Ranges();
    int r = range_;
    if (auto_) {
        r = static_cast<int>(ranges.size());
        for (std::size_t i = 0; i < ranges.size(); ++i)
            if (std::fabs(value) <= ranges[i]) {
                r = static_cast<int>(i) + 1;
                break;
            }
        range_ = r;  // what RANGE1? reports while auto-ranging
    }
    const double full = ranges[static_cast<std::size_t>(r - 1)];
    if (!std::isfinite(value) || std::fabs(value) > full) return "+1E+9";
    // The exponent of the range (a multiple of 3) and the digits its resolution shows.
    const int e = 3 * static_cast<int>(std::floor(std::log10(full * 0.999) / 3.0));
    // The -1e-9 stops a log10 landing a hair above a whole number from costing a digit. For 0.3 at
    // M, 0.3/30000 gives -5, so e = -3 and two digits show.
    const int resolution = static_cast<int>(std::ceil(std::log10(full / Counts(rate_)) - 1e-9));
    const int digits = std::max(0, e - resolution);
    char text[64];
    std::snprintf(text, sizeof text, "%+.*fE%+d", digits, value / std::pow(10.0, e), e);
    return text;
}

// Accepted settings return no lines and "=>". A bad RATE or RANGE argument returns "!>". Anything
// else, including a known word with an unexpected argument, returns "?>". An ignored setting still
// answers "=>".
TMeterModel::TAnswer TMeterModel::Command(const std::string& raw) {
    const std::string line = Upper(Trim(raw));
    const auto space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string arg = space == std::string::npos ? std::string() : Trim(line.substr(space + 1));
    TAnswer a;
    auto query = [&](std::string reply) {
        a.Lines.push_back(std::move(reply));
        return a;
    };
    // Choosing the current function again keeps the MIN/MAX record but still turns auto-ranging on
    // and restarts settling.
    if (const TMeterFunction* f = FindMeterFunction(word); f && arg.empty()) {
        if (Ignored(word)) return a;
        if (f != function_) {
            function_ = f;
            recording_ = false;
            shown_ = 0;
        }
        // A function chosen anew ranges itself.
        auto_ = true;
        Changed();
        return a;
    }
    if (word == "FUNC1?" && arg.empty()) return query(function_->Name);
    if (word == "RATE") {
        // The argument is checked before the ignore count, so a rejected RATE uses up no ignore.
        if (arg != "S" && arg != "M" && arg != "F") return a.Prompt = "!>", a;
        if (Ignored(word)) return a;
        rate_ = arg[0];
        // Keeps a fixed range inside the new rate's list of ranges.
        range_ = std::min<int>(range_, static_cast<int>(Ranges().size()));
        Changed();
        return a;
    }
    if (word == "RATE?" && arg.empty()) return query(std::string(1, rate_));
    if (word == "AUTO" && arg.empty()) {
        if (Ignored(word)) return a;
        auto_ = true;
        Changed();
        return a;
    }
    if (word == "AUTO?" && arg.empty()) return query(auto_ ? "1" : "0");
    if (word == "RANGE") {
        long long n = 0;
        // Only 1 up to the number of ranges at the current rate is accepted.
        if (!ParseWhole(arg, 1, static_cast<long long>(Ranges().size()), n)) return a.Prompt = "!>", a;
        if (Ignored(word)) return a;
        auto_ = false;
        range_ = static_cast<int>(n);
        Changed();
        return a;
    }
    if (word == "RANGE1?" && arg.empty()) return query(std::to_string(range_));
    if ((word == "MIN" || word == "MAX") && arg.empty()) {
        if (Ignored(word)) return a;
        // The first MIN or MAX starts recording with one reading as both extremes; later ones only
        // switch which extreme is shown.
        if (!recording_) {
            recording_ = true;
            const double v = Sample();
            min_ = max_ = v;
        }
        shown_ = word == "MIN" ? 1 : 2;
        return a;
    }
    if (word == "MMCLR" && arg.empty()) {
        if (Ignored(word)) return a;
        recording_ = false;
        shown_ = 0;
        return a;
    }
    if (word == "MOD?" && arg.empty()) return query(std::to_string(Mod()));
    if (word == "MEAS1?" && arg.empty()) {
        // The next reading, once the input has settled after a change.
        const auto settleIt = settle_.find(function_->Name);
        // A settle time set per function overrides the table. For OHMS at M changed 500 ms ago
        // with 2000 ms settle, the delay is 200 + 1500 = 1700 ms.
        const int settle = settleIt != settle_.end() ? settleIt->second : function_->SettleMs;
        const std::int64_t since = Clock ? Clock() - changedAt_ : settle;
        a.DelayMs = PeriodMs(rate_) + static_cast<int>(std::max<std::int64_t>(0, settle - since));
        const double v = Sample();
        // While recording, the fresh sample still updates the record, but the reply is the extreme
        // being shown.
        return query(Reading(recording_ ? (shown_ == 1 ? min_ : max_) : v));
    }
    if (word == "VAL1?" && arg.empty()) {
        // What the display shows now: the recorded extreme while recording.
        const double v = Sample();
        return query(Reading(recording_ ? (shown_ == 1 ? min_ : max_) : v));
    }
    if (word == "*IDN?" && arg.empty()) return query(identity_);
    if (word == "*RST" && arg.empty()) {
        Reset();
        return a;
    }
    a.Prompt = "?>";
    return a;
}

TOutputs TMeterModel::OnBytes(std::string_view data) {
    // Silence also drops a half-received line, so nothing from before the silence completes later.
    if (silent_) {
        partial_.clear();
        return {};
    }
    TOutputs out;
    for (char c : data) {
        if (c != '\r' && c != '\n') {
            if (partial_.size() < kMaxLine) partial_ += c;
            continue;
        }
        // A CR LF pair gives an empty line between them, which is skipped.
        if (partial_.empty()) continue;
        const std::string line = std::exchange(partial_, std::string());
        heard_.push_back(line);
        if (OnLine) OnLine(line);
        if (echo_) out.push_back(TOutput{0, line + "\r\n"});
        // Commands joined by ";" are answered on one line with one prompt.
        std::vector<std::string> replies;
        std::string prompt = "=>";
        int delay = 0;
        std::stringstream parts(line);
        // Delays of the parts add up; the first part that does not answer "=>" sets the prompt and
        // stops the line.
        for (std::string part; std::getline(parts, part, ';');) {
            TAnswer a = Command(part);
            replies.insert(replies.end(), a.Lines.begin(), a.Lines.end());
            delay += a.DelayMs;
            if (a.Prompt != "=>") {
                prompt = a.Prompt;
                break;  // the rest of the line is not carried out
            }
        }
        std::string text;
        for (std::size_t i = 0; i < replies.size(); ++i) text += (i ? ";" : "") + replies[i];
        TOutputs reply;
        if (!replies.empty()) reply.push_back(TOutput{delay, text + "\r\n"});
        // The summed delay rides on the first output: the reply line when there is one, otherwise
        // the prompt.
        reply.push_back(TOutput{replies.empty() ? delay : 0, prompt + "\r\n"});
        std::string word = Upper(Trim(line));
        // The fault key is the first word up to a blank or ';', uppercased as SetFault stores it,
        // so "meas1?;rate s" is spoiled as MEAS1?.
        word.erase(std::min(word.size(), word.find_first_of(" ;")));
        reply = faults_.Apply(word, std::move(reply));
        out.insert(out.end(), reply.begin(), reply.end());
    }
    return out;
}

// Verbs are lowercase and matched exactly, while function names and ignore words are uppercased.
// For example "series:VDC=1,2,3" makes the next three readings 1, 2 and 3, then the true value.
bool TMeterModel::Configure(const std::string& setting, std::string& error) {
    // "value VDC=5" or, as one word for a command line split on blanks, "value:VDC=5".
    const auto space = setting.find_first_of(" :");
    const std::string verb = setting.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : Trim(setting.substr(space + 1));
    // "FUNC=..." of value, series and settle.
    auto functionAnd = [&](std::string& values) -> const TMeterFunction* {
        const auto eq = rest.find('=');
        const TMeterFunction* f = eq == std::string::npos ? nullptr : FindMeterFunction(Upper(rest.substr(0, eq)));
        if (!f) error = "'" + rest + "' is not FUNC=... with FUNC one of VDC VAC ADC AAC OHMS FREQ";
        if (f) values = rest.substr(eq + 1);
        return f;
    };
    auto onOff = [&](bool& flag) {
        if (rest != "on" && rest != "off") return error = verb + " takes on or off", false;
        flag = rest == "on";
        return true;
    };
    std::string values;
    if (verb == "value" || verb == "series") {
        const TMeterFunction* f = functionAnd(values);
        if (!f) return false;
        std::vector<double> numbers;
        std::stringstream in(values);
        for (std::string item; std::getline(in, item, ',');) {
            double v = 0;
            if (!ParseNumber(Trim(item), -1e12, 1e12, v)) return error = "'" + item + "' is not a number", false;
            numbers.push_back(v);
        }
        // value needs exactly one number and series at least one; "value VDC=" yields no items and
        // fails here.
        if (numbers.empty() || (verb == "value" && numbers.size() != 1))
            return error = verb + " " + f->Name + " wants " + (verb == "value" ? "one number" : "numbers"), false;
        if (verb == "value")
            SetValue(f->Name, numbers[0]);
        else
            SetSeries(f->Name, numbers);
        return true;
    }
    if (verb == "settle") {
        const TMeterFunction* f = functionAnd(values);
        long long ms = 0;
        if (!f) return false;
        // Settle time must be 0..600000 ms.
        if (!ParseWhole(values, 0, 600'000, ms)) return error = "settle wants milliseconds", false;
        SetSettle(f->Name, static_cast<int>(ms));
        return true;
    }
    if (verb == "noise") {
        double sigma = 0;
        if (!ParseNumber(rest, 0, 1e9, sigma)) return error = "noise wants a standard deviation >= 0", false;
        SetNoise(sigma);
        return true;
    }
    if (verb == "echo") return onOff(echo_);
    if (verb == "silent") return onOff(silent_);
    if (verb == "ignore") {
        const auto star = rest.find('*');
        long long n = 0;
        // A missing '*', an empty word ("*3") or a count outside 0..1000000 is rejected.
        if (star == std::string::npos || star == 0 || !ParseWhole(rest.substr(star + 1), 0, 1'000'000, n))
            return error = "ignore wants WORD*N", false;
        Ignore(Upper(rest.substr(0, star)), static_cast<int>(n));
        return true;
    }
    if (verb == "overload") {
        long long n = 0;
        // -1 makes every reading an overload, and 0 ends any overload.
        if (!ParseWhole(rest, -1, 1'000'000, n)) return error = "overload wants a count of readings (-1: all)", false;
        SetOverload(static_cast<int>(n));
        return true;
    }
    if (verb == "fault") {
        if (rest == "clear") {
            ClearFaults();
            return true;
        }
        std::string word;
        TFault fault;
        if (!ParseFault(rest, word, fault)) return error = "'" + rest + "' is not WORD=KIND[:ARG][@K][*N]", false;
        SetFault(Upper(word), fault);
        return true;
    }
    // "identity" without text falls through to the unknown-setting error.
    if (verb == "identity" && !rest.empty()) {
        identity_ = rest;
        return true;
    }
    error = "unknown meter setting '" + setting + "'";
    return false;
}

// Lists the same verbs that Configure accepts.
const char* TMeterModel::ConfigureHelp() {
    return "value FUNC=V | series FUNC=V,V,... | noise SIGMA | settle FUNC=MS | echo on|off | silent on|off | "
           "ignore WORD*N | overload N (-1: always) | fault WORD=KIND[:ARG][@K][*N] | fault clear | identity TEXT "
           "(FUNC: VDC VAC ADC AAC OHMS FREQ; KIND: none wrong late garbage cut short unknown error text)";
}

}  // namespace lumora::sim
