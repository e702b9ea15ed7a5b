#pragma once
// TCRC: a CRC calculator for any width from 1 to 64 bits in the usual parametrised model (width,
// polynomial, start value, reflected input, reflected output, final XOR), with four algorithms
// that give the same result: bit by bit, bit by bit from the direct start value, table driven
// with augmentation, and table driven without it (the fast one).

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <memory>

#include "platform/AnsiString.h"
#include "platform/Component.h"

namespace lumora {

struct TCrcPreset;  // a parameter set the presets apply

class TCRC : public TComponent {
    Q_OBJECT
    Q_PROPERTY(unsigned int BitsNumber READ BitsNumber WRITE SetBits)
    Q_PROPERTY(quint64 CRCPolyNom READ CRCPolyNom WRITE SetPolynom)
    Q_PROPERTY(quint64 InitCRC READ InitCRC WRITE SetCrcInit)
    Q_PROPERTY(quint64 FinalXOR READ FinalXOR WRITE SetCrcXor)
    Q_PROPERTY(quint64 LastCRC READ LastCRC)
    Q_PROPERTY(bool Direct READ Direct WRITE SetDirect)
    Q_PROPERTY(bool ReflectedBefore READ ReflectedBefore WRITE SetReflectedBefore)
    Q_PROPERTY(bool ReflectedAfter READ ReflectedAfter WRITE SetReflectedAfter)
    Q_PROPERTY(bool Error READ Error)

public:
    explicit TCRC(TComponent* AOwner = nullptr);
    ~TCRC() override;

    unsigned int BitsNumber() const { return FBitsNumber; }
    quint64 CRCPolyNom() const { return FCRCPolyNom; }
    quint64 InitCRC() const { return FInitCRC; }
    quint64 FinalXOR() const { return FFinalXOR; }
    quint64 LastCRC() const { return FLastCRC; }
    bool Direct() const { return FDirect; }
    bool ReflectedBefore() const { return FReflectedBefore; }
    bool ReflectedAfter() const { return FReflectedAfter; }
    bool Error() const { return FError; }  // the last computation was refused

    // Writers. Out-of-range values are replaced silently: a width above 64 becomes 64 and 0
    // becomes 1; a polynomial, start value or final XOR with bits outside the width becomes 0
    // (also when a narrower width is set later, so that every register fits its width).
    void SetBits(unsigned int width);
    void SetPolynom(quint64 polynom);
    void SetCrcInit(quint64 value);
    void SetCrcXor(quint64 value);
    void SetDirect(bool direct);  // the property; SetDirect() below derives the start values
    void SetReflectedBefore(bool reflected);
    void SetReflectedAfter(bool reflected);

    // The lowest `bits` bits of `value` in reverse order; higher bits are dropped.
    static quint64 Reflect(quint64 value, unsigned int bits);

    // Derives the direct and the non-direct start value from InitCRC (and Direct).
    void SetDirect();
    // Builds the 256-entry table unless it is still valid for the current parameters.
    void TableGenerate();

    // Presets: each sets every parameter and builds the table.
    void SetCRC8();      // 8 bits, 0x07
    void SetCRC16();     // 16 bits, 0x8005, reflected
    void SetCRCCCITT();  // 16 bits, 0x1021, start 0xFFFF
    void SetCRC32();     // 32 bits, 0x04C11DB7, reflected, start and final XOR all ones

    // The fast table algorithm over the text's bytes or a buffer.
    quint64 CRC(const AnsiString& text);
    quint64 CRC(const void* buffer, std::size_t len);

    // The four algorithms. Each returns the CRC and keeps it in LastCRC, or returns 0 and sets
    // Error when it refuses: the table ones need a width that is a multiple of 8, CRCTableFast
    // and CRCBitByBitFast need at least one byte, and none accepts a null buffer with a length.
    quint64 CRCTableFast(const void* buffer, std::size_t len);
    quint64 CRCTable(const void* buffer, std::size_t len);
    quint64 CRCBitByBit(const void* buffer, std::size_t len);
    quint64 CRCBitByBitFast(const void* buffer, std::size_t len);

    // The table as it stands (not rebuilt first): "0x" and `digits` upper-case hexadecimal digits
    // per entry, or decimal when digits is 0; entries separated by ", ".
    AnsiString TabeleToAnsiString(int digits) const;

private:
    struct TFast;  // wide tables and folding constants of the fast path

    void ApplyPreset(const TCrcPreset& preset);
    quint64 Refuse();
    quint64 Finish(quint64 r, bool reflect);
    void Invalidate();
    void RecomputeMask();
    void StartValues();  // SetDirect() unless the start values still fit the parameters
    const TFast& Fast();

    unsigned int FBitsNumber = 16;
    quint64 FCRCPolyNom = 0;
    quint64 FInitCRC = 0;
    quint64 FFinalXOR = 0;
    quint64 FLastCRC = 0;
    bool FDirect = true;
    bool FReflectedBefore = false;
    bool FReflectedAfter = false;
    bool FError = false;

    std::array<quint64, 256> FTable{};
    quint64 FMask = 0;
    quint64 FTopBit = 0;
    quint64 FInitDirect = 0;
    quint64 FInitNonDirect = 0;
    bool FTableValid = false;
    bool FStartValid = false;
    std::unique_ptr<TFast> FFast;  // built on first use of the fast path after a change
    bool FFastValid = false;
};

namespace Crc {

// Puts TCRC on the palette page "Pelvane".
void Register();

// The kernel behind CRC() and CRCTableFast(). The best one the processor has is chosen at the
// first use; Use() switches to another (for comparisons and measurements) and returns false when
// the processor lacks it. All kernels give identical results.
enum class TKernel { Slicing, Clmul, Avx512 };
TKernel ActiveKernel();
bool Use(TKernel kernel);
const char* KernelName(TKernel kernel);

}  // namespace Crc

}  // namespace lumora
