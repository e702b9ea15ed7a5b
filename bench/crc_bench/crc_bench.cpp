// Throughput of TCRC::CRC() over 1 MiB for 8-, 16-, 32- and 64-bit CRCs, beside zlib's crc32,
// Boost.CRC's crc_32_type and the plain one-lookup-per-byte table loop, all from the same run.
// One "name: value unit" line per figure. Exits non-zero if any two results disagree.
#include <boost/crc.hpp>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "util/Crc.h"

using namespace lumora;

namespace {

// 1 MiB (1,048,576 bytes) of random data, shared by every algorithm so that all results can be
// compared.
constexpr std::size_t kSize = 1u << 20;

// Best of several timed runs, each long enough to be measured; GB/s (10^9 bytes per second).
double Throughput(const std::function<quint64()>& run, quint64& result) {
    using Clock = std::chrono::steady_clock;
    // Runs seven rounds. Each round repeats the call until at least 50 ms have passed, and the
    // best rate is kept. For example, 40 calls in 0.05 s give 40 × 1,048,576 / 0.05 / 1e9 ≈ 0.839
    // GB/s. result keeps the last call's CRC for Agree.
    double best = 0;
    for (int round = 0; round < 7; ++round) {
        int reps = 0;
        const auto start = Clock::now();
        double seconds = 0;
        do {
            result = run();
            ++reps;
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
        } while (seconds < 0.05);
        best = std::max(best, reps * double(kSize) / seconds / 1e9);
    }
    return best;
}

// The one-lookup-per-byte loop, over the component's own table (read back from its text form).
struct BytewiseTable {
    // The 256-entry table copied from TCRC, together with the parameters the loop needs to
    // reproduce TCRC's result.
    std::vector<quint64> table;
    unsigned width;
    bool refin, refout;
    quint64 init, xorout, mask;

    explicit BytewiseTable(TCRC& crc)
        : width(crc.BitsNumber()), refin(crc.ReflectedBefore()), refout(crc.ReflectedAfter()),
          init(crc.InitCRC()), xorout(crc.FinalXOR()), mask(width == 64 ? ~0ULL : (1ULL << width) - 1) {
        // The table must be generated before its text form is read. Each comma-separated item is
        // then parsed with stoull.
        crc.TableGenerate();
        std::istringstream in(crc.TabeleToAnsiString(0).str());
        for (std::string item; std::getline(in, item, ',');) table.push_back(std::stoull(item));
    }
    quint64 operator()(const unsigned char* p, std::size_t len) const {
        // A reflected CRC starts from the reflected init, shifts right and indexes by the low
        // byte. A normal CRC shifts left and indexes by the top byte at bit width-8, which is bit
        // 0 for crc8. Bits shifted above width are removed by the final mask.
        quint64 r = refin ? TCRC::Reflect(init, width) : init;
        if (refin)
            while (len--) r = (r >> 8) ^ table[(r & 0xFF) ^ *p++];
        else
            while (len--) r = (r << 8) ^ table[((r >> (width - 8)) & 0xFF) ^ *p++];
        // The result is reflected only when input and output reflection differ, as a single flip.
        if (refin != refout) r = TCRC::Reflect(r, width);
        return (r ^ xorout) & mask;
    }
};

// Set by any mismatch, and turns main's exit status into 1.
bool failed = false;

void Agree(const char* what, quint64 a, quint64 b) {
    if (a != b) {
        std::printf("MISMATCH %s: %llx != %llx\n", what, static_cast<unsigned long long>(a),
                    static_cast<unsigned long long>(b));
        failed = true;
    }
}

void Line(const std::string& name, double value, const char* unit) {
    std::printf("%s: %.2f %s\n", name.c_str(), value, unit);
}

}  // namespace

int main() {
    std::vector<unsigned char> data(kSize);
    std::mt19937_64 rng(1);
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    const unsigned char* p = data.data();

    std::printf("kernel: %s\n", Crc::KernelName(Crc::ActiveKernel()));
    std::printf("buffer: %zu bytes\n", kSize);

    struct Setup {
        const char* name;
        std::function<void(TCRC&)> configure;
    };
    const Setup setups[] = {
        {"crc8", [](TCRC& c) { c.SetCRC8(); }},
        {"crc16", [](TCRC& c) { c.SetCRC16(); }},
        {"crc16_ccitt", [](TCRC& c) { c.SetCRCCCITT(); }},
        {"crc32", [](TCRC& c) { c.SetCRC32(); }},
        {"crc64_xz",
         [](TCRC& c) {
             // CRC-64/XZ shares its polynomial with the ECMA setup below. It differs by being
             // reflected and by starting and ending with all ones.
             c.SetBits(64);
             c.SetPolynom(0x42F0E1EBA9EA3693ULL);
             c.SetCrcInit(~0ULL);
             c.SetCrcXor(~0ULL);
             c.SetDirect(true);
             c.SetReflectedBefore(true);
             c.SetReflectedAfter(true);
         }},
        {"crc64_ecma",
         [](TCRC& c) {
             c.SetBits(64);
             c.SetPolynom(0x42F0E1EBA9EA3693ULL);
             c.SetCrcInit(0);
             c.SetCrcXor(0);
             c.SetDirect(true);
             c.SetReflectedBefore(false);
             c.SetReflectedAfter(false);
         }},
    };

    // The kernel active at start counts as the fastest. It is restored after the other kernels are
    // tried, so every setup's main figure uses it.
    const Crc::TKernel best = Crc::ActiveKernel();
    double crc32Speed = 0;
    for (const auto& s : setups) {
        TCRC crc;
        s.configure(crc);
        const std::string n = s.name;
        quint64 fast = 0, bytewise = 0, table = 0;
        Crc::Use(best);
        const double speed = Throughput([&] { return crc.CRC(p, kSize); }, fast);
        // Built after the fast timing. Its constructor calls TableGenerate, and CRCTable below
        // reads that same generated table.
        const BytewiseTable loop(crc);
        const double bytewiseSpeed = Throughput([&] { return loop(p, kSize); }, bytewise);
        const double tableSpeed = Throughput([&] { return crc.CRCTable(p, kSize); }, table);
        Agree((n + " bytewise").c_str(), fast, bytewise);
        Agree((n + " CRCTable").c_str(), fast, table);
        Line(n + "_CRC", speed, "GB/s");
        Line(n + "_bytewise_table", bytewiseSpeed, "GB/s");
        Line(n + "_CRCTable", tableSpeed, "GB/s");
        Line(n + "_CRC_vs_bytewise_table", speed / bytewiseSpeed, "x");
        // Each other kernel is skipped when it is the active one, or when Use refuses it on this
        // machine. Every kernel that runs must give the same CRC as the fast result.
        for (auto k : {Crc::TKernel::Slicing, Crc::TKernel::Clmul, Crc::TKernel::Avx512}) {
            if (k == best || !Crc::Use(k)) continue;
            quint64 r = 0;
            const double v = Throughput([&] { return crc.CRC(p, kSize); }, r);
            Agree((n + " " + Crc::KernelName(k)).c_str(), fast, r);
            Line(n + "_CRC_" + Crc::KernelName(k), v, "GB/s");
        }
        Crc::Use(best);
        // zlib's crc32 and Boost's crc_32_type compute standard CRC-32, so they must match
        // SetCRC32's result. zlib starts again from 0 on each call.
        if (n == "crc32") {
            crc32Speed = speed;
            quint64 z = 0, b = 0;
            const double zlibSpeed = Throughput(
                [&] { return static_cast<quint64>(crc32(0L, p, static_cast<uInt>(kSize))); }, z);
            const double boostSpeed = Throughput(
                [&] {
                    boost::crc_32_type c;
                    c.process_bytes(p, kSize);
                    return static_cast<quint64>(c.checksum());
                },
                b);
            Agree("zlib crc32", fast, z);
            Agree("boost crc_32_type", fast, b);
            Line("zlib_crc32", zlibSpeed, "GB/s");
            Line("boost_crc_32_type", boostSpeed, "GB/s");
            Line("crc32_CRC_vs_zlib", crc32Speed / zlibSpeed, "x");
        }
    }
    return failed ? 1 : 0;
}
