#pragma once
// Faults a simulated device can be told to show on its replies: silence, a wrong, late, garbled
// or cut reply, an instrument's error prompt, or a text of the test's choosing. A fault table
// keeps them by what they are filed under (a command, a line, a channel) and spoils the replies
// it is asked about, counting down as it goes.

#include <map>
#include <random>
#include <string>

#include "core/DeviceHost.h"

namespace lumora::sim {

// What a fault does to a reply (every line one command is answered with):
enum class TFaultKind {
    None,
    NoReply,        // nothing comes
    WrongReply,     // "#ERR" instead
    LateReply,      // the reply, DelayMs later
    Garbage,        // a line of noise instead
    CutLine,        // the first half of its first line, and the line stops there
    ShortReply,     // its first line cut in half but ended (a cut identity), the rest as it was
    UnknownPrompt,  // "?>" instead: the instrument's "unknown command" prompt
    ErrorPrompt,    // "!>" instead: the instrument's error prompt
    Text,           // the fault's Text as the one line answered instead
};

struct TFault {
    TFaultKind Kind = TFaultKind::None;
    int DelayMs = 1500;  // for a late reply: past the port's usual second
    int Count = 0;       // replies it spoils; 0: every one
    std::string Text{};  // for Text: the one line answered instead
    int After = 0;       // sound replies before the first spoiled one (the k-th reply: k - 1)
};

// The name a fault kind goes by on the command line ("none", "wrong", "late", ...).
const char* FaultKindName(TFaultKind kind);
bool FaultKindNamed(const std::string& name, TFaultKind& kind);
// "TARGET=KIND[:ARG][@K][*N]": a fault for TARGET; ARG is the delay of a late reply or the line
// a text fault answers; false when the text is not one.
bool ParseFault(const std::string& text, std::string& target, TFault& fault);
// The reply as the fault makes it (the fault's counts are not touched).
TOutputs SpoilReply(const TFault& fault, TOutputs reply, std::mt19937& random);

template <class Key>
class TFaultTable {
public:
    void Set(const Key& key, TFault fault) { faults_[key] = fault; }
    void Clear() { faults_.clear(); }
    bool Has(const Key& key) const { return faults_.count(key) != 0; }
    // The reply to what is filed under `key`, spoiled when a fault for it is due.
    TOutputs Apply(const Key& key, TOutputs reply) {
        auto it = faults_.find(key);
        if (it == faults_.end() || reply.empty() || it->second.Kind == TFaultKind::None) return reply;
        // Sound replies first, when the fault is for the k-th one.
        if (it->second.After > 0) {
            --it->second.After;
            return reply;
        }
        const TFault fault = it->second;
        if (it->second.Count > 0 && --it->second.Count == 0) faults_.erase(it);
        return SpoilReply(fault, std::move(reply), random_);
    }

private:
    std::map<Key, TFault> faults_;
    std::mt19937 random_{4711};
};

}  // namespace lumora::sim
