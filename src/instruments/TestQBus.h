#pragma once
// TTestQBus: talks through the tester to the device under test on its QBus. One step either
// writes the device's audio configuration, sounds a beep, or sets the cradle identifier and asks
// whether the device reports itself connected; or it reads the device's box identifier, software
// version or driver version, which its verdict compares with the expected value.

#include "testing/Test.h"

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace lumora {

class TTestQBus : public TTest {
    Q_OBJECT
    Q_PROPERTY(int Command READ Command WRITE SetCommand)
    Q_PROPERTY(bool RadioMuteOn READ RadioMuteOn WRITE SetRadioMuteOn)
    Q_PROPERTY(bool SpeakerOn READ SpeakerOn WRITE SetSpeakerOn)
    Q_PROPERTY(bool MicrophoneOn READ MicrophoneOn WRITE SetMicrophoneOn)
    Q_PROPERTY(bool EchoCancelerOn READ EchoCancelerOn WRITE SetEchoCancelerOn)
    Q_PROPERTY(bool NoiseReductionOn READ NoiseReductionOn WRITE SetNoiseReductionOn)
    Q_PROPERTY(bool AntiBrummFilterOn READ AntiBrummFilterOn WRITE SetAntiBrummFilterOn)
    Q_PROPERTY(bool SurroundingNoiseVolumeControlOn READ SurroundingNoiseVolumeControlOn WRITE
                   SetSurroundingNoiseVolumeControlOn)
    Q_PROPERTY(int SpeakerLevel READ SpeakerLevel WRITE SetSpeakerLevel)
    Q_PROPERTY(int MicrophoneLevel READ MicrophoneLevel WRITE SetMicrophoneLevel)
    Q_PROPERTY(int CradleID READ CradleID WRITE SetCradleID)
    Q_PROPERTY(int Beep READ Beep WRITE SetBeep)
    Q_PROPERTY(bool ConnectedSet READ ConnectedSet WRITE SetConnectedSet)
    Q_PROPERTY(bool ConnectedValue READ ConnectedValue)
    Q_PROPERTY(int BoxIDSet READ BoxIDSet WRITE SetBoxIDSet)
    Q_PROPERTY(int BoxIDValue READ BoxIDValue)
    Q_PROPERTY(int DrvVerSet READ DrvVerSet WRITE SetDrvVerSet)
    Q_PROPERTY(int DrvVerValue READ DrvVerValue)
    Q_PROPERTY(lumora::AnsiString SoftVerSet READ SoftVerSet WRITE SetSoftVerSet)
    Q_PROPERTY(lumora::AnsiString SoftVerValue READ SoftVerValue)

public:
    static constexpr int Code = 119;
    // The commands.
    enum { AudioSetting = 1, BeepCommand = 2, Connected = 3, BoxID = 4, SoftVersion = 5, DrvVersion = 6 };
    static constexpr int ConnectRetryMs = 500;   // before asking "#Q?" a second time
    static constexpr int SoftVersionWaitMs = 500;
    static constexpr int DrvVersionSendMs = 100;  // before "#QDV?"
    static constexpr int DrvVersionReadMs = 500;  // after it, before its reply is read
    explicit TTestQBus(TComponent* AOwner = nullptr);

    int Command() const { return FCommand; }
    void SetCommand(int v);  // 1..6
    bool RadioMuteOn() const { return FRadioMuteOn; }
    void SetRadioMuteOn(bool v) { FRadioMuteOn = v; }
    bool SpeakerOn() const { return FSpeakerOn; }
    void SetSpeakerOn(bool v) { FSpeakerOn = v; }
    bool MicrophoneOn() const { return FMicrophoneOn; }
    void SetMicrophoneOn(bool v) { FMicrophoneOn = v; }
    bool EchoCancelerOn() const { return FEchoCancelerOn; }
    void SetEchoCancelerOn(bool v) { FEchoCancelerOn = v; }
    bool NoiseReductionOn() const { return FNoiseReductionOn; }
    void SetNoiseReductionOn(bool v) { FNoiseReductionOn = v; }
    bool AntiBrummFilterOn() const { return FAntiBrummFilterOn; }
    void SetAntiBrummFilterOn(bool v) { FAntiBrummFilterOn = v; }
    bool SurroundingNoiseVolumeControlOn() const { return FSurroundingNoiseVolumeControlOn; }
    void SetSurroundingNoiseVolumeControlOn(bool v) { FSurroundingNoiseVolumeControlOn = v; }
    int SpeakerLevel() const { return FSpeakerLevel; }
    void SetSpeakerLevel(int v);  // -99..99
    int MicrophoneLevel() const { return FMicrophoneLevel; }
    void SetMicrophoneLevel(int v);  // -99..99
    int CradleID() const { return FCradleID; }
    void SetCradleID(int v);  // 0..255
    int Beep() const { return FBeep; }
    void SetBeep(int v);  // 0..255
    bool ConnectedSet() const { return FConnectedSet; }
    void SetConnectedSet(bool v) { FConnectedSet = v; }
    bool ConnectedValue() const { return FConnectedValue; }
    int BoxIDSet() const { return FBoxIDSet; }
    void SetBoxIDSet(int v);  // 0..255
    int BoxIDValue() const { return FBoxIDValue; }
    int DrvVerSet() const { return FDrvVerSet; }
    void SetDrvVerSet(int v);  // 0..255
    int DrvVerValue() const { return FDrvVerValue; }
    AnsiString SoftVerSet() const { return FSoftVerSet; }
    void SetSoftVerSet(const AnsiString& v) { FSoftVerSet = v; }
    AnsiString SoftVerValue() const { return FSoftVerValue; }

    // The audio flags byte: echo canceller bit 7, noise reduction 6, surrounding-noise volume
    // control 5, anti-brumm filter 4.
    int AudioFlags() const;
    // Keeps the printable characters without the space (codes 33..126).
    static AnsiString DeleteWhiteChar(const AnsiString& text);

    void FButton1(TObject* Sender) override;
    void FButton2(TObject* Sender) override;
    void FShow(TObject* Sender) override;
    bool Read(TLineCom* port) override;
    // Forgets the last run's values too: nothing of an earlier unit is shown or stored.
    bool Clear() override;
    bool OK() override;
    bool Save(TIniFileSA* ini, const AnsiString& section) override;
    bool Load(TIniFileSA* ini, const AnsiString& section) override;
    bool LoadTemplate(TIniFileSA* ini, const AnsiString& section) override;
    bool SaveTemplate(TIniFileSA* ini, const AnsiString& section) override;
    bool CreateForm(TForm* form) override;
    bool DestroyForm(TForm* form) override;

    // The editor's mode buttons: each shows its command's set of controls in "Setting:", filled
    // from the step.
    void _FFAS(TObject* Sender);
    void _FFB(TObject* Sender);
    void _FFC(TObject* Sender);
    void _FFBID(TObject* Sender);
    void _FFSV(TObject* Sender);
    void _FFDV(TObject* Sender);

    TTestQBus& operator=(const TTestQBus& other);
    void Assign(TPersistent* Source) override;

private:
    bool Exchange(TLineCom* port);
    bool AskConnected(TLineCom* port);
    bool Relayed(TLineCom* port, const AnsiString& line, const char* failure);
    // A relayed line the device did not answer as expected: the unit's failure (the line gone:
    // the station's).
    void NoDeviceAnswer(TLineCom* port, const AnsiString& line, const AnsiString& expected, const AnsiString& reply);
    bool WriteKeys(TIniFileSA* ini, const AnsiString& section, bool asTemplate);
    bool ReadKeys(TIniFileSA* ini, const AnsiString& section, bool asTemplate);
    // Shows the command's set in "Setting:" (the others hidden), filled from the step.
    void ShowSet(int command);

    int FCommand = 1;
    bool FRadioMuteOn = false, FSpeakerOn = false, FMicrophoneOn = false;
    bool FEchoCancelerOn = false, FNoiseReductionOn = false, FAntiBrummFilterOn = false;
    bool FSurroundingNoiseVolumeControlOn = false;
    int FSpeakerLevel = 0, FMicrophoneLevel = 0;
    int FCradleID = 0, FBeep = 0;
    bool FConnectedSet = true, FConnectedValue = false;
    int FBoxIDSet = 0, FBoxIDValue = 0;
    int FDrvVerSet = 0, FDrvVerValue = 0;
    AnsiString FSoftVerSet, FSoftVerValue;

    // The editor: the mode buttons, and in "Setting:" one set of controls per command, made
    // with the dialog; only the selected command's set is shown.
    QGroupBox *FModeGroup = nullptr, *FSettingGroup = nullptr;
    QRadioButton* FModes[6] = {};
    QWidget* FSets[6] = {};
    int FShownSet = 0;  // the command whose set is shown (0: none)
    QCheckBox* FChecks[7] = {};  // radio mute, speaker, microphone, echo, noise, surrounding, anti-brumm
    QSpinBox *FSpinSpeaker = nullptr, *FSpinMicrophone = nullptr, *FSpinBeep = nullptr, *FSpinCradle = nullptr;
    QCheckBox *FCheckConnected = nullptr, *FCheckConnectedValue = nullptr;
    QSpinBox *FSpinBoxID = nullptr, *FSpinBoxIDValue = nullptr, *FSpinDrvVer = nullptr, *FSpinDrvVerValue = nullptr;
    QPlainTextEdit *FMemoSet = nullptr, *FMemoValue = nullptr;
};

namespace TestQBus {
void Register();
}

}  // namespace lumora
