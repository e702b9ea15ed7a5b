/*
 * Writes a timestamped text trace of a serial line's traffic and the sequencer's markers, and
 * parses such a trace back into records. TLineTrace formats each record as "seconds.micros rest"
 * into an in-memory buffer. A private loop of write calls empties that buffer on markers, on
 * reaching kFlushBytes, when the single-shot timer fires, or on Close. Records made before Open or
 * after Close are dropped. TraceRecordText rebuilds a record's line with the same quoting and
 * stamp as the writer. ReadTrace checks the header line, then splits each remaining line with
 * TCursor into a time, checked by ParseTime, and a record, checked by ParseRecord.
 */
#include "serial/LineTrace.h"

#include <QCoreApplication>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace lumora {

namespace {

// Every trace starts with this exact line; ReadTrace rejects a file whose first line differs,
// after a trailing CR is dropped.
constexpr const char* kHeader = "lumora-trace 1";

// Uses the steady clock, so stamps do not jump when the wall clock is set; ReadTrace rejects times
// that go back. Its epoch is arbitrary, so only differences from start_ are written.
std::int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A marker's word (a verdict, a type's name) as the trace holds it: printable, one line.
std::string Printable(std::string_view text) {
    std::string out;
    // Any char outside 0x20..0x7e becomes '?', so "ok\n" is written as "ok?" and cannot split the
    // record. A signed char of 0x80 or more is negative and fails the first test as well.
    for (const char c : text) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out;
}

}  // namespace

// Char reaches the final return through the break, and so does any value outside the three cases.
const char* TraceModeName(TTraceMode mode) {
    switch (mode) {
        case TTraceMode::Line: return "line";
        case TTraceMode::LineCR: return "line-cr";
        case TTraceMode::Char: break;
    }
    return "char";
}

std::string QuoteTraceBytes(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    // Adds room for the two quotes and a few escapes; each escape that needs more simply grows the
    // string.
    out.reserve(bytes.size() + 8);
    out += '"';
    for (const char ch : bytes) {
        // Taken as unsigned so that bytes of 0x80 and above compare as 128..255 and their nibbles
        // index kHex within 0..15.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            // ESC gets its own short escape, which TCursor::Quoted reads back as 0x1b.
            case 0x1b: out += "\\e"; break;
            default:
                if (c >= 0x20 && c < 0x7f) {
                    out += static_cast<char>(c);
                } else {
                    // Example: byte 0xE9 gives c>>4 = 14 and c&15 = 9, written as \xe9 in
                    // lowercase.
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                }
        }
    }
    out += '"';
    return out;
}

// ---- writing ------------------------------------------------------------------------------

TLineTrace::TLineTrace() {
    // One shot per batch: Record starts it only when the buffer was empty, and Flush stops it.
    timer_.setSingleShot(true);
    timer_.setInterval(kFlushMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Flush(); });
}

// Closing here writes whatever still waits in the buffer before the file goes.
TLineTrace::~TLineTrace() { Close(); }

bool TLineTrace::Open(const std::string& path, std::string& error) {
    // Finishes any previous trace first, writing its buffer and releasing its descriptor.
    Close();
    // O_TRUNC empties an existing file. O_CLOEXEC keeps the descriptor out of any child process
    // that is started.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        // On failure the object stays closed, because Close above left fd_ at -1.
        error = path + ": " + std::strerror(errno);
        return false;
    }
    fd_ = fd;
    path_ = path;
    // Cleared so that Error() reports only failures to write this file.
    error_.clear();
    // All stamps that follow count from this moment.
    start_ = NowMicros();
    run_ = 0;
    // Starts empty, so the header still has its shape, with no time, if gmtime_r fails.
    char when[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (gmtime_r(&now, &utc)) std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
    // Replaces the buffer rather than appending to it. Nothing can be pending here, since Record
    // drops everything while no file is open.
    buffer_ = std::string(kHeader) + "\n# started " + when + "; times in seconds since then (monotonic clock)\n";
    // The header goes out at once, so even a trace with no records passes ReadTrace.
    Flush();
    return true;
}

void TLineTrace::Close() {
    // A second Close, or a Close before any Open, does nothing.
    if (fd_ < 0) return;
    Flush();
    timer_.stop();
    ::close(fd_);
    fd_ = -1;
}

void TLineTrace::Flush() {
    // Any flush cancels the pending timeout; the next Record into the now empty buffer starts it
    // again.
    timer_.stop();
    if (fd_ < 0) {
        // Without a file, waiting text is discarded rather than kept.
        buffer_.clear();
        return;
    }
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        // A write interrupted by a signal before writing anything is simply retried.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A zero-byte write is reported as ENOSPC. Only the first failure is kept, and what
            // was not written is dropped with the buffer below, not retried.
            if (error_.empty()) error_ = path_ + ": " + std::strerror(n < 0 ? errno : ENOSPC);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
}

void TLineTrace::Record(std::string_view rest, bool flush) {
    if (fd_ < 0) return;
    const std::int64_t t = NowMicros() - start_;
    char stamp[32];
    // Example: t = 1234567 µs gives "1.234567 "; %06lld zero-pads the microseconds, which
    // ParseTime requires to be exactly six digits.
    const int n = std::snprintf(stamp, sizeof stamp, "%lld.%06lld ", static_cast<long long>(t / 1000000),
                                static_cast<long long>(t % 1000000));
    // The timer starts only for the first waiting record, so the 200 ms count runs from the oldest
    // unwritten record and later records do not push it back.
    const bool wasEmpty = buffer_.empty();
    buffer_.append(stamp, static_cast<std::size_t>(n));
    buffer_.append(rest);
    buffer_ += '\n';
    if (flush || buffer_.size() >= kFlushBytes) {
        Flush();
    } else if (wasEmpty && QCoreApplication::instance()) {
        timer_.start();
    }
}

void TLineTrace::SetMode(TTraceMode mode) {
    // An unchanged mode writes nothing; mode_ starts as Line, so an initial SetMode(Line) leaves
    // no record.
    if (mode == mode_) return;
    mode_ = mode;
    Record(std::string("mode ") + TraceModeName(mode), false);
}

void TLineTrace::RunStart(int run) {
    run_ = run;
    // Markers are flushed at once, so a crash keeps everything up to the last marker.
    Record("run " + std::to_string(run) + " start", true);
}

void TLineTrace::RunEnd(int run, std::string_view verdict) {
    // ReadTrace takes the rest of the line as the verdict and accepts 1 to 32 printable
    // characters. An empty or longer verdict therefore writes a record the reader refuses.
    Record("run " + std::to_string(run) + " end " + Printable(verdict), true);
}

void TLineTrace::StepStart(int step, int code, std::string_view type) {
    // Numbers are read back without a sign and must be at most nine digits; a step number must
    // also be at least 1 to read back. The type name is quoted, so it may hold any bytes.
    Record("step " + std::to_string(step) + " start " + std::to_string(code) + " " + QuoteTraceBytes(type), true);
}

void TLineTrace::StepEnd(int step, std::string_view outcome) {
    Record("step " + std::to_string(step) + " end " + Printable(outcome), true);
}

// The description is quoted because it comes from the device and may hold spaces or any byte.
void TLineTrace::Opened(const std::string& description) { Record("open " + QuoteTraceBytes(description), false); }

void TLineTrace::Closed() { Record("close", true); }

void TLineTrace::SpeedSet(int baud) {
    // Only a change: the port sets its line again for every open.
    if (baud == speed_) return;
    speed_ = baud;
    // speed_ also labels every later transfer; before the first call it is 0, which the reader
    // accepts in transfers but not in a speed record.
    Record("speed " + std::to_string(baud), false);
}

void TLineTrace::Transfer(char direction, const char* data, std::size_t len) {
    // Nothing is recorded for zero bytes; ReadTrace rejects a transfer with no bytes.
    if (fd_ < 0 || len == 0) return;
    std::string rest;
    rest.reserve(len + 24);
    rest += direction;
    rest += ' ';
    rest += std::to_string(speed_);
    rest += ' ';
    rest += TraceModeName(mode_);
    rest += ' ';
    // Example: sending "AT\r\n" at 9600 in line mode gives the record: > 9600 line "AT\r\n" (with
    // the CR and LF written as escapes).
    rest += QuoteTraceBytes(std::string_view(data, len));
    Record(rest, false);
}

void TLineTrace::Sent(const char* data, std::size_t len) { Transfer('>', data, len); }
void TLineTrace::Received(const char* data, std::size_t len) { Transfer('<', data, len); }

// Rebuilds a record in the writer's spelling, which can differ from the file's text: a \x41 the
// reader accepted comes back as A, and uppercase hex comes back in lowercase.
std::string TraceRecordText(const TTraceRecord& r) {
    using K = TTraceRecord::TKind;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%lld.%06lld ", static_cast<long long>(r.Micros / 1000000),
                  static_cast<long long>(r.Micros % 1000000));
    std::string t = stamp;
    switch (r.Kind) {
        case K::Open: return t + "open " + QuoteTraceBytes(r.Text);
        case K::Close: return t + "close";
        case K::Speed: return t + "speed " + std::to_string(r.Speed);
        case K::Mode: return t + "mode " + TraceModeName(r.Mode);
        case K::Sent:
        case K::Received:
            return t + (r.Kind == K::Sent ? "> " : "< ") + std::to_string(r.Speed) + " " + TraceModeName(r.Mode) + " " +
                   QuoteTraceBytes(r.Bytes);
        case K::RunStart: return t + "run " + std::to_string(r.Number) + " start";
        case K::RunEnd: return t + "run " + std::to_string(r.Number) + " end " + Printable(r.Text);
        case K::StepStart:
            return t + "step " + std::to_string(r.Number) + " start " + std::to_string(r.Code) + " " + QuoteTraceBytes(r.Text);
        // StepEnd leaves through the break to the final return, like any value outside the listed
        // kinds.
        case K::StepEnd: break;
    }
    return t + "step " + std::to_string(r.Number) + " end " + Printable(r.Text);
}

// ---- reading ------------------------------------------------------------------------------

namespace {

// Walks one line by index; fields are separated by exactly one space.
class TCursor {
public:
    explicit TCursor(std::string_view s) : s_(s) {}
    bool End() const { return i_ >= s_.size(); }
    // One space between fields, none at the end.
    bool Space() {
        if (i_ < s_.size() && s_[i_] == ' ') {
            ++i_;
            // A trailing space is refused because a field must follow it; a doubled space leaves
            // the cursor on the second space, so the next Word is empty.
            return i_ < s_.size();
        }
        return false;
    }
    // Stops at the next space or at the end; the result may be empty.
    std::string_view Word() {
        const std::size_t from = i_;
        while (i_ < s_.size() && s_[i_] != ' ') ++i_;
        return s_.substr(from, i_ - from);
    }
    // Takes everything left, spaces included, so a verdict may hold spaces.
    std::string_view Rest() {
        const std::string_view r = s_.substr(i_);
        i_ = s_.size();
        return r;
    }
    // A whole number of at most 9 digits, as the trace writes them.
    bool Number(int& out) {
        const std::string_view w = Word();
        // The nine-digit cap keeps v below 10^9, inside int; a sign is not accepted, so negatives
        // fail.
        if (w.empty() || w.size() > 9) return false;
        int v = 0;
        for (const char c : w) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + (c - '0');
        }
        out = v;
        return true;
    }
    // Unescapes a double-quoted field into out; on failure, why says what was wrong.
    bool Quoted(std::string& out, std::string& why) {
        out.clear();
        if (i_ >= s_.size() || s_[i_] != '"') {
            why = "a quoted text expected";
            return false;
        }
        ++i_;
        while (i_ < s_.size()) {
            const auto c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"') return true;
            // Control and non-ASCII bytes must appear as escapes, never raw.
            if (c < 0x20 || c >= 0x7f) {
                why = "a byte that should be escaped inside quotes";
                return false;
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            // A backslash as the last character leaves the loop and is reported as an unterminated
            // quote.
            if (i_ >= s_.size()) break;
            const char e = s_[i_++];
            switch (e) {
                case '\\': out += '\\'; break;
                case '"': out += '"'; break;
                case 'r': out += '\r'; break;
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'e': out += '\x1b'; break;
                case 'x': {
                    int v = 0;
                    for (int k = 0; k < 2; ++k) {
                        if (i_ >= s_.size()) {
                            why = "\\x needs two hex digits";
                            return false;
                        }
                        const char h = s_[i_++];
                        // Accepts either case; example: \x4A gives 4*16 + 10 = 74.
                        const int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10
                                                                      : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
                        if (d < 0) {
                            why = "\\x needs two hex digits";
                            return false;
                        }
                        v = v * 16 + d;
                    }
                    out += static_cast<char>(v);
                    break;
                }
                default: why = std::string("unknown escape \\") + e; return false;
            }
        }
        why = "the quoted text does not end";
        return false;
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

bool ParseTime(std::string_view w, std::int64_t& micros) {
    const std::size_t dot = w.find('.');
    // Needs 1 to 10 digits, a dot, then exactly six digits. That is at most 16 digits in all,
    // which stays far inside int64.
    if (dot == std::string_view::npos || dot == 0 || dot > 10 || w.size() - dot - 1 != 6) return false;
    std::int64_t v = 0;
    for (std::size_t k = 0; k < w.size(); ++k) {
        if (k == dot) continue;
        if (w[k] < '0' || w[k] > '9') return false;
        // The dot is skipped, so the digits join straight into microseconds: "12.000345" gives
        // 12000345.
        v = v * 10 + (w[k] - '0');
    }
    micros = v;
    return true;
}

// Inverts TraceModeName by trying each mode's name in turn.
bool ParseMode(std::string_view w, TTraceMode& mode) {
    for (const TTraceMode m : {TTraceMode::Line, TTraceMode::LineCR, TTraceMode::Char})
        if (w == TraceModeName(m)) {
            mode = m;
            return true;
        }
    return false;
}

// A verdict or outcome word: printable, not empty, short.
bool ParseWord(std::string_view w) {
    if (w.empty() || w.size() > 32) return false;
    for (const char c : w)
        if (c < 0x20 || c >= 0x7f) return false;
    return true;
}

// One record (the text after the time); why not, or nothing.
std::string ParseRecord(TCursor& c, TTraceRecord& r) {
    using K = TTraceRecord::TKind;
    const std::string_view kind = c.Word();
    std::string why;
    if (kind == ">" || kind == "<") {
        r.Kind = kind == ">" ? K::Sent : K::Received;
        if (!c.Space() || !c.Number(r.Speed)) return "a line speed expected";
        if (!c.Space() || !ParseMode(c.Word(), r.Mode)) return "a mode (line, line-cr, char) expected";
        if (!c.Space() || !c.Quoted(r.Bytes, why)) return why.empty() ? "the bytes expected" : why;
        // The writer never records an empty transfer, so one here is refused.
        if (r.Bytes.empty()) return "no bytes";
    } else if (kind == "open") {
        r.Kind = K::Open;
        if (!c.Space() || !c.Quoted(r.Text, why)) return why.empty() ? "the port expected" : why;
    } else if (kind == "close") {
        r.Kind = K::Close;
    } else if (kind == "speed") {
        r.Kind = K::Speed;
        // Unlike the speed in a transfer, a speed record must be above 0.
        if (!c.Space() || !c.Number(r.Speed) || r.Speed <= 0) return "a line speed expected";
    } else if (kind == "mode") {
        r.Kind = K::Mode;
        if (!c.Space() || !ParseMode(c.Word(), r.Mode)) return "a mode (line, line-cr, char) expected";
    } else if (kind == "run" || kind == "step") {
        const bool run = kind == "run";
        // Run and step numbers start at 1.
        if (!c.Space() || !c.Number(r.Number) || r.Number <= 0) return std::string("the ") + (run ? "run" : "step") + "'s number expected";
        if (!c.Space()) return "start or end expected";
        const std::string_view what = c.Word();
        if (what == "start") {
            r.Kind = run ? K::RunStart : K::StepStart;
            if (!run) {
                if (!c.Space() || !c.Number(r.Code)) return "the step's type code expected";
                if (!c.Space() || !c.Quoted(r.Text, why)) return why.empty() ? "the step's type expected" : why;
            }
        } else if (what == "end") {
            r.Kind = run ? K::RunEnd : K::StepEnd;
            if (!c.Space()) return "the verdict expected";
            // The verdict is the rest of the line, so the End check below always passes after it.
            r.Text = std::string(c.Rest());
            if (!ParseWord(r.Text)) return "the verdict is not a short printable word";
        } else {
            return "start or end expected";
        }
    } else {
        // Only the first 20 characters are echoed, made printable, so the message stays one short
        // line.
        return "unknown record '" + Printable(kind.substr(0, 20)) + "'";
    }
    // Any text left after the record's fields makes the line invalid.
    if (!c.End()) return "something after the record";
    return {};
}

}  // namespace

bool ReadTrace(std::string_view text, std::vector<TTraceRecord>& records, std::string& error) {
    records.clear();
    int lineNo = 0;
    std::int64_t last = 0;
    bool header = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A last line without a newline is still read; a final newline adds no empty line, because
        // pos then reaches the end.
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a file that went through an editor
        // On any failure the output is emptied, so the caller gets either every record or none.
        const auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            records.clear();
            return false;
        };
        // The header must be the very first line: no blank or comment line may come before it.
        if (!header) {
            if (line != kHeader) return fail("not a line trace (the first line must be \"" + std::string(kHeader) + "\")");
            header = true;
            continue;
        }
        // After the header, blank and # lines are skipped but still counted, so line numbers in
        // messages match the file.
        if (line.empty() || line[0] == '#') continue;
        TCursor c(line);
        TTraceRecord r;
        r.FileLine = lineNo;
        if (!ParseTime(c.Word(), r.Micros)) return fail("a time (seconds with six decimals) expected");
        // Equal times are allowed; only a step back is refused.
        if (r.Micros < last) return fail("the time goes back");
        last = r.Micros;
        // A time with nothing after it is not a record.
        if (!c.Space()) return fail("a record expected after the time");
        if (const std::string why = ParseRecord(c, r); !why.empty()) return fail(why);
        records.push_back(std::move(r));
    }
    // Reached only for empty text, since any first line is either the header or fails above.
    if (!header) {
        error = "an empty file, not a line trace";
        return false;
    }
    return true;
}

}  // namespace lumora
