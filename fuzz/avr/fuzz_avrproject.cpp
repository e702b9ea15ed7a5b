// The ".avr" project reader on any bytes (with a HEX file beside it): nothing may crash, the
// result is one of the loader's codes, and a project that loaded saves and loads again with
// the same images, options and lock/fuse bytes.
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "avr/AvrIsp.h"

using namespace lumora;

namespace {
void Write(const std::string& path, const char* bytes, std::size_t n) {
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::WriteOnly)) f.write(bytes, static_cast<qint64>(n));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = [] {
        const std::string d = QDir::tempPath().toStdString() + "/fuzz_avrproject_" + std::to_string(getpid());
        QDir().mkpath(QString::fromStdString(d));
        setenv("LUMORA_CONFIG_DIR", d.c_str(), 1);
        const char hex[] = ":040000000C942A0032\r\n:00000001FF\r\n";
        Write(d + "/main.hex", hex, sizeof hex - 1);
        return d;
    }();
    static std::unique_ptr<TAvrIsp> isp = std::make_unique<TAvrIsp>();
    static std::unique_ptr<TAvrIsp> again = std::make_unique<TAvrIsp>();
    Write(dir + "/job.avr", reinterpret_cast<const char*>(data), size);
    const int r = isp->ReadProject((dir + "/job.avr").c_str());
    static const int codes[] = {0, eNoFile, eUnknownChip, eCrc, eFlashCrc, eEepromCrc, eLineChecksum, eBeyondMemory, eFileRead};
    bool known = false;
    for (int c : codes) known = known || c == r;
    if (!known) std::abort();
    if (r != 0) return 0;
    if (isp->WriteProject((dir + "/again.avr").c_str()) != 0) std::abort();
    if (again->ReadProject((dir + "/again.avr").c_str()) != 0) std::abort();
    if (!(again->GetFlash() == isp->GetFlash()) || !(again->GetEeprom() == isp->GetEeprom()) ||
        again->GetLockBuf() != isp->GetLockBuf() || again->GetFuseBuf() != isp->GetFuseBuf() ||
        again->GetHighFuseBuf() != isp->GetHighFuseBuf() || again->GetExtFuseBuf() != isp->GetExtFuseBuf() ||
        again->EraseOption() != isp->EraseOption() || again->VerifyCRCOption() != isp->VerifyCRCOption())
        std::abort();
    return 0;
}
