/*
 * Implements TTest, the base of every test step: its section in a project file, the standard
 * exchange with the tester over a TLineCom, the outcome it records, the chain of steps it heads,
 * and its edit dialog. Steps form a singly linked chain through FNastepny, and a step's destructor
 * deletes everything behind it; previous_ points back so that a step can hang in one place only.
 * StandardRead drives a run in a fixed order: reset, operator prompt, channel selection, command
 * lines, the step's own exchange, identification, release, then the wait, while SetOutcome keeps
 * the most severe outcome met on the way. Step classes register a creator under a type code, and
 * CreateStep builds from that registry. The dialog is built by CreateForm, fitted and filled as it
 * shows, read back by FButton1 and taken apart by DestroyForm.
 */
#include "testing/Test.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <map>
#include <stdexcept>
#include <unordered_set>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "database/Common.h"
#include "database/DBTestMeasurement.h"
#include "database/DBTestTemplateMeasurement.h"
#include "inifile/Inifilesa.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/Forms.h"
#include "platform/Palette.h"
#include "platform/Printer.h"
#include "platform/Prompt.h"
#include "serial/LineCom.h"
#include "testing/TesterProtocol.h"
#include "util/Unitid.h"

namespace lumora {

namespace {

// The type texts of the codes 100..125.
const char* const kTypeTexts[] = {
    "Komponent podstawowy (none) 100",
    "Fluke V (V?) 101",
    "Fluke A (A?) 102",
    "Fluke F (F?) 103",
    "Fluke Om (Z?) 104",
    "free 105",
    "free 106",
    "free 107",
    "Tektronix (OSC) 108",
    "Programator (PR) 109",
    "Obciążenie (I) 110",
    "Zasilanie (U) 111",
    "Generator (G) 112",
    "DigitalOut (C) 113",
    "DigitalIn (C?) 114",
    "RSSet (R) 115",
    "OutSet (M) 116",
    "VSet (V) 117",
    "ASet (A) 118",
    "QBus (Q) 119",
    "PulseOut (P) 120",
    "PulseIn (P?) 121",
    "Other (O) 122",
    "Power (Z) 123",
    "VoiceDial (D) 124",
    "Bus (B) 125",
};

// A function-local static is built on first use, so registrations made from other files' static
// setup always find it ready; the map is keyed by type code.
std::map<int, TTest::TCreator>& Registry() {
    static std::map<int, TTest::TCreator> registry;
    return registry;
}

// Empty means no override: DebugLogPath then picks the program or user data folder.
AnsiString& DebugFolderOverride() {
    static AnsiString folder;
    return folder;
}

// The base keys of a step's section, in the order they are written.
const char* const kBaseKeys[] = {
    "ID",          "ModuleName",   "Wait",         "Command1",     "Command2",     "Command3",
    "Wait1",       "Wait2",        "Wait3",        "GermanText1",  "GermanText2",  "EnglishText1",
    "EnglishText2", "PolishText1", "PolishText2",  "TitleMessage", "Message",      "DisplayTitle",
    "RSNumber",    "Priority",     "Result",       "NoPrintMeasurement", "Description", "IndicatorName",
    "SaveToOracle", "Unit_ID",
};

// Keys are compared without regard to case, as the store looks them up.
std::string Folded(const std::string& key) {
    // Only ASCII capitals are folded; other bytes stay as they are.
    std::string f = key;
    for (char& c : f)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return f;
}

bool IsBaseKey(const std::string& folded) {
    // The set of folded base key names is built once, on the first call.
    static const std::unordered_set<std::string> keys = [] {
        std::unordered_set<std::string> k;
        for (const char* key : kBaseKeys) k.insert(Folded(key));
        return k;
    }();
    return keys.count(folded) != 0;
}

// Example: Clamp(12, 0, 9) gives 9 and Clamp(-3, 0, 9) gives 0.
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// ---- construction --------------------------------------------------------------------------

TTest::TTest(TComponent* AOwner)
    : TComponent(AOwner), FDescription("-Komponent podstawowy"), FIndicatorName("-Brak testera") {
    DecimalSeparator = '.';
    // The step owns its identification object; the destructor deletes it.
    FIdentification = new TUnitID(nullptr);
}

TTest::~TTest() {
    // The rest of the chain goes with this step, one step at a time: a long chain must not
    // recurse as deep as it is long.
    TTest* next = FNastepny;
    // The link is cut before the loop, so nothing left behind this step points at a freed
    // successor.
    FNastepny = nullptr;
    while (next) {
        TTest* after = next->FNastepny;
        // Each step is unhooked before its delete, so its own destructor finds no chain to free
        // and no previous step to unhook; only this loop does the freeing.
        next->FNastepny = nullptr;
        next->previous_ = nullptr;
        delete next;
        next = after;
    }
    // A step still hanging behind another unhooks itself so that step's FNastepny does not dangle.
    if (previous_ && previous_->FNastepny == this) previous_->FNastepny = nullptr;
    delete FIdentification;
}

// ---- the overridable operations ------------------------------------------------------------

void TTest::FButton2(TObject*) {}

namespace {
double delayScale = 1.0;
}

// A negative scale falls back to 1.0, while 0 is accepted and makes every wait zero.
void TTest::SetDelayScale(double scale) { delayScale = scale >= 0 ? scale : 1.0; }
double TTest::DelayScale() { return delayScale; }

void TTest::Delay(int ms) {
    // Each wait keeps its own start: a wait nested in another (a handler running during it)
    // cannot shorten the outer one. A cancelled run ends the wait and the step at once.
    const int scaled = delayScale == 1.0 ? ms : static_cast<int>(std::lround(ms * delayScale));
    // Without a cancel callback the wait is plain and cannot be cut short.
    if (!runCancel_) {
        WaitFor(scaled, true);
        return;
    }
    // The check runs before and after the wait, so a run already cancelled does not wait at all.
    if (runCancel_()) throw TRunCancelled{};
    WaitFor(scaled, true, -1, runCancel_);
    if (runCancel_()) throw TRunCancelled{};
}

bool TTest::Init(int, int, int) { return true; }
bool TTest::Calibrate(int, int, int) { return true; }

// Clears the result, the outcome with its reason and last debug text, and the identification read
// from the instrument.
bool TTest::Clear() {
    FResult = false;
    ResetOutcome();
    FIdentification->Clear();
    return true;
}

// ---- outcomes ------------------------------------------------------------------------------

const char* OutcomeName(TOutcome outcome) {
    // A value outside the enumeration falls back to "NOT RUN".
    switch (outcome) {
        case TOutcome::NotRun: return "NOT RUN";
        case TOutcome::Passed: return "PASS";
        case TOutcome::Failed: return "FAIL";
        case TOutcome::StationError: return "ERROR";
        case TOutcome::Cancelled: return "CANCELLED";
    }
    return "NOT RUN";
}

// Station error ranks highest and cancellation ranks above a unit failure, so a station fault is
// never hidden by a verdict on the unit.
int OutcomeRank(TOutcome outcome) {
    switch (outcome) {
        case TOutcome::NotRun: return 0;
        case TOutcome::Passed: return 1;
        case TOutcome::Failed: return 2;
        case TOutcome::Cancelled: return 3;
        case TOutcome::StationError: return 4;
    }
    return 0;
}

void TTest::SetOutcome(TOutcome outcome, const AnsiString& reason) {
    // Only a higher rank replaces the outcome: Failed followed by Passed stays Failed, while
    // Failed followed by StationError becomes StationError with its reason.
    if (OutcomeRank(outcome) > OutcomeRank(outcome_)) {
        outcome_ = outcome;
        reason_ = reason;
    } else if (outcome == outcome_ && reason_.IsEmpty()) {
        // At equal rank the first reason given stays; a later one only fills an empty reason.
        reason_ = reason;
    }
}

void TTest::ResetOutcome() {
    outcome_ = TOutcome::NotRun;
    reason_ = AnsiString();
    // The last debug text goes too, so StandardRead's fallback error never quotes an entry from an
    // earlier run.
    lastEntry_ = AnsiString();
}

AnsiString TTest::Quoted(const AnsiString& text) {
    // The text goes through EscapeControls and is then wrapped in double quotes.
    return AnsiString::FromQString("\"" + EscapeControls(text.ToQString()) + "\"");
}

AnsiString TTest::NoReplyReason(TLineCom* port, const AnsiString& device, const AnsiString& line,
                                const AnsiString& expected, const AnsiString& reply) {
    const AnsiString name = port ? port->PortName() : AnsiString("(no port)");
    // A missing port or a lost line takes precedence, then an empty reply means a timeout (quoting
    // the port's TimeOut), and any other reply is a wrong answer; `expected` is added only when
    // given.
    if (!port || port->LineGone())
        return "tester line " + name + " lost (the device went away): " + Quoted(line) + " was not answered";
    if (reply.IsEmpty())
        return device + " did not answer " + Quoted(line) + (expected.IsEmpty() ? AnsiString() : " with " + expected) +
               " on " + name + " within " + IntToStr(port->TimeOut()) + " ms";
    return device + " answered " + Quoted(reply) + " to " + Quoted(line) + " on " + name +
           (expected.IsEmpty() ? AnsiString() : ", expected " + expected);
}

AnsiString TTest::VerdictReason() {
    // Four cases: no value and no range, only a value, only a range, or both, as in: the unit gave
    // "4.7", expected "5..6".
    const AnsiString value = ToAS(0, true).Trim();
    const AnsiString range = Zakres().Trim();
    if (value.IsEmpty() && range.IsEmpty()) return "the unit did not give the expected result";
    if (range.IsEmpty()) return "the unit gave " + Quoted(value);
    if (value.IsEmpty()) return "the unit did not give the expected " + Quoted(range);
    return "the unit gave " + Quoted(value) + ", expected " + Quoted(range);
}

void TTest::CheckLineLost(TLineCom* port) {
    // Only a port that has a handle is checked for a lost line.
    if (port && port->GetHandle() != 0 && port->LineGone())
        StationError("tester line " + port->PortName() + " lost (the device went away)");
}

// Must be called from inside a catch handler: the bare throw rethrows the exception being handled,
// and with none active it ends the program.
void TTest::CaughtOutcome(TLineCom* port) {
    CheckLineLost(port);
    try {
        throw;
    } catch (const TRunCancelled&) {
        // An operator's cancel is recorded as Cancelled, not as a station error.
        SetOutcome(TOutcome::Cancelled, "cancelled by the operator during the step");
    } catch (const std::exception& e) {
        StationError("the step stopped on an error: " + AnsiString::FromQString(EscapeControls(QString::fromUtf8(e.what()))));
    } catch (...) {
        StationError("the step stopped on an unexpected error");
    }
}

// The base step has no measured value or range; InRange gives -1 and the numbers 0.
AnsiString TTest::ToAS(int, bool) { return AnsiString(); }
AnsiString TTest::Zakres() { return AnsiString(); }
int TTest::InRange() { return -1; }
double TTest::ToDouble() { return 0; }
double TTest::Od() { return 0; }
double TTest::Do() { return 0; }
bool TTest::PaintCurve(TCanvas*, const TRect&, bool) { return true; }

bool TTest::Read(TLineCom*) {
    // The base step has no exchange of its own, so reading it always passes.
    FResult = true;
    FIdentification->Clear();
    ResetOutcome();
    SetOutcome(TOutcome::Passed, AnsiString());
    return FResult;
}

bool TTest::OK() { return FResult; }

// Draws, or with draw false only measures, the German, English and Polish name pairs in plain,
// bold and italic, and returns their total height.
int TTest::PaintNames(TCanvas* canvas, const TRect& rect, TFont* textFont, bool draw) {
    int y = 0;
    canvas->Font()->Assign(textFont);
    const struct {
        TFontStyles style;
        const AnsiString& first;
        const AnsiString& second;
    } lines[] = {
        {TFontStyles{}, FNazwaNiemiecka1, FNazwaNiemiecka2},
        {TFontStyles{fsBold}, FNazwaAngielska1, FNazwaAngielska2},
        {TFontStyles{fsItalic}, FNazwaPolska1, FNazwaPolska2},
    };
    for (const auto& l : lines) {
        canvas->Font()->SetStyle(l.style);
        if (draw) canvas->TextOut(rect.Left, rect.Top + y, l.first);
        // An empty first line still takes a line.
        y += canvas->TextHeight(l.first.IsEmpty() ? AnsiString("Testy") : l.first);
        if (draw) canvas->TextOut(rect.Left, rect.Top + y, l.second);
        y += canvas->TextHeight(l.second);
    }
    return y;
}

void TTest::PaintMark(TCanvas* canvas, int x, int y) {
    // The mark is one glyph of the Marlett font, chosen by OK().
    canvas->Font()->SetName("Marlett");
    canvas->Font()->SetStyle(TFontStyles{fsBold});
    canvas->TextOut(x, y, OK() ? "b" : "r");
}

bool TTest::Paint(TCanvas* canvas, TRect& rect, TFont* textFont, TFont*) {
    // w is a sixth of the width, so the mark sits at the right edge: a width of 605 gives w 100
    // and the mark at Left+600.
    const int w = (rect.Right - rect.Left) / 6;
    const int y = PaintNames(canvas, rect, textFont, true);
    PaintMark(canvas, rect.Left + 6 * w, rect.Top + y / 2);
    // 100 units of spacing are left below the names; PaintLevel counts on this.
    rect.Bottom = rect.Top + y + 100;
    return true;
}

TSize TTest::SizePaint(TCanvas* canvas, const TRect& rect, TFont* textFont, TFont*) {
    // Measures without drawing; the size is the full width by the names' height.
    const int y = PaintNames(canvas, rect, textFont, false);
    canvas->Font()->SetName("Marlett");
    canvas->Font()->SetStyle(TFontStyles{fsBold});
    return TSize{rect.Right - rect.Left, y};
}

// ---- project keys --------------------------------------------------------------------------

void TTest::WriteBaseKeys(TIniFileSA* ini, const AnsiString& s, bool asTemplate) {
    // Keys are written in the order of kBaseKeys; a template stores Result as false and skips the
    // identification.
    ini->WriteInteger(s, "ID", FIdentyfikator);
    ini->WriteString(s, "ModuleName", Typ());
    ini->WriteInteger(s, "Wait", FWait);
    ini->WriteString(s, "Command1", FKomenda1);
    ini->WriteString(s, "Command2", FKomenda2);
    ini->WriteString(s, "Command3", FKomenda3);
    ini->WriteInteger(s, "Wait1", FOpoznienie1);
    ini->WriteInteger(s, "Wait2", FOpoznienie2);
    ini->WriteInteger(s, "Wait3", FOpoznienie3);
    ini->WriteString(s, "GermanText1", FNazwaNiemiecka1);
    ini->WriteString(s, "GermanText2", FNazwaNiemiecka2);
    ini->WriteString(s, "EnglishText1", FNazwaAngielska1);
    ini->WriteString(s, "EnglishText2", FNazwaAngielska2);
    ini->WriteString(s, "PolishText1", FNazwaPolska1);
    ini->WriteString(s, "PolishText2", FNazwaPolska2);
    ini->WriteString(s, "TitleMessage", FTytulKomunikatu);
    ini->WriteString(s, "Message", FKomunikat);
    ini->WriteString(s, "DisplayTitle", FTytulWyswietlany);
    ini->WriteInteger(s, "RSNumber", FRSNumer);
    ini->WriteInteger(s, "Priority", FPriorytet);
    ini->WriteBool(s, "Result", asTemplate ? false : FResult);
    ini->WriteBool(s, "NoPrintMeasurement", FNieDrukowac);
    ini->WriteString(s, "Description", FDescription);
    ini->WriteString(s, "IndicatorName", FIndicatorName);
    ini->WriteBool(s, "SaveToOracle", FSaveToOracle);
    if (!asTemplate) FIdentification->Save(ini, s);
    // Foreign keys, which ReadBaseKeys fills only for a plain base step, are written back after
    // the base keys.
    for (const auto& [key, value] : foreignKeys_) ini->WriteString(s, key, value);
}

void TTest::ReadBaseKeys(TIniFileSA* ini, const AnsiString& s) {
    // A missing ID reads as 100, the base component, and missing delays as 100 ms.
    FIdentyfikator = ini->ReadInteger(s, "ID", 100);
    FWait = ini->ReadInteger(s, "Wait", 0);
    FKomenda1 = ini->ReadString(s, "Command1", "");
    FKomenda2 = ini->ReadString(s, "Command2", "");
    FKomenda3 = ini->ReadString(s, "Command3", "");
    FOpoznienie1 = ini->ReadInteger(s, "Wait1", 100);
    FOpoznienie2 = ini->ReadInteger(s, "Wait2", 100);
    FOpoznienie3 = ini->ReadInteger(s, "Wait3", 100);
    FNazwaNiemiecka1 = ini->ReadString(s, "GermanText1", "");
    FNazwaNiemiecka2 = ini->ReadString(s, "GermanText2", "");
    FNazwaAngielska1 = ini->ReadString(s, "EnglishText1", "");
    FNazwaAngielska2 = ini->ReadString(s, "EnglishText2", "");
    FNazwaPolska1 = ini->ReadString(s, "PolishText1", "");
    FNazwaPolska2 = ini->ReadString(s, "PolishText2", "");
    FTytulKomunikatu = ini->ReadString(s, "TitleMessage", "");
    FKomunikat = ini->ReadString(s, "Message", "");
    FTytulWyswietlany = ini->ReadString(s, "DisplayTitle", "");
    // The setters clamp: RSNumber to 0..9 and Priority to 0..2.
    SetRSNumer(ini->ReadInteger(s, "RSNumber", 0));
    SetPriority(ini->ReadInteger(s, "Priority", 0));
    FNieDrukowac = ini->ReadBool(s, "NoPrintMeasurement", false);
    FDescription = ini->ReadString(s, "Description", "");
    FIndicatorName = ini->ReadString(s, "IndicatorName", "");
    FSaveToOracle = ini->ReadBool(s, "SaveToOracle", true);
    FIdentification->Load(ini, s);
    // A step whose class is not built here keeps what it cannot read, so that saving the project
    // again loses nothing.
    foreignKeys_.clear();
    // Only an exact TTest collects unknown keys; a subclass reads its own keys and would otherwise
    // write them twice.
    if (metaObject() == &TTest::staticMetaObject) {
        std::vector<AnsiString> lines;
        ini->ReadSectionValues(s, lines);
        std::unordered_set<std::string> seen;
        for (const AnsiString& line : lines) {
            // A line without '=' makes the whole line the key.
            const std::size_t eq = line.str().find('=');
            const std::string key = line.str().substr(0, eq);
            const std::string folded = Folded(key);
            // Base keys are skipped and, of keys differing only in case, just the first is kept.
            if (IsBaseKey(folded) || !seen.insert(folded).second) continue;
            // The value is read through the store by key rather than cut from the line.
            foreignKeys_.emplace_back(AnsiString(key), ini->ReadString(s, AnsiString(key), ""));
        }
    }
}

bool TTest::Save(TIniFileSA* ini, const AnsiString& section) {
    WriteBaseKeys(ini, section, false);
    return true;
}

bool TTest::Load(TIniFileSA* ini, const AnsiString& section) {
    ReadBaseKeys(ini, section);
    // A loaded project keeps its stored result; LoadTemplate always starts from false.
    FResult = ini->ReadBool(section, "Result", false);
    return true;
}

bool TTest::LoadTemplate(TIniFileSA* ini, const AnsiString& section) {
    ReadBaseKeys(ini, section);
    FResult = false;
    return true;
}

bool TTest::SaveTemplate(TIniFileSA* ini, const AnsiString& section) {
    WriteBaseKeys(ini, section, true);
    return true;
}

// ---- database records ----------------------------------------------------------------------

std::unique_ptr<TDBTestMeasurement> TTest::CreateOracleTest() {
    // The record's string value follows OK() and carries the indicator id read from the
    // instrument.
    auto m = std::make_unique<TDBTestMeasurement>(nullptr);
    m->SetValueType(rvtString);
    m->SetIndicatorId(FIdentification->FID());
    m->SetValueString(OK() ? AnsiString("Poprawny") : "Błędny"_ansi);
    return m;
}

// A template always records "Poprawny" as the value expected, with no unit.
std::unique_ptr<TDBTestTemplateMeasurement> TTest::CreateOracleTemplate() {
    auto m = std::make_unique<TDBTestTemplateMeasurement>(nullptr);
    m->SetDescription(FDescription);
    m->SetValueType(rvtString);
    m->SetIndicatorName(FIndicatorName);
    m->SetValueString("Poprawny");
    m->SetUnit("");
    return m;
}

// ---- copying -------------------------------------------------------------------------------

TTest& TTest::operator=(const TTest& o) {
    // Copies settings and texts but not the chain links, the dialog widgets or the outcome;
    // RSNumer and Priority go through their clamping setters.
    if (this == &o) return *this;
    FWait = o.FWait;
    FNazwaAngielska1 = o.FNazwaAngielska1;
    FNazwaAngielska2 = o.FNazwaAngielska2;
    FNazwaNiemiecka1 = o.FNazwaNiemiecka1;
    FNazwaNiemiecka2 = o.FNazwaNiemiecka2;
    FNazwaPolska1 = o.FNazwaPolska1;
    FNazwaPolska2 = o.FNazwaPolska2;
    FIdentyfikator = o.FIdentyfikator;
    FKomunikat = o.FKomunikat;
    FTytulKomunikatu = o.FTytulKomunikatu;
    FKomenda1 = o.FKomenda1;
    FKomenda2 = o.FKomenda2;
    FKomenda3 = o.FKomenda3;
    FOpoznienie1 = o.FOpoznienie1;
    FOpoznienie2 = o.FOpoznienie2;
    FOpoznienie3 = o.FOpoznienie3;
    FTytulWyswietlany = o.FTytulWyswietlany;
    FCurrentProjektPath = o.FCurrentProjektPath;
    SetRSNumer(o.FRSNumer);
    SetPriority(o.FPriorytet);
    FResult = o.FResult;
    FNieDrukowac = o.FNieDrukowac;
    FDebug = o.FDebug;
    FIndicatorName = o.FIndicatorName;
    FDescription = o.FDescription;
    FSaveToOracle = o.FSaveToOracle;
    // The identification is copied field by field into this step's own object, so the two steps
    // never share one.
    FIdentification->SetNazwa(o.FIdentification->Nazwa());
    FIdentification->SetTyp(o.FIdentification->Typ());
    FIdentification->SetNumerSeryjny(o.FIdentification->NumerSeryjny());
    FIdentification->SetSoftware(o.FIdentification->Software());
    foreignKeys_ = o.foreignKeys_;
    return *this;
}

void TTest::Assign(TPersistent* Source) {
    // Any TTest, subclass included, is copied as a base step only; other sources go to
    // TComponent::Assign.
    if (auto* t = qobject_cast<TTest*>(Source)) {
        *this = *t;
        return;
    }
    TComponent::Assign(Source);
}

// ---- the chain -----------------------------------------------------------------------------

int TTest::Count() const {
    // Counts this step and every step behind it.
    int n = 0;
    for (const TTest* t = this; t; t = t->FNastepny) ++n;
    return n;
}

// Positions start at 1 with this step: in A→B→C, A.Get(3) is C, A.Get(4) is null and Get(0) is
// null.
TTest* TTest::Get(int i) const {
    if (i <= 0) return nullptr;
    const TTest* t = this;
    while (t && --i > 0) t = t->FNastepny;
    return const_cast<TTest*>(t);
}

bool TTest::ChainHas(const TTest* step) const {
    // Only a step that hangs from nothing can be taken; it is in this chain exactly when it is
    // the chain's head, that is when this step hangs (perhaps far) behind it.
    for (const TTest* t = step; t; t = t->FNastepny)
        if (t == this) return true;
    return false;
}

int TTest::Add(TTest* step) { return Insert(step, -1); }

int TTest::Insert(TTest* step, int k) {
    // A step can hang in one place only: anything else would make a loop or a double owner.
    if (!step || step->previous_ || ChainHas(step)) return 0;
    TTest* at = this;
    // A negative k appends at the end; otherwise the step goes after the k-th step behind this
    // one, so k 0 puts it right after this step and a k past the end puts it last.
    if (k < 0) {
        while (at->FNastepny) at = at->FNastepny;
    } else {
        for (int i = 0; i < k && at->FNastepny; ++i) at = at->FNastepny;
    }
    // The inserted step may bring its own tail; the whole subchain is spliced in, with its last
    // step linked to what followed.
    TTest* tail = step;
    while (tail->FNastepny) tail = tail->FNastepny;
    tail->FNastepny = at->FNastepny;
    if (tail->FNastepny) tail->FNastepny->previous_ = tail;
    at->FNastepny = step;
    step->previous_ = at;
    return 0;
}

int TTest::Delete(int k) {
    if (k < 0) return 0;
    // Position 0 unhooks the whole rest of the chain from this step without deleting it.
    if (k == 0) {
        if (FNastepny) FNastepny->previous_ = nullptr;
        FNastepny = nullptr;
        return 0;
    }
    // Get counts this step as 1, so in A→B→C, A.Delete(1) removes B and A.Delete(2) removes C.
    TTest* before = Get(k);  // the step whose next one goes
    if (!before || !before->FNastepny) return 0;
    TTest* gone = before->FNastepny;
    before->FNastepny = gone->FNastepny;
    if (before->FNastepny) before->FNastepny->previous_ = before;
    // Cutting both links makes the destructor free only this one step and unhook nothing.
    gone->FNastepny = nullptr;
    gone->previous_ = nullptr;
    delete gone;
    return 0;
}

// ---- setters and type codes ----------------------------------------------------------------

void TTest::SetRSNumer(int v) { FRSNumer = Clamp(v, 0, 9); }
void TTest::SetPriority(int v) { FPriorytet = Clamp(v, 0, 2); }

AnsiString TTest::Typ(int code) {
    // The literal is split so the two question marks cannot form a trigraph with the following
    // parenthesis.
    if (code < FirstNumer() || code > LastNumer()) return "Nieznany moduł (?" "?)"_ansi;
    // The table starts at code 100, so the index is the code minus FirstNumer().
    return AnsiString::FromUtf8(kTypeTexts[code - FirstNumer()]);
}

// A second registration for the same code replaces the first.
void TTest::RegisterStepType(int code, TCreator creator) { Registry()[code] = std::move(creator); }

bool TTest::StepTypeRegistered(int code) { return Registry().count(code) != 0; }

TTest* TTest::CreateStep(int code) {
    // Builds through the registered creator when there is one.
    const auto it = Registry().find(code);
    if (it != Registry().end()) return it->second();
    // No class for the code (yet): a base step that keeps the code, so the host's choice and a
    // project's step survive.
    auto* t = new TTest(nullptr);
    t->FIdentyfikator = code;
    return t;
}

// ---- the debug log -------------------------------------------------------------------------

AnsiString TTest::DebugLogPath() {
    const AnsiString& over = DebugFolderOverride();
    // The override folder wins; otherwise the program folder if it is writable, else the user data
    // folder.
    if (!over.IsEmpty()) return IncludeTrailingPathDelimiter(over) + "Debug.log";
    const AnsiString dir = ProgramDir();
    return (FolderWritable(dir) ? dir : UserDataDir()) + "Debug.log";
}

void TTest::SetDebugLogFolder(const AnsiString& folder) { DebugFolderOverride() = folder; }

void TTest::WriteDebug(const AnsiString& text, const AnsiString& reply, const AnsiString& extra1,
                       const AnsiString& extra2) {
    // The last entry is kept even with the log off, so StandardRead can quote it in a station
    // error.
    lastEntry_ = text + (reply.IsEmpty() ? AnsiString() : " " + Quoted(reply));
    if (!FDebug) return;
    // Layout: a line of 37 '=' signs, the type text, the text with " - reply", then extra1 with "
    // - extra2", each line ending in CR LF.
    AnsiString entry = StringOfChar('=', 37) + "\r\n" + Typ() + "\r\n" + text;
    if (!reply.IsEmpty()) entry += " - " + reply;
    entry += "\r\n" + extra1;
    if (!extra2.IsEmpty()) entry += " - " + extra2;
    entry += "\r\n";
    // One write in append mode: a second writer's entries and ours never mix or overwrite.
    const AnsiString path = DebugLogPath();
    // If the log cannot be opened the entry is dropped without an error.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const char* p = entry.data();
    std::size_t left = static_cast<std::size_t>(entry.Length());
    // Partial writes continue from where they stopped; EINTR retries, and any other error or a
    // zero write ends the loop.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

// ---- the standard exchange -----------------------------------------------------------------

bool TTest::AskOperator() {
    // Both a message and a title are needed for the prompt; otherwise the step goes on without
    // asking.
    if (FKomunikat.IsEmpty() || FTytulKomunikatu.IsEmpty()) return true;
    if (Prompt().MessageBox(FKomunikat, FTytulKomunikatu, mbOKCancel | mbIconInformation | mbSystemModal) == mrOk)
        return true;
    SetOutcome(TOutcome::Cancelled, "the operator did not confirm the message " + Quoted(FTytulKomunikatu));
    return false;
}

AnsiString TTest::Send(TLineCom* port, const AnsiString& line) {
    // A missing port throws, which StandardRead's catch turns into a station error.
    if (!port) throw std::runtime_error("no port");
    // The reply is also kept in LastReply for error texts written later.
    LastReply = port->WriteReadLine(line);
    return LastReply;
}

AnsiString TTest::Ask(TLineCom* port, const AnsiString& line) {
    if (!port) throw std::runtime_error("no port");
    // Stale input is cleared first so an old line is not taken as the reply.
    port->ClearBuffors();
    return Send(port, line);
}

void TTest::SelectChannel(TLineCom* port) {
    // RS number 0 means no channel to route, so nothing is sent.
    if (FRSNumer != 0) Ask(port, tester::Route(FRSNumer));
}

void TTest::SendCommandLines(TLineCom* port, bool awaitReplies) {
    const AnsiString* commands[] = {&FKomenda1, &FKomenda2, &FKomenda3};
    const int delays[] = {FOpoznienie1, FOpoznienie2, FOpoznienie3};
    // An empty command line is skipped together with its delay; each sent line waits its delay
    // first.
    for (int k = 0; k < 3; ++k) {
        if (commands[k]->IsEmpty()) continue;
        Delay(delays[k]);
        if (awaitReplies) {
            Send(port, *commands[k]);
        } else {
            if (!port) throw std::runtime_error("no port");
            port->WriteLine(*commands[k]);
            // The reply still comes: read it here so the step's own exchange never takes it for its own.
            LastReply = port->ReadLine();
        }
    }
}

void TTest::Identify(TLineCom* port) {
    if (!port) throw std::runtime_error("no port");
    FIdentification->ReadID(port);
}

bool TTest::ReleaseChannel(TLineCom* port, int attempts) {
    // With no channel selected, or no attempts asked for, there is nothing to release and the
    // result is true.
    if (FRSNumer == 0 || attempts <= 0) return true;
    // Tries up to `attempts` times; with 2 failed attempts the station error ends in " (2
    // attempts)".
    for (int i = 0; i < attempts; ++i)
        if (tester::Accepted(Ask(port, tester::Release()), tester::RouteOK)) return true;
    WriteDebug("Blad ROK", LastReply, "", "");
    StationError(NoReplyReason(port, "tester", tester::Release(), Quoted(tester::RouteOK), LastReply) +
                 (attempts > 1 ? " (" + IntToStr(attempts) + " attempts)" : AnsiString()));
    return false;
}

void TTest::ReleaseAfterFailure(TLineCom* port) {
    // Writes straight to the port rather than through Ask, so LastReply still holds the reply that
    // caused the failure.
    if (FRSNumer == 0 || !port) return;
    try {
        port->ClearBuffors();
        port->WriteReadLine(tester::Release());
    } catch (...) {
        // The step has failed already; a port that fails again changes nothing.
    }
}

// The fixed order is: reset, operator prompt, channel selection, command lines, the step's own
// exchange, identification, release, the wait FWait, then the verdict; any throw ends in the catch
// below.
bool TTest::StandardRead(TLineCom* port, const TExchange& how, const std::function<bool(TLineCom*)>& own) {
    FResult = false;
    FIdentification->Clear();
    ResetOutcome();
    LastReply = AnsiString();
    // A refused prompt has already set Cancelled, and nothing goes out on the line.
    if (!AskOperator()) return false;
    try {
        // A missing line is thrown so the catch handles it like any other exchange failure.
        if (!port) throw std::runtime_error("no line to the tester");
        if (how.SelectChannel) SelectChannel(port);
        SendCommandLines(port, how.AwaitCommandReplies);
        if (own && !own(port)) {
            // The step wrote its entry; the instrument's channel must not stay selected.
            if (how.SelectChannel) ReleaseAfterFailure(port);
            CheckLineLost(port);
            // A step that did not say otherwise failed on a reply of the station's equipment.
            if (outcome_ == TOutcome::NotRun)
                StationError(Typ() + ": " + (lastEntry_.IsEmpty() ? AnsiString("the exchange failed") : lastEntry_));
            return false;
        }
        // Identification happens only after the step's own exchange succeeded.
        if (how.Identify) Identify(port);
        if (how.SelectChannel && !ReleaseChannel(port, how.ReleaseAttempts)) {
            CheckLineLost(port);
            return false;
        }
        Delay(FWait);
        // A line that went away carried nothing of the exchange, whatever came back.
        CheckLineLost(port);
        // A station fault met on the way (a file that did not play, an answer the step went on
        // without) leaves the unit unjudged, whatever the exchange returned.
        if (outcome_ == TOutcome::StationError || outcome_ == TOutcome::Cancelled) return false;
        FResult = true;
        // With ReturnOK the verdict comes from OK(), which a step may override; otherwise it is
        // FResult, which is true here.
        const bool passed = how.ReturnOK ? OK() : FResult;
        if (passed) {
            SetOutcome(TOutcome::Passed, AnsiString());
        } else {
            CheckLineLost(port);
            UnitFailure(VerdictReason());
        }
        return passed;
    } catch (...) {
        FResult = false;
        // The outcome is taken from the exception first, since CaughtOutcome rethrows it and so
        // must run inside this handler.
        CaughtOutcome(port);
        AnsiString reply, extra1, extra2;
        if (how.CatchTexts) {
            try {
                // The step's texts for the debug entry come last, and any exception they throw is
                // swallowed.
                how.CatchTexts(reply, extra1, extra2);
            } catch (...) {
            }
        }
        WriteDebug("Blad catch", reply, extra1, extra2);
        // The channel is released after the debug entry, and only when one was selected.
        ReleaseAfterFailure(port);
        return false;
    }
}

// ---- the edit dialog -----------------------------------------------------------------------

std::vector<AnsiString> TTest::MissingFiles() { return {}; }

bool TTest::DisplayEdit() {
    // The form lives on the stack for the modal show only; DestroyForm then frees its widgets.
    if (!CanCreateForms()) return true;  // no dialog here: nothing changes
    TForm form;
    CreateForm(&form);
    form.ShowModal();
    DestroyForm(&form);
    return true;
}

bool TTest::CreateForm(TForm* form) {
    using namespace forms;
    // The handlers check FEditForm to know whether the dialog exists; DestroyForm sets it back to
    // null.
    FEditForm = form;
    form->SetCaption("TestEdit");
    form->SetClient(392, 373, 481, 283);
    // The step's own controls are all there once the form is shown: the dialog is fitted to
    // them before it shows, and filled as it shows.
    form->OnBeforeShow = [this](TObject*) { FitFormToPage(); };
    form->OnShow = [this](TObject* s) { FShow(s); };
    form->OnDblClick = [this](TObject* s) { FFormDblClick(s); };

    FTypeLabel = Label(form, "", 8, 348, 205, 13, "TypeLabel");
    // Ok ends the dialog unless the step refused what was typed.
    FOkButton = Button(form, form, "Ok", 224, 344, 75, 25, mrNone, [this, form](TObject* s) {
        FAcceptRefused = false;
        // A step's FButton1 that sets FAcceptRefused keeps the dialog open.
        FButton1(s);
        if (!FAcceptRefused) form->SetModalResult(mrOk);
    }, "Ok");
    FOkButton->setDefault(true);
    FCancelButton = Button(form, form, "Cancel", 308, 344, 75, 25, mrCancel, [this](TObject* s) { FButton2(s); }, "Cancel");

    FPageControl = forms::PageControl(form, 4, 4, 381, 333);
    // Page 1: the step's own controls above, the base fields in a strip at the bottom.
    FComponentPanel = Page(FPageControl, "Dane komponentu", 365, 297, "ComponentPanel");
    form->SetFirstField(FComponentPanel);
    const int strip = ComponentPanelFree + 20;
    FEditRSNumer = LabeledEdit(FComponentPanel, "Nr RS232", 8, strip, 60, "RSNumer");
    FEditPriorytet = LabeledEdit(FComponentPanel, "Priorytet", 76, strip, 60, "Priorytet");
    FEditWait = LabeledEdit(FComponentPanel, "Opóźnienie po działaniu [ms]"_ansi, 144, strip, 170, "Wait");
    FCheckNieDrukowac = CheckBox(FComponentPanel, "Nie drukować wyniku"_ansi, 8, strip + 26, 200, "NieDrukowac");

    QFrame* print = Page(FPageControl, "Opis wydruku", 365, 297, "PrintPanel");
    FEditNiemiecka1 = LabeledEdit(print, "Tekst Niemiecki 1", 8, 24, 345, "NazwaNiemiecka1");
    FEditNiemiecka2 = LabeledEdit(print, "Tekst Niemiecki 2", 8, 68, 345, "NazwaNiemiecka2");
    FEditAngielska1 = LabeledEdit(print, "Tekst Angielski 1", 8, 112, 345, "NazwaAngielska1");
    FEditAngielska2 = LabeledEdit(print, "Tekst Angielski 2", 8, 156, 345, "NazwaAngielska2");
    FEditPolska1 = LabeledEdit(print, "Tekst Polski 1", 8, 200, 345, "NazwaPolska1");
    FEditPolska2 = LabeledEdit(print, "Tekst Polski 2", 8, 244, 345, "NazwaPolska2");

    QFrame* shown = Page(FPageControl, "Dane wyświetlane"_ansi, 365, 297, "DisplayPanel");
    FEditTytulKomunikatu = LabeledEdit(shown, "Tytuł komunikatu"_ansi, 8, 22, 345, "TytulKomunikatu");
    FEditKomunikat = LabeledEdit(shown, "Komunikat", 8, 62, 345, "Komunikat");
    FEditTytulWyswietlany = LabeledEdit(shown, "Opis podglądu"_ansi, 8, 102, 345, "TytulWyswietlany");
    FEditDescription = LabeledEdit(shown, "Opis w raporcie", 8, 142, 345, "Description");
    FEditIndicatorName = LabeledEdit(shown, "Opis przyrządu"_ansi, 8, 182, 345, "IndicatorName");
    FCheckSaveToOracle = CheckBox(shown, "Zapis do Oracle", 8, 208, 200, "SaveToOracle");
    FEditIdentification = LabeledEdit(shown, "Identyfikacja przyrządu"_ansi, 8, 246, 345, "Identification");
    // The identification is shown only; FButton1 never reads it back.
    SetReadOnly(FEditIdentification);

    QFrame* rs = Page(FPageControl, "Dane RS232", 365, 297, "RS232Panel");
    static const char* const commandNames[] = {"Komenda1", "Komenda2", "Komenda3"};
    static const char* const delayNames[] = {"Opoznienie1", "Opoznienie2", "Opoznienie3"};
    for (int k = 0; k < 3; ++k) {
        // Each command and delay pair sits 48 units below the one before it: tops 24, 72 and 120.
        const int top = 24 + 48 * k;
        FEditKomenda[k] = LabeledEdit(rs, "Komenda " + IntToStr(k + 1), 8, top, 240, commandNames[k]);
        FEditOpoznienie[k] = LabeledEdit(rs, "Opóźnienie [ms]"_ansi, 256, top, 97, delayNames[k]);
    }
    FPageControl->setCurrentIndex(0);
    return true;
}

std::vector<QWidget*> TTest::BaseStrip() const {
    std::vector<QWidget*> strip;
    // Each field's label is found as a direct child named after the field plus "Label"; a field
    // without one adds only itself.
    for (QLineEdit* e : {FEditRSNumer, FEditPriorytet, FEditWait}) {
        strip.push_back(e);
        if (QWidget* label = FComponentPanel->findChild<QLabel*>(e->objectName() + "Label", Qt::FindDirectChildrenOnly))
            strip.push_back(label);
    }
    strip.push_back(FCheckNieDrukowac);
    return strip;
}

void TTest::FitFormToPage() {
    if (!FEditForm) return;
    // The base fields go below the lowest of the step's own controls.
    const std::vector<QWidget*> strip = BaseStrip();
    // Example: if the step's lowest control ends at 150 (lowest 151) and the strip starts at 120,
    // the strip moves down 151 + 8 - 120 = 39.
    int lowest = 0, stripTop = FComponentPanel->height();
    for (QWidget* w : FComponentPanel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (std::find(strip.begin(), strip.end(), w) != strip.end())
            stripTop = std::min(stripTop, w->y());
        else
            lowest = std::max(lowest, w->geometry().bottom() + 1);
    }
    // ExtendComponentPanel ignores a change of zero or less, so the dialog only grows.
    ExtendComponentPanel(lowest + 8 - stripTop);
    // Every tab in view: the page control (and the dialog with it) as wide as its tabs need.
    const int tabs = FPageControl->tabBar()->sizeHint().width() + 4;
    const int dw = tabs - FPageControl->width();
    // Only widening is done; a page control already wide enough stays as it is.
    if (dw <= 0) return;
    FPageControl->resize(FPageControl->width() + dw, FPageControl->height());
    for (int i = 0; i < FPageControl->count(); ++i)
        if (QWidget* panel = FPageControl->widget(i)->findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly))
            panel->resize(panel->width() + dw, panel->height());
    // The buttons shift right by the same amount, so they stay at the right edge.
    for (QWidget* w : {static_cast<QWidget*>(FOkButton), static_cast<QWidget*>(FCancelButton)}) w->move(w->x() + dw, w->y());
    FEditForm->setFixedSize(FEditForm->width() + dw, FEditForm->height());
}

void TTest::ExtendComponentPanel(int dy) {
    if (!FEditForm || dy <= 0) return;
    // The base strip moves down, and every panel, the page control, the type label, the buttons
    // and the dialog grow or move by the same dy.
    for (QWidget* w : BaseStrip()) w->move(w->x(), w->y() + dy);
    // Every page's panel keeps the first one's height.
    for (int i = 0; i < FPageControl->count(); ++i)
        if (QWidget* panel = FPageControl->widget(i)->findChild<QFrame*>(QString(), Qt::FindDirectChildrenOnly))
            panel->resize(panel->width(), panel->height() + dy);
    FPageControl->resize(FPageControl->width(), FPageControl->height() + dy);
    for (QWidget* w : {static_cast<QWidget*>(FTypeLabel), static_cast<QWidget*>(FOkButton), static_cast<QWidget*>(FCancelButton)})
        w->move(w->x(), w->y() + dy);
    FEditForm->setFixedSize(FEditForm->width(), FEditForm->height() + dy);
}

bool TTest::DestroyForm(TForm*) {
    // The page control takes its pages, panels and fields with it.
    delete FPageControl;
    // These widgets are deleted one by one; every pointer is then cleared so that the handlers,
    // which check FEditForm, do nothing afterwards.
    delete FTypeLabel;
    delete FOkButton;
    delete FCancelButton;
    FPageControl = nullptr;
    FComponentPanel = nullptr;
    FTypeLabel = nullptr;
    FOkButton = FCancelButton = nullptr;
    FEditRSNumer = FEditPriorytet = FEditWait = nullptr;
    FCheckNieDrukowac = FCheckSaveToOracle = nullptr;
    FEditNiemiecka1 = FEditNiemiecka2 = FEditAngielska1 = FEditAngielska2 = FEditPolska1 = FEditPolska2 = nullptr;
    FEditTytulKomunikatu = FEditKomunikat = FEditTytulWyswietlany = nullptr;
    FEditDescription = FEditIndicatorName = FEditIdentification = nullptr;
    for (int k = 0; k < 3; ++k) FEditKomenda[k] = FEditOpoznienie[k] = nullptr;
    FEditForm = nullptr;
    return true;
}

void TTest::FShow(TObject*) {
    // Fills every base field from the step's values.
    if (!FEditForm) return;
    using forms::SetText;
    SetText(FEditRSNumer, IntToStr(FRSNumer));
    SetText(FEditPriorytet, IntToStr(FPriorytet));
    SetText(FEditWait, IntToStr(FWait));
    FCheckNieDrukowac->setChecked(FNieDrukowac);
    SetText(FEditNiemiecka1, FNazwaNiemiecka1);
    SetText(FEditNiemiecka2, FNazwaNiemiecka2);
    SetText(FEditAngielska1, FNazwaAngielska1);
    SetText(FEditAngielska2, FNazwaAngielska2);
    SetText(FEditPolska1, FNazwaPolska1);
    SetText(FEditPolska2, FNazwaPolska2);
    SetText(FEditTytulKomunikatu, FTytulKomunikatu);
    SetText(FEditKomunikat, FKomunikat);
    SetText(FEditTytulWyswietlany, FTytulWyswietlany);
    SetText(FEditDescription, FDescription);
    SetText(FEditIndicatorName, FIndicatorName);
    FCheckSaveToOracle->setChecked(FSaveToOracle);
    SetText(FEditIdentification, FIdentification->FID());
    const AnsiString* commands[] = {&FKomenda1, &FKomenda2, &FKomenda3};
    const int delays[] = {FOpoznienie1, FOpoznienie2, FOpoznienie3};
    for (int k = 0; k < 3; ++k) {
        SetText(FEditKomenda[k], *commands[k]);
        SetText(FEditOpoznienie[k], IntToStr(delays[k]));
    }
    FTypeLabel->setText(Typ().ToQString());
    QPalette pal = FTypeLabel->palette();
    // The type label is green for a stored pass and red otherwise.
    pal.setColor(QPalette::WindowText, ColorToQColor(FResult ? clGreen : clRed));
    FTypeLabel->setPalette(pal);
}

void TTest::FButton1(TObject*) {
    if (!FEditForm) return;
    using forms::SetText;
    using forms::Text;
    // Empty descriptions get the same placeholder texts as a new step.
    if (Text(FEditTytulWyswietlany).IsEmpty()) SetText(FEditTytulWyswietlany, "-none");
    if (Text(FEditDescription).IsEmpty()) SetText(FEditDescription, "-Komponent podstawowy");
    if (Text(FEditIndicatorName).IsEmpty()) SetText(FEditIndicatorName, "-Brak testera");
    // Text that is not a number reads as 0 for the wait and 100 for the delays, the same defaults
    // ReadBaseKeys uses.
    FWait = Text(FEditWait).ToIntDef(0);
    FNazwaNiemiecka1 = Text(FEditNiemiecka1);
    FNazwaNiemiecka2 = Text(FEditNiemiecka2);
    FNazwaAngielska1 = Text(FEditAngielska1);
    FNazwaAngielska2 = Text(FEditAngielska2);
    FNazwaPolska1 = Text(FEditPolska1);
    FNazwaPolska2 = Text(FEditPolska2);
    // With no first name line in any language, the English first line takes the preview title.
    if (FNazwaNiemiecka1.IsEmpty() && FNazwaAngielska1.IsEmpty() && FNazwaPolska1.IsEmpty())
        FNazwaAngielska1 = Text(FEditTytulWyswietlany);
    FTytulKomunikatu = Text(FEditTytulKomunikatu);
    FKomunikat = Text(FEditKomunikat);
    FTytulWyswietlany = Text(FEditTytulWyswietlany);
    AnsiString* commands[] = {&FKomenda1, &FKomenda2, &FKomenda3};
    int* delays[] = {&FOpoznienie1, &FOpoznienie2, &FOpoznienie3};
    for (int k = 0; k < 3; ++k) {
        *commands[k] = Text(FEditKomenda[k]);
        *delays[k] = Text(FEditOpoznienie[k]).ToIntDef(100);
    }
    // The setters clamp what was typed: RS "15" becomes 9, priority "5" becomes 2.
    SetRSNumer(Text(FEditRSNumer).ToIntDef(0));
    SetPriority(Text(FEditPriorytet).ToIntDef(0));
    FNieDrukowac = FCheckNieDrukowac->isChecked();
    FIndicatorName = Text(FEditIndicatorName);
    FDescription = Text(FEditDescription);
    FSaveToOracle = FCheckSaveToOracle->isChecked();
}

void TTest::FFormDblClick(TObject*) {
    // Double-clicking the dialog prints it after a yes to the question, and only where printing is
    // available.
    if (!FEditForm || !CanPrint()) return;
    if (Prompt().MessageBox("Czy jesteś pewien?"_ansi, "Drukuj...", mbYesNo | mbIconQuestion) == mrYes) FEditForm->Print();
}

namespace Test {
void Register() {
    // The base step is registered under code 100, the base component.
    RegisterComponents<TTest>("Vantrel");
    TTest::RegisterStepType<TTest>(100);
}
}  // namespace Test

}  // namespace lumora
