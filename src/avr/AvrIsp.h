#pragma once
// TAvrIsp: drives an AVR910 serial in-system programmer over a borrowed TLineCom (switched to
// character mode) for ten AVR device types. It keeps a flash and an EEPROM image, loaded from
// Intel HEX files or ".avr" project files, four lock/fuse bytes and the options of Program.
//
// Every operation returns an error code: 0 = success, 1..0xFFFF = the 1-based position of the
// first byte that failed verification, 0x10000 + n = entry n of the message table (TAvrError),
// kVerifyFarBase + position = a verification failure beyond position 0xFFFF. Every failure is also
// reported through Err/Ret, so LastError and OnError follow it. Nothing throws.
//
// Waits: each attempt of a reply wait is one read of the line port, which itself waits up to the
// port's TimeOut; RSTimeOut and RSProgTimeOut (settings store, section [AvrIsp]) are the numbers
// of attempts per reply, times 30 or 50. Transfer loops process window messages after each word
// or byte, so the progress window's "Przerwij" can stop them; an operation started from such a
// message while another one runs is refused with eBusy.

#include <QPointer>
#include <array>
#include <utility>
#include <cstdint>
#include <functional>

#include "avr/AvrDevices.h"
#include "platform/AnsiString.h"
#include "platform/Component.h"

class QDialog;

namespace lumora {

class TLineCom;
class TTimer;
class TIniFileSA;
class TAvrFuseWindow;
class TAvrOptionsWindow;
class TAvrProgressWindow;

enum TAvrError : int {
    eAvrOk = 0,
    eNoAck = 0x10000,               // a command was not acknowledged (or wrongly)
    ePortClosed = 0x10001,          // no open link
    eOtherChip = 0x10002,           // an ATmega routine found another chip than Processor
    eNoData = 0x10003,              // reply bytes did not arrive
    eUnknownChip = 0x10004,         // unknown device name or signature
    eCannotOpen = 0x10005,          // no link, the port does not open, or the programmer is not one
    eUnsupportedProgrammer = 0x10006,
    eNoProcessor = 0x10007,         // Processor is empty or none of the ten
    eNoProgrammer = 0x10008,        // no successful handshake yet
    eFuseVerify = 0x10009,
    eHighFuseVerify = 0x1000A,
    eExtFuseVerify = 0x1000B,
    eLockVerify = 0x1000C,
    eProgrammerNotFound = 0x1000D,  // no port answered
    eUnknownOrLocked = 0x1000E,     // an AT90S routine found another (or a locked) chip
    eLineChecksum = 0x10010,        // a HEX record is malformed or its checksum fails
    eBeyondMemory = 0x10011,        // HEX data beyond the image
    eNoFileName = 0x10012,          // file dialog cancelled
    eNoFile = 0x10013,              // file missing (or a project that cannot be written)
    eCrc = 0x10014,
    eFlashCrc = 0x10015,
    eEepromCrc = 0x10016,
    eFileRead = 0x10017,
    eNotProgress = 0x10020,
    eAborted = 0x10021,             // "Przerwij" pressed
    eCancelled = 0x10022,           // a modal window was cancelled
    eNotImplemented = 0x10023,      // writing HEX files
    eBusy = 0x10024,                // another operation of this programmer is running
};

// Verification failures at positions above 0xFFFF: kVerifyFarBase + position (the table's own
// range would otherwise read them as protocol errors).
inline constexpr int kVerifyFarBase = 0x01000000;

#define LUMORA_AVR_DEVICE_MEMBERS(S)                                   \
    int ReadFlash##S();                                                \
    int ProgFlash##S(bool verify, bool trim);                          \
    int VerifyFlash##S(bool trim);                                     \
    int ReadEeprom##S();                                               \
    int ReadEeprom##S(int address, AnsiString& data);                  \
    int ProgEeprom##S(bool verify, bool trim);                         \
    int ProgEeprom##S(int address, AnsiString data, bool verify);      \
    int VerifyEeprom##S(bool trim);                                    \
    int ReadLockFuse##S();                                             \
    int ProgLockFuse##S(bool verify);                                  \
    int VerifyLockFuse##S();                                           \
    void FuseShow##S();                                                \
    void UpdateFWindow##S();                                           \
    int ReadProject##S(TIniFileSA* ini);                               \
    int WriteProject##S(TIniFileSA* ini);

class TAvrIsp : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString ProjectFile READ QProjectFile WRITE SetQProjectFile)
    Q_PROPERTY(QString FlashFile READ QFlashFile WRITE SetQFlashFile)
    Q_PROPERTY(QString EepromFile READ QEepromFile WRITE SetQEepromFile)
    Q_PROPERTY(QString CurrentName READ QCurrentName WRITE SetQCurrentName)
    Q_PROPERTY(QString Processor READ QProcessor WRITE SetQProcessor)
    Q_PROPERTY(int LastError READ LastError)
    Q_PROPERTY(bool AutoOpenProgramator READ AutoOpenProgramator WRITE SetAutoOpenProgramator)
    Q_PROPERTY(bool AutoFindProgramator READ AutoFindProgramator WRITE SetAutoFindProgramator)
    Q_PROPERTY(bool DisplayProgramOK READ DisplayProgramOK WRITE SetDisplayProgramOK)
    Q_PROPERTY(bool InvertReset READ InvertReset WRITE SetInvertReset)
    Q_PROPERTY(bool EraseOption READ EraseOption WRITE SetEraseOption)
    Q_PROPERTY(bool ProgramFlashOption READ ProgramFlashOption WRITE SetProgramFlashOption)
    Q_PROPERTY(bool ProgramEepromOption READ ProgramEepromOption WRITE SetProgramEepromOption)
    Q_PROPERTY(bool VerifyFlashOption READ VerifyFlashOption WRITE SetVerifyFlashOption)
    Q_PROPERTY(bool VerifyEepromOption READ VerifyEepromOption WRITE SetVerifyEepromOption)
    Q_PROPERTY(bool SecurityOption READ SecurityOption WRITE SetSecurityOption)
    Q_PROPERTY(bool VerifySecurityOption READ VerifySecurityOption WRITE SetVerifySecurityOption)
    Q_PROPERTY(bool VerifyCRCOption READ VerifyCRCOption WRITE SetVerifyCRCOption)
    Q_PROPERTY(int LockBits READ GetLockBuf WRITE PutLockBuf)
    Q_PROPERTY(int FuseBits READ GetFuseBuf WRITE PutFuseBuf)
    Q_PROPERTY(int HighFuseBits READ GetHighFuseBuf WRITE PutHighFuseBuf)
    Q_PROPERTY(int ExtendedFuseBits READ GetExtFuseBuf WRITE PutExtFuseBuf)
    Q_PROPERTY(int RSTimeOut READ RSTimeOut WRITE SetRSTimeOut)
    Q_PROPERTY(int RSProgTimeOut READ RSProgTimeOut WRITE SetRSProgTimeOut)
    Q_PROPERTY(bool ProgramatorFound READ ProgramatorFound)
    Q_PROPERTY(bool IsOpen READ GetIsOpen)
    Q_PROPERTY(unsigned NumberOfGood READ NumberOfGood)
    Q_PROPERTY(unsigned NumberOfError READ NumberOfError)

public:
    explicit TAvrIsp(TComponent* AOwner = nullptr);
    ~TAvrIsp() override;

    // ---- events -----------------------------------------------------------------------------
    TNotifyEvent OnError;  // before LastError takes a new nonzero code
    // What the progress window shows, also when there is no window (a headless host): the
    // label, the bar's position and its maximum.
    std::function<void(const AnsiString& label, int position, int max)> OnProgress;
    // Kept for hosts that assign them; nothing raises them.
    TNotifyEvent OnLoadProject, OnLoadProgram, OnLoadFlash, OnLoadEeprom, OnProgramOK, OnProgramFlashOK,
        OnProgramEepromOK, OnProgramLockFuseOK;

    // ---- link and identification ------------------------------------------------------------
    int FindProgramator();
    int InitProgramator(TLineCom* line);
    int OpenProgramator();
    int CloseProgramator();
    bool GetIsOpen() const;
    TLineCom* Link() const { return link_; }

    // ---- device -----------------------------------------------------------------------------
    void SetProcesor(AnsiString name);
    AnsiString ProcID();
    AnsiString ReadProcesorID();
    AnsiString ReadProcesor();
    int CheckProc();

    // ---- memory operations (dispatchers) ----------------------------------------------------
    int ChipErase();
    int ReadFlash();
    int ProgFlash(bool verify, bool trim);
    int VerifyFlash(bool trim);
    int ReadEeprom();
    int ReadEeprom(int address, AnsiString& data);
    int ProgEeprom(bool verify, bool trim);
    int ProgEeprom(int address, AnsiString data, bool verify);
    int VerifyEeprom(bool trim);
    int ReadLockFuse();
    int ProgLockFuse(bool verify);
    int VerifyLockFuse();
    int Program();
    int DisplayOption();
    int DisplayLockFuse();

    // ---- exchange primitives ----------------------------------------------------------------
    int WriteString(AnsiString& command);
    int WriteString0(AnsiString& command);
    int WriteString_Prog(char* buffer, int count);
    int WriteString0_Prog(char* buffer, int count);
    void Delay(int ms);

    // ---- errors -----------------------------------------------------------------------------
    int Err(int code);
    int Ret(int code);
    int GetLastError(bool clear);
    AnsiString GetErrorName();
    static AnsiString GetErrorName(int code);

    // ---- images and checksums ---------------------------------------------------------------
    AnsiString& GetFlash() { return flash_; }
    AnsiString& GetEeprom() { return eeprom_; }
    static unsigned CRC16(const AnsiString& data, unsigned crc);
    unsigned GetFlashCRC();
    unsigned GetEepromCRC();
    unsigned GetCRC();
    int Calibration() const { return calibration_; }
    unsigned StoredCRC() const { return storedCrc_; }

    // ---- HEX and project files --------------------------------------------------------------
    int ReadFlashHex(AnsiString file);
    int ReadEepromHex(AnsiString file);
    int ReadHex(AnsiString file);
    int WriteFlashHex(AnsiString file);
    int WriteEepromHex(AnsiString file);
    int WriteHex(AnsiString file);
    int DecodeLine(AnsiString line, int target);
    int ReadProject(AnsiString file);
    int WriteProject(AnsiString file);
    // The "Device" file a project was loaded through ("" when it named "Flash"/"Eeprom"); saved back.
    AnsiString DeviceFile() const { return deviceFile_; }

    // ---- windows ----------------------------------------------------------------------------
    void CreateFWindow();
    void UpdateFWindow();
    void DeleteFWindow();
    void FFShow(TObject* Sender);
    void FFButton0(TObject* Sender);
    void FFButton1(TObject* Sender);
    void FFButton2(TObject* Sender);
    void FFButton3(TObject* Sender);
    void CreateOWindow();
    void UpdateOWindow() {}
    void DeleteOWindow();
    void FOShow(TObject*) {}
    void FOButton0(TObject* Sender);
    void FOButton1(TObject* Sender);
    void CreatePWindow();
    void UpdatePWindow() {}
    void DeletePWindow();
    void FPShow(TObject*) {}
    void FPButton(TObject* Sender);
    TAvrFuseWindow* FuseWindow() const;
    TAvrOptionsWindow* OptionsWindow() const;
    TAvrProgressWindow* ProgressWindow() const;
    bool AbortFlag() const { return abort_; }
    // Runs with every modal window of the programmer once it is up (tests and scripted hosts
    // answer it there). With none installed and no screen to show it on, a modal window is not
    // shown and answers Cancel: a headless run never waits for a person.
    static std::function<void(QDialog&)>& ModalDriver();

    // ---- per-device members: thin wrappers over the family routines ------------------------
    LUMORA_AVR_DEVICE_MEMBERS(ATM8)
    LUMORA_AVR_DEVICE_MEMBERS(ATM16)
    LUMORA_AVR_DEVICE_MEMBERS(ATM169)
    LUMORA_AVR_DEVICE_MEMBERS(ATM323)
    LUMORA_AVR_DEVICE_MEMBERS(ATM64)
    LUMORA_AVR_DEVICE_MEMBERS(ATM128)
    LUMORA_AVR_DEVICE_MEMBERS(AT90S2313)
    LUMORA_AVR_DEVICE_MEMBERS(AT90S4433)
    LUMORA_AVR_DEVICE_MEMBERS(AT90S8515)
    LUMORA_AVR_DEVICE_MEMBERS(AT90S8535)

    // ---- properties -------------------------------------------------------------------------
    AnsiString ProjectFile() const { return FProjectFile; }
    void SetProjectFile(const AnsiString& v) { FProjectFile = v; }
    AnsiString FlashFile() const { return FFlashFile; }
    void SetFlashFile(const AnsiString& v) { FFlashFile = v; }
    AnsiString EepromFile() const { return FEepromFile; }
    void SetEepromFile(const AnsiString& v) { FEepromFile = v; }
    AnsiString CurrentName() const { return FCurrentName; }
    void SetCurrentName(const AnsiString& v) { FCurrentName = v; }
    AnsiString Processor() const { return FProcessor; }
    int LastError() const { return FLastError; }
    bool AutoOpenProgramator() const { return FAutoOpenProgramator; }
    void SetAutoOpenProgramator(bool v) { FAutoOpenProgramator = v; }
    bool AutoFindProgramator() const { return FAutoFindProgramator; }
    void SetAutoFindProgramator(bool v) { FAutoFindProgramator = v; }
    bool DisplayProgramOK() const { return FDisplayProgramOK; }
    void SetDisplayProgramOK(bool v) { FDisplayProgramOK = v; }
    bool InvertReset() const { return FInvertReset; }
    void SetInvertReset(bool v) { FInvertReset = v; }
    bool EraseOption() const { return FEraseOption; }
    void SetEraseOption(bool v) { FEraseOption = v; }
    bool ProgramFlashOption() const { return FProgramFlashOption; }
    void SetProgramFlashOption(bool v) { FProgramFlashOption = v; }
    bool ProgramEepromOption() const { return FProgramEepromOption; }
    void SetProgramEepromOption(bool v) { FProgramEepromOption = v; }
    bool VerifyFlashOption() const { return FVerifyFlashOption; }
    void SetVerifyFlashOption(bool v) { FVerifyFlashOption = v; }
    bool VerifyEepromOption() const { return FVerifyEepromOption; }
    void SetVerifyEepromOption(bool v) { FVerifyEepromOption = v; }
    bool SecurityOption() const { return FSecurityOption; }
    void SetSecurityOption(bool v) { FSecurityOption = v; }
    bool VerifySecurityOption() const { return FVerifySecurityOption; }
    void SetVerifySecurityOption(bool v) { FVerifySecurityOption = v; }
    bool VerifyCRCOption() const { return FVerifyCRCOption; }
    void SetVerifyCRCOption(bool v) { FVerifyCRCOption = v; }
    int GetLockBuf() const { return FLockBits; }
    void PutLockBuf(int v) { FLockBits = ClampByte(v); }
    int GetFuseBuf() const { return FFuseBits; }
    void PutFuseBuf(int v) { FFuseBits = ClampByte(v); }
    int GetHighFuseBuf() const { return FHighFuseBits; }
    void PutHighFuseBuf(int v) { FHighFuseBits = ClampByte(v); }
    int GetExtFuseBuf() const { return FExtendedFuseBits; }
    void PutExtFuseBuf(int v) { FExtendedFuseBits = ClampByte(v); }
    TTimer* Timer() const { return FTimer; }
    void SetTimer(TTimer* t) { FTimer = t; }
    int RSTimeOut() const { return FRSTimeOut; }
    void SetRSTimeOut(int v) { FRSTimeOut = v; }
    int RSProgTimeOut() const { return FRSProgTimeOut; }
    void SetRSProgTimeOut(int v) { FRSProgTimeOut = v; }
    bool ProgramatorFound() const { return FProgramatorFound; }
    unsigned NumberOfGood() const { return FNumberOfGood; }
    unsigned NumberOfError() const { return FNumberOfError; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TAvrFuseWindow;
    friend class TAvrOptionsWindow;
    friend class TAvrProgressWindow;
    class TOp;
    class TPumping;
    class TProgressScope;

    static int ClampByte(int v) { return v > 255 ? 255 : (v < 0 ? 0 : v); }
    QString QProjectFile() const { return FProjectFile.ToQString(); }
    void SetQProjectFile(const QString& v) { FProjectFile = AnsiString::FromQString(v); }
    QString QFlashFile() const { return FFlashFile.ToQString(); }
    void SetQFlashFile(const QString& v) { FFlashFile = AnsiString::FromQString(v); }
    QString QEepromFile() const { return FEepromFile.ToQString(); }
    void SetQEepromFile(const QString& v) { FEepromFile = AnsiString::FromQString(v); }
    QString QCurrentName() const { return FCurrentName.ToQString(); }
    void SetQCurrentName(const QString& v) { FCurrentName = AnsiString::FromQString(v); }
    QString QProcessor() const { return FProcessor.ToQString(); }
    void SetQProcessor(const QString& v) { SetProcesor(AnsiString::FromQString(v)); }

    // Attempts of a reply wait: a stored factor of 0 or less still gives one.
    static int Attempts(int factor, int per) { return factor > 0 ? factor * per : 1; }
    // One read of the link (the line port may process window messages meanwhile).
    int LinkReadChar(char* buffer, int count, bool exact);
    AnsiString LinkRead(int count, bool exact);
    // Waits for a reply of `count` bytes with up to `attempts` reads.
    AnsiString ReadReply(int count, int attempts, bool exact, bool readChar, int pauseMs);
    bool Send(const AnsiString& bytes);
    bool SendChar(char c);
    void Pump();  // window messages during a transfer
    int Verified(int position) const { return position <= 0xFFFF ? position : kVerifyFarBase + position; }

    // Progress window pieces used by the routines (all do nothing without the window).
    void Progress(const AnsiString& label, int max, int min = 0);
    void ProgressAt(int position);
    AnsiString progressLabel_;
    int progressMax_ = 0;

    // Family routines, by row.
    const TAvrDevice* Selected() const;
    int Dispatch(const std::function<int(const TAvrDevice&)>& routine);
    int ReadFlashOf(const TAvrDevice& d);
    int ProgFlashOf(const TAvrDevice& d, bool verify, bool trim);
    int VerifyFlashOf(const TAvrDevice& d, bool trim);
    int ReadEepromOf(const TAvrDevice& d, int address, AnsiString* data);
    int ProgEepromOf(const TAvrDevice& d, int address, const AnsiString* data, bool verify, bool trim);
    int VerifyEepromOf(const TAvrDevice& d, bool trim);
    int ReadLockFuseOf(const TAvrDevice& d);
    int ProgLockFuseOf(const TAvrDevice& d, bool verify);
    int VerifyLockFuseOf(const TAvrDevice& d);
    void FuseShowOf(const TAvrDevice& d);
    void UpdateFWindowOf(const TAvrDevice& d);
    int ReadProjectOf(const TAvrDevice& d, TIniFileSA* ini);
    int WriteProjectOf(const TAvrDevice& d, TIniFileSA* ini);
    // Pieces of the routines.
    int FrameStart(const TAvrDevice& d, const AnsiString& label, int begin, int end);
    int LeaveProgramming(bool ret = false);
    int SelectAndEnter();
    struct TSpan {  // 1-based positions of a transfer
        int Begin = 1;
        int End = 0;
    };
    TSpan FlashVerifySpan(const TAvrDevice& d, bool trim) const;
    AnsiString ReadUnit(const TAvrDevice& d, char command, int n, int position, int attempts);
    void TakeFuseBoxes();
    int FlashWordLoop(const TAvrDevice& d, int begin, int end, bool verify, bool viaRet);
    int EepromByteLoop(const TAvrDevice& d, int begin, int end, AnsiString* image, bool verify, bool viaRet, bool& missing);
    int ReadUniversal(const std::uint8_t* cmd, int& value, int pauseMs = 0, int dataPauseMs = 0);
    int WriteUniversal(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4);
    int MegaFuseSequence(const TAvrDevice& d);
    int ClassicLockFromSignature(int& lock);
    int ClassicTextLockFuse(const TAvrDevice& d, bool compare);
    int VerifyRangeEnd(const AnsiString& image, bool trim, bool roundEven) const;
    int LoadHex(AnsiString file, int target, const char* title);
    static const std::array<std::pair<const char*, bool TAvrIsp::*>, 8>& OptionKeys();
    AnsiString ChooseFile(const AnsiString& file, bool save, bool project, const char* title, bool& cancelled);

    // Published state.
    AnsiString FProjectFile, FFlashFile, FEepromFile, FCurrentName;
    AnsiString FProcessor = "ATMEGA8";
    int FLastError = 0;
    bool FAutoOpenProgramator = false;
    bool FAutoFindProgramator = false;
    bool FDisplayProgramOK = true;
    bool FInvertReset = false;
    bool FEraseOption = false, FProgramFlashOption = false, FProgramEepromOption = false, FVerifyFlashOption = false,
         FVerifyEepromOption = false, FSecurityOption = false, FVerifySecurityOption = false, FVerifyCRCOption = false;
    int FLockBits = 255, FFuseBits = 255, FHighFuseBits = 255, FExtendedFuseBits = 255;
    TTimer* FTimer = nullptr;
    int FRSTimeOut = 10;
    int FRSProgTimeOut = 10;
    bool FProgramatorFound = false;
    unsigned FNumberOfGood = 0, FNumberOfError = 0;

    // Further state.
    AnsiString flash_, eeprom_;
    int calibration_ = 255;
    TLineCom* link_ = nullptr;
    AnsiString portName_;
    int baudRate_ = 38400;
    long long hexOffset_ = 0;
    unsigned storedCrc_ = 0;
    AnsiString deviceFile_;
    bool abort_ = false;
    int depth_ = 0;          // public operations running (nested calls count)
    int pumping_ = 0;        // inside window-message processing started by an operation
    bool closePending_ = false;
    QPointer<TAvrFuseWindow> fuseWindow_;
    QPointer<TAvrOptionsWindow> optionsWindow_;
    QPointer<TAvrProgressWindow> progressWindow_;
};

namespace AvrIsp {
void Register();
}

}  // namespace lumora
