// The four algorithms agree with each other and with outside references: random parameter sets
// of every width against python3-crccheck, and the fast kernels over long buffers against
// Boost.CRC, at lengths around the kernels' block and threshold sizes and at odd alignments.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <boost/crc.hpp>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "util/Crc.h"

namespace lumora {
namespace {

// Low w bits set. Width 64 is handled apart because shifting 1 by 64 is undefined in C++. For w =
// 12 the mask is 0xFFF.
quint64 Mask(unsigned w) { return w == 64 ? ~0ULL : (1ULL << w) - 1; }

// init * x^width mod (x^width + poly): the direct start value that a non-direct one stands for.
quint64 DirectFromNonDirect(quint64 n, quint64 poly, unsigned w) {
    // Each pass multiplies the register by x: the bit leaving the top comes back as the
    // polynomial, so w passes give the factor x^width.
    for (unsigned i = 0; i < w; ++i) {
        const bool carry = (n >> (w - 1)) & 1;
        n = (n << 1) & Mask(w);
        if (carry) n ^= poly;
    }
    return n;
}

// LUMORA_CRC_SEED repeats a failing run; strtoull with base 0 takes decimal, 0x hex or
// leading-zero octal. Without it each run draws a fresh seed, which the tests print through
// SCOPED_TRACE.
std::uint64_t SeedFromEnvironment() {
    if (const char* s = std::getenv("LUMORA_CRC_SEED")) return std::strtoull(s, nullptr, 0);
    return std::random_device{}();
}

// One random parameter set with its message. init is in the form that direct says; referenceInit
// is always the direct form.
struct RandomCase {
    unsigned width;
    quint64 poly, init, xorout;
    bool direct, refin, refout;
    quint64 referenceInit;  // the direct start value, as the reference takes it
    std::size_t offset;     // into the buffer, for odd alignments
    std::vector<unsigned char> bytes;
};

RandomCase MakeCase(std::mt19937_64& rng) {
    RandomCase c;
    // Half the cases use a width that is a multiple of 8, from 8 to 64, so the table algorithms
    // get exercised; the rest take any width from 1 to 64.
    const bool tableWidth = rng() % 2 == 0;
    c.width = tableWidth ? 8 * (1 + rng() % 8) : 1 + rng() % 64;
    const quint64 m = Mask(c.width);
    // Every value is masked to the width, since the writers turn a value that does not fit into
    // zero.
    c.poly = rng() & m;
    if (rng() % 8 != 0) c.poly |= 1;  // mostly odd, as real generators are
    c.init = rng() & m;
    c.xorout = rng() & m;
    c.direct = rng() % 2 == 0;
    c.refin = rng() % 2 == 0;
    c.refout = rng() % 2 == 0;
    c.referenceInit = c.direct ? c.init : DirectFromNonDirect(c.init, c.poly, c.width);
    std::size_t len;
    // Two in five messages are 0 to 32 bytes, two in five are 33 to 632, and one in five is 600 to
    // 4099.
    switch (rng() % 5) {
    case 0: case 1: len = rng() % 33; break;
    case 2: case 3: len = 33 + rng() % 600; break;
    default: len = 600 + rng() % 3500; break;
    }
    // An offset of 0 to 15 starts the message at each alignment within 16 bytes.
    c.offset = rng() % 16;
    c.bytes.resize(len);
    for (auto& b : c.bytes) b = static_cast<unsigned char>(rng());
    return c;
}

// Runs Debian's python3-crccheck over every case; one result per case.
std::vector<quint64> ReferenceCrcs(const std::vector<RandomCase>& cases, const std::string& file) {
    {
        // The inner block closes the stream, so the file is flushed before python reads it.
        std::ofstream out(file);
        for (const auto& c : cases) {
            // One line per case: width, polynomial, direct start value, refin and refout as 0 or
            // 1, final xor, the data in hex, then a dot. The dot keeps the field count at eight
            // even for empty data and takes the newline, so the hex field carries none.
            out << c.width << ' ' << c.poly << ' ' << c.referenceInit << ' ' << c.refin << ' ' << c.refout << ' '
                << c.xorout << ' ';
            static const char hex[] = "0123456789abcdef";
            for (unsigned char b : c.bytes) out << hex[b >> 4] << hex[b & 15];
            out << " .\n";
        }
    }
    // Each line becomes one crccheck Crc, whose result is printed as a decimal integer on its own
    // line, in the order of the cases.
    const char* script =
        "import sys\n"
        "from crccheck.crc import Crc\n"
        "for line in open(sys.argv[1]):\n"
        "    w, p, i, ri, ro, x, data, _ = line.split(' ')\n"
        "    crc = Crc(int(w), int(p), int(i), ri == '1', ro == '1', int(x))\n"
        "    print(crc.calc(bytes.fromhex(data)))\n";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script, QString::fromStdString(file)});
    // Waits up to five minutes. On any failure an empty result comes back, which makes the
    // caller's size check fail as well.
    if (!python.waitForFinished(300000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << "python3-crccheck did not run (scripts/setup installs it): "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    std::vector<quint64> results;
    std::istringstream in(python.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(in, line);) results.push_back(std::stoull(line));
    return results;
}

TEST(CrcAgreement, RandomParametersAgreeWithCrccheck) {
    const std::uint64_t seed = SeedFromEnvironment();
    SCOPED_TRACE("LUMORA_CRC_SEED=" + std::to_string(seed));
    std::mt19937_64 rng(seed);
    std::vector<RandomCase> cases;
    // 400 cases drawn from one generator, so the same seed always gives the same cases.
    for (int i = 0; i < 400; ++i) cases.push_back(MakeCase(rng));

    test::TTempCwd dir;
    const std::vector<quint64> reference = ReferenceCrcs(cases, dir.File("cases.txt"));
    ASSERT_EQ(reference.size(), cases.size());

    TCRC crc;
    std::vector<unsigned char> buffer;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const RandomCase& c = cases[i];
        const quint64 want = reference[i];
        std::ostringstream what;
        what << "case " << i << ": width " << c.width << std::hex << " poly 0x" << c.poly << " init 0x" << c.init
             << (c.direct ? " direct" : " non-direct") << " xor 0x" << c.xorout << " refin " << c.refin << " refout "
             << c.refout << std::dec << " length " << c.bytes.size() << " offset " << c.offset;
        SCOPED_TRACE(what.str());

        crc.SetBits(c.width);
        crc.SetPolynom(c.poly);
        crc.SetCrcInit(c.init);
        crc.SetCrcXor(c.xorout);
        crc.SetDirect(c.direct);
        crc.SetReflectedBefore(c.refin);
        crc.SetReflectedAfter(c.refout);
        // Zero bytes ahead of the message put it at the chosen offset from the buffer's start.
        buffer.assign(c.offset, 0);
        buffer.insert(buffer.end(), c.bytes.begin(), c.bytes.end());
        const unsigned char* p = buffer.data() + c.offset;
        const std::size_t n = c.bytes.size();

        const bool tables = c.width % 8 == 0;
        // From a direct start value, the augmented algorithms need the non-direct one, which only
        // an odd polynomial determines.
        const bool augmented = !c.direct || (c.poly & 1);
        // Both fast algorithms refuse an empty message, returning 0 with Error set. The table
        // algorithms return 0 with Error for widths that are not a multiple of 8.
        if (n > 0) {
            EXPECT_EQ(crc.CRCBitByBitFast(p, n), want) << "CRCBitByBitFast";
            EXPECT_EQ(crc.CRCTableFast(p, n), tables ? want : 0) << "CRCTableFast";
            // Error reflects only the last call, CRCTableFast.
            EXPECT_EQ(crc.Error(), !tables);
        } else {
            EXPECT_EQ(crc.CRCBitByBitFast(p, n), 0u);
            EXPECT_TRUE(crc.Error());
            EXPECT_EQ(crc.CRCTableFast(p, n), 0u);
            EXPECT_TRUE(crc.Error());
        }
        // The augmented algorithms are skipped for a direct start value with an even polynomial.
        if (augmented) {
            EXPECT_EQ(crc.CRCBitByBit(p, n), want) << "CRCBitByBit";
            EXPECT_EQ(crc.CRCTable(p, n), tables ? want : 0) << "CRCTable";
            EXPECT_EQ(crc.Error(), !tables);
        }
    }
}

// Boost.CRC's run-time calculator for the widths the table algorithms accept.
template <int W>
quint64 BoostCrc(quint64 poly, quint64 init, quint64 xorout, bool refin, bool refout, const unsigned char* p,
                 std::size_t n) {
    using V = typename boost::crc_basic<W>::value_type;
    // Boost takes the polynomial, the direct start value, the final xor and both reflect flags,
    // each cast to the value type of its width.
    boost::crc_basic<W> crc(static_cast<V>(poly), static_cast<V>(init), static_cast<V>(xorout), refin, refout);
    crc.process_bytes(p, n);
    return crc.checksum();
}

// Picks the template instance. The caller passes only multiples of 8, so the default stands for
// 64.
quint64 BoostCrc(unsigned w, quint64 poly, quint64 init, quint64 xorout, bool refin, bool refout,
                 const unsigned char* p, std::size_t n) {
    switch (w) {
    case 8: return BoostCrc<8>(poly, init, xorout, refin, refout, p, n);
    case 16: return BoostCrc<16>(poly, init, xorout, refin, refout, p, n);
    case 24: return BoostCrc<24>(poly, init, xorout, refin, refout, p, n);
    case 32: return BoostCrc<32>(poly, init, xorout, refin, refout, p, n);
    case 40: return BoostCrc<40>(poly, init, xorout, refin, refout, p, n);
    case 48: return BoostCrc<48>(poly, init, xorout, refin, refout, p, n);
    case 56: return BoostCrc<56>(poly, init, xorout, refin, refout, p, n);
    default: return BoostCrc<64>(poly, init, xorout, refin, refout, p, n);
    }
}

// Saves the active kernel on construction and puts it back on destruction, so switching kernels in
// a test does not reach later tests, however the test ends.
class KernelRestore {
public:
    KernelRestore() : saved_(Crc::ActiveKernel()) {}
    ~KernelRestore() { Crc::Use(saved_); }

private:
    Crc::TKernel saved_;
};

TEST(CrcAgreement, EveryKernelAgreesWithBoostOverLongBuffers) {
    KernelRestore restore;
    const std::uint64_t seed = SeedFromEnvironment();
    SCOPED_TRACE("LUMORA_CRC_SEED=" + std::to_string(seed));
    std::mt19937_64 rng(seed);
    // One MiB plus 64 bytes: room for the largest length, one MiB plus 3, after an offset of up to
    // 15.
    std::vector<unsigned char> data((1u << 20) + 64);
    for (auto& b : data) b = static_cast<unsigned char>(rng());

    std::vector<Crc::TKernel> kernels;
    for (auto k : {Crc::TKernel::Slicing, Crc::TKernel::Clmul, Crc::TKernel::Avx512})
        if (Crc::Use(k)) kernels.push_back(k);

    // Around the 16-byte block, the folding thresholds and their strides, and one large buffer.
    const std::size_t lengths[] = {1, 15, 16, 17, 127, 128, 255, 256, 257, 383, 1023, 1024, 1025, 1279, 4109,
                                   65536 + 5, (1u << 20) + 3};
    TCRC crc;
    // Eight widths times two refin settings give 16 parameter sets, each run over every length.
    for (unsigned w = 8; w <= 64; w += 8) {
        for (bool refin : {false, true}) {
            const quint64 m = Mask(w);
            const quint64 poly = rng() & m;  // odd or even: the fast path needs only the direct value
            const quint64 init = rng() & m, xorout = rng() & m;
            const bool refout = rng() % 2;
            crc.SetBits(w);
            crc.SetPolynom(poly);
            crc.SetCrcInit(init);
            crc.SetCrcXor(xorout);
            // Direct, because Boost takes the start value in that form.
            crc.SetDirect(true);
            crc.SetReflectedBefore(refin);
            crc.SetReflectedAfter(refout);
            for (std::size_t len : lengths) {
                const std::size_t offset = rng() % 16;
                const unsigned char* p = data.data() + offset;
                // The reference is computed once per length and offset, and every kernel must
                // match it.
                const quint64 want = BoostCrc(w, poly, init, xorout, refin, refout, p, len);
                for (auto k : kernels) {
                    // The active kernel is switched before each call, so the CRC below runs
                    // through k.
                    Crc::Use(k);
                    EXPECT_EQ(crc.CRC(p, len), want)
                        << Crc::KernelName(k) << " width " << w << std::hex << " poly 0x" << poly << " init 0x"
                        << init << std::dec << " refin " << refin << " refout " << refout << " length " << len
                        << " offset " << offset;
                }
            }
        }
    }
}

}  // namespace
}  // namespace lumora
