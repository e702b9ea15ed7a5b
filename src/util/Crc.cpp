/*
 * Computes CRCs of width 1..64 with a settable polynomial, initial value, final XOR and input and
 * output reflection. Setters keep every parameter inside the width's mask and drop cached state.
 * The byte table, the slice tables and fold constants, and both forms of the start value are
 * rebuilt lazily on the next computation. Bit-by-bit methods take any width, and table methods
 * need whole bytes. The fast table path slices 16 bytes at a time through a 64-bit register and,
 * on x86-64, folds long inputs with carry-less multiplication. Each result is stored in FLastCRC
 * and clears FError; refused input sets FError and returns 0.
 */
#include "util/Crc.h"

#include <atomic>
#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/Palette.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define LUMORA_CRC_X86 1
#endif

namespace lumora {

namespace {

using u8 = unsigned char;
using u64 = quint64;

// Width 64 needs its own case, since shifting a 64-bit 1 by 64 is undefined; width 16 gives
// 0xFFFF.
u64 MaskOf(unsigned width) { return width >= 64 ? ~u64(0) : (u64(1) << width) - 1; }

// memcpy reads unaligned bytes; the swap makes the first byte the lowest on any host, and LoadBE64
// below makes it the highest.
u64 LoadLE64(const u8* p) {
    u64 v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

u64 LoadBE64(const u8* p) {
    u64 v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

// Swaps neighbouring bits, then pairs, then nibbles, and the byte swap finishes the reversal: bit
// 0 ends as bit 63.
u64 Rev64(u64 v) {
    v = ((v >> 1) & 0x5555555555555555ULL) | ((v & 0x5555555555555555ULL) << 1);
    v = ((v >> 2) & 0x3333333333333333ULL) | ((v & 0x3333333333333333ULL) << 2);
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0FULL) | ((v & 0x0F0F0F0F0F0F0F0FULL) << 4);
    return __builtin_bswap64(v);
}

// x^k modulo x^64 + g.
u64 XPowMod(unsigned k, u64 g) {
    // Multiplies by x k times, reducing whenever a bit leaves the top. For k below 64 this is just
    // 1 << k, e.g. k 3 gives 8.
    u64 v = 1;
    for (unsigned i = 0; i < k; ++i) {
        const bool carry = v >> 63;
        v <<= 1;
        if (carry) v ^= g;
    }
    return v;
}

// The fast path works on a 64-bit register whatever the width: a plain CRC of width w is the
// 64-bit CRC whose polynomial is moved to the top (register top-aligned, the result shifted back
// down); a reflected one is the reflected 64-bit CRC that keeps its w bits at the bottom. So one
// set of kernels serves every width the table algorithms accept.
struct FastState {
    bool reflected = false;
    std::array<std::array<u64, 256>, 16> slice{};  // slice[j][b]: byte b followed by j zero bytes
    // Folding constants {low half, high half} for a distance of 16, 64, 128 and 256 bytes.
    alignas(16) u64 k16[2] = {0, 0};
    alignas(16) u64 k64[2] = {0, 0};
    alignas(16) u64 k128[2] = {0, 0};
    alignas(16) u64 k256[2] = {0, 0};
    // The 64- and 256-byte constants repeated over four lanes, for the 512-bit kernel.
    alignas(64) u64 z64[8] = {};
    alignas(64) u64 z256[8] = {};
};

// Normal constants multiply the low half by x^bits and the high half by x^(bits+64). Reflected
// ones swap roles, since in reflected order the low quadword holds the earlier, higher-degree
// bits.
void SetFoldConstant(u64 k[2], unsigned bits, u64 g, bool reflected) {
    if (reflected) {
        k[0] = Rev64(XPowMod(bits + 63, g));
        k[1] = Rev64(XPowMod(bits - 1, g));
    } else {
        k[0] = XPowMod(bits, g);
        k[1] = XPowMod(bits + 64, g);
    }
}

using TSlices = std::array<std::array<u64, 256>, 16>;

u64 SliceNormal(const TSlices& t, u64 r, const u8* p, std::size_t len) {
    // Sixteen bytes per round. The register is XORed onto the first eight, and each byte is looked
    // up in the table for its distance from the block's end: t[15] for the first byte, t[0] for
    // the last.
    while (len >= 16) {
        const u64 a = r ^ LoadBE64(p);
        const u64 b = LoadBE64(p + 8);
        r = t[15][a >> 56] ^ t[14][(a >> 48) & 0xFF] ^ t[13][(a >> 40) & 0xFF] ^ t[12][(a >> 32) & 0xFF] ^
            t[11][(a >> 24) & 0xFF] ^ t[10][(a >> 16) & 0xFF] ^ t[9][(a >> 8) & 0xFF] ^ t[8][a & 0xFF] ^
            t[7][b >> 56] ^ t[6][(b >> 48) & 0xFF] ^ t[5][(b >> 40) & 0xFF] ^ t[4][(b >> 32) & 0xFF] ^
            t[3][(b >> 24) & 0xFF] ^ t[2][(b >> 16) & 0xFF] ^ t[1][(b >> 8) & 0xFF] ^ t[0][b & 0xFF];
        p += 16;
        len -= 16;
    }
    while (len--) r = (r << 8) ^ t[0][(r >> 56) ^ *p++];
    return r;
}

u64 SliceReflected(const TSlices& t, u64 r, const u8* p, std::size_t len) {
    // Mirror of SliceNormal: bytes load little-endian, the register sits at the bottom and the
    // first byte is the lowest.
    while (len >= 16) {
        const u64 a = r ^ LoadLE64(p);
        const u64 b = LoadLE64(p + 8);
        r = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][(a >> 24) & 0xFF] ^
            t[11][(a >> 32) & 0xFF] ^ t[10][(a >> 40) & 0xFF] ^ t[9][(a >> 48) & 0xFF] ^ t[8][a >> 56] ^
            t[7][b & 0xFF] ^ t[6][(b >> 8) & 0xFF] ^ t[5][(b >> 16) & 0xFF] ^ t[4][(b >> 24) & 0xFF] ^
            t[3][(b >> 32) & 0xFF] ^ t[2][(b >> 40) & 0xFF] ^ t[1][(b >> 48) & 0xFF] ^ t[0][b >> 56];
        p += 16;
        len -= 16;
    }
    while (len--) r = (r >> 8) ^ t[0][(r ^ *p++) & 0xFF];
    return r;
}

u64 Slice(const FastState& f, u64 r, const u8* p, std::size_t len) {
    return f.reflected ? SliceReflected(f.slice, r, p, len) : SliceNormal(f.slice, r, p, len);
}

#ifdef LUMORA_CRC_X86

// Carry-less folding. The message is cut into 16-byte blocks, each a polynomial of degree < 128.
// An accumulator A is carried over D bits as A_hi * (x^(D+64) mod G) + A_lo * (x^D mod G), which
// is congruent modulo G and still fits in 128 bits. What is left is one 16-byte block whose CRC
// from a zero register is the CRC of everything folded into it, so the tables finish it. Plain
// CRCs load the blocks byte-swapped (the first byte is the highest); reflected ones take them as
// they are and use the bit-reversed constants one power lower, since a reversed carry-less
// product comes out one bit short. The start register is XORed into the first 8 bytes.

#define LUMORA_TARGET_CLMUL __attribute__((target("pclmul,ssse3")))
#define LUMORA_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,vpclmulqdq,pclmul,ssse3")))

LUMORA_TARGET_CLMUL inline __m128i Fold(__m128i a, __m128i k) {
    // Immediate 0x00 multiplies the two low quadwords and 0x11 the two high ones; their XOR is the
    // folded 128-bit value.
    return _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11));
}

template <bool Reflected>
LUMORA_TARGET_CLMUL inline __m128i Load(const u8* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (Reflected) return v;
    // Reverses the 16 bytes so the message's first byte becomes the highest.
    return _mm_shuffle_epi8(v, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

template <bool Reflected>
LUMORA_TARGET_CLMUL inline __m128i Start(u64 r) {
    // The start register meets the first eight message bytes: in the low quadword for reflected
    // loads, the high one for byte-swapped loads.
    if constexpr (Reflected) return _mm_set_epi64x(0, static_cast<long long>(r));
    return _mm_set_epi64x(static_cast<long long>(r), 0);
}

template <bool Reflected>
LUMORA_TARGET_CLMUL inline void Store(__m128i v, u8 out[16]) {
    if constexpr (!Reflected)
        v = _mm_shuffle_epi8(v, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
}

LUMORA_TARGET_CLMUL inline __m128i Key(const u64 k[2]) { return _mm_load_si128(reinterpret_cast<const __m128i*>(k)); }

// Folds `blocks` (>= 8) 16-byte blocks, eight streams at a time.
template <bool Reflected>
LUMORA_TARGET_CLMUL void FoldClmul(const FastState& f, u64 r, const u8* p, std::size_t blocks, u8 out[16]) {
    const __m128i k128 = Key(f.k128);
    const __m128i k16 = Key(f.k16);
    __m128i x[8];
    // Eight accumulators cover the first 128 bytes; each is then folded forward 128 bytes, the
    // distance to its next block.
    for (int i = 0; i < 8; ++i) x[i] = Load<Reflected>(p + 16 * i);
    x[0] = _mm_xor_si128(x[0], Start<Reflected>(r));
    p += 128;
    blocks -= 8;
    while (blocks >= 8) {
        for (int i = 0; i < 8; ++i) x[i] = _mm_xor_si128(Fold(x[i], k128), Load<Reflected>(p + 16 * i));
        p += 128;
        blocks -= 8;
    }
    __m128i acc = x[0];
    // Merges the eight streams in message order, each step carrying the total 16 bytes forward;
    // remaining single blocks join the same way.
    for (int i = 1; i < 8; ++i) acc = _mm_xor_si128(Fold(acc, k16), x[i]);
    for (; blocks; --blocks, p += 16) acc = _mm_xor_si128(Fold(acc, k16), Load<Reflected>(p));
    Store<Reflected>(acc, out);
}

template <bool Reflected>
LUMORA_TARGET_AVX512 inline __m512i Load512(const u8* p) {
    const __m512i v = _mm512_loadu_si512(p);
    if constexpr (Reflected) return v;
    alignas(64) static const u8 swap[64] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                            15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                            15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                            15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    return _mm512_shuffle_epi8(v, _mm512_load_si512(swap));
}

LUMORA_TARGET_AVX512 inline __m512i Fold512(__m512i a, __m512i k, __m512i b) {
    // (a_lo * k_lo) ^ (a_hi * k_hi) ^ b in each 128-bit lane; 0x96 is the three-way XOR.
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(a, k, 0x00), _mm512_clmulepi64_epi128(a, k, 0x11), b,
                                     0x96);
}

// Folds `blocks` (>= 16) 16-byte blocks: four 64-byte streams of four lanes each.
template <bool Reflected>
LUMORA_TARGET_AVX512 void FoldAvx512(const FastState& f, u64 r, const u8* p, std::size_t blocks, u8 out[16]) {
    const __m512i k256 = _mm512_load_si512(f.z256);
    const __m512i k64 = _mm512_load_si512(f.z64);
    __m512i x[4];
    // Four 512-bit accumulators cover the first 256 bytes, so each lane folds forward 256 bytes
    // per round.
    for (int i = 0; i < 4; ++i) x[i] = Load512<Reflected>(p + 64 * i);
    x[0] = _mm512_xor_si512(x[0], _mm512_zextsi128_si512(Start<Reflected>(r)));
    p += 256;
    blocks -= 16;
    while (blocks >= 16) {
        for (int i = 0; i < 4; ++i) x[i] = Fold512(x[i], k256, Load512<Reflected>(p + 64 * i));
        p += 256;
        blocks -= 16;
    }
    __m512i acc = x[0];
    // Each register lies 64 bytes after the previous one, so merging and the remaining groups of
    // four blocks use the 64-byte constants.
    for (int i = 1; i < 4; ++i) acc = Fold512(acc, k64, x[i]);
    for (; blocks >= 4; blocks -= 4, p += 64) acc = Fold512(acc, k64, Load512<Reflected>(p));
    // Four lanes, earliest first, into one.
    const __m128i k16 = Key(f.k16);
    alignas(64) __m128i lane[4];
    _mm512_store_si512(lane, acc);
    __m128i a = lane[0];
    for (int i = 1; i < 4; ++i) a = _mm_xor_si128(Fold(a, k16), lane[i]);
    for (; blocks; --blocks, p += 16) a = _mm_xor_si128(Fold(a, k16), Load<Reflected>(p));
    Store<Reflected>(a, out);
}

#endif  // LUMORA_CRC_X86

bool Supported(Crc::TKernel kernel) {
#ifdef LUMORA_CRC_X86
    __builtin_cpu_init();  // a host may get here from a static constructor of its own
#endif
    switch (kernel) {
    case Crc::TKernel::Slicing:
        return true;
#ifdef LUMORA_CRC_X86
    case Crc::TKernel::Clmul:
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    case Crc::TKernel::Avx512:
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3") &&
               __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("vpclmulqdq");
#else
    default:
        return false;
#endif
    }
    // Reached on x86-64 for a value outside the enumeration.
    return false;
}

Crc::TKernel BestKernel() {
    // Widest first; each wider kernel's checks include the narrower one's.
    if (Supported(Crc::TKernel::Avx512)) return Crc::TKernel::Avx512;
    if (Supported(Crc::TKernel::Clmul)) return Crc::TKernel::Clmul;
    return Crc::TKernel::Slicing;
}

// -1 until Kernel first runs; Crc::Use may replace the choice at any time.
std::atomic<int> gKernel{-1};

Crc::TKernel Kernel() {
    int k = gKernel.load(std::memory_order_relaxed);
    // Two threads may detect at once, but they store the same value, so relaxed order is enough.
    if (k < 0) {
        k = static_cast<int>(BestKernel());
        gKernel.store(k, std::memory_order_relaxed);
    }
    return static_cast<Crc::TKernel>(k);
}

// Below these lengths folding does not pay for its set-up.
constexpr std::size_t kClmulMin = 128;
// These also meet the kernels' preconditions: 128 bytes are the 8 blocks FoldClmul needs, 256 the
// 16 blocks FoldAvx512 needs.
constexpr std::size_t kAvx512Min = 256;

u64 FastUpdate(const FastState& f, u64 r, const u8* p, std::size_t len) {
#ifdef LUMORA_CRC_X86
    const Crc::TKernel kernel = Kernel();
    if (kernel != Crc::TKernel::Slicing && len >= kClmulMin) {
        // Only whole blocks are folded: 300 bytes on the AVX-512 kernel fold 18 blocks (288 bytes)
        // and leave 12 for Slice.
        const std::size_t blocks = len / 16;
        alignas(16) u8 rest[16];
        if (kernel == Crc::TKernel::Avx512 && len >= kAvx512Min)
            f.reflected ? FoldAvx512<true>(f, r, p, blocks, rest) : FoldAvx512<false>(f, r, p, blocks, rest);
        else
            f.reflected ? FoldClmul<true>(f, r, p, blocks, rest) : FoldClmul<false>(f, r, p, blocks, rest);
        // The folded block's CRC from a zero register becomes the register for the tail; the
        // kernel has already XORed the start value in.
        r = Slice(f, 0, rest, 16);
        p += blocks * 16;
        len -= blocks * 16;
    }
#endif
    return Slice(f, r, p, len);
}

}  // namespace

struct TCRC::TFast : FastState {};

TCRC::TCRC(TComponent* AOwner) : TComponent(AOwner) {
    // SetCRC16 sets every parameter through the preset and builds the table, so the object is
    // usable at once.
    FTableValid = false;
    SetCRC16();
    FLastCRC = 0;
}

TCRC::~TCRC() = default;

quint64 TCRC::Reflect(quint64 value, unsigned int bits) {
    if (bits == 0) return 0;
    // Keeps only the low bits and reverses them: Reflect(0b0001, 4) gives 0b1000.
    if (bits <= 64) return Rev64(value & MaskOf(bits)) >> (64 - bits);
    // Wider than the register: the reversed bits land higher and the top ones fall off.
    return bits - 64 >= 64 ? 0 : Rev64(value) << (bits - 64);
}

void TCRC::RecomputeMask() {
    FMask = MaskOf(FBitsNumber);
    FTopBit = u64(1) << (FBitsNumber - 1);
}

void TCRC::Invalidate() {
    FTableValid = false;
    FFastValid = false;
    FStartValid = false;
}

void TCRC::StartValues() {
    if (!FStartValid) SetDirect();
}

void TCRC::SetBits(unsigned int width) {
    FBitsNumber = width > 64 ? 64 : (width == 0 ? 1 : width);
    RecomputeMask();
    // Parameters set for a wider register would otherwise reach past the new width.
    SetPolynom(FCRCPolyNom);
    SetCrcInit(FInitCRC);
    SetCrcXor(FFinalXOR);
    Invalidate();
}

void TCRC::SetPolynom(quint64 polynom) {
    // Any polynomial change drops the table, the slices and the start values.
    FCRCPolyNom = (polynom & ~FMask) ? 0 : polynom;
    Invalidate();
}

void TCRC::SetCrcInit(quint64 value) {
    FInitCRC = (value & ~FMask) ? 0 : value;
    // Only the start values depend on the initial register, so the tables stay valid.
    FStartValid = false;
}

// Applied only in Finish, so nothing cached depends on it.
void TCRC::SetCrcXor(quint64 value) { FFinalXOR = (value & ~FMask) ? 0 : value; }

void TCRC::SetDirect(bool direct) {
    FDirect = direct;
    FStartValid = false;
}

void TCRC::SetReflectedBefore(bool reflected) {
    FReflectedBefore = reflected;
    Invalidate();
}

void TCRC::SetReflectedAfter(bool reflected) { FReflectedAfter = reflected; }

// Computes both forms of the initial register. CRCTableFast and CRCBitByBitFast use the direct
// form, which feeds message bits straight into the top. CRCTable and CRCBitByBit use the
// non-direct form, which shifts the message through and flushes with width zero bits. FDirect says
// which form FInitCRC holds; the other comes from running the register over width zero bits,
// forwards or backwards.
void TCRC::SetDirect() {
    u64 r = FInitCRC;
    if (FDirect) {
        // Run the register backwards over `width` zero bits.
        FInitDirect = FInitCRC;
        for (unsigned i = 0; i < FBitsNumber; ++i) {
            const u64 bit = r & 1;
            if (bit) r ^= FCRCPolyNom;
            r >>= 1;
            if (bit) r |= FTopBit;
        }
        FInitNonDirect = r & FMask;
    } else {
        FInitNonDirect = FInitCRC;
        for (unsigned i = 0; i < FBitsNumber; ++i) {
            const u64 bit = r & FTopBit;
            r <<= 1;
            if (bit) r ^= FCRCPolyNom;
        }
        FInitDirect = r & FMask;
    }
    FStartValid = true;
}

void TCRC::TableGenerate() {
    if (FTableValid) return;
    RecomputeMask();
    const unsigned w = FBitsNumber;
    for (unsigned i = 0; i < 256; ++i) {
        // Reflected tables reflect the index byte, run the plain register, and reflect the result
        // back to the width.
        const u64 byte = FReflectedBefore ? Reflect(i, 8) : i;
        u64 r;
        if (w >= 8) {
            // The byte enters at the top of the register and eight steps reduce it; width 16 puts
            // byte 0x01 at 0x0100.
            r = byte << (w - 8);
            for (int j = 0; j < 8; ++j) {
                const u64 bit = r & FTopBit;
                r <<= 1;
                if (bit) r ^= FCRCPolyNom;
            }
        } else {
            // A register narrower than a byte takes the byte one bit at a time.
            r = 0;
            for (unsigned j = 0x80; j; j >>= 1) {
                u64 bit = r & FTopBit;
                if (byte & j) bit ^= FTopBit;
                r <<= 1;
                if (bit) r ^= FCRCPolyNom;
            }
        }
        if (FReflectedBefore) r = Reflect(r, w);
        FTable[i] = r & FMask;
    }
    FTableValid = true;
}

struct TCrcPreset {
    unsigned bits;
    quint64 polynom, init, finalXor;
    bool reflected;  // before and after alike in all four
};

namespace {
constexpr TCrcPreset kCRC8{8, 0x07, 0, 0, false};
constexpr TCrcPreset kCRC16{16, 0x8005, 0, 0, true};
constexpr TCrcPreset kCRCCCITT{16, 0x1021, 0xFFFF, 0, false};
constexpr TCrcPreset kCRC32{32, 0x04C11DB7, 0xFFFFFFFF, 0xFFFFFFFF, true};
}  // namespace

void TCRC::ApplyPreset(const TCrcPreset& p) {
    SetBits(p.bits);
    SetPolynom(p.polynom);
    SetCrcInit(p.init);
    SetCrcXor(p.finalXor);
    // Preset initial values are direct ones.
    SetDirect(true);
    SetReflectedBefore(p.reflected);
    FReflectedAfter = p.reflected;
    // The table is built here; slices and fold constants wait for the first fast CRC.
    TableGenerate();
    FError = false;
}

void TCRC::SetCRC8() { ApplyPreset(kCRC8); }
void TCRC::SetCRC16() { ApplyPreset(kCRC16); }
void TCRC::SetCRCCCITT() { ApplyPreset(kCRCCCITT); }
void TCRC::SetCRC32() { ApplyPreset(kCRC32); }

// FLastCRC is left unchanged, so a refusal is told from a real 0 only by FError.
quint64 TCRC::Refuse() {
    FError = true;
    return 0;
}

quint64 TCRC::Finish(quint64 r, bool reflect) {
    // Reflection comes before the final XOR, and the mask keeps the result within the width.
    if (reflect) r = Reflect(r, FBitsNumber);
    r ^= FFinalXOR;
    r &= FMask;
    FLastCRC = r;
    FError = false;
    return r;
}

// Reached only from CRCTableFast after TableGenerate and its byte-width check, so FTable is
// current and shift is 0..56. The result is reused until Invalidate clears FFastValid.
const TCRC::TFast& TCRC::Fast() {
    if (!FFast) FFast = std::make_unique<TFast>();
    if (FFastValid) return *FFast;
    TFast& f = *FFast;
    const unsigned shift = 64 - FBitsNumber;
    f.reflected = FReflectedBefore;
    // Plain entries move to the top of the 64-bit register (width 16 shifts by 48); reflected ones
    // already sit at the bottom.
    for (unsigned b = 0; b < 256; ++b) f.slice[0][b] = f.reflected ? FTable[b] : FTable[b] << shift;
    for (unsigned j = 1; j < 16; ++j) {
        for (unsigned b = 0; b < 256; ++b) {
            const u64 v = f.slice[j - 1][b];
            // Each level runs the previous entry through one more byte step with slice[0], the
            // same step as the single-byte tail loop.
            f.slice[j][b] = f.reflected ? (v >> 8) ^ f.slice[0][v & 0xFF] : (v << 8) ^ f.slice[0][v >> 56];
        }
    }
    // The polynomial is top-aligned like the register, so the fold constants belong to the 64-bit
    // form of the CRC.
    const u64 g = FCRCPolyNom << shift;
    SetFoldConstant(f.k16, 16 * 8, g, f.reflected);
    SetFoldConstant(f.k64, 64 * 8, g, f.reflected);
    SetFoldConstant(f.k128, 128 * 8, g, f.reflected);
    SetFoldConstant(f.k256, 256 * 8, g, f.reflected);
    // Repeats {low, high} four times so each 128-bit lane of the 512-bit kernel gets the same
    // pair.
    for (int i = 0; i < 8; ++i) {
        f.z64[i] = f.k64[i % 2];
        f.z256[i] = f.k256[i % 2];
    }
    FFastValid = true;
    return f;
}

quint64 TCRC::CRC(const AnsiString& text) { return CRCTableFast(text.data(), static_cast<std::size_t>(text.Length())); }

quint64 TCRC::CRC(const void* buffer, std::size_t len) { return CRCTableFast(buffer, len); }

quint64 TCRC::CRCTableFast(const void* buffer, std::size_t len) {
    // Widths that are not whole bytes, empty input and a null buffer are refused.
    if (FBitsNumber % 8 != 0 || len == 0 || !buffer) return Refuse();
    TableGenerate();
    StartValues();
    const unsigned shift = 64 - FBitsNumber;
    u64 r = FInitDirect;
    // The register is reflected into the bottom or shifted to the top to match the slice tables,
    // and moved back after.
    r = FReflectedBefore ? Reflect(r, FBitsNumber) : r << shift;
    r = FastUpdate(Fast(), r, static_cast<const u8*>(buffer), len);
    if (!FReflectedBefore) r >>= shift;
    // The reflected algorithm already yields a reflected register, so another reflection is needed
    // only when output and input reflection differ.
    return Finish(r, FReflectedAfter != FReflectedBefore);
}

quint64 TCRC::CRCTable(const void* buffer, std::size_t len) {
    // Unlike CRCTableFast, zero length is accepted.
    if (FBitsNumber % 8 != 0 || (!buffer && len)) return Refuse();
    TableGenerate();
    StartValues();
    const unsigned w = FBitsNumber;
    const u8* p = static_cast<const u8*>(buffer);
    u64 r = FInitNonDirect;
    if (FReflectedBefore) {
        r = Reflect(r, w);
        for (std::size_t i = 0; i < len; ++i) r = ((r >> 8) | (u64(p[i]) << (w - 8))) ^ FTable[r & 0xFF];
        // Flushes with width/8 zero bytes so the last message byte is fully reduced; width 32
        // needs 4.
        for (unsigned i = 0; i < w / 8; ++i) r = (r >> 8) ^ FTable[r & 0xFF];
    } else {
        for (std::size_t i = 0; i < len; ++i) r = ((r << 8) | p[i]) ^ FTable[(r >> (w - 8)) & 0xFF];
        for (unsigned i = 0; i < w / 8; ++i) r = (r << 8) ^ FTable[(r >> (w - 8)) & 0xFF];
    }
    return Finish(r, FReflectedAfter != FReflectedBefore);
}

quint64 TCRC::CRCBitByBit(const void* buffer, std::size_t len) {
    if (!buffer && len) return Refuse();
    StartValues();
    const u8* p = static_cast<const u8*>(buffer);
    u64 r = FInitNonDirect;
    for (std::size_t i = 0; i < len; ++i) {
        // Reflected input reverses each byte, so the register itself stays plain.
        const unsigned c = FReflectedBefore ? static_cast<unsigned>(Reflect(p[i], 8)) : p[i];
        for (unsigned j = 0x80; j; j >>= 1) {
            const u64 bit = r & FTopBit;
            r <<= 1;
            if (c & j) r |= 1;
            if (bit) r ^= FCRCPolyNom;
        }
    }
    // Appends width zero bits, the augmentation that the non-direct start value is made for.
    for (unsigned i = 0; i < FBitsNumber; ++i) {
        const u64 bit = r & FTopBit;
        r <<= 1;
        if (bit) r ^= FCRCPolyNom;
    }
    // The register is never reflected here, so only FReflectedAfter decides.
    return Finish(r, FReflectedAfter);
}

quint64 TCRC::CRCBitByBitFast(const void* buffer, std::size_t len) {
    if (len == 0 || !buffer) return Refuse();
    StartValues();
    const u8* p = static_cast<const u8*>(buffer);
    u64 r = FInitDirect;
    for (std::size_t i = 0; i < len; ++i) {
        const unsigned c = FReflectedBefore ? static_cast<unsigned>(Reflect(p[i], 8)) : p[i];
        for (unsigned j = 0x80; j; j >>= 1) {
            u64 bit = r & FTopBit;
            // The message bit is XORed into the top bit instead of shifted in at the bottom. This
            // removes the flush, which is why the direct start value is used.
            if (c & j) bit ^= FTopBit;
            r <<= 1;
            if (bit) r ^= FCRCPolyNom;
        }
    }
    return Finish(r, FReflectedAfter);
}

AnsiString TCRC::TabeleToAnsiString(int digits) const {
    // No entry needs more than 16 digits; a wider pad is capped so the text stays bounded.
    const int pad = digits < 0 ? 0 : (digits > 64 ? 64 : digits);
    std::string out;
    out.reserve(256 * (static_cast<std::size_t>(pad) + 24));
    char buf[96];
    for (int i = 0; i < 256; ++i) {
        if (i) out += ", ";
        const auto v = static_cast<unsigned long long>(FTable[static_cast<std::size_t>(i)]);
        // digits 0 prints decimal, and a negative value prints hex without padding since pad is
        // then 0. Digits 4 prints 0x07 as "0x0007".
        if (digits != 0)
            std::snprintf(buf, sizeof buf, "0x%0*llX", pad, v);
        else
            std::snprintf(buf, sizeof buf, "%llu", v);
        out += buf;
    }
    return AnsiString(std::move(out));
}

namespace Crc {

void Register() { RegisterComponents<TCRC>("Pelvane"); }

TKernel ActiveKernel() { return Kernel(); }

// An unsupported kernel leaves the current choice unchanged and returns false.
bool Use(TKernel kernel) {
    if (!Supported(kernel)) return false;
    gKernel.store(static_cast<int>(kernel), std::memory_order_relaxed);
    return true;
}

const char* KernelName(TKernel kernel) {
    switch (kernel) {
    case TKernel::Slicing: return "slicing-by-16";
    case TKernel::Clmul: return "pclmulqdq";
    case TKernel::Avx512: return "vpclmulqdq-avx512";
    }
    return "?";
}

}  // namespace Crc

}  // namespace lumora
