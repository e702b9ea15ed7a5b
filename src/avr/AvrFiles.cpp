// Intel HEX files and ".avr" project files.
//
// HEX: lines end in CR LF or LF; empty lines are skipped; a last fragment shorter than three
// characters ends the file. A record is refused with eLineChecksum when a character is not a
// hexadecimal digit, when it is shorter than its count says, when its checksum fails, or when an
// address record carries fewer than two data bytes; data that would land beyond the target is
// eBeyondMemory (offsets are 64-bit: no record can wrap around into the image). Records after
// the end-of-file record are still applied and unknown record types are ignored, as the stations'
// files have always been read.
#include <QFile>
#include <array>
#include <utility>
#include <QFileInfo>

#include "avr/AvrIsp.h"
#include "avr/AvrOperation.h"
#include "inifile/Inifilesa.h"
#include "platform/Prompt.h"

namespace lumora {

namespace {

const char* const kGeneral = "General";
const char* const kHexFilter = "HEX files (*.hex)|*.HEX|All files (*.*)|*.*";
const char* const kAvrFilter = "AVR files (*.avr)|*.AVR|All files (*.*)|*.*";

enum TTarget { tFlash = 0, tEeprom = 1, tBoth = 2 };

// The name after the last directory separator, '/' or '\' (projects made on other stations).
AnsiString FileNameOf(const AnsiString& path) {
    const std::string& s = path.str();
    const auto cut = s.find_last_of("/\\");
    return AnsiString(cut == std::string::npos ? s : s.substr(cut + 1));
}

// The whole name: one with a NUL byte in it names no file.
QString Local(const AnsiString& path) { return QString::fromLocal8Bit(path.data(), path.Length()); }
bool Exists(const AnsiString& path) { return !path.IsEmpty() && QFileInfo(Local(path)).isFile(); }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "ABCD" -> 0xABCD: the first two bytes the digits give, high byte first; "0" -> 0. Anything
// that is not hexadecimal gives -1, which no CRC equals.
long CrcKey(const AnsiString& text) {
    const std::string& s = text.str();
    if (s.empty()) return -1;
    long v = 0;
    const std::size_t n = std::min<std::size_t>(s.size(), 4);
    for (std::size_t i = 0; i < n; ++i) {
        const int d = HexDigit(s[i]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

}  // namespace

// The options of the project file, in file order (not the order of the properties).
const std::array<std::pair<const char*, bool TAvrIsp::*>, 8>& TAvrIsp::OptionKeys() {
    static const std::array<std::pair<const char*, bool TAvrIsp::*>, 8> keys{{{"Erase", &TAvrIsp::FEraseOption},
                                                                             {"ProgramFlash", &TAvrIsp::FProgramFlashOption},
                                                                             {"VerifyFlash", &TAvrIsp::FVerifyFlashOption},
                                                                             {"ProgramEeprom", &TAvrIsp::FProgramEepromOption},
                                                                             {"VerifyEeprom", &TAvrIsp::FVerifyEepromOption},
                                                                             {"Security", &TAvrIsp::FSecurityOption},
                                                                             {"VerifySecurity", &TAvrIsp::FVerifySecurityOption},
                                                                             {"VerifyCRC", &TAvrIsp::FVerifyCRCOption}}};
    return keys;
}

AnsiString TAvrIsp::ChooseFile(const AnsiString& file, bool save, bool project, const char* title, bool& cancelled) {
    cancelled = false;
    if (!file.IsEmpty()) return file;
    TFileDialogOptions o;
    o.Title = title;
    o.Filter = project ? kAvrFilter : kHexFilter;
    if (save) o.DefaultExt = "AVR";
    const auto chosen = save ? Prompt().SaveFileName(o) : Prompt().OpenFileName(o);
    if (!chosen || chosen->IsEmpty()) {
        cancelled = true;
        return AnsiString();
    }
    return *chosen;
}

// ---- HEX -------------------------------------------------------------------------------------

int TAvrIsp::DecodeLine(AnsiString line, int target) {
    std::string s = line.str();
    if (!s.empty() && s[0] == ':') s.erase(0, 1);
    if (s.size() % 2) s.pop_back();
    std::vector<unsigned> b;
    b.reserve(s.size() / 2);
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return Ret(eLineChecksum);
        b.push_back(static_cast<unsigned>(hi * 16 + lo));
    }
    if (b.size() < 5) return Ret(eLineChecksum);
    unsigned sum = 0;
    for (unsigned v : b) sum += v;
    if (sum & 0xFF) return Ret(eLineChecksum);
    const unsigned count = b[0];
    if (b.size() < count + 5) return Ret(eLineChecksum);
    switch (b[3]) {
        case 0x00: {
            const long long address = b[1] * 256 + b[2];
            const long long flashLen = flash_.Length(), eepromLen = eeprom_.Length();
            const long long size = target == tFlash ? flashLen : target == tEeprom ? eepromLen : flashLen + eepromLen;
            if (size < hexOffset_ + address + count) return Ret(eBeyondMemory);
            for (unsigned k = 1; k <= count; ++k) {
                const long long pos = hexOffset_ + address + k;
                const char v = static_cast<char>(b[3 + k]);
                if (target == tEeprom)
                    eeprom_[static_cast<int>(pos)] = v;
                else if (pos <= flashLen)
                    flash_[static_cast<int>(pos)] = v;
                else
                    eeprom_[static_cast<int>(pos - flashLen)] = v;
            }
            break;
        }
        case 0x02:
        case 0x04:
            if (count < 2) return Ret(eLineChecksum);
            hexOffset_ = static_cast<long long>(b[4] * 256 + b[5]) * (b[3] == 0x02 ? 16 : 65536);
            break;
        default:
            break;  // end of file, start addresses and unknown types change nothing
    }
    return 0;
}

int TAvrIsp::LoadHex(AnsiString file, int target, const char* title) {
    TOp op(*this);
    if (op.Refused()) return eBusy;
    if (FProcessor.IsEmpty()) return Ret(eNoProcessor);
    bool cancelled = false;
    const AnsiString path = ChooseFile(file, false, false, title, cancelled);
    if (cancelled) return Ret(eNoFileName);
    hexOffset_ = 0;
    if (target == tFlash) FFlashFile = FileNameOf(path);
    if (target == tEeprom) FEepromFile = FileNameOf(path);
    QFile f(Local(path));
    if (!QFileInfo(f).isFile() || !f.open(QIODevice::ReadOnly)) return Ret(eNoFile);
    if (target != tEeprom) flash_ = AnsiString(std::string(static_cast<std::size_t>(flash_.Length()), '\xFF'));
    if (target != tFlash) eeprom_ = AnsiString(std::string(static_cast<std::size_t>(eeprom_.Length()), '\xFF'));
    const QByteArray bytes = f.readAll();
    if (bytes.size() < f.size()) return Ret(eFileRead);
    FCurrentName = AnsiString::FromQString(QFileInfo(f).absoluteFilePath());

    std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        const bool last = lf == std::string_view::npos;
        text = last ? std::string_view() : text.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (last && line.size() < 3) break;
        // A failed load keeps the stored CRC: a half-loaded image never passes the CRC check.
        if (const int r = DecodeLine(AnsiString(line), target)) return Ret(r);
    }
    storedCrc_ = GetCRC();
    return 0;
}

int TAvrIsp::ReadFlashHex(AnsiString file) { return LoadHex(file, tFlash, "Read Flash HEX file"); }
int TAvrIsp::ReadEepromHex(AnsiString file) { return LoadHex(file, tEeprom, "Read Eeprom HEX file"); }
int TAvrIsp::ReadHex(AnsiString file) { return LoadHex(file, tBoth, "Read Device HEX file"); }
int TAvrIsp::WriteFlashHex(AnsiString) { return eNotImplemented; }
int TAvrIsp::WriteEepromHex(AnsiString) { return eNotImplemented; }
int TAvrIsp::WriteHex(AnsiString) { return eNotImplemented; }

// ---- projects --------------------------------------------------------------------------------

int TAvrIsp::ReadProject(AnsiString file) {
    TOp op(*this);
    if (op.Refused()) return eBusy;
    bool cancelled = false;
    const AnsiString path = ChooseFile(file, false, true, "Read AVR projekt file", cancelled);
    if (cancelled) return Ret(eNoFileName);
    // The INI store would take a missing file for an empty project.
    if (!Exists(path)) return Ret(eNoFile);
    TIniFileSA ini(path);
    FProjectFile = FileNameOf(path);
    GetLastError(true);
    const AnsiString dir = AnsiString(path.str().substr(0, path.Length() - FProjectFile.Length()));

    SetProcesor(ini.ReadString(kGeneral, "Procesor", ""));
    const TAvrDevice* d = Selected();
    if (!d) return Ret(FLastError);

    // A HEX name is looked for as it stands, then in the project's folder.
    const auto resolve = [&](const AnsiString& name) -> AnsiString {
        if (Exists(name)) return name;
        if (Exists(dir + name)) return dir + name;
        if (Exists(dir + FileNameOf(name))) return dir + FileNameOf(name);
        return AnsiString();
    };
    // The names describe this project only: one loaded before it must not leave its files here
    // to be saved with this one.
    deviceFile_ = FFlashFile = FEepromFile = AnsiString();
    const AnsiString device = ini.ReadString(kGeneral, "Device", "");
    if (device.IsEmpty()) {
        const AnsiString flash = ini.ReadString(kGeneral, "Flash", "");
        const AnsiString flashPath = resolve(flash);
        if (flashPath.IsEmpty()) return Ret(eNoFile);
        FFlashFile = flash;
        if (const int r = ReadFlashHex(flashPath)) return r;
        const AnsiString eeprom = ini.ReadString(kGeneral, "Eeprom", "");
        if (!eeprom.IsEmpty()) {
            const AnsiString eepromPath = resolve(eeprom);
            if (eepromPath.IsEmpty()) return Ret(eNoFile);
            FEepromFile = eeprom;
            if (const int r = ReadEepromHex(eepromPath)) return Ret(r);
        }
    } else {
        const AnsiString devicePath = resolve(device);
        if (devicePath.IsEmpty()) return Ret(eNoFile);
        if (const int r = ReadHex(devicePath)) return Ret(r);
        deviceFile_ = device;
    }

    for (const auto& [key, field] : OptionKeys()) this->*field = ini.ReadBool(kGeneral, key, false);
    FCurrentName = ini.ReadString(kGeneral, "Name", "Brak nazwy");
    ReadProjectOf(*d, &ini);

    storedCrc_ = static_cast<unsigned>(CrcKey(ini.ReadString(kGeneral, "CRC", "0")));
    if (static_cast<long>(GetCRC()) != CrcKey(ini.ReadString(kGeneral, "CRC", "0"))) return Ret(eCrc);
    if (static_cast<long>(GetFlashCRC()) != CrcKey(ini.ReadString(kGeneral, "FlashCRC", "0"))) return Ret(eFlashCrc);
    if (static_cast<long>(GetEepromCRC()) != CrcKey(ini.ReadString(kGeneral, "EepromCRC", "0"))) return Ret(eEepromCrc);
    return FLastError;
}

int TAvrIsp::WriteProject(AnsiString file) {
    TOp op(*this);
    if (op.Refused()) return eBusy;
    bool cancelled = false;
    const AnsiString path = ChooseFile(file, true, true, "Write AVR projekt file", cancelled);
    if (cancelled) return Ret(eNoFileName);
    TIniFileSA ini(path);
    FCurrentName = InputBox("Opis projektu...", "Podaj opis projektu", FCurrentName);

    const bool viaDevice = !deviceFile_.IsEmpty();
    ini.WriteString(kGeneral, "Procesor", FProcessor);
    ini.WriteString(kGeneral, "Device", deviceFile_);
    ini.WriteString(kGeneral, "Flash", viaDevice ? AnsiString() : FileNameOf(FFlashFile));
    ini.WriteString(kGeneral, "Eeprom", viaDevice ? AnsiString() : FileNameOf(FEepromFile));
    ini.WriteString(kGeneral, "CRC", IntToHex(GetCRC(), 4));
    ini.WriteString(kGeneral, "FlashCRC", IntToHex(GetFlashCRC(), 4));
    ini.WriteString(kGeneral, "EepromCRC", IntToHex(GetEepromCRC(), 4));
    for (const auto& [key, field] : OptionKeys()) ini.WriteBool(kGeneral, key, this->*field);
    ini.WriteString(kGeneral, "Name", FCurrentName);

    const TAvrDevice* d = Selected();
    const int r = d ? WriteProjectOf(*d, &ini) : Err(eNoProcessor);
    // A project that cannot be written is reported, not taken for saved.
    if (!ini.UpdateFile()) return Ret(eNoFile);
    return r;
}

int TAvrIsp::ReadProjectOf(const TAvrDevice& d, TIniFileSA* ini) {
    int* bytes[4] = {&FLockBits, &FFuseBits, &FHighFuseBits, &FExtendedFuseBits};
    for (int i = 0; i < 4; ++i) {
        const TAvrKeySection& s = d.Keys[i];
        if (!s.Name) continue;
        int v = 0xFF;
        for (int k = 0; k < 8; ++k) {
            const TAvrBitKey& key = s.Bits[k];
            if (key.Key && (key.AlwaysSet || ini->ReadBool(s.Name, key.Key, false))) v &= ~(1 << k);
        }
        *bytes[i] = v;
    }
    return 0;
}

int TAvrIsp::WriteProjectOf(const TAvrDevice& d, TIniFileSA* ini) {
    const int bytes[4] = {FLockBits, FFuseBits, FHighFuseBits, FExtendedFuseBits};
    for (int i = 0; i < 4; ++i) {
        const TAvrKeySection& s = d.Keys[i];
        if (!s.Name) continue;
        for (int k = 0; k < 8; ++k) {
            const TAvrBitKey& key = s.Bits[k];
            if (key.Key) ini->WriteString(s.Name, key.Key, key.AlwaysSet || !(bytes[i] & (1 << k)) ? "1" : "0");
        }
    }
    return 0;
}

}  // namespace lumora
