#pragma once
// A tester that answers as a recorded one did: the trace of a station's line (serial/LineTrace.h)
// cut into what the station said (a line, or in character mode one write of bytes) and what came
// back after it, with the delays. Matching is by place, not by text: the n-th line the station
// sends within a step gets the reply the n-th line of that step got, so a project whose limits
// changed replays the same lines, and what the station says differently is reported with its
// place (run, step, line, expected, heard). A line the station says again within a step (a
// measurement repeated) gets the reply it got the first time.
//
// Between the steps of two runs (the release after a verdict, the readiness check before the
// next unit) how many lines come depends on the verdict, so there lines are taken in the
// recording's order where they come so, else by what they say: a line the recording has there
// gets the reply it got, one it lacks is a departure, and the recording's lines there that do
// not come are not missed. (Where a run's first step begins with the release's own lines, after
// a run whose verdict changed, a departure may then be placed a line off.)

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/DeviceHost.h"
#include "serial/LineTrace.h"

namespace lumora::sim {

class TReplayModel : public TDeviceModel {
public:
    enum class TTiming { Recorded, Fast };

    // One thing the station said, where, and what the tester answered.
    struct TUnit {
        std::string Bytes;  // a line without its end, or one write in character mode
        TTraceMode Mode = TTraceMode::Line;
        int Speed = 0;
        int Run = 0;        // 0: before the first run
        int Step = 0;       // 0: outside the steps (before them, or after the run)
        bool AfterRun = false;
        std::string Type;   // the step's type (UTF-8)
        int Line = 0;       // its order within the step (or outside the steps), from 1
        TOutputs Replies;   // each after the delay the recording had
        bool Between() const { return Step == 0; }
    };

    // Builds the replay from a trace's records.
    explicit TReplayModel(const std::vector<TTraceRecord>& records, TTiming timing = TTiming::Recorded,
                          bool strict = false);

    TOutputs OnBytes(std::string_view data) override;
    void OnLineSpeed(int baud) override { speed_ = baud; }

    // Every departure is told here as one line ("run 1, step 3 (DigitalIn (C?) 114), line 1:
    // expected \"#C?\", heard \"#C1\""), as it is found.
    std::function<void(const std::string&)> OnDeparture;

    // The recording's lines within steps that were not heard (called when the station is done):
    // one departure for the first of them, saying how many. Returns their number.
    int Finish();

    const std::vector<TUnit>& Units() const { return units_; }
    int Matched() const { return matched_; }
    int Departures() const { return departures_; }
    // The verdicts the recording holds: one per run, and each step's outcome ("run 1 step 2 PASS").
    const std::vector<std::string>& RecordedOutcomes() const { return outcomes_; }

    static std::string Place(const TUnit& unit);

private:
    // Takes the next thing the station said out of heard_ (false: not complete yet).
    bool NextHeard(std::string& said, TTraceMode mode);
    TOutputs Answer(std::size_t unit);
    // A line between runs the recording has with these words, or units_.size().
    std::size_t FindBetween(const std::string& said) const;
    void Depart(const std::string& text);
    std::string Shown(const std::string& bytes) const;

    std::vector<TUnit> units_;
    std::vector<std::string> outcomes_;
    std::string heard_;
    std::size_t next_ = 0;      // the recording's next unit
    std::size_t last_ = static_cast<std::size_t>(-1);  // the unit last answered
    bool substituted_ = false;  // units_[next_] was answered in place of another line
    int speed_ = 0;
    bool strict_ = false;
    int matched_ = 0;
    int departures_ = 0;
};

// lumora-sim replay TRACE [options] (ReplayMain.cpp).
int RunReplay(int argc, char** argv);

}  // namespace lumora::sim
