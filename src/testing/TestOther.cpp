/*
 * Implements the tester service step. One exchange can reset the tester, unlock it, read its
 * temperature and version, identify the instrument on the channel, and lock it again, in that
 * order. Each action is done only when its flag or FLock asks for it. Each action sets a local
 * success flag. After the exchange the flags are combined with AND into Result. Only the first
 * failed part, in exchange order, is raised as a station error naming the port. The temperature
 * and version answers are kept as CR LF joined text, stored in run files but blanked in templates
 * and on Clear or copy.
 */
#include "testing/TestOther.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPlainTextEdit>

#include "inifile/Inifilesa.h"
#include "platform/Forms.h"
#include "serial/LineCom.h"
#include "testing/StepKit.h"
#include "testing/TesterProtocol.h"
#include "util/Unitid.h"

namespace lumora {

using namespace stepkit;

namespace {
// The free command lines are not awaited; the channel is released twice at most; the result is
// the outcomes of the requested actions, set after the exchange.
const TExchange kService{true, false, false, 2, false, {}};

// The answers are joined with CR LF, and the memo takes plain LF line breaks.
QString MemoText(const AnsiString& value) { return value.ToQString().replace("\r\n", "\n"); }
}  // namespace

TTestOther::TTestOther(TComponent* AOwner) : TTest(AOwner) {
    SetIdentyfikator(Code);
    FNieDrukowac = false;  // printed on the report even when it passed
    FIndicatorName = "-Tester";
    FDescription = "-Komponent Other";
}

// Anything other than 0 or 1 means "leave as is": 7 or -1 both become 2.
void TTestOther::SetFLock(int v) { FLock = v == 0 || v == 1 ? v : 2; }

bool TTestOther::Read(TLineCom* port) {
    // One success flag per action, written inside the lambda and combined only once StandardRead
    // reports the exchange complete.
    bool reset = false, unlock = false, temperature = false, version = false, identified = false, locked = false;
    const bool completed = StandardRead(port, kService, [&](TLineCom* p) {
        if (FReset) {
            // Back to the tester and off every channel before the reset; the replies say nothing.
            Send(p, tester::Unlock());
            Send(p, tester::Unlock());
            Send(p, tester::Release());
            Send(p, tester::Release());
            // This provisional result is overwritten at the end once the exchange completes.
            SetResult(true);
            p->ClearBuffors();
            Delay(ResetWaitMs);
            AnsiString done = Ask(p, tester::Reset()).Trim();
            // A single retry: if the second answer also differs from ResetDone, reset stays false.
            if (done != tester::ResetDone) done = Ask(p, tester::Reset()).Trim();
            reset = done == tester::ResetDone;
        }
        // Any non-empty reply counts as acknowledged; the text itself is not checked.
        if (FLock == 0) unlock = !Ask(p, tester::Unlock()).IsEmpty();
        // A temperature or version is there when the tester answered at all.
        if (FTemperatura) {
            const AnsiString first = Ask(p, tester::Temperature());
            FValueTemperatura = first;
            // An answer of N lines takes one Ask and N-1 ReadLine calls, so a short answer leaves
            // the later lines empty.
            for (int i = 1; i < tester::TemperatureLines; ++i) FValueTemperatura += "\r\n" + p->ReadLine();
            temperature = !first.IsEmpty();
        }
        if (FWersja) {
            const AnsiString first = Ask(p, tester::Version());
            FValueWersja = first;
            for (int i = 1; i < tester::VersionLines; ++i) FValueWersja += "\r\n" + p->ReadLine();
            version = !first.IsEmpty();
        }
        Identify(p);
        // An empty ID after Identify means the instrument did not identify itself, and the step
        // fails whatever else was asked.
        identified = !Identification()->FID().IsEmpty();
        // Locking comes after identification, so a locked tester has already answered every
        // request.
        if (FLock == 1) locked = !Ask(p, tester::Lock()).IsEmpty();
        return true;
    });
    if (!completed) return false;
    bool result = identified;
    // For example, with FLock 2, Wersja requested and no version answer, result is identified AND
    // version, which is false.
    if (FLock == 1) result = result && locked;
    if (FLock == 0) result = result && unlock;
    if (FWersja) result = result && version;
    if (FTemperatura) result = result && temperature;
    if (FReset) result = result && reset;
    SetResult(result);
    // Nothing here touches the unit: whatever the tester did not answer is the station's.
    const AnsiString name = port->PortName();
    const struct {
        bool Failed;
        const char* What;
    } parts[] = {
        {FReset && !reset, "the tester did not confirm its reset (\"*RST\" without \"End Reset\")"},
        {FLock == 0 && !unlock, "the tester did not answer \"#UNLOCK_TESTER\""},
        {FTemperatura && !temperature, "the tester did not answer \"#TEMP?\""},
        {FWersja && !version, "the tester did not answer \"#WER?\""},
        {!identified, "the tester did not identify itself (\"*IDN?\")"},
        {FLock == 1 && !locked, "the tester did not answer \"#L1\""},
    };
    // Only the first failure in array order is reported, and the break stops the rest; the order
    // matches the order of the exchange.
    for (const auto& part : parts)
        if (part.Failed) {
            StationError(AnsiString(part.What) + " on " + name);
            break;
        }
    // OK() returns Result(), which was set just above.
    return OK();
}


bool TTestOther::Clear() {
    FValueTemperatura = AnsiString();
    FValueWersja = AnsiString();
    return TTest::Clear();
}

bool TTestOther::OK() { return Result(); }

bool TTestOther::Paint(TCanvas* canvas, TRect& rect, TFont* textFont, TFont* resultFont) {
    TTest::Paint(canvas, rect, textFont, resultFont);
    // The identity is drawn 100 units above the bottom of the rect as TTest::Paint left it.
    const int h6 = rect.Bottom - rect.Top - 100;
    TFont small;
    small.Assign(textFont);
    // The identity uses a copy of the text font reduced by Smaller, so the caller's font is not
    // changed.
    small.SetSize(Smaller(textFont->Size(), 3));
    canvas->Font()->Assign(&small);
    TRect line{rect.Left, rect.Top + h6, rect.Right, rect.Top + h6};
    Identification()->Paint(canvas, line, canvas->Font(), true);
    rect.Bottom = rect.Top + h6 + 100;
    return true;
}

void TTestOther::WriteKeys(TIniFileSA* ini, const AnsiString& s, bool withValues) {
    ini->WriteBool(s, "Reset", FReset);
    ini->WriteBool(s, "Temperatura", FTemperatura);
    ini->WriteBool(s, "Wersja", FWersja);
    // Lock is written as an integer because it has three values.
    ini->WriteInteger(s, "Lock", FLock);
    // A template holds no answers.
    ini->WriteString(s, "ValueTemperatura", withValues ? FValueTemperatura : AnsiString());
    ini->WriteString(s, "ValueWersja", withValues ? FValueWersja : AnsiString());
}

bool TTestOther::ReadKeys(TIniFileSA* ini, const AnsiString& s, bool withValues) {
    // A section belonging to another step type is rejected before any key is read, leaving the
    // settings untouched.
    if (Identyfikator() != Code) return false;
    FReset = ini->ReadBool(s, "Reset", false);
    FTemperatura = ini->ReadBool(s, "Temperatura", false);
    FWersja = ini->ReadBool(s, "Wersja", false);
    // A missing key defaults to 1 (lock at the end), and SetFLock turns any unknown number into 2.
    SetFLock(ini->ReadInteger(s, "Lock", 1));
    // A template load keeps whatever answers are already held instead of reading them.
    if (withValues) {
        FValueTemperatura = ini->ReadString(s, "ValueTemperatura", "");
        FValueWersja = ini->ReadString(s, "ValueWersja", "");
    }
    return true;
}

bool TTestOther::Save(TIniFileSA* ini, const AnsiString& s) {
    TTest::Save(ini, s);
    WriteKeys(ini, s, true);
    return true;
}

bool TTestOther::Load(TIniFileSA* ini, const AnsiString& s) {
    TTest::Load(ini, s);
    return ReadKeys(ini, s, true);
}

bool TTestOther::SaveTemplate(TIniFileSA* ini, const AnsiString& s) {
    TTest::SaveTemplate(ini, s);
    WriteKeys(ini, s, false);
    return true;
}

bool TTestOther::LoadTemplate(TIniFileSA* ini, const AnsiString& s) {
    TTest::LoadTemplate(ini, s);
    return ReadKeys(ini, s, false);
}

bool TTestOther::CreateForm(TForm* form) {
    TTest::CreateForm(form);
    QWidget* panel = ComponentPanel();
    FCheckReset = forms::CheckBox(panel, "Reset Testera", 16, 12, 100, "Reset");
    FCheckTemperatura = forms::CheckBox(panel, "Temperatura", 16, 36, 100, "Temperatura");
    FCheckWersja = forms::CheckBox(panel, "Wersja", 16, 60, 100, "Wersja");
    // The trailing true gives a three-state box whose clear, ticked and grey states map to FLock
    // 0, 1 and 2, as the tooltip describes.
    FCheckLock = forms::CheckBox(panel, "Blokada", 16, 84, 100, "Lock", true);
    FCheckLock->setToolTip("ticked: the tester is locked at the end (#L1); clear: it is unlocked first "
                           "(#UNLOCK_TESTER); grey: left as it is");
    FGroupTemperatura = forms::GroupBox(panel, "Temperatura:", 128, 8, 229, 72, "TemperaturaGroup");
    FMemoTemperatura = forms::Memo(FGroupTemperatura, 8, 16, 213, 48, true, "ValueTemperatura");
    FGroupWersja = forms::GroupBox(panel, "Tester ID:", 128, 88, 229, 112, "WersjaGroup");
    FMemoWersja = forms::Memo(FGroupWersja, 8, 16, 213, 88, true, "ValueWersja");
    return true;
}

bool TTestOther::DestroyForm(TForm* form) {
    FMemoTemperatura = FMemoWersja = nullptr;  // the groups take their memos with them
    Release(FCheckReset, FCheckTemperatura, FCheckWersja, FCheckLock, FGroupTemperatura, FGroupWersja);
    return TTest::DestroyForm(form);
}

void TTestOther::FShow(TObject* Sender) {
    TTest::FShow(Sender);
    if (!FCheckReset) return;
    FCheckReset->setChecked(FReset);
    FCheckTemperatura->setChecked(FTemperatura);
    FCheckWersja->setChecked(FWersja);
    SetTriState(FCheckLock, FLock);
    FMemoTemperatura->setPlainText(MemoText(FValueTemperatura));
    FMemoWersja->setPlainText(MemoText(FValueWersja));
}

void TTestOther::FButton1(TObject* Sender) {
    if (!FCheckReset) return;
    FReset = FCheckReset->isChecked();
    FTemperatura = FCheckTemperatura->isChecked();
    FWersja = FCheckWersja->isChecked();
    // The fields are updated before the title is built, because the title is made from them.
    SetFLock(TriState(FCheckLock));
    AnsiString title = "-Wybrano: ";
    if (FReset) title += "Reset, ";
    if (FTemperatura) title += "Temperaturę, "_ansi;
    if (FWersja) title += "Wersję, "_ansi;
    // For example, Reset with FLock 1 gives "-Wybrano: Reset, Lock"; with FLock 2 no lock word is
    // added.
    if (FLock == 0) title += "UnLock";
    if (FLock == 1) title += "Lock";
    FillDescriptions(EditForm(), title);
    TTest::FButton1(Sender);
}

void TTestOther::FButton2(TObject* Sender) { TTest::FButton2(Sender); }

TTestOther& TTestOther::operator=(const TTestOther& o) {
    TTest::operator=(o);
    FReset = o.FReset;
    FTemperatura = o.FTemperatura;
    FWersja = o.FWersja;
    FLock = o.FLock;
    FValueTemperatura = AnsiString();
    FValueWersja = AnsiString();
    return *this;
}

void TTestOther::Assign(TPersistent* Source) { AssignStep(*this, Source); }

namespace TestOther {
void Register() { RegisterStep<TTestOther>(TTestOther::Code); }
}  // namespace TestOther

}  // namespace lumora
