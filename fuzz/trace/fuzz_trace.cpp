// The trace reader on any text. A text it takes reads back the same when its records are written
// out again; a text it refuses says why. What it takes builds a replay, which then hears the
// recorded station's bytes and the input itself without fault.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "replay/ReplayModel.h"
#include "serial/LineTrace.h"

using namespace lumora;

namespace {
bool Same(const TTraceRecord& a, const TTraceRecord& b) {
    return a.Kind == b.Kind && a.Micros == b.Micros && a.Speed == b.Speed && a.Mode == b.Mode && a.Bytes == b.Bytes &&
           a.Number == b.Number && a.Code == b.Code && a.Text == b.Text;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<TTraceRecord> records;
    std::string why;
    if (!ReadTrace(text, records, why)) {
        if (why.empty() || !records.empty()) std::abort();
        return 0;
    }
    std::string again = "lumora-trace 1\n";
    for (const TTraceRecord& r : records) again += TraceRecordText(r) + "\n";
    std::vector<TTraceRecord> back;
    if (!ReadTrace(again, back, why) || back.size() != records.size()) std::abort();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!Same(records[i], back[i])) std::abort();

    for (const bool strict : {false, true}) {
        sim::TReplayModel model(records, sim::TReplayModel::TTiming::Recorded, strict);
        for (const TTraceRecord& r : records)
            if (r.Kind == TTraceRecord::TKind::Sent) {
                model.OnLineSpeed(r.Speed);
                for (const sim::TOutput& o : model.OnBytes(r.Bytes))
                    if (o.DelayMs < 0) std::abort();
            }
        model.OnBytes(text.substr(0, 4096));
        model.Finish();
        if (model.Matched() < 0 || model.Departures() < 0) std::abort();
    }
    return 0;
}
