/*
 * Implements a step that sends one of six QBus commands through the tester, picked by FCommand in
 * 1..6: audio settings, a beep, a connection check with a cradle ID, and reads of the box ID, the
 * software version and the driver version. Read runs Exchange, which sends the command's lines and
 * stores any value that comes back in the matching ...Value field. OK then compares that value
 * with its ...Set field for the four read commands. A missing or wrong answer counts as the unit's
 * failure, except a silent connection query, which counts as the station's. WriteKeys and ReadKeys
 * share one ini layout for runs and templates. The editor keeps one panel per mode, filled from
 * the fields on display and read back on confirmation.
 */
#include "instruments/TestQBus.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "inifile/Inifilesa.h"
#include "platform/Forms.h"
#include "serial/LineCom.h"
#include "testing/StepKit.h"
#include "testing/TesterProtocol.h"

namespace lumora {

using namespace stepkit;

namespace {
// Both bounds are inclusive: Clamp(300, 0, 255) gives 255 and Clamp(-5, 0, 255) gives 0.
int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The mode buttons' captions and the default display titles, by command.
const char* const kModeCaptions[] = {"AudioSetting", "Beep", "Connected?", "Box ID?", "Soft Version?", "Drv Version?"};
// Indexed by command minus 1, in the same order as kModeCaptions and the handler table in
// CreateForm.
const char* const kTitles[] = {"-AudioSetting", "-Beep", "-Connected?", "-Box ID?", "-Software Version?", "-Driver Version?"};

// The audio check boxes: caption, y, the property.
struct TAudioCheck {
    // Caption is the text shown, Top the y inside the audio panel, and Name the object name, which
    // is also the setting's ini key.
    const char* Caption;
    int Top;
    const char* Name;
};
}  // namespace

TTestQBus::TTestQBus(TComponent* AOwner) : TTest(AOwner) {
    SetIdentyfikator(Code);
    FIndicatorName = "-Tester";
    FDescription = "-Komponent QBus";
}

// An out-of-range command moves to the nearest end, so FCommand-1 always indexes the six-entry
// mode, set and title arrays.
void TTestQBus::SetCommand(int v) { FCommand = Clamp(v, 1, 6); }
// -99..99 is also the range of the level spin boxes in CreateForm.
void TTestQBus::SetSpeakerLevel(int v) { FSpeakerLevel = Clamp(v, -99, 99); }
void TTestQBus::SetMicrophoneLevel(int v) { FMicrophoneLevel = Clamp(v, -99, 99); }
// 0..255 is also the range of the matching spin boxes.
void TTestQBus::SetCradleID(int v) { FCradleID = Clamp(v, 0, 255); }
void TTestQBus::SetBeep(int v) { FBeep = Clamp(v, 0, 255); }
void TTestQBus::SetBoxIDSet(int v) { FBoxIDSet = Clamp(v, 0, 255); }
void TTestQBus::SetDrvVerSet(int v) { FDrvVerSet = Clamp(v, 0, 255); }

// Each switch adds one bit: echo 128, noise reduction 64, surrounding noise 32, anti-brumm 16. All
// four on gives 240 and none gives 0, and the low four bits stay clear.
int TTestQBus::AudioFlags() const {
    return (FEchoCancelerOn ? 128 : 0) + (FNoiseReductionOn ? 64 : 0) + (FSurroundingNoiseVolumeControlOn ? 32 : 0) +
           (FAntiBrummFilterOn ? 16 : 0);
}

// Keeps only bytes 33..126, so spaces inside the text go too, as well as tabs, line ends and bytes
// above 126: " v 1.2\r\n" becomes "v1.2".
AnsiString TTestQBus::DeleteWhiteChar(const AnsiString& text) {
    std::string kept;
    for (char c : text.str()) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 33 && u <= 126) kept += c;
    }
    return AnsiString(kept);
}

// ---- the exchange --------------------------------------------------------------------------

bool TTestQBus::Read(TLineCom* port) {
    // Exchange does all the command-specific sending, and its bool becomes the lambda's result.
    return StandardRead(port, kNotAwaited, [this](TLineCom* p) { return Exchange(p); });
}

// Clears the input first, so an older line cannot be taken as the answer. A reply that is not a
// number reads as 0, which means not connected, while any non-zero number such as "2" means
// connected.
bool TTestQBus::AskConnected(TLineCom* port) {
    port->ClearBuffors();
    port->WriteLine(tester::QBusQuery());
    LastReply = port->ReadLine();
    // A tester or device that says nothing has not said the device is there, nor that it is not.
    // The tester answers this query itself ("0" for no device): its silence is the station's.
    if (LastReply.IsEmpty()) {
        WriteDebug("Blad Q?", LastReply, "", "");
        StationError(NoReplyReason(port, "tester", tester::QBusQuery(), "a number", LastReply));
        return false;
    }
    FConnectedValue = LastReply.Trim().ToIntDef(0) != 0;
    return true;
}

// A line the tester relays to the device under test: what comes back (or does not) is the
// device's, so a wrong or missing answer fails the unit. A dead tester shows at the release the
// host sends after a failed run, which then ends the run as a station error.
bool TTestQBus::Relayed(TLineCom* p, const AnsiString& line, const char* failure) {
    // The reply is kept in LastReply whether it is accepted or not, so later debug output still
    // sees it.
    const AnsiString reply = tester::Ask(p, line);
    LastReply = reply;
    if (tester::Accepted(reply, tester::QBusOK)) return true;
    WriteDebug(failure, reply, "", "");
    NoDeviceAnswer(p, line, Quoted(tester::QBusOK), reply);
    return false;
}

// Shared by every command whose device answer is missing or wrong. It records the failure against
// the unit, with a reason naming the device, the line sent, what was expected and what came.
void TTestQBus::NoDeviceAnswer(TLineCom* p, const AnsiString& line, const AnsiString& expected, const AnsiString& reply) {
    CheckLineLost(p);
    UnitFailure(NoReplyReason(p, "device under test (through the tester)", line, expected, reply));
}

// Each branch records its own failure before returning false, so the caller only needs the bool.
bool TTestQBus::Exchange(TLineCom* p) {
    switch (FCommand) {
        case AudioSetting: {
            // In order; the first setting not acknowledged ends the step.
            const std::pair<AnsiString, const char*> settings[] = {
                {tester::QBusRadioMute(FRadioMuteOn), "Blad AR QOK"},
                {tester::QBusSpeaker(FSpeakerOn), "Blad AS QOK"},
                {tester::QBusMicrophone(FMicrophoneOn), "Blad AM QOK"},
                {tester::QBusSpeakerLevel(FSpeakerLevel), "Blad AL QOK"},
                {tester::QBusMicrophoneLevel(FMicrophoneLevel), "Blad AB QOK"},
                {tester::QBusAudioFlags(AudioFlags()), "Blad AN QOK"},
            };
            // Sent in the listed order, so a rejected speaker level leaves the microphone level
            // and the flag byte unsent.
            for (const auto& [line, failure] : settings)
                if (!Relayed(p, line, failure)) return false;
            return true;
        }
        case BeepCommand:
            return Relayed(p, tester::QBusBeep(FBeep), "Blad B QOK");
        case Connected:
            // The cradle ID goes first; if it is not acknowledged, the connection query is never
            // sent.
            if (!Relayed(p, tester::QBusCradleID(FCradleID), "Blad I QOK")) return false;
            if (!AskConnected(p)) return false;
            // An answer of "0" gets one more query after ConnectRetryMs. That second answer
            // stands, and OK compares it with FConnectedSet, so expecting "not connected" also
            // costs the retry.
            if (FConnectedValue) return true;
            Delay(ConnectRetryMs);
            return AskConnected(p);
        case BoxID: {
            // Only an empty reply fails here. A non-number reads as 0, which then passes OK only
            // if BoxIDSet is 0.
            const AnsiString reply = Ask(p, tester::QBusBoxID());
            if (reply.IsEmpty()) {
                WriteDebug("Blad NR?", reply, "", "");
                NoDeviceAnswer(p, tester::QBusBoxID(), "a number", reply);
                return false;
            }
            FBoxIDValue = reply.Trim().ToIntDef(0);
            return true;
        }
        case SoftVersion: {
            p->ClearBuffors();
            Delay(SoftVersionWaitMs);
            // Cleared again after the wait: nothing that came meanwhile is taken for the version.
            const AnsiString reply = Ask(p, tester::QBusSoftVersion());
            if (reply.IsEmpty()) {
                WriteDebug("Blad SV?", reply, "", "");
                NoDeviceAnswer(p, tester::QBusSoftVersion(), "a version", reply);
                return false;
            }
            // Stored stripped of spaces and control bytes. OK compares it byte for byte with
            // FSoftVerSet, so an expected version typed with inner spaces never matches.
            FSoftVerValue = DeleteWhiteChar(reply);
            return true;
        }
        case DrvVersion:
        default: {
            p->ClearBuffors();
            Delay(DrvVersionSendMs);
            // Written and read directly, with fixed delays before and after, rather than through
            // Ask.
            p->WriteLine(tester::QBusDriverVersion());
            Delay(DrvVersionReadMs);
            AnsiString reply = p->ReadLine();
            LastReply = reply;
            // Logs the raw reply and its length before any trimming, even when it is empty.
            WriteDebug("Blad DV ret 1", reply, IntToStr(reply.Length()), "dlugosc");
            // Emptiness is taken before stripping, so a reply of only spaces still counts as an
            // answer and sets the value to 0.
            const bool silent = reply.IsEmpty();
            reply = DeleteWhiteChar(reply.Trim());
            FDrvVerValue = reply.ToIntDef(0);
            WriteDebug("Blad DV ret 2", reply, IntToStr(FDrvVerValue), "value");
            if (silent) {
                WriteDebug("Blad DV?", "", "", "");
                // LastReply keeps the raw reply, not the stripped one.
                NoDeviceAnswer(p, tester::QBusDriverVersion(), "a number", LastReply);
                return false;
            }
            return true;
        }
    }
}


// Resets the four read values, so a rerun starts with no values from the last run.
bool TTestQBus::Clear() {
    FConnectedValue = false;
    FBoxIDValue = 0;
    FDrvVerValue = 0;
    FSoftVerValue = AnsiString();
    return TTest::Clear();
}

bool TTestQBus::OK() {
    switch (FCommand) {
        case Connected:
            // A read command passes only if its value equals the expected one and the base result
            // holds. With BoxIDSet 12, a read of 12 passes and 13 fails. AudioSetting and Beep
            // rely on Result alone.
            return FConnectedValue == FConnectedSet && Result();
        case BoxID:
            return FBoxIDValue == FBoxIDSet && Result();
        case SoftVersion:
            return FSoftVerValue == FSoftVerSet && Result();
        case DrvVersion:
            return FDrvVerValue == FDrvVerSet && Result();
        default:
            return Result();
    }
}

// ---- files ---------------------------------------------------------------------------------

bool TTestQBus::WriteKeys(TIniFileSA* ini, const AnsiString& s, bool asTemplate) {
    // A template holds the settings only: the values read are written empty.
    const bool values = !asTemplate;
    ini->WriteInteger(s, "Command", FCommand);
    // The settings are written the same way in both modes; only ConnectedValue is forced to false
    // for a template.
    const std::pair<const char*, bool> bools[] = {
        {"RadioMuteOn", FRadioMuteOn},
        {"SpeakerOn", FSpeakerOn},
        {"MicrophoneOn", FMicrophoneOn},
        {"EchoCancelerOn", FEchoCancelerOn},
        {"NoiseReductionOn", FNoiseReductionOn},
        {"AntiBrummFilterOn", FAntiBrummFilterOn},
        {"SurroundingNoiseVolumeControlOn", FSurroundingNoiseVolumeControlOn},
        {"ConnectedSet", FConnectedSet},
        {"ConnectedValue", values && FConnectedValue},
    };
    for (const auto& [key, v] : bools) ini->WriteBool(s, key, v);
    // The box ID and driver version read are written as 0 in a template, so a template never
    // carries a measured value.
    const std::pair<const char*, int> ints[] = {
        {"SpeakerLevel", FSpeakerLevel}, {"MicrophoneLevel", FMicrophoneLevel},
        {"CradleID", FCradleID},         {"Beep", FBeep},
        {"BoxIDSet", FBoxIDSet},         {"BoxIDValue", values ? FBoxIDValue : 0},
        {"DrvVerSet", FDrvVerSet},       {"DrvVerValue", values ? FDrvVerValue : 0},
    };
    for (const auto& [key, v] : ints) ini->WriteInteger(s, key, v);
    ini->WriteString(s, "SoftVerSet", FSoftVerSet);
    ini->WriteString(s, "SoftVerValue", values ? FSoftVerValue : AnsiString());
    return true;
}

bool TTestQBus::ReadKeys(TIniFileSA* ini, const AnsiString& s, bool asTemplate) {
    // A section of another type keeps this step's own values as they were.
    if (Identyfikator() != Code) return false;
    // Every number passes through its setter's clamp, so a Command of 9 in the file becomes 6.
    SetCommand(ini->ReadInteger(s, "Command", 1));
    const std::pair<const char*, bool*> bools[] = {
        {"RadioMuteOn", &FRadioMuteOn},
        {"SpeakerOn", &FSpeakerOn},
        {"MicrophoneOn", &FMicrophoneOn},
        {"EchoCancelerOn", &FEchoCancelerOn},
        {"NoiseReductionOn", &FNoiseReductionOn},
        {"AntiBrummFilterOn", &FAntiBrummFilterOn},
        {"SurroundingNoiseVolumeControlOn", &FSurroundingNoiseVolumeControlOn},
    };
    // A missing switch key reads as off.
    for (const auto& [key, field] : bools) *field = ini->ReadBool(s, key, false);
    // ConnectedSet defaults to true, unlike the other switches, so a section without it expects a
    // connected device.
    FConnectedSet = ini->ReadBool(s, "ConnectedSet", true);
    SetSpeakerLevel(ini->ReadInteger(s, "SpeakerLevel", 0));
    SetMicrophoneLevel(ini->ReadInteger(s, "MicrophoneLevel", 0));
    SetCradleID(ini->ReadInteger(s, "CradleID", 0));
    SetBeep(ini->ReadInteger(s, "Beep", 0));
    SetBoxIDSet(ini->ReadInteger(s, "BoxIDSet", 0));
    SetDrvVerSet(ini->ReadInteger(s, "DrvVerSet", 0));
    FSoftVerSet = ini->ReadString(s, "SoftVerSet", "");
    // A template load clears the read values rather than reading them, to match what WriteKeys
    // writes for a template.
    if (asTemplate) {
        FConnectedValue = false;
        FBoxIDValue = 0;
        FDrvVerValue = 0;
        FSoftVerValue = AnsiString();
    } else {
        FConnectedValue = ini->ReadBool(s, "ConnectedValue", false);
        FBoxIDValue = ini->ReadInteger(s, "BoxIDValue", 0);
        FDrvVerValue = ini->ReadInteger(s, "DrvVerValue", 0);
        FSoftVerValue = ini->ReadString(s, "SoftVerValue", "");
    }
    return true;
}

bool TTestQBus::Save(TIniFileSA* ini, const AnsiString& s) {
    // The base part is written first and its result is not used; only WriteKeys' result is
    // returned.
    TTest::Save(ini, s);
    return WriteKeys(ini, s, false);
}
bool TTestQBus::SaveTemplate(TIniFileSA* ini, const AnsiString& s) {
    TTest::SaveTemplate(ini, s);
    return WriteKeys(ini, s, true);
}
bool TTestQBus::Load(TIniFileSA* ini, const AnsiString& s) {
    // TTest::Load runs before ReadKeys, whose check compares Identyfikator() with Code.
    TTest::Load(ini, s);
    return ReadKeys(ini, s, false);
}
bool TTestQBus::LoadTemplate(TIniFileSA* ini, const AnsiString& s) {
    TTest::LoadTemplate(ini, s);
    return ReadKeys(ini, s, true);
}

// ---- the editor ----------------------------------------------------------------------------

bool TTestQBus::CreateForm(TForm* form) {
    using namespace forms;
    TTest::CreateForm(form);
    QWidget* p = ComponentPanel();
    // The modes in two columns above "Setting:", which takes the page's width.
    FModeGroup = GroupBox(p, "Mode:", 8, 8, 349, 77, "ModeGroup");
    using Handler = void (TTestQBus::*)(TObject*);
    // Handler i shows set i+1, in the same order as the buttons and kModeCaptions.
    static constexpr Handler handlers[] = {&TTestQBus::_FFAS,  &TTestQBus::_FFB,  &TTestQBus::_FFC,
                                           &TTestQBus::_FFBID, &TTestQBus::_FFSV, &TTestQBus::_FFDV};
    for (int i = 0; i < 6; ++i) {
        // Even indexes go left at x 8 and odd ones right at x 176, row i/2; index 4 (SoftVersion)
        // sits left at y 56.
        FModes[i] = RadioButton(FModeGroup, kModeCaptions[i], i % 2 ? 176 : 8, 16 + 20 * (i / 2), 161,
                                ("Mode" + std::to_string(i)).c_str());
        // Only the button that turns on calls its handler. Switching modes turns one button off
        // and one on, yet ShowSet runs once.
        QObject::connect(FModes[i], &QRadioButton::toggled, FModeGroup, [this, i](bool on) {
            if (on) (this->*handlers[i])(this);
        });
    }
    FSettingGroup = GroupBox(p, "Setting:", 8, 92, 349, 181, "SettingGroup");
    static const char* const setNames[] = {"AudioSettingSet", "BeepSet",        "ConnectedSettingSet",
                                           "BoxIDSettingSet", "SoftVersionSet", "DrvVersionSet"};
    for (int i = 0; i < 6; ++i) {
        // Six panels cover the same area of the group, and all start hidden until ShowSet shows
        // one.
        FSets[i] = new QWidget(FSettingGroup);
        FSets[i]->setGeometry(0, 0, FSettingGroup->width() - 4, FSettingGroup->height());
        FSets[i]->setObjectName(setNames[i]);
        FSets[i]->hide();
    }

    // Panels are indexed by command minus 1 throughout.
    QWidget* g = FSets[AudioSetting - 1];
    static const TAudioCheck checks[] = {
        {"RadioMute On", 16, "RadioMuteOn"},
        {"Speaker On", 32, "SpeakerOn"},
        {"Microphone On", 48, "MicrophoneOn"},
        {"Echo Canceler On", 112, "EchoCancelerOn"},
        {"Noise Reduction On", 128, "NoiseReductionOn"},
        {"Surronding Noise Volume Control On", 144, "SurroundingNoiseVolumeControlOn"},
        {"AntiBrumm Comb Filter On", 160, "AntiBrummFilterOn"},
    };
    // The boxes go in the table's order, with Surrounding before AntiBrumm; ShowSet and FButton1
    // list the fields in this same order.
    for (int i = 0; i < 7; ++i) FChecks[i] = CheckBox(g, checks[i].Caption, 8, checks[i].Top, 197, checks[i].Name);
    Label(g, "Speaker Level", 8, 68, 90, 13);
    Label(g, "Microphone Level", 8, 92, 90, 13);
    FSpinSpeaker = SpinEdit(g, 150, 64, 49, -99, 99, "SpeakerLevel");
    FSpinMicrophone = SpinEdit(g, 150, 88, 49, -99, 99, "MicrophoneLevel");

    g = FSets[BeepCommand - 1];
    Label(g, "Beep Value", 8, 20, 90, 13);
    FSpinBeep = SpinEdit(g, 150, 16, 49, 0, 255, "Beep");

    g = FSets[Connected - 1];
    FCheckConnected = CheckBox(g, "Connected", 8, 16, 197, "ConnectedSet");
    FCheckConnectedValue = CheckBox(g, "Connected?", 8, 32, 197, "ConnectedValue");
    // Shows the read value only; FButton1 takes the expected value and the cradle ID, never this
    // box.
    FCheckConnectedValue->setEnabled(false);
    Label(g, "Cradle ID", 8, 68, 90, 13);
    FSpinCradle = SpinEdit(g, 150, 64, 49, 0, 255, "CradleID");

    // Box ID and driver version: the value expected and, read only, the value read.
    const struct {
        int Command;
        const char* Caption;
        const char* ValueCaption;
        const char* SetName;
        const char* ValueName;
        QSpinBox** Set;
        QSpinBox** Value;
    } numbers[] = {
        {BoxID, "Box ID", "Box ID Value", "BoxIDSet", "BoxIDValue", &FSpinBoxID, &FSpinBoxIDValue},
        {DrvVersion, "Drv Version", "Drv Version Value", "DrvVerSet", "DrvVerValue", &FSpinDrvVer, &FSpinDrvVerValue},
    };
    // The two numeric read commands share one layout. The value box is read only and only ShowSet
    // writes it.
    for (const auto& n : numbers) {
        g = FSets[n.Command - 1];
        Label(g, n.Caption, 8, 20, 90, 13);
        Label(g, n.ValueCaption, 8, 44, 90, 13);
        *n.Set = SpinEdit(g, 150, 16, 49, 0, 255, n.SetName);
        *n.Value = SpinEdit(g, 150, 40, 49, 0, 255, n.ValueName);
        SetReadOnly(*n.Value);
    }

    g = FSets[SoftVersion - 1];
    Label(g, "Soft Version", 8, 16, 120, 13);
    Label(g, "Soft Version Value", 8, 96, 120, 13);
    FMemoSet = Memo(g, 8, 32, 333, 61, false, "SoftVerSet");
    FMemoValue = Memo(g, 8, 112, 333, 61, true, "SoftVerValue");
    // No panel is shown yet, so FButton1 takes nothing until ShowSet has filled one.
    FShownSet = 0;
    return true;
}

void TTestQBus::ShowSet(int command) {
    // Does nothing when FSettingGroup is null, as before CreateForm or after DestroyForm, and for
    // a command outside 1..6.
    if (!FSettingGroup || command < AudioSetting || command > DrvVersion) return;
    // The set shows the step's own values, so that switching modes loses nothing of the step.
    switch (command) {
        case AudioSetting: {
            bool* fields[] = {&FRadioMuteOn,   &FSpeakerOn,        &FMicrophoneOn,      &FEchoCancelerOn,
                              &FNoiseReductionOn, &FSurroundingNoiseVolumeControlOn, &FAntiBrummFilterOn};
            for (int i = 0; i < 7; ++i) FChecks[i]->setChecked(*fields[i]);
            FSpinSpeaker->setValue(FSpeakerLevel);
            FSpinMicrophone->setValue(FMicrophoneLevel);
            break;
        }
        case BeepCommand:
            FSpinBeep->setValue(FBeep);
            break;
        case Connected:
            FCheckConnected->setChecked(FConnectedSet);
            FCheckConnectedValue->setChecked(FConnectedValue);
            FSpinCradle->setValue(FCradleID);
            break;
        case BoxID:
            FSpinBoxID->setValue(FBoxIDSet);
            FSpinBoxIDValue->setValue(FBoxIDValue);
            break;
        case SoftVersion:
            FMemoSet->setPlainText(FSoftVerSet.ToQString());
            FMemoValue->setPlainText(FSoftVerValue.ToQString());
            break;
        case DrvVersion:
            FSpinDrvVer->setValue(FDrvVerSet);
            FSpinDrvVerValue->setValue(FDrvVerValue);
            break;
    }
    // Hides every other panel. FShownSet records which one now holds the step's values, for
    // FButton1.
    for (int i = 0; i < 6; ++i) FSets[i]->setVisible(i == command - 1);
    FShownSet = command;
}

void TTestQBus::_FFAS(TObject*) { ShowSet(AudioSetting); }
void TTestQBus::_FFB(TObject*) { ShowSet(BeepCommand); }
void TTestQBus::_FFC(TObject*) { ShowSet(Connected); }
void TTestQBus::_FFBID(TObject*) { ShowSet(BoxID); }
void TTestQBus::_FFSV(TObject*) { ShowSet(SoftVersion); }
void TTestQBus::_FFDV(TObject*) { ShowSet(DrvVersion); }

bool TTestQBus::DestroyForm(TForm* form) {
    // The groups take their buttons, sets and fields with them.
    Release(FModeGroup, FSettingGroup);
    // Cleared so that FShow and FButton1, which test FModes[0], see no form.
    for (QRadioButton*& b : FModes) b = nullptr;
    for (QWidget*& w : FSets) w = nullptr;
    for (QCheckBox*& c : FChecks) c = nullptr;
    FSpinSpeaker = FSpinMicrophone = FSpinBeep = FSpinCradle = nullptr;
    FSpinBoxID = FSpinBoxIDValue = FSpinDrvVer = FSpinDrvVerValue = nullptr;
    FCheckConnected = FCheckConnectedValue = nullptr;
    FMemoSet = FMemoValue = nullptr;
    FShownSet = 0;
    return TTest::DestroyForm(form);
}

void TTestQBus::FShow(TObject* Sender) {
    TTest::FShow(Sender);
    if (!FModes[0]) return;
    // Qt emits toggled only on a change, so checking an already checked button would not refill
    // its panel; ShowSet is then called directly.
    if (FModes[FCommand - 1]->isChecked())
        ShowSet(FCommand);  // already selected: only refilled
    else
        FModes[FCommand - 1]->setChecked(true);  // brings up its set
}

void TTestQBus::FButton1(TObject* Sender) {
    if (!FModes[0]) return;
    int selected = 0;
    // If no button is checked, selected stays 0: the title then comes from FCommand, the command
    // is kept, and no setting is read back.
    for (int i = 0; i < 6; ++i)
        if (FModes[i]->isChecked()) selected = i + 1;
    FillDescriptions(EditForm(), kTitles[(selected ? selected : FCommand) - 1]);
    if (selected) SetCommand(selected);
    TTest::FButton1(Sender);
    // Only the shown mode's settings are taken.
    if (FShownSet != selected || selected == 0) return;
    switch (selected) {
        case AudioSetting: {
            bool* fields[] = {&FRadioMuteOn,     &FSpeakerOn,  &FMicrophoneOn, &FEchoCancelerOn, &FNoiseReductionOn,
                              &FSurroundingNoiseVolumeControlOn, &FAntiBrummFilterOn};
            // The boxes map to fields in the order they were built in CreateForm.
            for (int i = 0; i < 7; ++i) *fields[i] = FChecks[i]->isChecked();
            SetSpeakerLevel(FSpinSpeaker->value());
            SetMicrophoneLevel(FSpinMicrophone->value());
            break;
        }
        case BeepCommand:
            SetBeep(FSpinBeep->value());
            break;
        case Connected:
            FConnectedSet = FCheckConnected->isChecked();
            // Only the expected state and the cradle ID are read back; the read value box is left
            // alone.
            SetCradleID(FSpinCradle->value());
            break;
        case BoxID:
            // Only the expected ID is taken, since the value box is read only.
            SetBoxIDSet(FSpinBoxID->value());
            break;
        case SoftVersion: {
            // A line end typed after the version would make it unmatchable: it is not kept.
            std::string text = AnsiString::FromQString(FMemoSet->toPlainText()).str();
            while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
            FSoftVerSet = AnsiString(text);
            break;
        }
        case DrvVersion:
            SetDrvVerSet(FSpinDrvVer->value());
            break;
    }
}

void TTestQBus::FButton2(TObject* Sender) { TTest::FButton2(Sender); }

// ---- copying -------------------------------------------------------------------------------

TTestQBus& TTestQBus::operator=(const TTestQBus& o) {
    TTest::operator=(o);
    // Every setting and read value is copied; the widget pointers and FShownSet stay with this
    // object.
    FCommand = o.FCommand;
    FRadioMuteOn = o.FRadioMuteOn;
    FSpeakerOn = o.FSpeakerOn;
    FMicrophoneOn = o.FMicrophoneOn;
    FEchoCancelerOn = o.FEchoCancelerOn;
    FNoiseReductionOn = o.FNoiseReductionOn;
    FAntiBrummFilterOn = o.FAntiBrummFilterOn;
    FSurroundingNoiseVolumeControlOn = o.FSurroundingNoiseVolumeControlOn;
    FSpeakerLevel = o.FSpeakerLevel;
    FMicrophoneLevel = o.FMicrophoneLevel;
    FCradleID = o.FCradleID;
    FBeep = o.FBeep;
    FConnectedSet = o.FConnectedSet;
    FConnectedValue = o.FConnectedValue;
    FBoxIDSet = o.FBoxIDSet;
    FBoxIDValue = o.FBoxIDValue;
    FDrvVerSet = o.FDrvVerSet;
    FDrvVerValue = o.FDrvVerValue;
    FSoftVerSet = o.FSoftVerSet;
    FSoftVerValue = o.FSoftVerValue;
    return *this;
}

void TTestQBus::Assign(TPersistent* Source) { AssignStep(*this, Source); }

namespace TestQBus {
// Registers the class under Code, the same identifier the constructor sets.
void Register() { RegisterStep<TTestQBus>(TTestQBus::Code); }
}  // namespace TestQBus

}  // namespace lumora
