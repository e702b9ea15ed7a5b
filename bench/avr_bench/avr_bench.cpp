// bench/avr_bench: "name: value unit" lines.
//   program_verify_<dev>      full flash ProgFlash(verify) at 38400 baud on the paced simulator
//   floor_<dev>               the line time of the bytes that run moved plus the chip's write
//                             times (what a run with no time between exchanges would take)
//   floor_ratio_<dev>         ours / floor
//   session_<dev>             handshake + the same job, as avrdude does it in one run
//   avrdude_<dev>             avrdude -c avr910 -D -U flash:w (write + verify) on the same simulator
//   avrdude_ratio_<dev>       session / avrdude
//   unpaced_program_verify_atmega64   the same job with no line pacing (chip write times kept)
//   hex_load_64k, intelhex_load_64k   a 64 KiB image from HEX (ours; python3-intelhex in-process)
//   unpaced_no_write_times_program_verify_atmega64   the same without the chip's write times
//   line_round_trip           one 'R' exchange through the line port, unpaced (this machine's latency)
//   raw_round_trip            the same with bare system calls (write, poll, read): the machine's own
//   line_floor_ratio, raw_floor_ratio   'R' exchanges on the paced simulator through the line port
//                             and with bare system calls, each over the simulator's floor: what
//                             this machine's wake-ups and pseudo-terminal leave of the line's time
//   exchanges_atmega64        the exchanges (commands the programmer answered, each awaited before
//                             the next) of the atmega64 job, counted by the simulator
//   exchange_model_16ms, exchange_model_1ms   a model, not a measurement: the atmega64 job's time
//                             on a USB serial adapter whose every turnaround costs 16 ms (an FTDI
//                             adapter's default latency timer) or 1 ms (the low latency Lumora
//                             asks for): its line floor plus exchanges x turnaround. Pseudo-
//                             terminals have no such latency, so it cannot be measured here.
// Usage: avr_bench [--quick | --unpaced]   (--quick: ATMEGA8 only, no avrdude; --unpaced: the
// unpaced figures only)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "avr/AvrIsp.h"
#include "platform/Application.h"
#include "serial/LineCom.h"

using namespace lumora;

namespace {

struct TSim {
    QProcess process;
    QString link;
    bool Start(const QString& dir, const char* part, bool paced, bool instant = false) {
        link = dir + "/avr910";
        QStringList args{"avr910", "--link", link, "--part", part, "--baud", "38400"};
        if (paced) args << "--paced";
        if (instant) args << "--instant";
        process.start(LUMORA_SIM_PROGRAM, args);
        if (!process.waitForStarted(5000) || !process.waitForReadyRead(5000)) return false;
        process.readLine();
        return true;
    }
    // The simulator's running floor in microseconds (and the commands it answered so far).
    double Floor(long* replies = nullptr) {
        ::kill(static_cast<pid_t>(process.processId()), SIGUSR1);
        for (int i = 0; i < 50; ++i) {
            process.waitForReadyRead(100);
            const QByteArray err = process.readAllStandardError();
            pending += err;
            const int at = pending.lastIndexOf("floor_us=");
            if (at >= 0 && pending.indexOf('\n', at) > at) {
                const double v = pending.mid(at + 9, pending.indexOf(' ', at) - at - 9).toDouble();
                if (replies) {
                    const int r = pending.indexOf("replies=", at);
                    const int end = pending.indexOf('\n', r);
                    *replies = r < 0 ? -1 : pending.mid(r + 8, end - r - 8).trimmed().toLong();
                }
                pending.clear();
                return v;
            }
        }
        return -1;
    }
    void Stop() {
        process.terminate();
        process.waitForFinished(5000);
    }
    QByteArray pending;
};

AnsiString RandomImage(int size, unsigned seed) {
    std::mt19937 random(seed);
    std::string s(static_cast<std::size_t>(size), '\0');
    for (char& c : s) c = static_cast<char>(random() & 0xFE);  // no blank byte: the whole flash is used
    return AnsiString(s);
}

bool WriteHex(const QString& path, const AnsiString& image) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    std::string out;
    char line[64];
    for (int a = 0; a < image.Length(); a += 16) {
        if (a % 65536 == 0 && a > 0) {
            const unsigned seg = static_cast<unsigned>(a >> 16);
            std::snprintf(line, sizeof line, ":02000004%04X%02X\r\n", seg, (0x100 - ((2 + 4 + (seg >> 8) + (seg & 0xFF)) & 0xFF)) & 0xFF);
            out += line;
        }
        unsigned sum = 16 + ((a >> 8) & 0xFF) + (a & 0xFF);
        std::snprintf(line, sizeof line, ":10%04X00", a & 0xFFFF);
        out += line;
        for (int k = 0; k < 16; ++k) {
            const unsigned char b = static_cast<unsigned char>(image[a + k + 1]);
            sum += b;
            std::snprintf(line, sizeof line, "%02X", b);
            out += line;
        }
        std::snprintf(line, sizeof line, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        out += line;
    }
    out += ":00000001FF\r\n";
    return f.write(out.data(), static_cast<qint64>(out.size())) == static_cast<qint64>(out.size());
}

void Print(const std::string& name, double value, const char* unit) { std::printf("%s: %.3f %s\n", name.c_str(), value, unit); std::fflush(stdout); }

// One job: handshake, then the full flash with verification. Seconds of the job and of the whole.
bool RunOurs(const QString& dir, const char* part, const char* processor, bool paced, const AnsiString& image, double& job,
             double& session, double& floor, bool instant = false, long* exchanges = nullptr) {
    TSim sim;
    if (!sim.Start(dir, part, paced, instant)) return false;
    setenv("LUMORA_COM7", sim.link.toLocal8Bit().constData(), 1);
    QElapsedTimer all;
    all.start();
    TLineCom line;
    line.SetFNazwa("COM7");
    line.SetFBaudRate(38400);
    TAvrIsp isp;
    isp.SetProcesor(processor);
    isp.GetFlash() = image;
    bool ok = isp.InitProgramator(&line) == 0 && isp.OpenProgramator() == 0;
    long repliesBefore = 0, repliesAfter = 0;
    const double before = sim.Floor(&repliesBefore);
    QElapsedTimer t;
    t.start();
    ok = ok && isp.ProgFlash(true, true) == 0;
    job = t.nsecsElapsed() / 1e9;
    const double after = sim.Floor(&repliesAfter);
    if (exchanges) *exchanges = repliesBefore >= 0 && repliesAfter >= 0 ? repliesAfter - repliesBefore : -1;
    isp.CloseProgramator();
    session = all.nsecsElapsed() / 1e9;
    floor = (after - before) / 1e6;
    sim.Stop();
    if (!ok) std::fprintf(stderr, "avr_bench: %s failed: %s\n", processor, isp.GetErrorName().ToUtf8().c_str());
    return ok;
}

double RunAvrdude(const QString& dir, const char* part, const char* avrdudePart, const QString& hex) {
    TSim sim;
    if (!sim.Start(dir, part, true)) return -1;
    QElapsedTimer t;
    t.start();
    QProcess avrdude;
    avrdude.start("avrdude", {"-c", "avr910", "-P", sim.link, "-b", "38400", "-p", avrdudePart, "-D", "-U", "flash:w:" + hex + ":i"});
    const bool ok = avrdude.waitForFinished(600000) && avrdude.exitCode() == 0;
    const double s = t.nsecsElapsed() / 1e9;
    if (!ok) std::fprintf(stderr, "avr_bench: avrdude failed: %s\n", avrdude.readAllStandardError().constData());
    sim.Stop();
    return ok ? s : -1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const bool unpacedOnly = argc > 1 && std::strcmp(argv[1], "--unpaced") == 0;
    QTemporaryDir dir;
    setenv("LUMORA_CONFIG_DIR", dir.path().toLocal8Bit().constData(), 1);

    struct TDevice {
        const char* Part;
        const char* Processor;
        const char* Avrdude;
        const char* Key;
        int Size;
    };
    const TDevice devices[] = {{"m8", "ATMEGA8", "m8", "atmega8", 8192},
                               {"m16", "ATMEGA16", "m16", "atmega16", 16384},
                               {"m64", "ATMEGA64", "m64", "atmega64", 65536}};
    for (const TDevice& d : devices) {
        if ((quick && d.Size != 8192) || unpacedOnly) continue;
        const AnsiString image = RandomImage(d.Size, 7);
        double job = 0, session = 0, floor = 0;
        if (!RunOurs(dir.path(), d.Part, d.Processor, true, image, job, session, floor)) return 1;
        Print(std::string("program_verify_") + d.Key, job, "s");
        Print(std::string("floor_") + d.Key, floor, "s");
        Print(std::string("floor_ratio_") + d.Key, job / floor, "x");
        Print(std::string("session_") + d.Key, session, "s");
        if (quick) continue;
        const QString hex = dir.filePath(QString(d.Key) + ".hex");
        WriteHex(hex, image);
        const double peer = RunAvrdude(dir.path(), d.Part, d.Avrdude, hex);
        if (peer > 0) {
            Print(std::string("avrdude_") + d.Key, peer, "s");
            Print(std::string("avrdude_ratio_") + d.Key, session / peer, "x");
        }
    }

    // 'R' exchanges (one byte out, two back), through the line port and with bare system calls,
    // unpaced (what an exchange costs on this machine) and paced (over the simulator's floor).
    for (const bool paced : {false, true}) {
        for (const bool raw : {false, true}) {
            TSim sim;
            if (!sim.Start(dir.path(), "m64", paced)) return 1;
            char buf[2];
            int fd = -1;
            TLineCom line;
            std::function<bool()> exchange;
            if (raw) {
                fd = ::open(sim.link.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
                if (fd < 0) {
                    std::fprintf(stderr, "avr_bench: %s: %s\n", sim.link.toLocal8Bit().constData(), std::strerror(errno));
                    return 1;
                }
                termios tio{};
                ::tcgetattr(fd, &tio);
                ::cfmakeraw(&tio);
                ::cfsetspeed(&tio, B38400);
                ::tcsetattr(fd, TCSANOW, &tio);
                exchange = [fd, &buf] {
                    if (::write(fd, "R", 1) != 1) return false;
                    for (int got = 0; got < 2;) {
                        pollfd p{fd, POLLIN, 0};
                        ::poll(&p, 1, 1000);
                        const ssize_t r = ::read(fd, buf + got, static_cast<std::size_t>(2 - got));
                        if (r <= 0) return false;
                        got += static_cast<int>(r);
                    }
                    return true;
                };
            } else {
                setenv("LUMORA_COM7", sim.link.toLocal8Bit().constData(), 1);
                line.SetFNazwa("COM7");
                line.SetFBaudRate(38400);
                line.Open();
                line.SetCharMode(true);
                exchange = [&line, &buf] { return line.WriteChar("R", 1) && line.ReadChar(buf, 2, true) == 2; };
            }
            const int n = paced ? 1000 : 5000;
            const double before = sim.Floor();
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < n; ++i) {
                if (!exchange()) {
                    std::fprintf(stderr, "avr_bench: no reply to 'R' %s (%s)\n", raw ? "on the bare line" : "through the line port",
                                 std::strerror(errno));
                    return 1;
                }
            }
            const double s = t.nsecsElapsed() / 1e9;
            const double floor = (sim.Floor() - before) / 1e6;
            if (fd >= 0) ::close(fd);
            line.Close();
            if (paced)
                Print(raw ? "raw_floor_ratio" : "line_floor_ratio", s / floor, "x");
            else
                Print(raw ? "raw_round_trip" : "line_round_trip", s * 1e6 / n, "us");
            sim.Stop();
        }
    }
    {
        const AnsiString image = RandomImage(65536, 9);
        double job = 0, session = 0, floor = 0;
        long exchanges = -1;
        if (!RunOurs(dir.path(), "m64", "ATMEGA64", false, image, job, session, floor, false, &exchanges)) return 1;
        Print("unpaced_program_verify_atmega64", job, "s");
        // The model: the line's floor of the job plus one turnaround per exchange.
        if (exchanges > 0) {
            std::printf("exchanges_atmega64: %ld exchanges\n", exchanges);
            Print("exchange_model_16ms", floor + exchanges * 0.016, "s");
            Print("exchange_model_1ms", floor + exchanges * 0.001, "s");
        }
        if (!RunOurs(dir.path(), "m64", "ATMEGA64", false, image, job, session, floor, true)) return 1;
        Print("unpaced_no_write_times_program_verify_atmega64", job, "s");
    }

    // HEX load of a 64 KiB image.
    const QString hex = dir.filePath("load.hex");
    WriteHex(hex, RandomImage(65536, 11));
    TAvrIsp isp;
    isp.SetProcesor("ATMEGA64");
    const int rounds = 20;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i)
        if (isp.ReadFlashHex(AnsiString::FromQString(hex))) return 1;
    Print("hex_load_64k", t.nsecsElapsed() / 1e6 / rounds, "ms");
    QProcess py;
    py.start("/usr/bin/python3", {"-c",
                                  "import sys,time\nfrom intelhex import IntelHex\nt=time.perf_counter()\nfor i in range(5):\n"
                                  " IntelHex(sys.argv[1]).tobinarray(start=0,size=65536)\nprint((time.perf_counter()-t)/5*1000)",
                                  hex});
    if (py.waitForFinished(60000) && py.exitCode() == 0) Print("intelhex_load_64k", py.readAllStandardOutput().trimmed().toDouble(), "ms");
    return 0;
}
