// The HEX loader on any bytes: nothing may crash or write outside the images, the images keep
// their devices' sizes, and a load that fails leaves the stored CRC as it was.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "avr/AvrIsp.h"

using namespace lumora;

namespace {
const char* const kDevices[] = {"ATMEGA8", "ATMEGA64", "ATMEGA128", "AT90S2313"};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::unique_ptr<TAvrIsp> isp = [] {
        setenv("LUMORA_CONFIG_DIR", QDir::tempPath().toLocal8Bit().constData(), 1);
        return std::make_unique<TAvrIsp>();
    }();
    static const std::string path = QDir::tempPath().toStdString() + "/fuzz_avrhex_" + std::to_string(getpid()) + ".hex";
    if (size < 1) return 0;
    const int device = data[0] & 3, target = (data[0] >> 2) % 3;
    isp->SetProcesor(kDevices[device]);
    {
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::WriteOnly)) return 0;
        f.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
    }
    const int flash = isp->GetFlash().Length(), eeprom = isp->GetEeprom().Length();
    const unsigned crc = isp->StoredCRC();
    const AnsiString name(path);
    const int r = target == 0 ? isp->ReadFlashHex(name) : target == 1 ? isp->ReadEepromHex(name) : isp->ReadHex(name);
    if (isp->GetFlash().Length() != flash || isp->GetEeprom().Length() != eeprom) std::abort();
    if (r != 0 && r != eLineChecksum && r != eBeyondMemory) std::abort();
    if (r != 0 && isp->StoredCRC() != crc) std::abort();
    if (r == 0 && isp->StoredCRC() != isp->GetCRC()) std::abort();
    return 0;
}
