#pragma once
// The trace of a tester's line: every byte written and read with its time, direction, the line's
// mode and speed, and the run's and steps' markers, one text record per line (docs/trace-format.md).
// TLineTrace writes it; ReadTrace reads it back (the replay's reader, fuzzed).
//
// The port's device reports every transfer to the trace as it happens (a TSerialTap), the line
// port its mode, and the sequencer its markers; recording only formats a short line into memory.
// The memory goes to the file in one write at every run and step marker, when 64 KiB have
// gathered, and at the latest 200 ms after the first record that waits (a timer the waits' event
// loop runs): a crash of the program loses at most the last moments of a step. Nothing is synced
// to the disk: what was written survives the program, not a power cut.

#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SerialDevice.h"

namespace lumora {

// The line's mode: lines cut at CR LF, lines cut at CR alone, or raw bytes (the programmer link).
enum class TTraceMode { Line, LineCR, Char };
const char* TraceModeName(TTraceMode mode);  // "line", "line-cr", "char"

// Bytes as the trace writes them: printable ASCII as it is, '"' and '\' escaped, CR LF TAB ESC as
// \r \n \t \e, every other byte as \xHH (Windows-1250 letters included), in double quotes.
std::string QuoteTraceBytes(std::string_view bytes);

class TLineTrace final : public TSerialTap {
public:
    static constexpr std::size_t kFlushBytes = 64 * 1024;
    static constexpr int kFlushMs = 200;

    TLineTrace();
    ~TLineTrace() override;
    TLineTrace(const TLineTrace&) = delete;
    TLineTrace& operator=(const TLineTrace&) = delete;

    // Starts a new trace in `path` (an existing file is replaced); false with why.
    bool Open(const std::string& path, std::string& error);
    // Writes what waits and closes the file.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    // The first failure to write the file, empty while none.
    const std::string& Error() const { return error_; }

    // The line port's state, given with every transfer; a change is a record of its own.
    void SetMode(TTraceMode mode);
    TTraceMode Mode() const { return mode_; }

    // The sequencer's markers. A run's end and a step's end carry the verdict / outcome word.
    void RunStart(int run);
    void RunEnd(int run, std::string_view verdict);
    void StepStart(int step, int code, std::string_view type);
    void StepEnd(int step, std::string_view outcome);
    // The number of the run the trace is in, or of the last one (0 before the first).
    int Run() const { return run_; }

    // TSerialTap.
    void Opened(const std::string& description) override;
    void Closed() override;
    void SpeedSet(int baud) override;
    void Sent(const char* data, std::size_t len) override;
    void Received(const char* data, std::size_t len) override;

    // Writes what waits to the file now.
    void Flush();

private:
    void Record(std::string_view rest, bool flush);
    void Transfer(char direction, const char* data, std::size_t len);
    std::int64_t start_ = 0;  // steady clock, microseconds
    int fd_ = -1;
    std::string path_;
    std::string buffer_;
    std::string error_;
    QTimer timer_;
    TTraceMode mode_ = TTraceMode::Line;
    int speed_ = 0;
    int run_ = 0;
};

// ---- reading ------------------------------------------------------------------------------

struct TTraceRecord {
    enum class TKind { Open, Close, Speed, Mode, Sent, Received, RunStart, RunEnd, StepStart, StepEnd };
    TKind Kind = TKind::Open;
    std::int64_t Micros = 0;  // since the trace started
    int FileLine = 0;         // where it stands in the file (1-based)
    int Speed = 0;            // Speed, Sent, Received
    TTraceMode Mode = TTraceMode::Line;  // Mode, Sent, Received
    std::string Bytes;        // Sent, Received
    int Number = 0;           // the run's or step's number
    int Code = 0;             // StepStart: the step's type code
    std::string Text;         // Open: the port; StepStart: the type's name; RunEnd/StepEnd: the verdict
};

// One record as the trace holds it (its line without the line end).
std::string TraceRecordText(const TTraceRecord& record);

// Reads a trace; false with why (naming the file's line) at the first record that is not one.
// Nothing in the text is trusted: every field is checked, times must not go back.
bool ReadTrace(std::string_view text, std::vector<TTraceRecord>& records, std::string& error);

}  // namespace lumora
