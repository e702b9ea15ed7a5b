/*
 * Reads fault settings given as "target=kind:arg", with optional counts, and spoils a model's
 * reply to match. One table gives each kind its command-line name, its way of spoiling and the
 * line it puts in. RowOf, FaultKindName and FaultKindNamed all read that table, so a new kind
 * needs one row there. ParseFault fills a TFault, and SpoilReply applies it to a reply.
 */
#include "core/Fault.h"

#include "core/Options.h"

namespace lumora::sim {

namespace {
// What each fault does, and its name on the command line.
enum class TSpoil { Keep, Drop, Replace, Delay, Noise, Cut, Text };
struct TFaultRow {
    TFaultKind Kind;
    const char* Name;
    TSpoil Spoil;
    const char* Line;  // the line put instead (Replace), or after the cut first line (Cut)
};
constexpr TFaultRow kFaultRows[] = {
    {TFaultKind::None, "off", TSpoil::Keep, ""},
    {TFaultKind::NoReply, "none", TSpoil::Drop, ""},
    {TFaultKind::WrongReply, "wrong", TSpoil::Replace, "#ERR\r\n"},
    {TFaultKind::LateReply, "late", TSpoil::Delay, ""},
    {TFaultKind::Garbage, "garbage", TSpoil::Noise, "\r\n"},
    {TFaultKind::CutLine, "cut", TSpoil::Cut, ""},
    {TFaultKind::ShortReply, "short", TSpoil::Cut, "\r\n"},
    {TFaultKind::UnknownPrompt, "unknown", TSpoil::Replace, "?>\r\n"},
    {TFaultKind::ErrorPrompt, "error", TSpoil::Replace, "!>\r\n"},
    {TFaultKind::Text, "text", TSpoil::Text, "\r\n"},
};
const TFaultRow& RowOf(TFaultKind kind) {
    for (const TFaultRow& row : kFaultRows)
        if (row.Kind == kind) return row;
    // An unknown kind falls back to the "off" row, which keeps the reply as it is.
    return kFaultRows[0];
}

// Takes a trailing mark and a whole number ("*2", "@3") off the text; false when the mark is
// there and its number is not one.
bool TakeCount(std::string& text, char mark, int& value) {
    // The search takes the last mark. If the number fails to parse, the text is left unchanged.
    const auto at = text.rfind(mark);
    if (at == std::string::npos) return true;
    long long n = 0;
    if (!ParseWhole(text.substr(at + 1), 0, 1'000'000, n)) return false;
    value = static_cast<int>(n);
    text.erase(at);
    return true;
}
}  // namespace

const char* FaultKindName(TFaultKind kind) { return RowOf(kind).Name; }

bool FaultKindNamed(const std::string& name, TFaultKind& kind) {
    for (const TFaultRow& row : kFaultRows)
        if (name == row.Name) {
            kind = row.Kind;
            return true;
        }
    return false;
}

bool ParseFault(const std::string& text, std::string& target, TFault& fault) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    target = text.substr(0, eq);
    std::string kind = text.substr(eq + 1);
    std::string arg;
    if (const auto colon = kind.find(':'); colon != std::string::npos) {
        arg = kind.substr(colon + 1);
        kind.erase(colon);
    }
    // The counts follow the argument (or the kind).
    std::string& tail = arg.empty() ? kind : arg;
    // "*" is taken before "@", so "*" must come last. For example, "late:500@3*2" gives Count 2,
    // then After 3, leaving arg "500". Written as "500*2@3", the "*" would leave "2@3", which is
    // not a number, and parsing fails.
    if (!TakeCount(tail, '*', fault.Count) || !TakeCount(tail, '@', fault.After)) return false;
    // "off" names a kind, but it is not accepted as a fault to set.
    if (!FaultKindNamed(kind, fault.Kind) || fault.Kind == TFaultKind::None) return false;
    if (fault.Kind == TFaultKind::Text) {
        // For "text", the argument (counts removed) is the reply itself. For example, "text:HELLO"
        // answers "HELLO\r\n".
        fault.Text = arg;
        return true;
    }
    long long ms = 0;
    // For the other kinds, the argument is a delay from 0 to 600000 ms. With no argument, DelayMs
    // keeps its current value.
    if (!arg.empty() && !ParseWhole(arg, 0, 600'000, ms)) return false;
    if (!arg.empty()) fault.DelayMs = static_cast<int>(ms);
    return true;
}

TOutputs SpoilReply(const TFault& fault, TOutputs reply, std::mt19937& random) {
    // A reply with no pieces stays empty, so a fault only spoils replies the model actually makes.
    if (reply.empty()) return reply;
    const TFaultRow& row = RowOf(fault.Kind);
    // A spoiled reply keeps the first piece's delay, so it starts when the real reply would have.
    const int delay = reply.front().DelayMs;
    switch (row.Spoil) {
        case TSpoil::Keep:
            return reply;
        case TSpoil::Drop:
            return {};
        case TSpoil::Replace:
            return {TOutput{delay, row.Line}};
        case TSpoil::Delay:
            // Only the first piece is held back; later pieces keep their delays relative to it.
            reply.front().DelayMs += fault.DelayMs;
            return reply;
        case TSpoil::Noise: {
            std::string noise;
            std::uniform_int_distribution<int> byte(0, 255);
            for (int i = 0; i < 8; ++i) {
                char c = static_cast<char>(byte(random));
                // CR and LF are replaced so the noise cannot end a line early; the row's "\r\n"
                // ends it.
                if (c == '\r' || c == '\n') c = '\x7f';
                noise += c;
            }
            return {TOutput{delay, noise + row.Line}};
        }
        case TSpoil::Text:
            return {TOutput{delay, fault.Text + row.Line}};
        case TSpoil::Cut: {
            std::string all;
            for (const TOutput& o : reply) all += o.Bytes;
            const std::size_t end = all.find("\r\n");
            const std::string first = all.substr(0, end);
            // The first line is cut to half its length, rounded up. For example, with
            // "ABCDEFG\r\nXY", "short" gives "ABCD\r\nXY", while "cut" (an empty Line) gives just
            // "ABCD". With no "\r\n", the whole reply counts as the first line.
            const std::string rest = *row.Line && end != std::string::npos ? all.substr(end + 2) : std::string();
            return {TOutput{delay, first.substr(0, (first.size() + 1) / 2) + row.Line + rest}};
        }
    }
    return reply;
}

}  // namespace lumora::sim
