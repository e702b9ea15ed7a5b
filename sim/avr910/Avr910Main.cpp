// lumora-sim avr910: the AVR910 programmer with a simulated chip on a pseudo-terminal. Paced, the
// replies come when a real line at the port's speed would have carried the command and the
// reply: the figures of a run can then be set beside the line's own floor.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "avr910/Avr910Model.h"
#include "core/DeviceHost.h"
#include "core/Options.h"
#include "core/Pty.h"
#include "platform/SerialLine.h"

namespace lumora::sim {

namespace {

int signalPipe[2] = {-1, -1};
void OnSignal(int sig) {
    const char c = sig == SIGUSR1 ? 2 : 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}

std::int64_t NowUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// A sleeping process wakes some tens of microseconds late (more in a virtual machine), up to a
// fifth of a byte's time at 38400 baud: sleep to just before the moment and spin the rest.
constexpr std::int64_t kSpinUs = 80;

void SleepUntilUs(std::int64_t at) {
    if (const std::int64_t early = at - kSpinUs; early > NowUs()) {
        timespec ts{static_cast<time_t>(early / 1000000), static_cast<long>((early % 1000000) * 1000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
    }
    while (NowUs() < at) {
    }
}

// What went over the line, for setting a run beside its floor.
struct TLineCount {
    long In = 0, Out = 0;     // bytes each way
    long Replies = 0;         // commands answered: the exchanges whose reply the host waits for
    double FloorUs = 0;       // their line time plus the chip's waits, with no time between exchanges
};

// Hosts the programmer on the far end with line pacing: a command has arrived when its last byte
// would have, at the port's speed; a reply leaves after the chip's time and arrives after its
// own bytes' line time. Short waits sleep precisely (the only thing this process does).
class TPacedLine : public QObject {
public:
    TPacedLine(TAvr910Model& model, TPty& pty, bool paced)
        : model_(model), pty_(pty), paced_(paced), notifier_(pty.FarFd(), QSocketNotifier::Read) {
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { Flush(); });
        resume_.setSingleShot(true);
        connect(&resume_, &QTimer::timeout, this, [this] { notifier_.setEnabled(true); });
    }
    const TLineCount& Count() const { return count_; }

private:
    double ByteUs() const { return speed_ > 0 ? 10e6 / speed_ : 0; }

    void OnReadable() {
        const std::string bytes = pty_.ReadAvailable();
        if (bytes.empty()) {
            // Nobody holds the near end: rest instead of waking without end.
            notifier_.setEnabled(false);
            resume_.start(50);
            return;
        }
        TSerialLine line;
        std::string why;
        if (termios2io::Get(pty_.FarFd(), line, why) && line.BaudRate != speed_) {
            speed_ = line.BaudRate;
            model_.OnLineSpeed(speed_);
        }
        const double tau = ByteUs();
        const std::int64_t now = NowUs();
        inFree_ = std::max<double>(static_cast<double>(now), inFree_) + static_cast<double>(bytes.size()) * tau;
        count_.In += static_cast<long>(bytes.size());
        count_.FloorUs += static_cast<double>(bytes.size()) * tau;
        double t = paced_ ? inFree_ : static_cast<double>(now);
        for (const TAvr910Reply& r : model_.Feed(bytes)) {
            t += r.DelayUs;
            const double lineUs = static_cast<double>(r.Bytes.size()) * tau;
            const double start = paced_ ? std::max(t, outFree_) : t;
            t = start + (paced_ ? lineUs : 0);
            outFree_ = t;
            count_.Out += static_cast<long>(r.Bytes.size());
            ++count_.Replies;
            count_.FloorUs += r.DelayUs + lineUs;
            queue_.push_back({static_cast<std::int64_t>(t), r.Bytes});
        }
        Flush();
    }

    void Flush() {
        while (!queue_.empty()) {
            const std::int64_t left = queue_.front().At - NowUs();
            if (left > 3000) {
                timer_.start(static_cast<int>(left / 1000) - 2);
                return;
            }
            if (left > 0) SleepUntilUs(queue_.front().At);
            pty_.Write(queue_.front().Bytes);
            queue_.pop_front();
        }
    }

    struct TDue {
        std::int64_t At;
        std::string Bytes;
    };
    TAvr910Model& model_;
    TPty& pty_;
    bool paced_;
    QSocketNotifier notifier_;
    QTimer timer_, resume_;
    std::deque<TDue> queue_;
    int speed_ = 0;
    double inFree_ = 0, outFree_ = 0;
    TLineCount count_;
};

std::string Hex(const std::string& bytes) {
    std::string s;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        s += b;
    }
    return s;
}

}  // namespace

int RunAvr910(int argc, char** argv) {
    std::string link, partName = "m8";
    bool paced = false, verbose = false;
    struct TSettings {
        int Baud = 38400;
        bool Instant = false, Silent = false;
        std::string NoAck, Signature, Identity = "AVR ISP";
        long Stuck = -1;
        int Slow = 1;
    } s;
    long long stuck = -1;
    const auto signature = [&](const std::string& v) -> std::string {
        if (v.size() != 6 || v.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return v + " is not six hexadecimal digits";
        s.Signature = v;
        return {};
    };
    const TOptions options = {
        {"--link", "PATH", "make PATH a symbolic link to the port", Text(link)},
        {"--part", "NAME", "the chip: m8 m16 m169 m323 m64 m128 2313 4433 8515 8535 (m8)",
         [&](const std::string& v) -> std::string {
             if (!FindAvrPart(v)) return "unknown part '" + v + "'";
             partName = v;
             return {};
         }},
        {"--baud", "N", "the programmer's line speed (38400); 0: any",
         [&](const std::string& v) -> std::string {
             if (v == "0") {
                 s.Baud = 0;
                 return {};
             }
             return LineSpeed(s.Baud)(v);
         }},
        {"--paced", "", "answer when a real line at the port's speed would have", Flag(paced)},
        {"--instant", "", "no chip write times", Flag(s.Instant)},
        {"--no-ack", "LETTERS", "commands whose CR never comes (e.g. \"Pm\")", Text(s.NoAck)},
        {"--silent", "", "answer nothing at all", Flag(s.Silent)},
        {"--signature", "HEX", "the chip answers this signature (6 digits, e.g. 1E9403)", signature},
        {"--stuck", "ADDRESS", "this flash byte reads back otherwise than written",
         [&](const std::string& v) -> std::string {
             char* end = nullptr;
             errno = 0;
             stuck = std::strtoll(v.c_str(), &end, 0);
             if (v.empty() || *end != '\0' || errno != 0 || stuck < 0 || stuck > 0xFFFFFF)
                 return v + " is not a flash address (0..0xFFFFFF)";
             return {};
         }},
        {"--slow", "N", "chip write times N times longer", Whole(1, 1000, s.Slow)},
        {"--identity", "TEXT", "the answer to 'S' (\"AVR ISP\")", Text(s.Identity)},
        {"--verbose", "", "log every exchange to stderr", Flag(verbose)},
    };
    if (const int rc = ReadOptions("avr910",
                                   "An AVR910 programmer with a chip, on a pseudo-terminal. At the end, and on SIGUSR1,\n"
                                   "it prints the bytes each way so far, their line-time floor (line time of every\n"
                                   "byte plus the chip's waits) and the commands it answered to stderr.",
                                   options, argc, argv);
        rc >= 0)
        return rc;
    s.Stuck = static_cast<long>(stuck);
    const TAvrPart* part = FindAvrPart(partName);
    if (!part) {
        std::fprintf(stderr, "lumora-sim avr910: unknown part '%s'\n", partName.c_str());
        return 2;
    }
    TAvr910Model model(*part);
    model.Baud = s.Baud;
    model.WriteTimes = !s.Instant;
    model.Silent = s.Silent;
    model.Identity = s.Identity;
    model.NoAck = std::set<char>(s.NoAck.begin(), s.NoAck.end());
    model.Chip().StuckAddress = s.Stuck;
    model.Chip().SlowFactor = s.Slow;
    if (!s.Signature.empty()) {
        for (int k = 0; k < 3; ++k)
            model.Chip().Signature[static_cast<std::size_t>(k)] =
                static_cast<std::uint8_t>(std::strtoul(s.Signature.substr(2 * k, 2).c_str(), nullptr, 16));
    }
    // Precise wake-ups for paced replies.
    if (paced) prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);

    TPty pty;
    if (std::string why; !link.empty() && !pty.LinkAs(link, &why)) {
        std::fprintf(stderr, "lumora-sim avr910: cannot link: %s\n", why.c_str());
        return 1;
    }
    TPacedLine host(model, pty, paced);

    // The signals are caught before the port is announced: a caller may ask for the floor as
    // soon as it has the name.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return 1;
    const auto report = [&host, &model] {
        const TLineCount& c = host.Count();
        std::fprintf(stderr, "avr910: bytes_in=%ld bytes_out=%ld floor_us=%.0f noise=%ld replies=%ld\n", c.In, c.Out, c.FloorUs,
                     model.NoiseBytes(), c.Replies);
        std::fflush(stderr);
    };
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGUSR1, OnSignal);
    QSocketNotifier quit(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&quit, &QSocketNotifier::activated, [&report] {
        char c = 0;
        if (::read(signalPipe[0], &c, 1) == 1 && c == 2)
            report();
        else
            QCoreApplication::quit();
    });
    std::printf("%s\n", (link.empty() ? pty.Path() : link).c_str());
    std::fflush(stdout);
    std::size_t logged = 0;
    QTimer logTimer;
    if (verbose) {
        QObject::connect(&logTimer, &QTimer::timeout, [&] {
            for (; logged < model.Log().size(); ++logged)
                std::fprintf(stderr, "avr910 < %s> %s\n", Hex(model.Log()[logged].Command).c_str(), Hex(model.Log()[logged].Reply).c_str());
        });
        logTimer.start(100);
    }
    const int rc = QCoreApplication::exec();
    report();
    return rc;
}

}  // namespace lumora::sim
