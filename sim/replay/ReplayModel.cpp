#include "replay/ReplayModel.h"

#include <algorithm>

#include "platform/AnsiString.h"

namespace lumora::sim {

namespace {
// Lines of one step the station may leave out before the one it sends is found further on.
constexpr std::size_t kLookAhead = 8;
// A station that never ends its line cannot grow what is kept of it without bound.
constexpr std::size_t kMaxHeard = 64 * 1024;

// A recorded delay, at most a day (a trace's times are whatever its file says).
constexpr std::int64_t kMaxDelayMs = 24LL * 3600 * 1000;
int DelayMs(std::int64_t fromMicros, std::int64_t toMicros) {
    return static_cast<int>(std::clamp<std::int64_t>((toMicros - fromMicros + 500) / 1000, 0, kMaxDelayMs));
}
}  // namespace

TReplayModel::TReplayModel(const std::vector<TTraceRecord>& records, TTiming timing, bool strict) : strict_(strict) {
    using K = TTraceRecord::TKind;
    int run = 0, step = 0, line = 0;
    bool afterRun = false;
    std::string type;
    std::string pending;  // line-mode bytes not yet ended
    std::int64_t lastAt = 0;
    auto push = [&](std::string bytes, const TTraceRecord& r) {
        TUnit u;
        u.Bytes = std::move(bytes);
        u.Mode = r.Mode;
        u.Speed = r.Speed;
        u.Run = run;
        u.Step = step;
        u.AfterRun = afterRun;
        u.Type = step > 0 ? type : std::string();
        u.Line = ++line;
        units_.push_back(std::move(u));
        lastAt = r.Micros;
    };
    for (const TTraceRecord& r : records) {
        switch (r.Kind) {
            case K::RunStart:
                run = r.Number;
                step = line = 0;
                afterRun = false;
                break;
            case K::RunEnd:
                outcomes_.push_back("run " + std::to_string(r.Number) + " " + r.Text);
                step = line = 0;
                afterRun = true;
                break;
            case K::StepStart:
                step = r.Number;
                type = AnsiString(r.Text).ToUtf8();  // the type's name as the departures show it
                line = 0;
                break;
            case K::StepEnd:
                outcomes_.push_back("run " + std::to_string(run) + " step " + std::to_string(r.Number) + " " + r.Text);
                break;
            case K::Mode:
                pending.clear();  // a line left unended when the mode changed is not a line
                break;
            case K::Sent:
                if (r.Mode == TTraceMode::Char) {
                    pending.clear();
                    push(r.Bytes, r);
                    break;
                }
                pending += r.Bytes;
                for (;;) {
                    const bool cr = r.Mode == TTraceMode::LineCR;
                    const std::size_t end = pending.find(cr ? "\r" : "\r\n");
                    if (end == std::string::npos) break;
                    std::size_t cut = end + (cr ? 1 : 2);
                    if (cr && cut < pending.size() && pending[cut] == '\n') ++cut;
                    push(pending.substr(0, end), r);
                    pending.erase(0, cut);
                }
                if (pending.size() > kMaxHeard) pending.erase(0, pending.size() - kMaxHeard);
                break;
            case K::Received:
                // What came before the station said anything has nothing to answer.
                if (units_.empty()) break;
                units_.back().Replies.push_back({timing == TTiming::Fast ? 0 : DelayMs(lastAt, r.Micros), r.Bytes});
                lastAt = r.Micros;
                break;
            case K::Open:
            case K::Close:
            case K::Speed:
                break;
        }
    }
}

std::string TReplayModel::Place(const TUnit& u) {
    const std::string line = "line " + std::to_string(u.Line);
    if (u.Run == 0) return "before the first run, " + line;
    const std::string run = "run " + std::to_string(u.Run);
    if (u.Step > 0) return run + ", step " + std::to_string(u.Step) + " (" + u.Type + "), " + line;
    if (u.AfterRun) return "after " + run + ", " + line;
    return run + ", before the steps, " + line;
}

std::string TReplayModel::Shown(const std::string& bytes) const { return QuoteTraceBytes(bytes); }

void TReplayModel::Depart(const std::string& text) {
    ++departures_;
    if (OnDeparture) OnDeparture(text);
}

bool TReplayModel::NextHeard(std::string& said, TTraceMode mode) {
    if (mode == TTraceMode::Char && next_ < units_.size()) {
        const std::string& expected = units_[next_].Bytes;
        if (heard_.empty()) return false;
        // What has come so far fits the recording: wait for the rest of the write.
        if (heard_.size() < expected.size() && expected.compare(0, heard_.size(), heard_) == 0) return false;
        const std::size_t take = std::min(heard_.size(), expected.size());
        said = heard_.substr(0, take);
        heard_.erase(0, take);
        return true;
    }
    if (mode == TTraceMode::Char) {  // past the recording's end in character mode
        if (heard_.empty()) return false;
        said.swap(heard_);
        heard_.clear();
        return true;
    }
    const bool cr = mode == TTraceMode::LineCR;
    const std::size_t end = heard_.find(cr ? "\r" : "\r\n");
    if (end == std::string::npos) {
        if (heard_.size() > kMaxHeard) heard_.erase(0, heard_.size() - kMaxHeard);
        return false;
    }
    std::size_t cut = end + (cr ? 1 : 2);
    if (cr && cut < heard_.size() && heard_[cut] == '\n') ++cut;
    said = heard_.substr(0, end);
    heard_.erase(0, cut);
    return true;
}

TOutputs TReplayModel::Answer(std::size_t unit) { return units_[unit].Replies; }

std::size_t TReplayModel::FindBetween(const std::string& said) const {
    // The lines between runs around the cursor (the release after a verdict, the readiness check
    // before the next unit) ...
    std::size_t from = std::min(next_, units_.size());
    while (from > 0 && units_[from - 1].Between()) --from;
    for (std::size_t k = from; k < units_.size() && units_[k].Between(); ++k)
        if (units_[k].Bytes == said) return k;
    // ... and those of the run heard last, whose readiness check a release repeats.
    if (next_ == 0) return units_.size();
    const int run = units_[std::min(next_, units_.size()) - 1].Run;
    for (std::size_t k = 0; k < units_.size(); ++k)
        if (units_[k].Run == run && units_[k].Between() && units_[k].Bytes == said) return k;
    return units_.size();
}

TOutputs TReplayModel::OnBytes(std::string_view data) {
    heard_.append(data.data(), data.size());
    TOutputs out;
    for (;;) {
        const TTraceMode mode = next_ < units_.size() ? units_[next_].Mode
                                : units_.empty()      ? TTraceMode::Line
                                                      : units_.back().Mode;
        std::string said;
        if (!NextHeard(said, mode)) break;
        const std::string heard = Shown(said);
        // Takes unit k as what was said: its reply, unless the line speed departs.
        auto take = [&](std::size_t k, bool departed) {
            const TUnit& u = units_[k];
            if (speed_ > 0 && u.Speed > 0 && speed_ != u.Speed) {
                Depart(Place(u) + ": " + Shown(u.Bytes) + " recorded at " + std::to_string(u.Speed) + " baud, heard at " +
                       std::to_string(speed_) + " baud");
                departed = true;
            }
            last_ = k;
            if (!departed) ++matched_;
            if (!(departed && strict_)) {
                const TOutputs replies = Answer(k);
                out.insert(out.end(), replies.begin(), replies.end());
            }
        };
        if (next_ >= units_.size() || units_[next_].Between()) {
            // The lines between two runs' steps: in their order where they come as recorded,
            // else by what they say; the first line of the next step leaves them.
            std::size_t z = next_;
            while (z < units_.size() && units_[z].Between()) ++z;
            if (next_ < z && said == units_[next_].Bytes) {
                take(next_++, false);
                continue;
            }
            if (z < units_.size() && said == units_[z].Bytes) {
                next_ = z + 1;
                substituted_ = false;
                take(z, false);
                continue;
            }
            if (const std::size_t k = FindBetween(said); k < units_.size()) {
                take(k, false);
                continue;
            }
            if (z >= units_.size()) {
                if (next_ < units_.size())
                    Depart(Place(units_[next_]) + ": a line the recording does not have here: heard " + heard);
                else
                    Depart("after the recording's end: heard " + heard);
                continue;
            }
            // Not between runs any more: the first step's line departs (below).
            next_ = z;
        }
        const TUnit& u = units_[next_];
        if (said == u.Bytes) {
            substituted_ = false;
            take(next_++, false);
            continue;
        }
        if (substituted_ && next_ + 1 < units_.size() && !units_[next_ + 1].Between() &&
            said == units_[next_ + 1].Bytes) {
            // The line answered in place of the recording's one was that line, changed.
            substituted_ = false;
            next_ += 2;
            take(next_ - 1, false);
            continue;
        }
        std::size_t j = 1;
        while (j <= kLookAhead && next_ + j < units_.size() && units_[next_ + j].Run == u.Run &&
               units_[next_ + j].Step == u.Step && units_[next_ + j].Bytes != said)
            ++j;
        if (j <= kLookAhead && next_ + j < units_.size() && units_[next_ + j].Run == u.Run &&
            units_[next_ + j].Step == u.Step) {
            Depart(Place(u) + ": expected " + Shown(u.Bytes) + ", heard " + heard + " (recorded as line " +
                   std::to_string(units_[next_ + j].Line) + ": " + std::to_string(j) + " line(s) before it not sent)");
            substituted_ = false;
            next_ += j + 1;
            take(next_ - 1, true);
            continue;
        }
        if (last_ < units_.size() && said == units_[last_].Bytes && units_[last_].Run == u.Run &&
            units_[last_].Step == u.Step) {
            // The step's last line again (a measurement taken again): answered as it was then,
            // and the recording waits for its own line.
            Depart(Place(u) + ": expected " + Shown(u.Bytes) + ", heard " + heard + " again (line " +
                   std::to_string(units_[last_].Line) + ")");
            take(last_, true);
            continue;
        }
        Depart(Place(u) + ": expected " + Shown(u.Bytes) + ", heard " + heard);
        substituted_ = true;
        take(next_, true);
    }
    return out;
}

int TReplayModel::Finish() {
    std::size_t k = next_ + (substituted_ ? 1 : 0);
    int missing = 0;
    std::size_t first = units_.size();
    for (; k < units_.size(); ++k)
        if (!units_[k].Between()) {
            if (first == units_.size()) first = k;
            ++missing;
        }
    if (missing > 0)
        Depart(Place(units_[first]) + ": expected " + Shown(units_[first].Bytes) + ", heard nothing (" +
               std::to_string(missing) + " line(s) of the recording's steps were not heard)");
    return missing;
}

}  // namespace lumora::sim
