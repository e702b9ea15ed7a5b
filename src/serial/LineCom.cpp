#include "serial/LineCom.h"

#include <QSocketNotifier>
#include <poll.h>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <functional>

#include <QCoreApplication>

#include "platform/Application.h"
#include "platform/Palette.h"

namespace lumora {

namespace {
constexpr int kRetryMs = 10;  // a pass that found nothing to read waits this long before the next
// Waits poll the queue (or the line list) every millisecond, sleeping in the event loop in
// between: a line or a byte is seen within a millisecond of its arrival, without spinning.
constexpr int kPollMs = 1;

// Time the driver may need to send `len` bytes at `baud`, plus a margin for a slow start.
int LineMs(int len, int baud) { return static_cast<int>(1000LL * 10 * len / std::max(baud, 110)) + 1000; }
}  // namespace

// ---- reception -----------------------------------------------------------------------------

// The reception pass runs when the port's descriptor is readable. A pass that reads nothing (one
// already under way further up the stack, or a line that reports readable with nothing to read)
// makes the notifier rest for a moment, so that it never spins; a port that is gone is left alone.
class TLineCom::TReception {
public:
    TReception(std::function<long()> pass, std::function<int()> handle, std::function<bool()> gone)
        : pass_(std::move(pass)), handle_(std::move(handle)), gone_(std::move(gone)) {
        retry_.setSingleShot(true);
        retry_.setInterval(kRetryMs);
        QObject::connect(&retry_, &QTimer::timeout, [this] {
            if (notifier_ && held_ == 0) notifier_->setEnabled(true);
        });
    }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on) {
        enabled_ = on;
        retry_.stop();
        notifier_.reset();
        if (!on || !QCoreApplication::instance()) return;
        const int fd = handle_();
        if (fd < 0) return;
        notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        notifier_->setEnabled(held_ == 0);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Ready(); });
    }
    // While a wait of the port's own reads the line, the notifier stands aside (the wait runs the
    // same pass as the bytes come; two watchers of one descriptor only cost wakes).
    struct THold {
        explicit THold(TReception& r) : r_(r) {
            if (r_.held_++ == 0 && r_.notifier_) r_.notifier_->setEnabled(false);
        }
        ~THold() {
            if (--r_.held_ == 0 && r_.notifier_ && !r_.retry_.isActive()) r_.notifier_->setEnabled(true);
        }
        TReception& r_;
    };

    // Whether the notifier runs the passes now (a wait may then leave the reception to it).
    bool Listening() const { return notifier_ && notifier_->isEnabled(); }

private:
    void Ready() {
        if (pass_() > 0 || !notifier_) return;
        // Nothing read: another pass took the bytes (nothing more to do), or the descriptor reads
        // readable with nothing to read (rest, so that it does not spin).
        pollfd p{handle_(), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return;
        notifier_->setEnabled(false);
        if (!gone_()) retry_.start();
    }

    std::function<long()> pass_;
    std::function<int()> handle_;
    std::function<bool()> gone_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer retry_;
    bool enabled_ = false;
    int held_ = 0;
};

// ---- line cutting --------------------------------------------------------------------------

void TLineCutter::Append(const char* data, std::size_t len) {
    if (len == 0) return;
    if (skipLf_) {
        skipLf_ = false;
        if (data[0] == '\n') {
            ++data;
            --len;
        }
    }
    buffer_.append(data, len);
}

void TLineCutter::Cap() {
    if (buffer_.size() > MaxPartial) buffer_.erase(0, buffer_.size() - MaxPartial);
}

bool TLineCutter::Next(AnsiString& line, bool crOnly) {
    const std::size_t p = buffer_.find(crOnly ? "\r" : "\r\n");
    if (p == std::string::npos) {
        Cap();  // all of it is one partial line now
        return false;
    }
    line = AnsiString(buffer_.substr(0, p));
    std::size_t cut = p + (crOnly ? 1 : 2);
    if (crOnly) {
        if (cut < buffer_.size()) {
            if (buffer_[cut] == '\n') ++cut;
        } else {
            skipLf_ = true;  // its LF, if any, comes with the next read
        }
    }
    buffer_.erase(0, cut);
    return true;
}

void TLineCutter::Clear() {
    buffer_.clear();
    skipLf_ = false;
}

// ---- component -----------------------------------------------------------------------------

TLineCom::TLineCom(TComponent* AOwner)
    : TComponent(AOwner),
      timer_(std::make_unique<TReception>([this] { return Receive(); },
                                          [this] { return device_.IsOpen() ? device_.Handle() : -1; },
                                          [this] { return device_.Gone(); })) {}

TLineCom::~TLineCom() {
    timer_->SetEnabled(false);
    Close();
}

int TLineCom::Delay(int ms) {
    WaitFor(ms, !FQuickMode);
    return ms;
}

void TLineCom::PollPause() { WaitFor(kPollMs, !FQuickMode); }

int TLineCom::ThreadRead(void*) { return 1; }
int TLineCom::ThreadWrite(void*) { return 1; }

// ---- settings ------------------------------------------------------------------------------

void TLineCom::SetFNazwa(const AnsiString& name) {
    // The name is kept as given (a COM name upper-cased): a port that cannot be used is never
    // replaced by another one. A name that maps to no device is said in LastErrorText and
    // refused by Open.
    FPortName = PortNameAsKept(name);
    if (ComPortPath(name).empty())
        lastErrorText_ = "Nazwa portu „"_ansi + name + "” nie wskazuje żadnego urządzenia (COM1..COM256 albo ścieżka urządzenia)"_ansi;
}

bool TLineCom::ApplyLine() {
    TSerialLine line;
    line.BaudRate = FBaudRate;
    line.ByteSize = 8;
    line.Parity = 0;
    line.StopBits = 0;
    line.EofChar = 0;
    if (device_.SetLine(line)) return true;
    lastErrorText_ = device_.ErrorText();
    return false;
}

void TLineCom::SetFBaudRate(::lumora::BaudRate rate) {
    FBaudRate = IsValidBaudRate(rate) ? rate : 9600;
    if (!device_.IsOpen()) return;
    const bool wasEnabled = timer_->Enabled();
    timer_->SetEnabled(false);
    ApplyLine();
    device_.Purge(true, true);
    device_.SetRts(FSignalRTS);
    device_.SetDtr(FSignalDTR);
    timer_->SetEnabled(wasEnabled);
}

void TLineCom::SetSignalRTS(bool value) {
    FSignalRTS = value;
    if (device_.IsOpen() && !device_.SetRts(value)) lastErrorText_ = device_.ErrorText();
}

void TLineCom::SetSignalDTR(bool value) {
    FSignalDTR = value;
    if (device_.IsOpen() && !device_.SetDtr(value)) lastErrorText_ = device_.ErrorText();
}

int TLineCom::GetCharToRead() { return FCharMode && device_.IsOpen() ? device_.InQueue() : -1; }
int TLineCom::GetCharToSend() { return device_.IsOpen() ? device_.OutQueue() : -1; }

void TLineCom::SetTrace(TLineTrace* trace) {
    trace_ = trace;
    device_.SetTap(trace);
    TraceMode();
    // A port open already: the trace starts from its state.
    if (trace_ && device_.IsOpen()) {
        trace_->Opened(device_.Description());
        trace_->SpeedSet(FBaudRate);
    }
}

void TLineCom::SetCharMode(bool value) {
    if (value) {
        timer_->SetEnabled(false);
        // A pass in progress here can only be our own caller (an OnLineCheck handler): waiting
        // for it would never end, and it stops by itself once it sees character mode.
        FCharMode = true;
        TraceMode();
        ClearBuffors();
    } else {
        FCharMode = false;
        TraceMode();
        ClearBuffors();
        if (device_.IsOpen()) timer_->SetEnabled(true);
    }
}

// ---- open and close ------------------------------------------------------------------------

int TLineCom::Open(const AnsiString& name) {
    FPortName = name;
    return Open();
}

int TLineCom::Open() {
    if (device_.IsOpen()) Close();
    lastErrorText_ = AnsiString();
    if (!device_.OpenPort(FPortName)) {
        lastErrorText_ = device_.ErrorText();
        return 0;
    }
    TraceMode();
    device_.MakeRaw();
    ApplyLine();
    device_.Purge(true, true);
    device_.SetRts(FSignalRTS);
    device_.SetDtr(FSignalDTR);
    // Also in character mode: callers that want it switch it on after opening.
    timer_->SetEnabled(true);
    return 1;
}

bool TLineCom::Close() {
    timer_->SetEnabled(false);
    if (device_.IsOpen()) {
        device_.Purge(true, true);
        device_.Close();
    }
    return true;
}

AnsiString TLineCom::ReadFollowingLine(int chars) {
    const double charMs = 10000.0 / (FBaudRate > 0 ? FBaudRate : 9600);
    if (GetLineToRead() == 0 && WaitData(static_cast<int>(2 * charMs) + 1))
        WaitLine(static_cast<int>((chars + 1) * charMs) + 2);
    return GetLineToRead() > 0 ? ReadLine() : AnsiString();
}

bool TLineCom::ClearBuffors() {
    if (!device_.IsOpen()) return true;
    // Output is flushed, not thrown away: only what could not leave is purged. (A pseudo-terminal
    // reports an empty output queue while the far end has not read it, and a purge would lose it.)
    const bool drained = device_.Drain(LineMs(0, FBaudRate));
    device_.Purge(true, !drained);
    cutter_.Clear();
    lines_.clear();
    return true;
}

// ---- reception -----------------------------------------------------------------------------

void TLineCom::TimerEvent(TObject*) { Receive(); }

long TLineCom::Receive() {
    // In character mode the bytes are the caller's: a timer left running by Open must not take them.
    if (busy_ || FCharMode || !device_.IsOpen()) return 0;
    busy_ = true;
    // Cleared however the pass ends, also when a handler throws through it.
    struct TBusy {
        bool& flag;
        ~TBusy() { flag = false; }
    } busy{busy_};
    const int waiting = device_.InQueue();
    if (waiting <= 0) {
        if (waiting < 0) lastErrorText_ = device_.ErrorText();
        return 0;
    }
    std::string bytes(static_cast<std::size_t>(waiting), '\0');
    const long got = device_.Read(bytes.data(), bytes.size());
    if (got < 0) lastErrorText_ = device_.ErrorText();
    if (got > 0) cutter_.Append(bytes.data(), static_cast<std::size_t>(got));
    AnsiString line;
    // A handler may switch to character mode or close the port: the pass stops there.
    while (!FCharMode && device_.IsOpen() && cutter_.Next(line, FCROnly)) {
        if (OnLineCheck) {
            OnLineCheck(nullptr, line);
            if (FCharMode || !device_.IsOpen()) break;  // the buffers were emptied meanwhile
        }
        if (!line.IsEmpty()) lines_.push_back(line);
    }
    return std::max(got, 0L);
}

AnsiString TLineCom::ReadLine() {
    if (FCharMode || !WaitLine(FTimeOut)) return AnsiString();
    AnsiString line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

bool TLineCom::WaitData(int ms) {
    if (FCharMode || !device_.IsOpen()) return false;
    const auto arrived = [this] { return !lines_.empty() || !cutter_.Pending().empty(); };
    if (!busy_) Receive();
    if (arrived()) return true;
    if (ms <= 0 || device_.Gone()) return false;
    const TReception::THold hold(*timer_);
    WaitFor(ms, !FQuickMode, busy_ ? -1 : device_.Handle(), arrived);
    if (!busy_) Receive();
    return arrived();
}

bool TLineCom::WaitLine(int ms) {
    if (FCharMode) return false;
    const auto start = TickCount64();
    const auto queued = [this] { return !lines_.empty() || !device_.IsOpen(); };
    bool deviceWoke = false;
    if (!busy_ && !FQuickMode && timer_->Listening()) {
        // The background reception takes each byte as it comes; one wait (one timer) serves the
        // whole line, instead of a new watcher for every byte of it. Should the reception stand
        // down (a port gone, or one reading readable with nothing to read), the waits below take
        // over.
        Receive();
        const auto done = [&] { return queued() || !timer_->Listening(); };
        while (!done()) {
            const std::int64_t left = ms - (TickCount64() - start);
            if (left <= 0) return !lines_.empty();
            WaitFor(static_cast<int>(left), true, -1, done);
        }
        if (queued()) return !lines_.empty();
    }
    const TReception::THold hold(*timer_);
    for (;;) {
        if (!lines_.empty()) return true;
        // A device that has gone away sends nothing more: no point waiting for it.
        const std::int64_t left = ms - (TickCount64() - start);
        if (left <= 0 || !device_.IsOpen() || device_.Gone()) return false;
        if (busy_ || FCharMode) {
            // Called from a line handler (or one switched to character mode): the pass in
            // progress is our caller's, so wait for the timer's next one as before.
            WaitFor(static_cast<int>(left), !FQuickMode, -1, queued);
            continue;
        }
        // Run the reception pass now rather than at the timer's next tick: a reply is taken as
        // soon as its bytes are here, also where no timer runs (QuickMode, no Qt application).
        // Everything waiting is read, so a partial line leaves the device quiet until more comes.
        const long got = Receive();
        if (queued()) continue;
        // Readable with nothing to read should not happen; should it, do not spin on it.
        if (deviceWoke && got == 0) PollPause();
        deviceWoke = WaitFor(static_cast<int>(left), !FQuickMode, device_.Handle(), queued) && !queued();
    }
}

// ---- writes --------------------------------------------------------------------------------

bool TLineCom::WriteBytes(const char* data, int len) {
    if (!device_.IsOpen()) return false;
    // Earlier output leaves first; only output that is stuck is aborted (see ClearBuffors).
    if (!device_.Drain(LineMs(0, FBaudRate))) device_.Purge(false, true);
    if (FMode485) SetSignalRTS(true);
    if (!device_.Write(data, static_cast<std::size_t>(len), LineMs(len, FBaudRate))) {
        lastErrorText_ = device_.ErrorText();
        return false;
    }
    if (FMode485) {
        // RTS must stay up until the last byte has left the driver.
        device_.Drain(LineMs(len, FBaudRate));
        Delay(FWait485);
        SetSignalRTS(false);
    }
    return true;
}

int TLineCom::Write(const AnsiString& text) {
    if (!device_.IsOpen()) return 0;
    return WriteBytes(text.data(), text.Length()) ? 1 : 0;
}

bool TLineCom::WriteChar(const char* buffer, int len) {
    if (!buffer || len <= 0 || !device_.IsOpen()) return false;
    return WriteBytes(buffer, len);
}

int TLineCom::WriteLine(const AnsiString& text) {
    AnsiString line = text;
    if (OnLineSend) OnLineSend(nullptr, line);
    line += Terminator();
    return Write(line);
}

bool TLineCom::WriteLineChar(const char* buffer, int len) {
    if (!WriteChar(buffer, len)) return false;
    const char* t = Terminator();
    return WriteChar(t, static_cast<int>(std::strlen(t)));
}

AnsiString TLineCom::WriteReadLine(const AnsiString& text) {
    WriteLine(text);
    return ReadLine();
}

// ---- character mode reads ------------------------------------------------------------------

int TLineCom::ReadBytes(char* out, int count, bool exact, bool stopWhenMore) {
    const auto start = TickCount64();
    // The first look skips the hang-up check: a wait on the descriptor follows when nothing is
    // there, and it wakes on a hang-up too.
    for (bool first = true;; first = false) {
        const int waiting = device_.InQueue(!first || FTimeOut <= 0);
        if (waiting < 0) {
            lastErrorText_ = device_.ErrorText();
            return 0;
        }
        int take = 0;
        if (waiting > count) {
            if (!exact) take = count;
            else if (stopWhenMore) return 0;
        } else if (waiting == count) {
            take = count;
        }
        if (take == 0 && TickCount64() - start >= FTimeOut) {
            if (exact || waiting >= count) return 0;
            take = waiting;
            if (take == 0) return 0;
        }
        if (take > 0) {
            const long n = device_.Read(out, static_cast<std::size_t>(take));
            if (n < 0) lastErrorText_ = device_.ErrorText();
            return n < 0 ? 0 : static_cast<int>(n);
        }
        // Nothing queued: sleep until the device has data or the time is up. Bytes queued
        // already keep the device readable, so then poll as before.
        const std::int64_t left = FTimeOut - (TickCount64() - start);
        if (waiting == 0 && left > 0)
            WaitFor(static_cast<int>(left), !FQuickMode, device_.Handle());
        else
            PollPause();
    }
}

AnsiString TLineCom::Read(int count, bool exact) {
    if (!FCharMode || count <= 0 || !device_.IsOpen()) return AnsiString();
    std::string buf(static_cast<std::size_t>(count), '\0');
    buf.resize(static_cast<std::size_t>(ReadBytes(buf.data(), count, exact, false)));
    return AnsiString(std::move(buf));
}

int TLineCom::ReadChar(char* buffer, int count, bool exact) {
    if (!FCharMode || !buffer || count <= 0 || !device_.IsOpen()) return 0;
    return ReadBytes(buffer, count, exact, true);
}

// ---- probe ---------------------------------------------------------------------------------

int TLineCom::FindRS_Unit(::lumora::BaudRate baud, bool ask) {
    TLineCom probe;
    probe.SetFBaudRate(baud);
    int mask = 0;
    for (int i = 1; i <= 8; ++i) {
        if (!probe.Open("Com" + IntToStr(i))) continue;
        if (!ask || !probe.WriteReadLine("*IDN?").IsEmpty()) mask |= 1 << (i - 1);
        probe.Close();
    }
    return mask;
}

namespace LineCom {
void Register() { RegisterComponents<TLineCom>("Pelvane"); }
}  // namespace LineCom

}  // namespace lumora
