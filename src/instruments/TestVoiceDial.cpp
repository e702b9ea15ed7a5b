/*
 * Runs one voice-dial step through the tester, along one of three paths chosen by Value. The init
 * path checks that the device under test is connected, resets it, starts dialling on the tester,
 * and selects the USB sound output at full volume. A language path speaks the number from that
 * language's wave files, shown in a progress window, then reads back the dialled number, compares
 * it and ends dialling; the check path only reads back, compares and ends. The progress window's
 * button sets FAbort, which the word loop tests after each word. FDialed, the number read back,
 * feeds the report, the ini keys and the database measurement.
 */
#include "instruments/TestVoiceDial.h"

#include <QApplication>
#include <algorithm>
#include <set>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "database/Common.h"
#include "database/DBTestMeasurement.h"
#include "database/DBTestTemplateMeasurement.h"
#include "inifile/Inifilesa.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/Forms.h"
#include "platform/Prompt.h"
#include "platform/Sound.h"
#include "platform/Wav.h"
#include "serial/LineCom.h"
#include "testing/StepKit.h"
#include "testing/TesterProtocol.h"
#include "util/Unitid.h"

namespace lumora {

using namespace stepkit;

namespace {

// Shared by every step in the program and changed only through SetVoiceFolder; VoiceFolder adds
// the trailing delimiter, so each language folder can be appended to it directly.
AnsiString voiceFolder;  // empty: the program's folder

// Language by Value 0..5: the folder, the editor's button and the default title's word.
struct TLanguage {
    const char* Folder;
    const char* Button;
    const char* Title;
};
// Indexed by Value 0..5, and the editor's button order follows it. Each Folder ends in '/' so that
// a word's file name can be appended to it directly.
const TLanguage kLanguages[] = {
    {"English/", "Wersja Angielska", "Angielski"},     {"Deutsch/", "Wersja Niemiecka", "Niemiecki"},
    {"Dutch/", "Wersja Holenderska", "Holenderski"},   {"French/", "Wersja Francuska", "Francuski"},
    {"Italian/", "Wersja Włoska", "Włoski"},           {"Spanish/", "Wersja Hiszpańska", "Hiszpański"},
};

// The words: their captions in the progress window and their files.
struct TWord {
    const char* Caption;
    const char* File;
};
// Entries 0..9 are the digits in order, so a digit character c selects entry c - '0'. The later
// entries are reached through kOpening, kClosing and kRedial.
const TWord kWords[] = {
    {"Zero", "0.wav"},    {"Jeden", "1.wav"},  {"Dwa", "2.wav"},    {"Trzy", "3.wav"},
    {"Cztery", "4.wav"},  {"Pięć", "5.wav"},   {"Sześć", "6.wav"},  {"Siedem", "7.wav"},
    {"Osiem", "8.wav"},   {"Dziewięć", "9.wav"}, {"Wybierz numer", "dn.wav"}, {"Wybierz", "d.wav"},
    {"Wybierz ponownie", "rd.wav"},
};

// The names a sound output goes by when it is the USB one (upper case).
const char* const kUsbNames[] = {"USB AUDIO", "AUDIO USB", "GŁOŚNIKI USB"};

// Keeps only digits and r/R, in order; "12-3 r" becomes "123r", and input with none of them
// becomes empty.
AnsiString DialFilter(const AnsiString& text) {
    std::string kept;
    for (char c : text.str())
        if ((c >= '0' && c <= '9') || c == 'r' || c == 'R') kept += c;
    return AnsiString(kept);
}

// The folders came from a system whose names ignore case: a name that is not there as written is
// looked for in any case, folder by folder.
AnsiString ExistingName(const AnsiString& folder, const AnsiString& name) {
    // Tries the cleaned absolute path first; only when that is absent does it walk the path from
    // the root, one part at a time.
    const QString path = QDir::cleanPath(QDir(folder.ToQString()).absoluteFilePath(name.ToQString()));
    if (QFileInfo::exists(path)) return AnsiString::FromQString(path);
    QString found = "/";
    for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
        const QString exact = QDir(found).filePath(part);
        // An exact match is kept; otherwise the first entry of the folder listing that equals the
        // part ignoring case is used. For example "english" resolves to "English" if that is what
        // is on disk.
        if (QFileInfo::exists(exact)) {
            found = exact;
            continue;
        }
        const QStringList entries = QDir(found).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const QString& e) { return e.compare(part, Qt::CaseInsensitive) == 0; });
        // Gives up at the first part with no match and returns the path as written, so the
        // caller's existence check and error message show the name that was asked for.
        if (it == entries.end()) return AnsiString::FromQString(path);
        found = QDir(found).filePath(*it);
    }
    return AnsiString::FromQString(found);
}

}  // namespace

// The identifier is set to Code here because ReadKeys refuses any record whose identifier differs
// from it.
TTestVoiceDial::TTestVoiceDial(TComponent* AOwner) : TTest(AOwner) {
    SetIdentyfikator(Code);
    FIndicatorName = "-Tester";
    FDescription = "-Komponent VoiceDial";
}

// Accepts InitValue, CheckValue or a language 0..5; anything else becomes 0, the first language,
// so Value can always index kLanguages when it is not one of the two special values.
void TTestVoiceDial::SetValue(int v) { FValue = v == InitValue || v == CheckValue || (v >= 0 && v <= 5) ? v : 0; }
// Both numbers pass through DialFilter, so they hold only digits and r/R whether they come from
// the editor or from an ini file.
void TTestVoiceDial::SetToDial(const AnsiString& v) { FToDial = DialFilter(v); }
void TTestVoiceDial::SetToCheck(const AnsiString& v) { FToCheck = DialFilter(v); }

// Out-of-range values, InitValue and CheckValue included, fall back to the first language's
// folder.
AnsiString TTestVoiceDial::LanguageFolder(int value) {
    return kLanguages[value >= 0 && value <= 5 ? value : 0].Folder;
}

AnsiString TTestVoiceDial::VoiceFolder() {
    return voiceFolder.IsEmpty() ? ProgramDir() : IncludeTrailingPathDelimiter(voiceFolder);
}
void TTestVoiceDial::SetVoiceFolder(const AnsiString& folder) { voiceFolder = folder; }

std::vector<AnsiString> TTestVoiceDial::MissingFiles() {
    if (FValue < 0 || FValue > 5) return {};  // the card's check and the number's check speak nothing
    // The words Dial speaks: the opening unless only a redial, the digits up to an "r", then the
    // redial word for an "r", else the closing.
    std::vector<int> words;
    // Only a number that is exactly one r counts as redial-only; "1r" still gets the opening word.
    const bool redialOnly = FToDial == "r" || FToDial == "R";
    if (!redialOnly) words.push_back(kOpening);
    int last = kClosing;
    for (char c : FToDial.str()) {
        if (c == 'r' || c == 'R') {
            last = kRedial;
            break;
        }
        if (c >= '0' && c <= '9') words.push_back(c - '0');
    }
    // For "12r" the list is opening, 1, 2, redial; for "112" it is opening, 1, 1, 2, closing, and
    // the set below checks the repeated 1 only once.
    words.push_back(last);
    const AnsiString folder = VoiceFolder() + LanguageFolder(FValue);
    std::vector<AnsiString> out;
    std::set<int> seen;
    for (int w : words) {
        if (!seen.insert(w).second) continue;
        // Each file is resolved with the same case-insensitive lookup that SpeakWord uses. It must
        // both exist and parse as a wave, so a damaged file is reported before any dialling.
        const AnsiString path = ExistingName(folder, kWords[w].File);
        TWav wav;
        std::string error;
        if (!FileExists(path))
            out.push_back("the voice file " + Quoted(path) + " is missing (the voice folder is " + Quoted(VoiceFolder()) + ")");
        else if (!ReadWavFile(path, wav, error))
            out.push_back("the voice file " + Quoted(path) + " cannot be played: " + Quoted(AnsiString(error)));
    }
    return out;
}

// ---- the exchange --------------------------------------------------------------------------

bool TTestVoiceDial::Read(TLineCom* port) {
    // Cleared before the exchange so that a failed run shows and stores no number from an earlier
    // unit.
    FDialed = AnsiString();
    return StandardRead(port, kNotAwaited, [this](TLineCom* p) { return Own(p); });
}

// The && lets EndDial run only after the read-back number matched. A language path waits
// CheckWaitMs between speaking and asking for the number.
bool TTestVoiceDial::Own(TLineCom* p) {
    if (FValue == InitValue) return CheckCard(p);
    if (FValue == CheckValue) return CheckDial(p) && EndDial(p);
    if (!Dial(p, VoiceFolder() + LanguageFolder(FValue))) return false;
    Delay(CheckWaitMs);
    return CheckDial(p) && EndDial(p);
}

bool TTestVoiceDial::CheckCard(TLineCom* p) {
    AnsiString reply = Ask(p, tester::QBusQuery());
    // Only an exact "1" means connected; "0" is blamed on the unit, and any other reply or silence
    // on the station.
    if (reply != "1") {
        WriteDebug("Blad Q?", reply, "", "");
        // The tester reports the device absent with "0"; silence or another text is its own fault.
        if (reply == "0")
            UnitFailure("the device under test is not connected (the tester answered \"0\" to " + Quoted(tester::QBusQuery()) + ")");
        else
            StationError(NoReplyReason(p, "tester", tester::QBusQuery(), "\"1\" or \"0\"", reply));
        return false;
    }
    // The reset uses Accepted with the expected text, while the connection query above requires an
    // exact reply.
    reply = Ask(p, tester::QBusReset());
    if (!tester::Accepted(reply, tester::QBusOK)) {
        WriteDebug("Blad QR", reply, "", "");
        // Relayed to the device: its answer, or its silence, is the unit's.
        CheckLineLost(p);
        UnitFailure(NoReplyReason(p, "device under test (through the tester)", tester::QBusReset(), Quoted(tester::QBusOK), reply));
        return false;
    }
    reply = Ask(p, tester::DialStart());
    if (!tester::Accepted(reply, tester::DialOK)) {
        WriteDebug("Blad DS", reply, "", "");
        StationError(NoReplyReason(p, "tester", tester::DialStart(), Quoted(tester::DialOK), reply));
        return false;
    }
    // The USB output, looked for from the last one listed to the first.
    std::vector<TSoundOutput> outputs;
    // A failed listing and an empty listing are treated alike; the station error adds LastError
    // only when it has text.
    if (!Sound().ListOutputs(outputs) || outputs.empty()) {
        // With no output at all there is no name to show either.
        Prompt().MessageBox("No device", "", mbOK);
        WriteDebug("Blad brak karty muzycznej", AnsiString(Sound().LastError()), "", "");
        StationError("no sound output" + (Sound().LastError().empty() ? AnsiString() : ": " + Quoted(AnsiString(Sound().LastError()))));
        return false;
    }
    const TSoundOutput* usb = nullptr;
    AnsiString last;
    // Searches from the end of the list and stops at the first output whose upper-cased name
    // contains a USB name; last keeps the upper-cased name examined last, which the failure
    // message shows.
    for (auto it = outputs.rbegin(); it != outputs.rend() && !usb; ++it) {
        last = it->Name.UpperCase();
        for (const char* name : kUsbNames)
            if (last.Pos(AnsiString::FromUtf8(name)) > 0) usb = &*it;
    }
    if (!usb) {
        Prompt().MessageBox(last, "", mbOK);
        StationError("no USB sound output (the last output listed is " + Quoted(last) + ")");
        return false;
    }
    // A failure to set the volume stops the step, while NoMixer is only logged and the output is
    // used at its current volume.
    switch (Sound().SetMaxVolume(*usb)) {
        case TVolumeResult::Failed:
            Prompt().MessageBox("Volume set", "", mbOK);
            WriteDebug("Volume set", AnsiString(Sound().LastError()), "", "");
            StationError("the volume of " + Quoted(usb->Name) + " could not be set: " + Quoted(AnsiString(Sound().LastError())));
            return false;
        case TVolumeResult::NoMixer:
            // Nothing to turn up: the output plays as it is.
            WriteDebug("Volume set", AnsiString(Sound().LastError()), "", "");
            break;
        case TVolumeResult::Set:
            break;
    }
    // Reached only once a USB output is found and its volume is set or has no mixer.
    Sound().Select(*usb);
    return true;
}

bool TTestVoiceDial::SpeakWord(int word, const AnsiString& folder) {
    const TWord& w = kWords[word];
    // The caption and the bar advance before playback, and ProcessMessages lets the window repaint
    // and a press of its button set FAbort.
    if (FWordLabel) FWordLabel->setText(QString::fromUtf8(w.Caption));
    if (FBar) FBar->setValue(FBar->value() + 1);
    Application->ProcessMessages();
    // Returns false only when playback fails; an operator stop is left for the caller to test
    // through FAbort.
    const bool played = Sound().Play(ExistingName(folder, w.File));
    if (!played) {
        WriteDebug("Blad " + AnsiString(w.File), AnsiString(Sound().LastError()), "", "");
        StationError("the voice file " + Quoted(folder + w.File) + " could not be played: " + Quoted(AnsiString(Sound().LastError())));
    }
    return played;
}

bool TTestVoiceDial::Dial(TLineCom* p, const AnsiString& folder) {
    // Reset on each dial, so a stop pressed during an earlier run does not carry over.
    FAbort = false;
    // Any sound still playing is stopped first; if that fails, nothing is shown or spoken.
    if (!Sound().Stop()) {
        StationError("the sound output could not be stopped: " + Quoted(AnsiString(Sound().LastError())));
        return false;
    }
    Show();
    Delay(ShowWaitMs);
    const bool redialOnly = FToDial == "r" || FToDial == "R";
    // One bar step per word: "123" gives 5, namely the opening, three digits and the closing; a
    // lone r gives 1.
    if (FBar) FBar->setMaximum(redialOnly ? 1 : FToDial.Length() + 2);
    if (!redialOnly) {
        // On failure or a stop the window closes; Aborted records a cancelled outcome only if
        // FAbort is set.
        if (!Dial_dn(p, folder) || FAbort) {
            Hide();
            Aborted();
            return false;
        }
        Delay(WordWaitMs);
    }
    for (char c : FToDial.str()) {
        if (c >= '0' && c <= '9') {
            if (!SpeakWord(c - '0', folder) || FAbort) {
                Hide();
                Aborted();
                return false;
            }
            Delay(WordWaitMs);
        } else if (c == 'r' || c == 'R') {
            // The device redials the number it knows: the rest is not spoken.
            Dial_rd(p, folder);
            // Returns success at the first r: for "12r5" the digits 1 and 2 are spoken, then the r
            // is handled, and the 5 is never spoken.
            Hide();
            Delay(DialWaitMs);
            return true;
        } else {
            Hide();
            StationError("the number to dial holds " + Quoted(AnsiString(std::string(1, c))) + ", which cannot be dialled");
            return false;
        }
    }
    // When the last call fails, the step returns at once without the DialWaitMs pause; the window
    // is closed either way.
    const bool closed = Dial_d(p, folder);
    Hide();
    if (!closed) return false;
    Delay(DialWaitMs);
    return true;
}

bool TTestVoiceDial::CheckDial(TLineCom* p) {
    // The reply is trimmed before use, so a reply of only whitespace counts as silence.
    const AnsiString reply = Ask(p, tester::DialQuery()).Trim();
    // A silent tester has reported no number at all, not an empty one.
    if (reply.IsEmpty()) {
        WriteDebug("Blad CheckDial DD?", reply, "", "");
        StationError(NoReplyReason(p, "tester", tester::DialQuery(), "the dialled number", reply));
        return false;
    }
    // Drops the last character of the trimmed reply before comparing; a reply of "123;" gives
    // "123".
    FDialed = reply.SubString(1, reply.Length() - 1);
    // The comparison is exact and case-sensitive, so a dialled "R" does not match an expected "r".
    if (FDialed != FToCheck) {
        WriteDebug("Blad CheckDial DD?", reply, "", "");
        // Digits (or nothing) are what the unit dialled; anything else is the tester's garbage.
        const bool dialable = std::all_of(FDialed.str().begin(), FDialed.str().end(),
                                          [](char c) { return (c >= '0' && c <= '9') || c == 'r' || c == 'R'; });
        if (dialable)
            UnitFailure("the unit dialled " + Quoted(FDialed) + ", expected " + Quoted(FToCheck));
        else
            StationError(NoReplyReason(p, "tester", tester::DialQuery(), "the dialled digits", reply));
        return false;
    }
    return true;
}

bool TTestVoiceDial::EndDial(TLineCom* p) {
    const AnsiString reply = Ask(p, tester::DialEnd());
    // Requires an exact reply, not Accepted as in CheckCard.
    if (reply != tester::DialOK) {
        WriteDebug("Blad DE", reply, "", "");
        StationError(NoReplyReason(p, "tester", tester::DialEnd(), Quoted(tester::DialOK), reply));
        return false;
    }
    return true;
}

void TTestVoiceDial::Aborted() {
    if (FAbort) SetOutcome(TOutcome::Cancelled, "the operator stopped the dialling");
}


// Forgets the dialled number so that nothing from an earlier unit is shown or stored.
bool TTestVoiceDial::Clear() {
    FDialed = AnsiString();
    return TTest::Clear();
}

bool TTestVoiceDial::OK() { return Result(); }
// Both arguments are ignored; the reported value is always the dialled number, and Zakres reports
// the expected one.
AnsiString TTestVoiceDial::ToAS(int, bool) { return FDialed; }
AnsiString TTestVoiceDial::Zakres() { return FToCheck; }

// ---- the progress window -------------------------------------------------------------------

void TTestVoiceDial::Show() {
    // Any earlier window is removed first, so at most one progress window exists. When forms
    // cannot be created, FBar and FWordLabel stay null and SpeakWord's null checks let dialling go
    // on without a window.
    Hide();
    if (!CanCreateForms()) return;
    auto* form = new TForm(QApplication::activeWindow());
    form->setObjectName("VoiceDial Progress");
    form->SetCaption("VoiceDial Progress");
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    form->SetClient(287, 88, 0, 0);
    // Closing the window does not delete it; Hide is what deletes it.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    FBar = new QProgressBar(form);
    FBar->setGeometry(4, 32, 277, 16);
    // A starting range only; Dial sets the real maximum from the number's length.
    FBar->setRange(0, 12);
    FBar->setValue(0);
    FWordLabel = forms::Label(form, "", 4, 8, 273, 17, "Word");
    FWordLabel->setAlignment(Qt::AlignHCenter);
    FAbortButton = forms::Button(form, form, "Przerwij", 104, 56, 75, 25, mrNone, [this](TObject* s) { FPButton(s); },
                                 "Przerwij");
    FProgress = form;
    form->show();
}

void TTestVoiceDial::Hide() {
    // The widget pointers are cleared because the delete below also destroys the widgets they
    // point to.
    FBar = nullptr;
    FWordLabel = nullptr;
    FAbortButton = nullptr;
    delete FProgress.data();  // its bar, label and button with it
    FProgress = nullptr;
}

// Only sets the flag; Dial checks it after each word.
void TTestVoiceDial::FPButton(TObject*) { FAbort = true; }

QWidget* TTestVoiceDial::ProgressWindow() const { return FProgress.data(); }

// ---- the report ----------------------------------------------------------------------------

bool TTestVoiceDial::Paint(TCanvas* canvas, TRect& rect, TFont* textFont, TFont* resultFont) {
    const int H = PaintNames(canvas, rect, textFont, true);
    const int w = (rect.Right - rect.Left) / 6;
    const int y = rect.Top + H / 2;
    if (Dialling()) {
        canvas->Font()->Assign(resultFont);
        canvas->Font()->SetStyle(TFontStyles{fsBold});
        canvas->TextOut(rect.Left + 5 * w, y, FDialed);
    }
    PaintMark(canvas, rect.Left + 6 * w, y);
    if (Dialling()) {
        canvas->Font()->Assign(resultFont);
        const int h = canvas->TextHeight("Wybrany=");
        canvas->Font()->SetSize(Smaller(resultFont->Size(), 3));
        canvas->Font()->SetStyle(TFontStyles{});
        canvas->TextOut(rect.Left + 5 * w, y + h, "Wybrać="_ansi + Zakres());
    }
    // Reserves 100 units below the names so that the next step's report starts beneath this one.
    rect.Bottom = rect.Top + H + 100;
    return true;
}

// ---- files and records ---------------------------------------------------------------------

bool TTestVoiceDial::WriteKeys(TIniFileSA* ini, const AnsiString& s, bool asTemplate) {
    // A template stores an empty Dialed, so templates never carry a unit's result.
    ini->WriteInteger(s, "Value", FValue);
    ini->WriteString(s, "ToDial", FToDial);
    ini->WriteString(s, "ToCheck", FToCheck);
    ini->WriteString(s, "Dialed", asTemplate ? AnsiString() : FDialed);
    return true;
}

bool TTestVoiceDial::ReadKeys(TIniFileSA* ini, const AnsiString& s, bool asTemplate) {
    // Refuses records of another step type. The missing-key defaults are Value 0, ToDial "123" and
    // ToCheck empty, and the setters filter and limit whatever is read.
    if (Identyfikator() != Code) return false;
    SetValue(ini->ReadInteger(s, "Value", 0));
    SetToDial(ini->ReadString(s, "ToDial", "123"));
    SetToCheck(ini->ReadString(s, "ToCheck", ""));
    FDialed = asTemplate ? AnsiString() : ini->ReadString(s, "Dialed", "");
    return true;
}

bool TTestVoiceDial::Save(TIniFileSA* ini, const AnsiString& s) {
    // The base keys are written first and then this step's own keys, in the same section; the load
    // functions below follow the same order.
    TTest::Save(ini, s);
    return WriteKeys(ini, s, false);
}
bool TTestVoiceDial::SaveTemplate(TIniFileSA* ini, const AnsiString& s) {
    TTest::SaveTemplate(ini, s);
    return WriteKeys(ini, s, true);
}
bool TTestVoiceDial::Load(TIniFileSA* ini, const AnsiString& s) {
    TTest::Load(ini, s);
    return ReadKeys(ini, s, false);
}
bool TTestVoiceDial::LoadTemplate(TIniFileSA* ini, const AnsiString& s) {
    TTest::LoadTemplate(ini, s);
    return ReadKeys(ini, s, true);
}

std::unique_ptr<TDBTestMeasurement> TTestVoiceDial::CreateOracleTest() {
    // Stores the dialled number as a string measurement under this step's identification.
    auto m = std::make_unique<TDBTestMeasurement>(nullptr);
    m->SetValueType(rvtString);
    m->SetIndicatorId(Identification()->FID());
    m->SetValueString(FDialed);
    return m;
}

// The template's value is the expected number, with no unit.
std::unique_ptr<TDBTestTemplateMeasurement> TTestVoiceDial::CreateOracleTemplate() {
    auto m = std::make_unique<TDBTestTemplateMeasurement>(nullptr);
    m->SetDescription(FDescription);
    m->SetValueType(rvtString);
    m->SetIndicatorName(FIndicatorName);
    m->SetValueString(FToCheck);
    m->SetUnit("");
    return m;
}

// ---- the editor ----------------------------------------------------------------------------

namespace {
// The editor's buttons from the top, with the Value each stands for.
const int kKindValues[] = {TTestVoiceDial::InitValue, 0, 1, 2, 3, 4, 5, TTestVoiceDial::CheckValue};
}  // namespace

// The captions run Init, the six languages, then Check; they must stay in the order of
// kKindValues, which maps each button to its Value.
bool TTestVoiceDial::CreateForm(TForm* form) {
    TTest::CreateForm(form);
    std::vector<AnsiString> captions{"Init VoiceDial"};
    for (const TLanguage& l : kLanguages) captions.push_back(AnsiString::FromUtf8(l.Button));
    captions.push_back("Check Number and End VoiceDial");
    FKinds = RadioColumn(ComponentPanel(), captions, 16, 16, 20, 161, "Kind");
    // The last button is widened to fit its longer caption.
    FKinds.back()->resize(200, 17);
    FEditToDial = forms::LabeledEdit(ComponentPanel(), "Number to Dial", 188, 28, 161, "ToDial");
    FEditToCheck = forms::LabeledEdit(ComponentPanel(), "Number to Check", 188, 68, 161, "ToCheck");
    FEditDialed = forms::LabeledEdit(ComponentPanel(), "Dialed Number", 188, 108, 161, "Dialed");
    forms::SetReadOnly(FEditDialed);
    // Only the two numbers the operator types are filtered; Dialed is read-only.
    for (QLineEdit* e : {FEditToDial, FEditToCheck})
        forms::FilterKeys(e, [this](TObject* s, char& k) { KeyPress(s, k); });
    return true;
}

bool TTestVoiceDial::DestroyForm(TForm* form) {
    Release(FKinds);
    Release(FEditToDial, FEditToCheck, FEditDialed);
    return TTest::DestroyForm(form);
}

void TTestVoiceDial::KeyPress(TObject*, char& Key) {
    // Allows digits, r, R and backspace; any other key is swallowed by setting it to 0. Pasted
    // text is still filtered by the setters.
    if (!((Key >= '0' && Key <= '9') || Key == 'r' || Key == 'R' || Key == '\b')) Key = 0;
}

void TTestVoiceDial::FShow(TObject* Sender) {
    TTest::FShow(Sender);
    if (FKinds.empty()) return;
    // Checks the button whose mapped value equals FValue; SetValue keeps FValue among the mapped
    // values.
    for (std::size_t i = 0; i < FKinds.size(); ++i)
        if (kKindValues[i] == FValue) FKinds[i]->setChecked(true);
    forms::SetText(FEditToDial, FToDial);
    forms::SetText(FEditToCheck, FToCheck);
    forms::SetText(FEditDialed, FDialed);
}

void TTestVoiceDial::FButton1(TObject* Sender) {
    if (FKinds.empty()) return;
    const int kind = CheckedIndex(FKinds);
    if (kind >= 0) SetValue(kKindValues[kind]);
    SetToDial(forms::Text(FEditToDial));
    // An empty check number is filled from the dial number, so by default the unit must dial
    // exactly what was spoken.
    if (forms::Text(FEditToCheck).IsEmpty()) forms::SetText(FEditToCheck, forms::Text(FEditToDial));
    SetToCheck(forms::Text(FEditToCheck));
    // kLanguages[FValue] is indexed only when FValue is neither special value, and SetValue then
    // limits it to 0..5.
    const AnsiString title = FValue == InitValue    ? AnsiString("Init VoiceDial")
                             : FValue == CheckValue ? AnsiString("Check Number and End VoiceDial")
                                                    : "-VoiceDial " + AnsiString::FromUtf8(kLanguages[FValue].Title);
    FillDescriptions(EditForm(), title);
    TTest::FButton1(Sender);
}

void TTestVoiceDial::FButton2(TObject* Sender) { TTest::FButton2(Sender); }

// ---- copying -------------------------------------------------------------------------------

TTestVoiceDial& TTestVoiceDial::operator=(const TTestVoiceDial& o) {
    // Copies the base step first, then the four fields that this step adds.
    TTest::operator=(o);
    FValue = o.FValue;
    FToDial = o.FToDial;
    FToCheck = o.FToCheck;
    FDialed = o.FDialed;
    return *this;
}

void TTestVoiceDial::Assign(TPersistent* Source) { AssignStep(*this, Source); }

namespace TestVoiceDial {
// Registers the step type under Code.
void Register() { RegisterStep<TTestVoiceDial>(TTestVoiceDial::Code); }
}  // namespace TestVoiceDial

}  // namespace lumora
