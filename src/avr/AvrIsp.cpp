// TAvrIsp: state, error model, the link, the exchange primitives, identification, chip erase,
// dispatch and the programming job. The device families are in AvrFamilies.cpp, the files in
// AvrFiles.cpp, the windows in AvrWindows.cpp.
#include "avr/AvrIsp.h"

#include <array>

#include "avr/Avr910Protocol.h"
#include "avr/AvrOperation.h"
#include "avr/AvrWindows.h"
#include "platform/Application.h"
#include "platform/Palette.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "serial/LineCom.h"

namespace lumora {

namespace {

// Registry-style key under which the constructor keeps the two serial timeouts.
const char* const kSettingsKey = "SOFTWARE\\Torvane Product\\AvrIsp";

// The message table: entry n is the text of code 0x10000 + n; "" entries read "Błąd0x" + n.
const char* const kMessages[0x50] = {
    "Nie otrzymano potwierdzenia rozkazu",         // 00
    "Port szeregowy nieotwarty",                   // 01
    "Podłączono procesor inny niż wybrany",        // 02
    "Nie odczytano danych",                        // 03
    "Nieznany procesor",                           // 04
    "Nie można otworzy portu szeregowego",         // 05
    "Nie obsługiwany programator",                 // 06
    "Nie wybrano procesora",                       // 07
    "Brak programatora",                           // 08
    "Błąd weryfikacji Fuse",                       // 09
    "Błąd weryfikacji HighFuse",                   // 0A
    "Błąd weryfikacji Extended Fuse",              // 0B
    "Błąd weryfikacji Lock",                       // 0C
    "Nie znaleziono programatora",                 // 0D
    "Nieznany procesor lub zablokowany",           // 0E
    "",                                            // 0F
    "Błąd sumy kontrolnej linii",                  // 10
    "Dane nie mieszczą się w pamięci procesora",   // 11
    "Nie podano nazwy pliku (naciśnięto cancel)",  // 12
    "Plik nieistnieje",                            // 13
    "Błąd CRC",                                    // 14
    "Błąd Flash CRC",                              // 15
    "Błąd Eeprom CRC",                             // 16
    "Błąd odczytu pliku",                          // 17
    "", "", "", "", "", "", "", "",                // 18..1F
    "Podany obiekt nie może by typu Progress",     // 20
    "Naciśnięto Przerwij",                         // 21
    "Naciśnięto Anuluj",                           // 22
    "Funkcja niezaimplementowana",                 // 23
    "Programator zajęty inną operacją",            // 24: busy
};

// Reflected CRC-16, polynomial 0xA001.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
    // Builds the 256-entry table for a reflected CRC-16 by shifting each byte value right eight
    // times and folding in 0xA001 whenever the dropped bit was 1.
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001 : c >> 1;
        t[i] = static_cast<std::uint16_t>(c);
    }
    return t;
}
// Computed at compile time, so CRC16 needs no initialisation call before first use.
constexpr auto kCrcTable = MakeCrcTable();
// Worked check for i = 1: the value runs 0xA001, 0xF001, 0xD801, 0xCC01, 0xC601, 0xC301, 0xC181
// and finally 0xC0C1; a wrong shift or polynomial stops the build here.
static_assert(kCrcTable[1] == 0xC0C1);

}  // namespace

// ---- construction ----------------------------------------------------------------------------

TAvrIsp::TAvrIsp(TComponent* AOwner) : TComponent(AOwner) {
    // Sizes the flash and EEPROM buffers for a default device, so the HEX loader has a target size
    // even before any project is read.
    SetProcesor("ATMEGA8");
    FLastError = 0;
    TSettings settings(kSettingsKey);
    // A timeout already stored overrides the built-in default; a missing one is written with the
    // current default, so the value exists for the next start.
    for (auto [name, field] : {std::pair{"RSTimeOut", &FRSTimeOut}, std::pair{"RSProgTimeOut", &FRSProgTimeOut}}) {
        if (settings.ValueExists(name))
            *field = settings.ReadInteger(name, *field);
        else
            settings.WriteInteger(name, *field);
    }
}

// The progress, F and O windows go first; then the free-notification on the line port is dropped
// only while a port is still attached.
TAvrIsp::~TAvrIsp() {
    DeletePWindow();
    DeleteFWindow();
    DeleteOWindow();
    if (link_) RemoveFreeNotification(link_);
}

// The base class is notified first; clearing link_ afterwards makes every later use of the link
// see "no link" and return early instead of touching a freed object.
void TAvrIsp::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The line port is on its way out: its own destructor has closed the port already.
    if (Operation == opRemove && AComponent == link_) link_ = nullptr;
}

// ---- errors ----------------------------------------------------------------------------------

int TAvrIsp::Err(int code) {
    // Zero is never stored, so Err(0) leaves an earlier error in FLastError. OnError fires only
    // when the code differs from the last one: two eNoAck in a row raise one event.
    if (code == 0) return 0;
    if (code != FLastError && OnError) OnError(this);
    FLastError = code;
    return code;
}

// Ret is Err plus the auto-open cleanup, so even a successful Ret(0) closes the port when
// FAutoOpenProgramator is set.
int TAvrIsp::Ret(int code) {
    Err(code);
    // With depth_ = 2 (an operation nested in another), only closePending_ is set; with depth_ = 0
    // the port is closed at once.
    if (FAutoOpenProgramator) {
        // The port closes when the outermost operation returns, not under a routine still using it.
        if (depth_ > 0)
            closePending_ = true;
        else
            CloseProgramator();
    }
    return code;
}

// Reading with clear = true resets FLastError, so the next Err with the same code raises OnError
// again.
int TAvrIsp::GetLastError(bool clear) {
    const int e = FLastError;
    if (clear) FLastError = 0;
    return e;
}

AnsiString TAvrIsp::GetErrorName() { return GetErrorName(FLastError); }

// Codes are split into ranges: 1..0xFFFF name a verify mismatch at that byte address,
// 0x10000..0x1004F index kMessages, and the range above kVerifyFarBase + 0xFFFF carries addresses
// above 64 KiB.
AnsiString TAvrIsp::GetErrorName(int code) {
    if (code == 0) return "Operacja wykonana prawidłowo"_ansi;
    if (code >= 1 && code <= 0xFFFF) return "Błąd weryfikacji w bajcie "_ansi + IntToHex(code, 4);
    if (code >= 0x10000 && code <= 0x1004F) {
        // Table entries past 0x24 are null because the array is zero-filled beyond its
        // initialisers; both null and "" fall back to the numbered text, e.g. 0x1000F reads
        // "Błąd0x0F".
        const char* text = kMessages[code - 0x10000];
        if (!text || !*text) return "Błąd0x"_ansi + IntToHex(code - 0x10000, 2);
        return AnsiString::FromUtf8(text);
    }
    if (code > kVerifyFarBase + 0xFFFF && code <= kVerifyFarBase + 0xFFFFFF)
        return "Błąd weryfikacji w bajcie "_ansi + IntToHex(code - kVerifyFarBase, 4);
    return "Nieznany błąd"_ansi;
}

// ---- checksums -------------------------------------------------------------------------------

unsigned TAvrIsp::CRC16(const AnsiString& data, unsigned crc) {
    // Table-driven reflected CRC, one byte at a time, low byte first; there is no final XOR, and
    // an empty buffer returns the seed unchanged.
    for (char c : data.str()) crc = (crc >> 8) ^ kCrcTable[(crc ^ static_cast<unsigned char>(c)) & 0xFF];
    return crc;
}
unsigned TAvrIsp::GetFlashCRC() { return CRC16(flash_, 0xFFFF); }
unsigned TAvrIsp::GetEepromCRC() { return CRC16(eeprom_, 0xFFFF); }
// Seeds the EEPROM pass with the flash CRC, giving one checksum over flash followed by EEPROM.
// This is the value stored as "CRC" in project files and compared by Program.
unsigned TAvrIsp::GetCRC() { return CRC16(eeprom_, GetFlashCRC()); }

// ---- device ----------------------------------------------------------------------------------

const TAvrDevice* TAvrIsp::Selected() const { return FindAvrDevice(FProcessor); }

// The name is upper-cased before lookup. An unknown name keeps the old buffer lengths but still
// refills both buffers with 0xFF and resets all four fuse/lock bytes to 255, so any loaded image
// is lost either way.
void TAvrIsp::SetProcesor(AnsiString name) {
    FProcessor = name.UpperCase();
    const TAvrDevice* d = Selected();
    if (d) {
        flash_.SetLength(d->FlashBytes);
        eeprom_.SetLength(d->EepromBytes);
    }
    FLockBits = FFuseBits = FHighFuseBits = FExtendedFuseBits = 255;
    flash_ = AnsiString(std::string(static_cast<std::size_t>(flash_.Length()), '\xFF'));
    eeprom_ = AnsiString(std::string(static_cast<std::size_t>(eeprom_.Length()), '\xFF'));
    if (!d) Err(eUnknownChip);
}

// Empty when no device matches FProcessor; ChipErase treats that empty result as eNoProcessor.
AnsiString TAvrIsp::ProcID() {
    const TAvrDevice* d = Selected();
    return d ? avr910::SelectDevice(d->Code) : AnsiString();
}

// ---- the link --------------------------------------------------------------------------------

bool TAvrIsp::GetIsOpen() const { return link_ && link_->GetHandle() != 0; }

// Both senders report false when no line port is attached, not an error code.
bool TAvrIsp::Send(const AnsiString& bytes) { return link_ && link_->Write(bytes) != 0; }
bool TAvrIsp::SendChar(char c) { return link_ && link_->WriteChar(&c, 1); }

// Returns 0 without a link, which callers read as "nothing arrived".
int TAvrIsp::LinkReadChar(char* buffer, int count, bool exact) {
    if (!link_) return 0;
    TPumping p(*this);
    return link_->ReadChar(buffer, count, exact);
}

AnsiString TAvrIsp::LinkRead(int count, bool exact) {
    if (!link_) return AnsiString();
    TPumping p(*this);
    return link_->Read(count, exact);
}

void TAvrIsp::Pump() {
    TPumping p(*this);
    Application->ProcessMessages();
}

// Tries up to attempts reads, stopping early if the port closes, and returns the first non-empty
// reply. With attempts = 3 and pauseMs = 1 that is at most three reads and three 1 ms delays. An
// empty result means every try failed.
AnsiString TAvrIsp::ReadReply(int count, int attempts, bool exact, bool readChar, int pauseMs) {
    for (int i = 0; i < attempts && GetIsOpen(); ++i) {
        AnsiString got;
        if (readChar) {
            // The buffer is sized for count bytes and then cut to the number actually read, so a
            // short read yields a short string rather than trailing NULs.
            std::string buf(static_cast<std::size_t>(count), '\0');
            buf.resize(static_cast<std::size_t>(LinkReadChar(buf.data(), count, exact)));
            got = AnsiString(std::move(buf));
        } else {
            got = LinkRead(count, exact);
        }
        if (!got.IsEmpty()) return got;
        if (pauseMs > 0) Delay(pauseMs);
    }
    return AnsiString();
}

void TAvrIsp::Delay(int ms) { WaitFor(ms, false); }

// Without a link this uses Err, not Ret, so no close is attempted. A port that is already open
// returns 0 without being reconfigured.
int TAvrIsp::OpenProgramator() {
    if (!link_) return Err(eCannotOpen);
    if (GetIsOpen()) return 0;
    if (!link_->Open(portName_)) return Ret(eCannotOpen);
    link_->SetFBaudRate(baudRate_);
    link_->SetCharMode(true);
    return 0;
}

int TAvrIsp::CloseProgramator() {
    if (link_) link_->Close();
    return 0;
}

// A new line port replaces the old one only after the old port is closed and its notification
// removed. A null line keeps the current port, and with no port at all the call ends as success
// while FProgramatorFound stays false.
int TAvrIsp::InitProgramator(TLineCom* line) {
    TOp op(*this);
    if (op.Refused()) return eBusy;
    FProgramatorFound = false;
    if (line && line != link_) {
        if (link_) {
            CloseProgramator();
            RemoveFreeNotification(link_);
        }
        link_ = line;
        FreeNotification(link_);
    }
    if (!link_) return Ret(0);
    portName_ = link_->PortName();
    baudRate_ = link_->BaudRate();
    if (FProcessor.IsEmpty()) return Err(eNoProcessor);
    // The port is always reopened so that the remembered port name and baud rate, and char mode,
    // take effect.
    if (link_->GetHandle()) link_->Close();
    if (!link_->Open(portName_)) return Err(eCannotOpen);
    link_->SetFBaudRate(baudRate_);
    link_->SetCharMode(true);
    if (progressWindow_) progressWindow_->SetRange(3);

    AnsiString id;
    // Up to three identify requests are sent; the progress bar advances once per empty answer,
    // matching SetRange(3).
    for (int i = 1; i <= 3; ++i) {
        Send(avr910::Identify());
        id = LinkRead(7, true);
        if (!id.IsEmpty()) break;
        if (progressWindow_) progressWindow_->SetPosition(i);
        Delay(1);
    }
    // A reply shorter than seven bytes counts as no data; a full reply that differs from the
    // expected identity means another device is on the port.
    if (id.Length() < 7) return Ret(eNoData);
    if (!(id == avr910::kIdentity)) return Ret(eCannotOpen);

    Send(avr910::AutoIncrementQuery());
    AnsiString yes;
    for (int i = 0; i < 3 && yes.IsEmpty(); ++i) {
        yes = LinkRead(1, false);
        if (yes.IsEmpty()) Delay(1);
    }
    if (yes.IsEmpty()) return Ret(eNoData);
    if (!(yes == AnsiString(avr910::kAutoIncrement))) return Ret(eCannotOpen);

    // Selecting the device needs the acknowledge; only after it is the port closed and the
    // programmer marked found.
    AnsiString select = ProcID();
    if (WriteString(select)) return Ret(eNoAck);
    link_->Close();
    FProgramatorFound = true;
    return Ret(0);
}

int TAvrIsp::FindProgramator() {
    TOp op(*this);
    if (op.Refused()) return eBusy;
    if (!link_) return Err(eCannotOpen);
    if (GetIsOpen()) link_->Close();
    // present is a bit mask from a scan at 9600 baud: bit n - 1 stands for COMn, and only COM1 to
    // COM4 are tried.
    const int present = TLineCom::FindRS_Unit(9600, false);
    abort_ = false;
    CreatePWindow();
    TProgressScope window(*this);
    if (progressWindow_) {
        progressWindow_->SetRange(3);
        progressWindow_->SetPosition(0);
        progressWindow_->SetAbortEnabled(false);
    }
    for (int n = 1; n <= 4; ++n) {
        const AnsiString name = "COM" + IntToStr(n);
        // Progress is shown for every port name, including those the scan reported absent.
        Progress("Szukanie programatora " + name, 3);
        if (!(present & (1 << (n - 1)))) continue;
        link_->Close();
        link_->Open(name);
        // The first port that initialises wins, and its name is kept in portName_; when none does,
        // eProgrammerNotFound is recorded without the auto-close of Ret.
        if (InitProgramator(link_) == 0) {
            portName_ = name;
            return 0;
        }
    }
    return Err(eProgrammerNotFound);
}

// ---- exchange primitives ---------------------------------------------------------------------

int TAvrIsp::WriteString(AnsiString& command) {
    // Expects exactly one acknowledge byte; r[1] is the first character because AnsiString
    // indexing starts at 1.
    if (!GetIsOpen()) return Err(ePortClosed);
    Send(command);
    const AnsiString r = ReadReply(1, Attempts(FRSTimeOut, 30), true, true, 0);
    if (r.IsEmpty() || r[1] != avr910::kAck) return Err(eNoAck);
    return 0;
}

// The two reply bytes may come together: each is taken as soon as it is there (a read of exactly
// one byte would find two waiting and take neither).
int TAvrIsp::WriteString0(AnsiString& command) {
    if (!GetIsOpen()) return Err(ePortClosed);
    Send(command);
    const int attempts = Attempts(FRSTimeOut, 30);
    // The universal acknowledge must come first and the plain one second; a wrong byte in either
    // place fails the whole exchange.
    for (const char expected : {avr910::kUniAck, avr910::kAck}) {
        const AnsiString r = ReadReply(1, attempts, false, false, 1);
        if (r.IsEmpty() || r[1] != expected) return Err(eNoAck);
    }
    return 0;
}

// The same buffer receives the reply, so buffer[0] is overwritten by the acknowledge byte. The
// loop stops as soon as the port closes.
int TAvrIsp::WriteString_Prog(char* buffer, int count) {
    if (!GetIsOpen()) return Err(ePortClosed);
    link_->WriteChar(buffer, count);
    const int attempts = Attempts(FRSProgTimeOut, 50);
    for (int i = 0; i < attempts && GetIsOpen(); ++i)
        if (LinkReadChar(buffer, 1, true) == 1) return buffer[0] == avr910::kAck ? 0 : Err(eNoAck);
    return Err(eNoAck);
}

int TAvrIsp::WriteString0_Prog(char* buffer, int count) {
    if (!GetIsOpen()) return Err(ePortClosed);
    link_->WriteChar(buffer, count);
    const int attempts = Attempts(FRSProgTimeOut, 50);
    for (const char expected : {avr910::kUniAck, avr910::kAck}) {
        const AnsiString r = ReadReply(1, attempts, false, false, 0);
        if (r.IsEmpty()) return Err(eNoAck);
        // The received byte is stored before it is checked, so a caller can see what arrived in
        // place of the expected acknowledge.
        buffer[0] = r[1];
        if (r[1] != expected) return Err(eNoAck);
    }
    return 0;
}

// ---- identification --------------------------------------------------------------------------

AnsiString TAvrIsp::ReadProcesorID() {
    TOp op(*this);
    if (op.Refused()) return AnsiString();
    // Remembers whether the port was open on entry, so that a successful read closes only a port
    // this call opened.
    const bool wasOpen = GetIsOpen();
    if (!FProgramatorFound) {
        Ret(eNoProgrammer);
        return AnsiString();
    }
    if (FAutoOpenProgramator) OpenProgramator();
    if (!GetIsOpen()) {
        Ret(ePortClosed);
        return AnsiString();
    }
    AnsiString enter = avr910::EnterProgramming();
    if (WriteString(enter)) {
        Ret(eNoAck);
        return AnsiString();
    }
    // The three signature bytes are read after entering programming mode, and programming mode is
    // left before the result is returned.
    Send(avr910::ReadSignature());
    const AnsiString sig = ReadReply(3, Attempts(FRSTimeOut, 30), false, false, 1);
    // Anything but exactly three bytes counts as no data.
    if (sig.Length() != 3) {
        Ret(eNoData);
        return AnsiString();
    }
    AnsiString leave = avr910::LeaveProgramming();
    if (WriteString(leave)) {
        Ret(eNoAck);
        return AnsiString();
    }
    if (!wasOpen) CloseProgramator();
    return sig;
}

AnsiString TAvrIsp::ReadProcesor() {
    TOp op(*this);
    if (op.Refused()) return AnsiString();
    const AnsiString sig = ReadProcesorID();
    if (sig.IsEmpty()) return AnsiString();
    // This only closes the port under auto-open: Err(0) does not change FLastError.
    Ret(0);
    const TAvrDevice* d = FindAvrDeviceBySignature(sig);
    if (!d) {
        Ret(eUnknownChip);
        return AnsiString();
    }
    return d->Name;
}

int TAvrIsp::CheckProc() {
    TOp op(*this);
    if (op.Refused()) return eBusy;
    const AnsiString name = ReadProcesor();
    // Errors from the read are already in FLastError and are passed on unchanged; only a
    // successful read of a different chip name gives eOtherChip.
    if (name.IsEmpty()) return FLastError;
    if (name == FProcessor) return 0;
    return Err(eOtherChip);
}

// ---- chip erase and dispatch -----------------------------------------------------------------

int TAvrIsp::ChipErase() {
    TOp op(*this);
    if (op.Refused()) return eBusy;
    if (!FProgramatorFound) return Ret(eNoProgrammer);
    if (FAutoOpenProgramator) OpenProgramator();
    if (!GetIsOpen()) return Err(ePortClosed);
    AnsiString select = ProcID();
    if (select.IsEmpty()) return Ret(eNoProcessor);
    AnsiString enter = avr910::EnterProgramming(), erase = avr910::ChipErase(), leave = avr910::LeaveProgramming();
    // Select, enter and erase run in order and stop at the first missing acknowledge; the 1000 ms
    // wait lets the erase finish before programming mode is left.
    if (WriteString(select) || WriteString(enter) || WriteString(erase)) return Ret(eNoAck);
    Delay(1000);
    if (WriteString(leave)) return Ret(eNoAck);
    return 0;
}

// The shared preconditions for every device routine, checked in order: programmer found, port open
// (opened first under auto-open), device known. The routine receives the device that matches
// FProcessor.
int TAvrIsp::Dispatch(const std::function<int(const TAvrDevice&)>& routine) {
    TOp op(*this);
    if (op.Refused()) return eBusy;
    if (!FProgramatorFound) return Ret(eNoProgrammer);
    if (FAutoOpenProgramator) OpenProgramator();
    if (!GetIsOpen()) return Ret(ePortClosed);
    const TAvrDevice* d = Selected();
    if (!d) return Ret(eNoProcessor);
    return routine(*d);
}

int TAvrIsp::ReadFlash() { return Dispatch([&](const TAvrDevice& d) { return ReadFlashOf(d); }); }
int TAvrIsp::ProgFlash(bool verify, bool trim) { return Dispatch([&](const TAvrDevice& d) { return ProgFlashOf(d, verify, trim); }); }
int TAvrIsp::VerifyFlash(bool trim) { return Dispatch([&](const TAvrDevice& d) { return VerifyFlashOf(d, trim); }); }
// Passes address 0 and a null data pointer where the address form passes its caller's values.
int TAvrIsp::ReadEeprom() { return Dispatch([&](const TAvrDevice& d) { return ReadEepromOf(d, 0, nullptr); }); }
int TAvrIsp::ReadEeprom(int address, AnsiString& data) {
    return Dispatch([&](const TAvrDevice& d) { return ReadEepromOf(d, address, &data); });
}
int TAvrIsp::ProgEeprom(bool verify, bool trim) {
    return Dispatch([&](const TAvrDevice& d) { return ProgEepromOf(d, 0, nullptr, verify, trim); });
}
// data is taken by value and the lambda captures it by reference, which stays valid because
// Dispatch calls the routine before returning.
int TAvrIsp::ProgEeprom(int address, AnsiString data, bool verify) {
    return Dispatch([&](const TAvrDevice& d) { return ProgEepromOf(d, address, &data, verify, false); });
}
int TAvrIsp::VerifyEeprom(bool trim) { return Dispatch([&](const TAvrDevice& d) { return VerifyEepromOf(d, trim); }); }
int TAvrIsp::ReadLockFuse() { return Dispatch([&](const TAvrDevice& d) { return ReadLockFuseOf(d); }); }
int TAvrIsp::ProgLockFuse(bool verify) { return Dispatch([&](const TAvrDevice& d) { return ProgLockFuseOf(d, verify); }); }
int TAvrIsp::VerifyLockFuse() { return Dispatch([&](const TAvrDevice& d) { return VerifyLockFuseOf(d); }); }

// ---- the programming job ---------------------------------------------------------------------

int TAvrIsp::Program() {
    TOp op(*this);
    if (op.Refused()) return eBusy;
    const int error = mbOK | mbIconError | mbTopMost;
    // storedCrc_ is set by LoadHex and ReadProject, so a buffer changed since then is refused
    // before any device access.
    if (FVerifyCRCOption && GetCRC() != storedCrc_) {
        Ret(eCrc);
        Prompt().MessageBox("Niezgodne CRC bufora. \rZaładuj projekt powtórnie."_ansi, "Błąd"_ansi, error);
        return FLastError;
    }
    // A failed search leaves FProgramatorFound false, which the next check reports as
    // eProgrammerNotFound.
    if (!FProgramatorFound) FindProgramator();
    if (!FProgramatorFound) {
        Ret(eProgrammerNotFound);
        Prompt().MessageBox("Nieznaleziono programatora.", "Błąd"_ansi, error);
        return FLastError;
    }
    // An open failure is reported, not taken for success.
    if (OpenProgramator() != 0) {
        Prompt().MessageBox(GetErrorName(), "Błąd"_ansi, error);
        return FLastError;
    }
    // Stages are judged by FLastError, not by their return values, so it must start at zero;
    // clearing it also lets OnError fire again for a repeated code.
    FLastError = 0;
    struct TStage {
        bool TAvrIsp::*Option;
        std::function<int()> Run;
        const char* Caption;
    };
    const TStage stages[] = {
        {&TAvrIsp::FEraseOption, [&] { return ChipErase(); }, "Błąd podczas kasowania."},
        {&TAvrIsp::FProgramFlashOption, [&] { return ProgFlash(FVerifyFlashOption, true); }, "Błąd podczas programowania Flash."},
        {&TAvrIsp::FProgramEepromOption, [&] { return ProgEeprom(FVerifyEepromOption, false); }, "Błąd podczas programowania Eeprom."},
        {&TAvrIsp::FSecurityOption, [&] { return ProgLockFuse(FVerifySecurityOption); }, "Błąd podczas programowania zabezpieczeń."},
    };
    // Stages run in the fixed order erase, flash, EEPROM, lock/fuse, each skipped when its option
    // is off; the first stage that leaves an error stops the job with a message box captioned for
    // that stage.
    for (const TStage& s : stages) {
        if (!(this->*s.Option)) continue;
        s.Run();
        if (FLastError != 0) {
            Prompt().MessageBox(GetErrorName(), AnsiString::FromUtf8(s.Caption), error);
            return FLastError;
        }
    }
    if (FDisplayProgramOK) Prompt().MessageBox("Programowanie poprawne.", "OK", mbOK | mbIconInformation | mbTopMost);
    // Ret(0) closes the port under auto-open after the success message.
    return Ret(0);
}

namespace AvrIsp {
// Registers the component class on the named palette page.
void Register() { RegisterComponents<TAvrIsp>("Pelvane"); }
}  // namespace AvrIsp

}  // namespace lumora
