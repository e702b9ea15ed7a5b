/*
 * Runs a test step that programs an AVR chip through a programmer on the tester's serial line, and
 * edits the step's programmer project. Read is the run. When the step is not set to always
 * program, it queries the tester, and a reply containing "1" opens a confirmation window whose
 * answer can end the step as passed without programming. Otherwise Read selects the channel, loads
 * the project found by ProjectPath, locks the tester and switches the line to the programmer's
 * baud and character mode. It then initialises the programmer and programs, and always switches
 * the line back and releases the channel before identifying the unit. TAvrIsp error codes become
 * outcomes through CodeOutcome and the kCodeReasons table, while the edit page builds or rewrites
 * projects through the programmer's lock/fuse and option windows.
 */
#include "avr/TestProgramator.h"

#include <QComboBox>
#include <QCheckBox>
#include <QApplication>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "avr/AvrIsp.h"
#include "inifile/Inifilesa.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/Forms.h"
#include "platform/Prompt.h"
#include "serial/LineCom.h"
#include "testing/StepKit.h"
#include "util/Unitid.h"
#include "testing/TesterProtocol.h"

namespace lumora {

using namespace stepkit;

namespace {

// Processor names offered by the edit page's combo box. FShow falls back to index
// kDefaultProcessor (3, "ATMEGA16") when the project's processor is not in this list.
const char* const kProcessors[] = {"AT90S2313", "AT90S4433", "ATMEGA8", "ATMEGA16", "ATMEGA169"};
constexpr int kDefaultProcessor = 3;  // ATMEGA16

// Both the write and the read go through this one list, so a key added here is saved and loaded
// alike. The getters and setters capture t by reference, so the list must not outlive t.
TOwnKeys Keys(TTestProgramator& t) {
    return {{"KodBledu", false, 255, [&t] { return t.KodBledu(); }, [&t](int v) { t.SetKodBleduLoaded(v); }},
            {"ZawszeProgramuj", true, 1, [&t] { return int(t.ZawszeProgramuj()); },
             [&t](int v) { t.SetZawszeProgramuj(v != 0); }}};
}

// The keys in their order: "NazwaProjektu", "KodBledu", "ZawszeProgramuj".
void WriteKeys(TTestProgramator& t, TIniFileSA* ini, const AnsiString& s) {
    ini->WriteString(s, "NazwaProjektu", t.NazwaProjektu());
    WriteOwnKeys(ini, s, Keys(t));
}
bool ReadKeys(TTestProgramator& t, TIniFileSA* ini, const AnsiString& s) {
    // A section written by another step type is refused before any key is read.
    if (t.Identyfikator() != TTestProgramator::Code) return false;
    t.SetNazwaProjektu(ini->ReadString(s, "NazwaProjektu", ""));
    return ReadOwnKeys(ini, s, t.Identyfikator(), TTestProgramator::Code, Keys(t));
}

// A key pressed on a button of the confirmation window.
class TKeyFilter : public QObject {
public:
    TKeyFilter(QObject* parent, std::function<void(char&)> onKey) : QObject(parent), onKey_(std::move(onKey)) {}
    // Only single-character ASCII keys reach onKey_. The base filter's result is returned
    // afterwards, so the button still receives the key and Space or Enter keep working.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (text.size() == 1 && text[0].unicode() < 128) {
                char key = static_cast<char>(text[0].unicode());
                onKey_(key);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(char&)> onKey_;
};

}  // namespace

// The TAvrIsp is owned here and created without an owner, so it lives exactly as long as the step.
TTestProgramator::TTestProgramator(TComponent* AOwner) : TTest(AOwner), FAvr(std::make_unique<TAvrIsp>(nullptr)) {
    SetIdentyfikator(Code);
    FNazwaProjektu = "";
    SetRSNumer(4);
    FZawszeProgramuj = true;
    FIndicatorName = "-Tester";
    FDescription = "-Komponent Programator";
}

// Frees the confirmation window and its timer if a run left them behind.
TTestProgramator::~TTestProgramator() { DestroyMess(); }

// ---- the run ---------------------------------------------------------------------------------

bool TTestProgramator::ReleaseLine(TLineCom* port) { return ReleaseChannel(port, 3); }

namespace {
// What a programmer's error code says of the unit: the chip was reached and is wrong (another
// chip, a cell or a fuse that does not read back), the operator stopped, or the station failed
// (the programmer, its link or the project's files).
struct TCodeReason {
    int Code;
    TOutcome Outcome;
    const char* Text;
};
// Codes that are absent here and outside CodeOutcome's two verify ranges are reported as a generic
// station error with their hex value.
const TCodeReason kCodeReasons[] = {
    {eNoAck, TOutcome::StationError, "the programmer did not acknowledge a command"},
    {ePortClosed, TOutcome::StationError, "the programmer's line is not open"},
    {eOtherChip, TOutcome::Failed, "another chip than the project's is fitted"},
    {eNoData, TOutcome::StationError, "the programmer did not send the bytes it owes"},
    {eUnknownChip, TOutcome::StationError, "the project names no chip the programmer knows"},
    {eCannotOpen, TOutcome::StationError, "the programmer's line could not be opened or the programmer did not identify itself"},
    {eUnsupportedProgrammer, TOutcome::StationError, "the programmer is not supported"},
    {eNoProcessor, TOutcome::StationError, "the project names no chip"},
    {eNoProgrammer, TOutcome::StationError, "no programmer answered"},
    {eFuseVerify, TOutcome::Failed, "the fuse bits do not read back as written"},
    {eHighFuseVerify, TOutcome::Failed, "the high fuse bits do not read back as written"},
    {eExtFuseVerify, TOutcome::Failed, "the extended fuse bits do not read back as written"},
    {eLockVerify, TOutcome::Failed, "the lock bits do not read back as written"},
    {eProgrammerNotFound, TOutcome::StationError, "no programmer found"},
    {eUnknownOrLocked, TOutcome::Failed, "the chip is unknown or locked"},
    {eLineChecksum, TOutcome::StationError, "a HEX line of the project is malformed"},
    {eBeyondMemory, TOutcome::StationError, "the project's data do not fit the chip"},
    {eNoFileName, TOutcome::StationError, "no programmer project is named"},
    {eNoFile, TOutcome::StationError, "the file is missing"},
    {eCrc, TOutcome::StationError, "the project's CRC does not match its images"},
    {eFlashCrc, TOutcome::StationError, "the project's flash CRC does not match"},
    {eEepromCrc, TOutcome::StationError, "the project's EEPROM CRC does not match"},
    {eFileRead, TOutcome::StationError, "the file cannot be read"},
    {eAborted, TOutcome::Cancelled, "the operator stopped programming"},
    {eCancelled, TOutcome::Cancelled, "a programmer window was cancelled"},
    {eNotImplemented, TOutcome::StationError, "the operation is not implemented"},
    {eBusy, TOutcome::StationError, "the programmer is busy with another operation"},
};
}  // namespace

// Worked example: code 0x01234 lies in the near range, so the unit fails at "byte 0x1234". A code
// in the far range is first reduced by kVerifyFarBase and printed the same way. Any other code is
// looked up in kCodeReasons, e.g. eAborted gives Cancelled. A code with no entry gives "programmer
// error 0x" plus five hex digits.
void TTestProgramator::CodeOutcome(const AnsiString& phase) {
    const int code = FKodBledu;
    const AnsiString hex = "0x" + IntToHex(code, 5);
    const bool near = code > 0 && code < 0x10000;
    const bool far = code > kVerifyFarBase + 0xFFFF && code <= kVerifyFarBase + 0xFFFFFF;
    if (near || far) {
        UnitFailure(phase + ": the chip does not read back what was written at byte 0x" +
                    IntToHex(near ? code : code - kVerifyFarBase, 4));
        return;
    }
    for (const TCodeReason& r : kCodeReasons)
        if (r.Code == code) {
            SetOutcome(r.Outcome, phase + ": " + r.Text + " (" + hex + ")");
            return;
        }
    StationError(phase + ": programmer error " + hex);
}

// The load's return code is used directly here, unlike Read, which takes it from GetLastError. A
// code with no table entry is shown only as hex.
std::vector<AnsiString> TTestProgramator::MissingFiles() {
    if (FNazwaProjektu.IsEmpty()) return {"the step names no programmer project (NazwaProjektu)"};
    // Where a run looks for it: beside the test project.
    const AnsiString path = ProjectPath();
    FAvr->GetLastError(true);
    const int code = FAvr->ReadProject(path);
    if (code == 0) return {};
    AnsiString why = "programmer error 0x" + IntToHex(code, 5);
    for (const TCodeReason& r : kCodeReasons)
        if (r.Code == code) why = AnsiString(r.Text) + " (0x" + IntToHex(code, 5) + ")";
    return {"the programmer project " + Quoted(path) + " cannot be used: " + why};
}

void TTestProgramator::SwitchBack(TLineCom* port, int baud) {
    // The handshake closes the line after it; when it could not open it again the line is
    // opened here under the same name, so that the tester is never left locked.
    if (!port->GetHandle()) port->Open(port->PortName());
    // Back at the tester's baud in line mode, the Unlock command is sent. The 10 ms wait and the
    // second clear drop whatever the tester sends after it.
    port->SetFBaudRate(baud);
    port->SetCharMode(false);
    port->ClearBuffors();
    port->WriteReadLine(tester::Unlock());
    Delay(10);
    port->ClearBuffors();
}

bool TTestProgramator::Read(TLineCom* port) {
    // Every run starts from a failed, empty state, so an early return never leaves the previous
    // run's result or reply behind.
    SetResult(false);
    Identification()->Clear();
    LastReply = AnsiString();
    ResetOutcome();
    if (!AskOperator()) return false;
    if (!port) {
        WriteDebug("Blad catch", "", "Nazwa bledu", TAvrIsp::GetErrorName(FKodBledu));
        StationError("no line to the tester");
        return false;
    }

    if (!FZawszeProgramuj) {
        port->ClearBuffors();
        port->WriteLine(tester::QBusQuery());
        AnsiString reply;
        try {
            // Up to three reads, with a 100 ms wait after each empty one. A non-empty reply stops
            // the loop at once.
            for (int i = 0; i < 3; ++i) {
                reply = port->ReadLine();
                if (!reply.IsEmpty()) break;
                Delay(100);
            }
        } catch (...) {
            // A run cancelled while the query waited: nothing was handed over yet.
            CaughtOutcome(port);
            return false;
        }
        LastReply = reply;
        // Any "1" anywhere in the reply counts.
        if (reply.Pos("1") > 0) {
            CreateMess();
            // Without a window the answer is mrNo. As with "Nie", a click-free close or the
            // countdown, the step then passes without programming. Only "Tak", or a t or y key,
            // goes on to program.
            const int answer = FMess ? FMess->ShowModal() : mrNo;
            DestroyMess();
            // "Nie" is the window's cancel button: closed any other way, the answer is No (as the
            // countdown would give).
            if (answer != mrYes) {
                SetResult(true);
                FKodBledu = 0;
                SetOutcome(TOutcome::Passed, AnsiString());
                return OK();
            }
        }
    }

    // Taken before the channel is selected, so that the catch below can restore a rate even if the
    // very first command throws.
    int baud = port->BaudRate();
    try {
        SelectChannel(port);
        SendCommandLines(port, false);

        FAvr->GetLastError(true);
        // From here FNazwaProjektu holds the path the load used. The phase text splits it into
        // file name and folder, with "not found" only for eNoFile.
        FNazwaProjektu = ProjectPath();
        FAvr->ReadProject(FNazwaProjektu);
        FKodBledu = FAvr->GetLastError(true);
        if (FKodBledu != 0) {
            const AnsiString phase = "programmer project " + Quoted(ExtractFileName(FNazwaProjektu)) +
                                     (FKodBledu == eNoFile ? " not found" : " not loaded") + " in " +
                                     Quoted(ExtractFilePath(FNazwaProjektu));
            // A step with a channel (RSNumer non-zero) releases it before reporting. If the
            // release fails, the outcome is still set but no debug record is written.
            if (RSNumer() != 0) {
                Delay(10);
                port->ClearBuffors();
                if (!ReleaseLine(port)) {
                    CodeOutcome(phase);
                    return false;
                }
            }
            WriteDebug("Blad otwarcia projektu", FNazwaProjektu, "Nazwa bledu", TAvrIsp::GetErrorName(FKodBledu));
            CodeOutcome(phase);
            return false;
        }

        // Taken again just before the switch, so SwitchBack restores the rate that was in force
        // after the command lines were sent.
        baud = port->BaudRate();
        port->ClearBuffors();
        // The tester is locked while the line carries programmer traffic. SwitchBack later sends
        // the matching Unlock.
        port->WriteReadLine(tester::Lock());
        port->SetFBaudRate(ProgrammerBaud);
        port->SetCharMode(true);
        FAvr->InitProgramator(port);
        FKodBledu = FAvr->GetLastError(true);
        if (FKodBledu != 0) {
            // The chip was not reached: whatever the code, the link to the programmer failed.
            StationError("the programmer did not start on " + port->PortName() + " (" +
                         TAvrIsp::GetErrorName(FKodBledu) + ", 0x" + IntToHex(FKodBledu, 5) + ")");
            SwitchBack(port, baud);
            if (!ReleaseLine(port)) return false;
            WriteDebug("Blad initu programatora", "", "Nazwa bledu", TAvrIsp::GetErrorName(FKodBledu));
            return false;
        }

        FAvr->SetDisplayProgramOK(false);
        FAvr->Program();
        FKodBledu = FAvr->GetLastError(true);

        // The outcome is recorded before the line is switched back. The line is then switched back
        // and released whatever the programming code was.
        if (FKodBledu != 0) CodeOutcome("programming " + Quoted(FAvr->Processor()));
        SwitchBack(port, baud);
        if (!ReleaseLine(port)) return false;
        if (FKodBledu != 0) {
            WriteDebug("Blad programowania", "", "Nazwa bledu", TAvrIsp::GetErrorName(FKodBledu));
            return false;
        }
    } catch (...) {
        // The outcome comes from the exception. The cleanup's own exceptions are swallowed so that
        // the debug record and the false return still happen.
        CaughtOutcome(port);
        // Wherever it broke, the tester gets its line back and the channel is released.
        try {
            SwitchBack(port, baud);
            if (!ReleaseLine(port)) return false;
        } catch (...) {
        }
        WriteDebug("Blad catch", "", "Nazwa bledu", TAvrIsp::GetErrorName(FKodBledu));
        return false;
    }

    try {
        // Identification runs only after the line is back with the tester and the channel is
        // released. A throw here fails the step without touching the programming code.
        Identify(port);
        Delay(Wait());
    } catch (...) {
        CaughtOutcome(port);
        return false;
    }
    SetResult(true);
    FKodBledu = 0;
    SetOutcome(TOutcome::Passed, AnsiString());
    return OK();
}


bool TTestProgramator::Clear() {
    // Clears the programmer code as well, since OK also requires it to be zero.
    FKodBledu = 0;
    return TTest::Clear();
}

// Passing needs both a true result and no programmer error code.
bool TTestProgramator::OK() { return Result() && FKodBledu == 0; }

void TTestProgramator::Delay_ms(int ms) { WaitFor(ms, true); }

// ---- the confirmation window -----------------------------------------------------------------

void TTestProgramator::CreateMess() {
    // An existing window is destroyed first, so repeated calls never leave two windows. When forms
    // cannot be made, FMess stays null and Read takes that as No.
    DestroyMess();
    if (!CanCreateForms()) return;
    using namespace forms;
    FMess = new TForm(QApplication::activeWindow());
    FMess->SetCaption("Potwierdzenie...");
    FMess->SetClient(173, 84, 0, 0);
    FMess->OnShow = [this](TObject* s) { FOnShow(s); };
    Label(FMess, "Urządzenie zaprogramowane."_ansi, 12, 8, 150, 13, "LabelDone");
    QLabel* again = Label(FMess, "Programować ponownie?"_ansi, 12, 24, 150, 13, "LabelAgain");
    QFont bold = again->font();
    bold.setBold(true);
    again->setFont(bold);
    // Both buttons carry mrNone, so a click does not close the window by itself. FButtonY and
    // FButtonN go through Finish, which stops the countdown before setting the result.
    FButtonNo = Button(FMess, FMess, "Nie 5s", 88, 52, 75, 25, mrNone, [this](TObject* s) { FButtonN(s); }, "Nie");
    FButtonYes = Button(FMess, FMess, "Tak", 8, 52, 75, 25, mrNone, [this](TObject* s) { FButtonY(s); }, "Tak");
    FButtonNo->setDefault(true);
    FButtonNo->setFocus();
    QWidget::setTabOrder(FButtonNo, FButtonYes);
    // The filter is a child of FMess, so Qt deletes it with the window.
    auto* filter = new TKeyFilter(FMess, [this](char& key) { KeyPress(FMess, key); });
    FButtonYes->installEventFilter(filter);
    FButtonNo->installEventFilter(filter);
    // The timer has no owner, so DestroyMess deletes it explicitly. It ticks every 100 ms once
    // FOnShow enables it.
    FTimer = new TTimer(nullptr);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(100);
    FTimer->OnTimer = [this](TObject* s) { FOnTimer(s); };
}

void TTestProgramator::DestroyMess() {
    delete FTimer;
    FTimer = nullptr;
    delete FMess;
    FMess = nullptr;
    FButtonYes = FButtonNo = nullptr;
}

// The timer is stopped first, so no later tick can set a second result.
void TTestProgramator::Finish(TForm* mess, int result) {
    if (FTimer) FTimer->SetEnabled(false);
    if (mess) mess->SetModalResult(result);
}

void TTestProgramator::FOnShow(TObject*) {
    // 50 ticks of 100 ms give the five-second countdown.
    FCountdown = 50;
    if (FTimer) FTimer->SetEnabled(true);
}

void TTestProgramator::FOnTimer(TObject*) {
    // Trace: 50 shows "Nie 5s", 49 through 40 show "Nie 4s", and at 0 "Nie 0s" is shown and the
    // window closes with mrNo.
    if (FButtonNo) FButtonNo->setText(("Nie " + AnsiString(FCountdown / 10) + "s").ToQString());
    if (FCountdown == 0) Finish(FMess, mrNo);
    --FCountdown;
}

void TTestProgramator::FButtonY(TObject*) { Finish(FMess, mrYes); }
void TTestProgramator::FButtonN(TObject*) { Finish(FMess, mrNo); }

void TTestProgramator::KeyPress(TObject*, char& key) {
    // t and y answer Yes; n answers No. Other keys are ignored.
    if (key == 'y' || key == 'Y' || key == 't' || key == 'T') Finish(FMess, mrYes);
    else if (key == 'n' || key == 'N') Finish(FMess, mrNo);
}

// ---- the edit page ---------------------------------------------------------------------------

bool TTestProgramator::CreateForm(TForm* form) {
    // The base page is built first; the programmer's fields go on its component panel.
    TTest::CreateForm(form);
    using namespace forms;
    QFrame* p = ComponentPanel();
    FEditName = LabeledEdit(p, "Nazwa Projektu", 8, 20, 349, "ProjectName");
    FEditProject = LabeledEdit(p, "Plik Projektu", 8, 60, 333, "ProjectFile");
    FEditFlash = LabeledEdit(p, "Plik Flash", 8, 100, 333, "FlashFile");
    FEditEeprom = LabeledEdit(p, "Plik Eeprom", 8, 140, 333, "EepromFile");
    FButtonProject = Button(form, p, "...", 344, 60, 17, 21, mrNone, [this](TObject* s) { F_FPPB(s); }, "ProjectBrowse");
    FButtonFlash = Button(form, p, "...", 344, 100, 17, 21, mrNone, [this](TObject* s) { F_FPFB(s); }, "FlashBrowse");
    FButtonEeprom = Button(form, p, "...", 344, 140, 17, 21, mrNone, [this](TObject* s) { F_FPEB(s); }, "EepromBrowse");
    FLabelType = Label(p, "Typ Procesora", 8, 164, 68, 13, "ProcessorLabel");
    FComboType = new QComboBox(p);
    FComboType->setObjectName("Processor");
    for (const char* name : kProcessors) FComboType->addItem(name);
    FComboType->setGeometry(8, 180, 145, 21);
    FCheckZawsze = CheckBox(p, "Zawsze programuj", 188, 180, 170, "ZawszeProgramuj");
    // The two project buttons stand on the right of the base fields' strip (the page's lower
    // part holds the base fields).
    FButtonEdit = Button(form, p, "Edytuj i Zapisz", 8, 204, 97, 22, mrNone, [this](TObject* s) { F_FESB(s); },
                         "EditProject");
    FButtonGenerate = Button(form, p, "Generuj Project", 112, 204, 97, 22, mrNone,
                             [this](TObject* s) { F_FGPB(s); }, "GenerateProject");
    // Tab order runs down the file fields, each followed by its browse button, then the project
    // buttons, processor and check box.
    QWidget::setTabOrder(FEditName, FEditProject);
    QWidget::setTabOrder(FEditProject, FButtonProject);
    QWidget::setTabOrder(FButtonProject, FEditFlash);
    QWidget::setTabOrder(FEditFlash, FButtonFlash);
    QWidget::setTabOrder(FButtonFlash, FEditEeprom);
    QWidget::setTabOrder(FEditEeprom, FButtonEeprom);
    QWidget::setTabOrder(FButtonEeprom, FButtonEdit);
    QWidget::setTabOrder(FButtonEdit, FButtonGenerate);
    QWidget::setTabOrder(FButtonGenerate, FComboType);
    QWidget::setTabOrder(FComboType, FCheckZawsze);
    return true;
}

bool TTestProgramator::DestroyForm(TForm* form) {
    stepkit::Release(FEditName, FEditProject, FEditFlash, FEditEeprom, FButtonProject, FButtonFlash, FButtonEeprom,
            FButtonEdit, FButtonGenerate, FLabelType, FComboType, FCheckZawsze);
    return TTest::DestroyForm(form);
}

void TTestProgramator::FShow(TObject* Sender) {
    TTest::FShow(Sender);
    // The page may not be built, and the fields below need it.
    if (!FEditName) return;
    // The project the run would program, whatever the program's working folder.
    const AnsiString path = FNazwaProjektu.IsEmpty() ? AnsiString() : ProjectPath();
    // With no project named, nothing is loaded and the fields show whatever FAvr already holds.
    if (!path.IsEmpty()) FAvr->ReadProject(path);
    forms::SetText(FEditName, FAvr->CurrentName());
    forms::SetText(FEditProject, path);
    forms::SetText(FEditFlash, FAvr->FlashFile());
    forms::SetText(FEditEeprom, FAvr->EepromFile());
    const int i = FComboType->findText(FAvr->Processor().ToQString());
    // A processor not in kProcessors selects the default entry.
    FComboType->setCurrentIndex(i >= 0 ? i : kDefaultProcessor);
    FCheckZawsze->setChecked(FZawszeProgramuj);
}

void TTestProgramator::F_FPPB(TObject*) {
    TFileDialogOptions o;
    o.Title = "Zapisz";
    o.Filter = "AVR Projekt(*.AVR)|*.AVR|All files (*.*)|*.*";
    o.DefaultExt = "AVR";
    o.FileName = forms::Text(FEditProject);
    // A save dialog, so a project file that does not exist yet can be named.
    if (auto name = Prompt().SaveFileName(o)) forms::SetText(FEditProject, *name);
}

void TTestProgramator::F_FPFB(TObject*) {
    TFileDialogOptions o;
    o.Title = "Otwórz plik Flash"_ansi;
    o.Filter = "HEX files(*.HEX)|*.HEX|All files (*.*)|*.*";
    o.DefaultExt = "HEX";
    o.FileName = forms::Text(FEditFlash);
    if (auto name = Prompt().OpenFileName(o)) forms::SetText(FEditFlash, *name);
}

void TTestProgramator::F_FPEB(TObject*) {
    TFileDialogOptions o;
    o.Title = "Otwórz plik Eeprom"_ansi;
    o.Filter = "HEX files(*.HEX)|*.HEX|All files (*.*)|*.*";
    o.DefaultExt = "HEX";
    o.FileName = forms::Text(FEditEeprom);
    if (auto name = Prompt().OpenFileName(o)) forms::SetText(FEditEeprom, *name);
}

// Lock/fuse bits and options are edited on the loaded project. Either window ending with anything
// but 0 (Cancel, busy, no processor) stops before WriteProject.
void TTestProgramator::F_FESB(TObject*) {
    const AnsiString project = forms::Text(FEditProject);
    if (project.IsEmpty()) return;
    FAvr->GetLastError(true);
    // The project edited is the one named, loaded first: a project that does not load is not
    // overwritten with whatever images the programmer holds.
    if (const int code = FAvr->ReadProject(project)) {
        ShowMessage(TAvrIsp::GetErrorName(code));
        return;
    }
    if (FAvr->DisplayLockFuse() != 0) return;
    if (FAvr->DisplayOption() != 0) return;
    FAvr->WriteProject(project);
}

// Name, project and flash file are required; the EEPROM file is optional. The processor is set
// before the HEX files are read, and a read error returns without a message.
void TTestProgramator::F_FGPB(TObject*) {
    const AnsiString name = forms::Text(FEditName), project = forms::Text(FEditProject),
                     flash = forms::Text(FEditFlash), eeprom = forms::Text(FEditEeprom);
    if (name.IsEmpty() || project.IsEmpty() || flash.IsEmpty()) return;
    FAvr->GetLastError(true);
    FAvr->SetProcesor(AnsiString::FromQString(FComboType->currentText()));
    if (FAvr->ReadFlashHex(flash) != 0) return;
    if (!eeprom.IsEmpty() && FAvr->ReadEepromHex(eeprom) != 0) return;
    FAvr->SetCurrentName(name);
    if (FAvr->DisplayLockFuse() != 0) return;
    if (FAvr->DisplayOption() != 0) return;
    FAvr->WriteProject(project);
}

// Only the project's file name is stored, and ProjectPath later resolves it for a run. The project
// is reloaded so FAvr matches the stored step.
void TTestProgramator::FButton1(TObject* Sender) {
    if (!FEditProject) return;
    const AnsiString project = forms::Text(FEditProject);
    FillDescriptions(EditForm(), "-Programowanie " + ExtractFileName(project));
    TTest::FButton1(Sender);
    FNazwaProjektu = ExtractFileName(project);
    FAvr->ReadProject(project);
    FZawszeProgramuj = FCheckZawsze->isChecked();
}

void TTestProgramator::FButton2(TObject* Sender) { TTest::FButton2(Sender); }

// ---- files, copying, registration ------------------------------------------------------------

bool TTestProgramator::Save(TIniFileSA* ini, const AnsiString& s) {
    // Save and SaveTemplate write the same keys after the base ones. Both report success
    // regardless of what the writes did.
    TTest::Save(ini, s);
    WriteKeys(*this, ini, s);
    return true;
}
bool TTestProgramator::SaveTemplate(TIniFileSA* ini, const AnsiString& s) {
    TTest::SaveTemplate(ini, s);
    WriteKeys(*this, ini, s);
    return true;
}
bool TTestProgramator::Load(TIniFileSA* ini, const AnsiString& s) {
    // The base load's result is not used; the return value is ReadKeys', so a section of another
    // step type yields false.
    TTest::Load(ini, s);
    return ReadKeys(*this, ini, s);
}
bool TTestProgramator::LoadTemplate(TIniFileSA* ini, const AnsiString& s) {
    TTest::LoadTemplate(ini, s);
    return ReadKeys(*this, ini, s);
}

// Only the project name and the always-program flag are copied. The error code and the
// programmer's loaded project stay as they were.
TTestProgramator& TTestProgramator::operator=(const TTestProgramator& o) {
    TTest::operator=(o);
    FNazwaProjektu = o.FNazwaProjektu;
    FZawszeProgramuj = o.FZawszeProgramuj;
    return *this;
}

void TTestProgramator::Assign(TPersistent* Source) { AssignStep(*this, Source); }

namespace TestProgramator {
// Makes the step type available under its Code identifier.
void Register() { RegisterStep<TTestProgramator>(TTestProgramator::Code); }
}  // namespace TestProgramator

}  // namespace lumora
