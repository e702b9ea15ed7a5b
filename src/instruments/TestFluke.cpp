/*
 * Runs one multimeter step whose variant (function, ranges, editor layout, mode kind) comes from
 * the TFlukeClass held in class_. Read optionally sets the meter up, plainly or with each setting
 * queried and corrected, then asks for a value up to five times and keeps it in FWynik. OK,
 * InRange, the texts, the report painting and the database records all judge FWynik against
 * FMinimum and FMaximum. In ammeter mode, Outside divides by the shunt to give amperes. Settings
 * travel through the same clamping setters whether they come from an INI section, a copy or the
 * editor.
 */
#include "instruments/TestFluke.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "database/Common.h"
#include "database/DBTestMeasurement.h"
#include "database/DBTestTemplateMeasurement.h"
#include "inifile/Inifilesa.h"
#include "instruments/MeterProtocol.h"
#include "platform/Exception.h"
#include "platform/Forms.h"
#include "platform/Prompt.h"
#include "serial/LineCom.h"
#include "testing/StepKit.h"
#include "util/Unitid.h"

namespace lumora {

using namespace stepkit;

namespace {
// A verified setting that three corrections did not make.
struct ESettingFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}  // namespace

TTestFluke::TTestFluke(const TFlukeClass& cls, TComponent* AOwner) : TTest(AOwner), class_(cls) {
    // The class code set here is what ReadKeys later compares a section's identifier against.
    SetIdentyfikator(cls.Code);
    SetRSNumer(cls.RSNumer);
    FJednostka = cls.Unit;
    FOpisWyniku = cls.Caption;
    // Only coupled classes carry a mode; the others keep it empty, and SetMode holds to the same
    // rule.
    FMode = cls.Coupled() ? "DC" : "";
    FIndicatorName = AnsiString::FromUtf8(cls.IndicatorName);
    FDescription = cls.Description;
    FWait = 0;
    FNieDrukowac = false;
    SetPriority(0);
}

// ---- properties ------------------------------------------------------------------------------

void TTestFluke::SetMode(const AnsiString& v) {
    // Any text but "AC" on a coupled class becomes "DC", lower-case "ac" included.
    if (!class_.Coupled())
        FMode = "";
    else
        FMode = v == "AC" ? "AC" : "DC";
}

// 0 is automatic ranging; with MaxRange 6, a 9 becomes 6 and -1 becomes 0.
void TTestFluke::SetRange(int v) { FRange = v < 0 ? 0 : v > class_.MaxRange ? class_.MaxRange : v; }

// 0 off, 1 recording the minimum, 2 the maximum, matching the answers the MOD? query is checked
// against.
void TTestFluke::SetMinMax(int v) { FMinMax = v < 0 ? 0 : v > 2 ? 2 : v; }

// Anything but "F" or "S", the empty text included, becomes the medium rate "M".
void TTestFluke::SetRate(const AnsiString& v) { FRate = v == "F" || v == "S" ? v : AnsiString("M"); }

void TTestFluke::SetParam(const AnsiString& unit, const AnsiString& caption, const AnsiString& mode, int range,
                          const AnsiString& rate) {
    // Unit and caption are taken as given; the three meter settings are clamped by their setters.
    FJednostka = unit;
    FOpisWyniku = caption;
    SetMode(mode);
    SetRange(range);
    SetRate(rate);
}

AnsiString TTestFluke::MeterName() const {
    // Channel 0 gives the plain name; this text appears in the station error messages.
    return RSNumer() == 0 ? AnsiString("meter") : "meter on channel " + IntToStr(RSNumer());
}

// The class function with the mode appended: a function of "V" with mode "AC" gives "VAC", and an
// uncoupled class sends the function alone.
AnsiString TTestFluke::FunctionCommand() const { return AnsiString(class_.Function) + FMode; }

// ---- the run ---------------------------------------------------------------------------------

void TTestFluke::PlainSetUp(TLineCom* port) {
    // Every setting's prompt line is read with it and not examined.
    port->WriteLine(meter::Wake());
    // Drops whatever the wake line caused the meter to send.
    port->ClearBuffors();
    Send(port, meter::Function(FunctionCommand()));
    Send(port, meter::Rate(FRate));
    // Min-max is cleared before the range is chosen, and a MIN or MAX recording starts only after
    // it.
    if (FMinMax == 0) Send(port, meter::MinMaxClear());
    Send(port, FRange != 0 ? meter::Range(FRange) : meter::AutoRange());
    if (FMinMax == 1) Send(port, meter::RecordMin());
    if (FMinMax == 2) Send(port, meter::RecordMax());
    Delay(1000);
    // Lines left from the set-up are dropped so that none is taken for the reading's answer.
    port->ClearBuffors();
}

void TTestFluke::VerifiedSetUp(TLineCom* port) {
    Delay(100);
    port->ClearBuffors();
    struct TCheck {
        bool When;
        AnsiString Query, Expected, Correction;
        const char* Failure;
    };
    // Only rows whose When holds are checked: exactly one of the RANGE and AUTO rows, and at most
    // one MOD? row, chosen by FMinMax.
    const TCheck checks[] = {
        {true, meter::FunctionQuery(), FunctionCommand(), meter::Function(FunctionCommand()), "FUNC1?"},
        {true, meter::RateQuery(), FRate, meter::Rate(FRate), "RATE?"},
        {FMinMax == 0, meter::ModQuery(), "0", meter::MinMaxClear(), "MOD?-clr"},
        {FRange != 0, meter::RangeQuery(), IntToStr(FRange), meter::Range(FRange), "RANGE?"},
        {FRange == 0, meter::AutoQuery(), "1", meter::AutoRange(), "AUTO1?"},
        {FMinMax == 1, meter::ModQuery(), "1", meter::RecordMin(), "MOD1?-min"},
        {FMinMax == 2, meter::ModQuery(), "2", meter::RecordMax(), "MOD?-max"},
    };
    for (const TCheck& c : checks) {
        if (!c.When) continue;
        AnsiString answer = Send(port, c.Query);
        port->ReadLine();  // the prompt
        // A setting is sent only when the meter reports another; three corrections at most, and
        // the answer after the last one decides.
        for (int corrections = 0; answer.Pos(c.Expected) == 0; ++corrections) {
            if (corrections == 3) {
                WriteDebug(c.Failure, answer, "", "");
                // The meter did not take a setting of its own: the unit is not involved.
                StationError(NoReplyReason(port, MeterName(), c.Query, Quoted(c.Expected) + " after 3 corrections", answer));
                // The exception leaves the set-up at once, so later checks are not run.
                throw ESettingFailed(c.Failure);
            }
            port->WriteLine(c.Correction);
            // Reads the prompt that follows the correction, so the next query's answer is not
            // shifted by one line.
            port->ReadLine();
            answer = Send(port, c.Query);
            port->ReadLine();
        }
    }
    Delay(1000);
    port->ClearBuffors();
}

void TTestFluke::SetFluke(TLineCom* port) {
    // Both set-ups write to the port without checking it, so a null port is stopped here.
    if (!port) throw std::runtime_error("no port");
    if (FVerifySetting)
        VerifiedSetUp(port);
    else
        PlainSetUp(port);
}

bool TTestFluke::Read(TLineCom* port) {
    FWynik = 0;
    FReadingValid = true;
    TExchange how;
    // These exchange settings apply to StandardRead below; the texts for a failure are the last
    // reply and the message of the current errno.
    how.ReleaseAttempts = 3;
    how.CatchTexts = [this](AnsiString& reply, AnsiString&, AnsiString& extra2) {
        reply = LastReply;
        extra2 = std::strerror(errno);
    };
    return StandardRead(port, how, [this](TLineCom* p) {
        // Clearing errno first keeps a code left by earlier work out of this run's failure text.
        if (class_.ResetsSystemError) errno = 0;
        // A reading of what the display shows now skips the set-up, so the meter keeps whatever it
        // was set to before.
        if (!FOdczytujTeraz) {
            SetFluke(p);
            Delay(class_.ExtraDelayMs);
        }
        // A set-up-only step stores 0 and reads nothing; OK then looks only at Result().
        if (FSetOnly) {
            FWynik = 0;
            return true;
        }
        // A reply without a number is no reading: it is retried like a reading out of limits.
        const AnsiString query = FOdczytujTeraz ? meter::Displayed() : meter::Measure();
        // The meter's prompt follows the reading; it is read with it, so that it is never taken
        // for the answer to what is asked next.
        const auto reading = [&] {
            const AnsiString reply = Ask(p, query);
            // The prompt is waited for only after a non-empty reply, so a silent meter adds no
            // further wait.
            if (!reply.IsEmpty()) p->ReadFollowingLine(2);
            return reply;
        };
        AnsiString reply = reading();
        bool good = FWynik.FromText(reply) && Between(FWynik, FMinimum, FMaximum);
        // One first try plus four retries, 200 ms apart: five attempts, with debug entries 1 to 4
        // here and 5 below.
        for (int k = 1; k <= 4 && !good; ++k) {
            WriteDebug("Blad odczytu " + IntToStr(k), reply, "", "");
            Delay(200);
            reply = reading();
            good = FWynik.FromText(reply) && Between(FWynik, FMinimum, FMaximum);
        }
        if (!good) {
            WriteDebug("Blad odczytu 5", reply, "", "");
            FReadingValid = false;
            // No number is no reading of the unit: the meter was silent or out of protocol. A
            // number out of limits is the unit's (OK() judges it).
            if (!FWynik.FromText(reply)) {
                FWynik = 0;
                StationError(NoReplyReason(p, MeterName(), query, "a number", reply) + " (5 attempts)");
            }
        }
        // The lambda reports success even after five bad attempts; the verdict is left to OK and
        // to the station error.
        return true;
    });
}

bool TTestFluke::OK() {
    if (FSetOnly) return Result();
    // A reading counts only when it held a number and lies within the limits.
    return Result() && FReadingValid && Between(FWynik, FMinimum, FMaximum);
}

bool TTestFluke::Clear() {
    FWynik = 0;
    FReadingValid = true;
    return TTest::Clear();
}

// ---- texts and numbers for the outside ---------------------------------------------------------

AnsiString TTestFluke::NoShuntText() { return "R=0!"; }

bool TTestFluke::Outside(const TVantrelNumMan& value, TVantrelNumMan& out) const {
    if (!Ammeter()) {
        out = value;
        return true;
    }
    // With a zero shunt there is no ampere figure; `out` is left unchanged and callers show or
    // throw on the zero-shunt text.
    if (Shunt() == 0) return false;
    // Example: 0.05 on a shunt of 0.1 gives 0.5.
    out = value.ToNumber() / Shunt();
    return true;
}

double TTestFluke::OutsideNumber(const TVantrelNumMan& value) const {
    TVantrelNumMan out;
    return Outside(value, out) ? out.ToNumber() : 0.0;
}

// The int argument is not used; every result ends with a space and the mode, so an uncoupled class
// gives a trailing space.
AnsiString TTestFluke::ToAS(int, bool prefix) {
    if (!Ammeter()) {
        FWynik.UsePrefix = prefix;
        return FWynik.ToText(FJednostka) + " " + FMode;
    }
    TVantrelNumMan amperes;
    if (!Outside(FWynik, amperes)) return NoShuntText() + " " + FMode;
    amperes.UsePrefix = prefix;
    return amperes.ToText(FJednostka) + " " + FMode;
}

AnsiString TTestFluke::Zakres() {
    TVantrelNumMan lo, hi;
    if (!Outside(FMinimum, lo) || !Outside(FMaximum, hi)) return NoShuntText();
    // The caption loses its last character: "U:" gives "lo <= U <= hi", and an empty caption stays
    // empty.
    const AnsiString name = FOpisWyniku.IsEmpty() ? AnsiString() : FOpisWyniku.SubString(1, FOpisWyniku.Length() - 1);
    return lo.ToText(FJednostka) + " <= " + name + " <= " + hi.ToText(FJednostka);
}

int TTestFluke::InRange() {
    if (!Result() || !FReadingValid || !Between(FWynik, FMinimum, FMaximum)) return -1;
    // A set-up-only step puts the marker in the middle, once the checks above pass.
    if (FSetOnly) return 50;
    const double span = FMaximum.ToNumber() - FMinimum.ToNumber();
    if (span == 0) return -1;  // no room for a marker
    // Example: limits 1 and 3 with a reading of 2.5 give (1.5 * 100) / 2 = 75.
    return static_cast<int>((FWynik.ToNumber() - FMinimum.ToNumber()) * 100 / span);
}

double TTestFluke::ToDouble() { return OutsideNumber(FWynik); }

// ---- the report entry ------------------------------------------------------------------------

bool TTestFluke::Paint(TCanvas* canvas, TRect& rect, TFont* textFont, TFont* resultFont) {
    const int h = PaintNames(canvas, rect, textFont, true);
    // The width is split into six columns; the result starts at the fifth and the mark goes at the
    // right edge.
    const int w = (rect.Right - rect.Left) / 6;
    const int x = rect.Left + 5 * w;
    const int y = rect.Top + h / 2;
    canvas->Font()->Assign(resultFont);
    canvas->TextOut(x, y, FOpisWyniku);
    const int h1 = canvas->TextHeight(FOpisWyniku);
    const int after = x + canvas->TextWidth(FOpisWyniku);
    canvas->Font()->SetStyle(TFontStyles{fsBold});
    canvas->TextOut(after, y, ToAS(1, true));
    PaintMark(canvas, rect.Left + 6 * w, y);

    canvas->Font()->Assign(resultFont);
    canvas->Font()->SetSize(Smaller(resultFont->Size(), 3));
    canvas->Font()->SetStyle(TFontStyles{});
    const AnsiString limits = Zakres();
    canvas->TextOut(x, y + h1, limits);
    const int barTop = y + h1 + canvas->TextHeight(limits);
    const int barBottom = barTop + canvas->TextHeight(limits);
    // The bar is one column wide and one text line high, just under the limits line.
    canvas->Rectangle(x, barTop, x + w, barBottom);
    if (const int at = InRange(); at >= 0) {
        canvas->Pen()->SetWidth(3);
        // The marker's x is the InRange percentage of the column width.
        canvas->MoveTo(x + at * w / 100, barTop);
        canvas->LineTo(x + at * w / 100, barBottom);
        canvas->Pen()->SetWidth(1);
    }

    TFont small;
    small.Assign(textFont);
    small.SetSize(Smaller(textFont->Size(), 3));
    canvas->Font()->Assign(&small);
    TRect line{rect.Left, rect.Top + h, rect.Right, rect.Top + h};
    Identification()->Paint(canvas, line, canvas->Font(), true);
    // The bottom written back tells the caller how much height this entry took.
    rect.Bottom = line.Bottom + 100;
    return true;
}

TSize TTestFluke::SizePaint(TCanvas* canvas, const TRect& rect, TFont* textFont, TFont*) {
    const int h = PaintNames(canvas, rect, textFont, false);
    TFont small;
    small.Assign(textFont);
    small.SetSize(Smaller(textFont->Size(), 2));
    const TSize id = Identification()->Size(canvas, &small, true);
    return TSize{rect.Right - rect.Left, h + id.cy + 100};
}

// ---- project keys ----------------------------------------------------------------------------

void TTestFluke::WriteKeys(TIniFileSA* ini, const AnsiString& s, bool withResult) {
    ini->WriteString(s, "Unit", FJednostka);
    // Template sections carry no measurement; the limits are stored as plain numbers, not in
    // amperes.
    if (withResult) ini->WriteFloat(s, "Measurement", FWynik.ToNumber());
    ini->WriteFloat(s, "Min", FMinimum.ToNumber());
    ini->WriteFloat(s, "Max", FMaximum.ToNumber());
    ini->WriteString(s, "MeasurementText", FOpisWyniku);
    ini->WriteString(s, "Mode", FMode);
    ini->WriteInteger(s, "Range", FRange);
    ini->WriteInteger(s, "MinMax", FMinMax);
    ini->WriteString(s, "Rate", FRate);
    ini->WriteBool(s, "OdczytujTeraz", FOdczytujTeraz);
    ini->WriteBool(s, "SetOnly", FSetOnly);
    ini->WriteBool(s, "VerifySetting", FVerifySetting);
    WriteOwnKeys(ini, s);
}

bool TTestFluke::ReadKeys(TIniFileSA* ini, const AnsiString& s, bool withResult) {
    // A section written for another meter class is refused without reading any key.
    if (Identyfikator() != class_.Code) return false;
    FJednostka = ini->ReadString(s, "Unit", class_.Unit);
    FWynik = withResult ? ini->ReadFloat(s, "Measurement", 0) : 0.0;
    SetMin(ini->ReadFloat(s, "Min", 0));
    SetMax(ini->ReadFloat(s, "Max", 0));
    FOpisWyniku = ini->ReadString(s, "MeasurementText", class_.Caption);
    // An uncoupled class ignores the file's Mode; every setting below passes its setter, so a bad
    // file value is clamped.
    SetMode(class_.Coupled() ? ini->ReadString(s, "Mode", "DC") : AnsiString());
    SetRange(ini->ReadInteger(s, "Range", 0));
    SetMinMax(ini->ReadInteger(s, "MinMax", 0));
    SetRate(ini->ReadString(s, "Rate", "M"));
    FOdczytujTeraz = ini->ReadBool(s, "OdczytujTeraz", false);
    FSetOnly = ini->ReadBool(s, "SetOnly", false);
    FVerifySetting = ini->ReadBool(s, "VerifySetting", false);
    // The step's own keys are read after the shared ones, matching the order WriteKeys writes them
    // in.
    ReadOwnKeys(ini, s);
    return true;
}

bool TTestFluke::Save(TIniFileSA* ini, const AnsiString& s) {
    TTest::Save(ini, s);
    WriteKeys(ini, s, true);
    return true;
}

bool TTestFluke::Load(TIniFileSA* ini, const AnsiString& s) {
    TTest::Load(ini, s);
    return ReadKeys(ini, s, true);
}

bool TTestFluke::SaveTemplate(TIniFileSA* ini, const AnsiString& s) {
    TTest::SaveTemplate(ini, s);
    WriteKeys(ini, s, false);
    return true;
}

bool TTestFluke::LoadTemplate(TIniFileSA* ini, const AnsiString& s) {
    // Template loading leaves FWynik at 0, because ReadKeys skips Measurement when withResult is
    // false.
    TTest::LoadTemplate(ini, s);
    return ReadKeys(ini, s, false);
}

// ---- database records ------------------------------------------------------------------------

std::unique_ptr<TDBTestMeasurement> TTestFluke::CreateOracleTest() {
    // In ammeter mode the record holds amperes, as its unit says.
    TVantrelNumMan value;
    // In ammeter mode, a zero shunt stops the record instead of storing a wrong value.
    if (!Outside(FWynik, value)) throw Exception("Resistor = 0: no current to store");
    auto m = std::make_unique<TDBTestMeasurement>(nullptr);
    m->SetValueType(rvtFloat);
    m->SetIndicatorId(Identification()->FID());
    m->SetValueFloat(FloatToStr(value.ToNumber()));
    return m;
}

std::unique_ptr<TDBTestTemplateMeasurement> TTestFluke::CreateOracleTemplate() {
    TVantrelNumMan lo, hi;
    if (!Outside(FMinimum, lo) || !Outside(FMaximum, hi)) throw Exception("Resistor = 0: no current limits to store");
    auto m = std::make_unique<TDBTestTemplateMeasurement>(nullptr);
    m->SetDescription(FDescription);
    m->SetValueType(rvtFloat);
    m->SetIndicatorName(FIndicatorName);
    m->SetValueFloatMin(FloatToStr(lo.ToNumber()));
    m->SetValueFloatMax(FloatToStr(hi.ToNumber()));
    // In ammeter mode, the template's unit is "A" whatever the edited unit says, matching the
    // divided limits.
    m->SetUnit(Ammeter() ? AnsiString("A") : FJednostka);
    return m;
}

// ---- copying ---------------------------------------------------------------------------------

TTestFluke& TTestFluke::operator=(const TTestFluke& o) {
    TTest::operator=(o);
    FWynik = o.FWynik;
    FMinimum = o.FMinimum;
    FMaximum = o.FMaximum;
    FJednostka = o.FJednostka;
    FOpisWyniku = o.FOpisWyniku;
    // Settings pass through this object's setters, so they are clamped to its own class: a Range
    // of 8 copied onto a class with MaxRange 6 becomes 6.
    SetMode(o.FMode);
    SetRange(o.FRange);
    SetRate(o.FRate);
    SetMinMax(o.FMinMax);
    FOdczytujTeraz = o.FOdczytujTeraz;
    FSetOnly = o.FSetOnly;
    FVerifySetting = o.FVerifySetting;
    return *this;
}

// ---- the editor ------------------------------------------------------------------------------

bool TTestFluke::NumberIn(const QLineEdit* edit, double& value) {
    AnsiString text = forms::Text(edit).Trim();
    // AnsiString indexing is 1-based; each comma becomes a point, so "1,5" reads as 1.5.
    for (int i = 1; i <= text.Length(); ++i)
        if (text[i] == ',') text[i] = '.';
    try {
        value = StrToFloat(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

QLabel* TTestFluke::LabelOf(QLineEdit* edit) const {
    // Labels are found by the edit's object name plus "Label" on the component panel; a null edit
    // gives null.
    return edit ? ComponentPanel()->findChild<QLabel*>(edit->objectName() + "Label") : nullptr;
}

bool TTestFluke::CreateForm(TForm* form) {
    using namespace forms;
    // The base form comes first; every control below is placed on its component panel.
    TTest::CreateForm(form);
    QWidget* p = ComponentPanel();
    const TFlukeClass& c = class_;
    const AnsiString suffix = c.ValueSuffix;
    FEditOpis = LabeledEdit(p, "Opis wyniku", 8, 20, 169, "OpisWyniku");
    FEditJednostka = LabeledEdit(p, "Jednostka", 188, 20, 169, "Jednostka");
    FEditMin = LabeledEdit(p, "Minimum" + suffix, c.MinEdit.Left, c.MinEdit.Top, c.MinEdit.Width, "Minimum");
    FEditMax = LabeledEdit(p, "Maximum" + suffix, c.MaxEdit.Left, c.MaxEdit.Top, c.MaxEdit.Width, "Maximum");
    FEditWynik = LabeledEdit(p, "Wynik" + suffix, c.WynikEdit.Left, c.WynikEdit.Top, c.WynikEdit.Width, "Wynik");
    // FEditWynik shows the last reading and is never read back by FButton1.
    SetReadOnly(FEditWynik);  // the last reading, shown
    // Typing a comma in the limit edits gives a point, through KeyPress.
    const auto comma = [this](TObject* s, char& k) { KeyPress(s, k); };
    FilterKeys(FEditMin, comma);
    FilterKeys(FEditMax, comma);
    FCheckTeraz = CheckBox(p, "Odczyt natychmiastowy", 8, 252, 137, "OdczytujTeraz");
    FCheckSetOnly = CheckBox(p, "SetOnly", 136, c.SetOnlyTop, 97, "SetOnly");
    FCheckVerify = CheckBox(p, "VerifySetting", 136, c.VerifyTop, 97, "VerifySetting");

    FRangeGroup = GroupBox(p, "Range:", 248, 44, 109, c.RangeGroupHeight, "RangeGroup");
    std::vector<AnsiString> ranges{"Auto"};
    for (const char* label : c.RangeLabels) ranges.emplace_back(label);
    // Button i stands for range i: button 0 is "Auto" (range 0), and the class's labels fill
    // buttons 1 onward.
    FRangeButtons = RadioColumn(FRangeGroup, ranges, 8, 16, 16, 80, "Range");
    FRangeButtons[0]->setChecked(true);

    FRateGroup = GroupBox(p, "Rate:", 8, 84, 113, 81, "RateGroup");
    FRateF = RadioButton(FRateGroup, "Fast", 8, 16, 97, "RateF");
    FRateM = RadioButton(FRateGroup, "Medium", 8, 36, 97, "RateM");
    FRateS = RadioButton(FRateGroup, "Slow", 8, 56, 97, "RateS");
    FRateM->setChecked(true);
    QObject::connect(FRateF, &QRadioButton::clicked, [this] { FClick(FRateF); });
    QObject::connect(FRateM, &QRadioButton::clicked, [this] { MClick(FRateM); });
    QObject::connect(FRateS, &QRadioButton::clicked, [this] { SClick(FRateS); });

    FMinMaxGroup = GroupBox(p, "Min-Max:", 128, 44, 113, c.MinMaxHeight, "MinMaxGroup");
    FMinMaxOff = RadioButton(FMinMaxGroup, "Off", 8, 16, 97, "MinMaxOff");
    FMinMaxMax = RadioButton(FMinMaxGroup, "Max", 8, c.MaxTop, 97, "MinMaxMax");
    FMinMaxMin = RadioButton(FMinMaxGroup, "Min", 8, c.MinTop, 97, "MinMaxMin");
    FMinMaxOff->setChecked(true);
    QObject::connect(FMinMaxOff, &QRadioButton::clicked, [this] { OFFClick(FMinMaxOff); });
    QObject::connect(FMinMaxMax, &QRadioButton::clicked, [this] { MAXClick(FMinMaxMax); });
    QObject::connect(FMinMaxMin, &QRadioButton::clicked, [this] { MINClick(FMinMaxMin); });

    FModeGroup = GroupBox(p, "Mode:", 8, 44, 113, 37, "ModeGroup");
    switch (c.ModeKind) {
        case TFlukeClass::CouplingWithHandlers:
        case TFlukeClass::Coupling:
            FModeDC = RadioButton(FModeGroup, "DC", 8, 16, 41, "ModeDC");
            FModeAC = RadioButton(FModeGroup, "AC", 48, 16, 41, "ModeAC");
            // Only this kind relabels the ranges when the coupling changes; the DC and AC handlers
            // check the kind again.
            if (c.ModeKind == TFlukeClass::CouplingWithHandlers) {
                QObject::connect(FModeDC, &QRadioButton::clicked, [this] { DCClick(FModeDC); });
                QObject::connect(FModeAC, &QRadioButton::clicked, [this] { ACClick(FModeAC); });
            }
            break;
        case TFlukeClass::FixedFrequency:
        case TFlukeClass::FixedOhms:
            FModeDC = RadioButton(FModeGroup, c.ModeKind == TFlukeClass::FixedFrequency ? "FREQ" : "Ohms", 8, 16,
                                  c.ModeKind == TFlukeClass::FixedFrequency ? 80 : 41, "ModeDC");
            // The AC button exists even when hidden, so code that reads FModeAC finds a control.
            FModeAC = RadioButton(FModeGroup, "AC", 48, 16, 41, "ModeAC");
            FModeAC->hide();
            // The fixed function cannot be changed: the single button is checked and the group
            // disabled.
            FModeGroup->setEnabled(false);
            break;
    }
    FModeDC->setChecked(true);
    CreateOwnControls();
    return true;
}

bool TTestFluke::DestroyForm(TForm* form) {
    DestroyOwnControls();
    // Buttons are released before the group boxes that hold them.
    Release(FRangeButtons);
    Release(FRateF, FRateM, FRateS, FMinMaxOff, FMinMaxMax, FMinMaxMin, FModeDC, FModeAC);
    Release(FRangeGroup, FRateGroup, FMinMaxGroup, FModeGroup);
    Release(FEditOpis, FEditJednostka, FEditMin, FEditMax, FEditWynik);
    Release(FCheckTeraz, FCheckSetOnly, FCheckVerify);
    return TTest::DestroyForm(form);
}

bool TTestFluke::SlowSelected() const { return FRateS && FRateS->isChecked(); }
// AcSelected is false before the form exists and on any uncoupled class, whatever the hidden
// button holds.
bool TTestFluke::AcSelected() const { return FModeAC && FModeAC->isChecked() && class_.Coupled(); }

void TTestFluke::UpdateRangeLabels() {
    const std::vector<const char*>& labels =
        SlowSelected() && !class_.SlowLabels.empty() ? class_.SlowLabels : class_.RangeLabels;
    // The labels start at button 1, because button 0 is "Auto"; the loop stops at whichever list
    // ends first.
    for (std::size_t i = 0; i < labels.size() && i + 1 < FRangeButtons.size(); ++i)
        FRangeButtons[i + 1]->setText(QString::fromUtf8(labels[i]));
    // When AC is chosen, the class's AC top label replaces the last range's text.
    if (class_.AcTop && AcSelected()) FRangeButtons.back()->setText(QString::fromUtf8(class_.AcTop));
}

void TTestFluke::FClick(TObject*) { UpdateRangeLabels(); }
void TTestFluke::MClick(TObject*) { UpdateRangeLabels(); }
void TTestFluke::SClick(TObject*) { UpdateRangeLabels(); }
void TTestFluke::DCClick(TObject*) {
    if (class_.ModeKind == TFlukeClass::CouplingWithHandlers) UpdateRangeLabels();
}
void TTestFluke::ACClick(TObject*) {
    if (class_.ModeKind == TFlukeClass::CouplingWithHandlers) UpdateRangeLabels();
}
void TTestFluke::OFFClick(TObject*) {
    // Turning min-max off also clears "SetOnly".
    if (FCheckSetOnly) FCheckSetOnly->setChecked(false);
}
// A MIN/MAX recording is normally set up by one step and read by a later one.
void TTestFluke::MAXClick(TObject*) {
    if (FCheckSetOnly) FCheckSetOnly->setChecked(true);
}
void TTestFluke::MINClick(TObject*) {
    if (FCheckSetOnly) FCheckSetOnly->setChecked(true);
}

void TTestFluke::KeyPress(TObject*, char& Key) {
    if (Key == ',') Key = '.';
}

void TTestFluke::SelectAutoRange() {
    if (!FRangeButtons.empty()) FRangeButtons[0]->setChecked(true);
}

void TTestFluke::FShow(TObject* Sender) {
    TTest::FShow(Sender);
    // Without an open form there are no controls to fill.
    if (!FEditOpis) return;
    forms::SetText(FEditOpis, FOpisWyniku);
    forms::SetText(FEditJednostka, FJednostka);
    // Amperes in ammeter mode (volts when the shunt is 0 and no ampere figure exists).
    auto shown = [this](const TVantrelNumMan& v) {
        TVantrelNumMan out;
        // A zero shunt shows the raw value rather than the text "R=0!".
        return FloatToStr(Outside(v, out) ? out.ToNumber() : v.ToNumber());
    };
    forms::SetText(FEditMin, shown(FMinimum));
    forms::SetText(FEditMax, shown(FMaximum));
    forms::SetText(FEditWynik, shown(FWynik));
    FCheckTeraz->setChecked(FOdczytujTeraz);
    FCheckSetOnly->setChecked(FSetOnly);
    FCheckVerify->setChecked(FVerifySetting);
    // Setting a button from code runs no click handler: each is called as the button is set.
    if (class_.Coupled()) {
        (FMode == "AC" ? FModeAC : FModeDC)->setChecked(true);
        if (FMode == "AC")
            ACClick(FModeAC);
        else
            DCClick(FModeDC);
    }
    QRadioButton* rate = FRate == "F" ? FRateF : FRate == "S" ? FRateS : FRateM;
    rate->setChecked(true);
    if (rate == FRateF)
        FClick(rate);
    else if (rate == FRateS)
        SClick(rate);
    else
        MClick(rate);
    // A stored range outside 1..MaxRange shows as "Auto".
    CheckIndex(FRangeButtons, FRange >= 1 && FRange <= class_.MaxRange ? FRange : 0);
    (FMinMax == 1 ? FMinMaxMin : FMinMax == 2 ? FMinMaxMax : FMinMaxOff)->setChecked(true);
    ShowOwnControls();
}

void TTestFluke::FButton1(TObject* Sender) {
    if (!FEditOpis) return;
    // Every number first: a field that holds none leaves the step as it was and the dialog open.
    double lo = 0, hi = 0, factor = 1;
    const struct {
        QLineEdit* Edit;
        double* Value;
    } numbers[] = {{FEditMin, &lo}, {FEditMax, &hi}};
    for (const auto& n : numbers) {
        if (!NumberIn(n.Edit, *n.Value)) {
            Prompt().MessageBox("'" + forms::Text(n.Edit) + "' nie jest liczbą"_ansi, "Błąd"_ansi, mbOK | mbIconError);
            RefuseAccept();
            return;
        }
    }
    // The step's own controls can refuse the dialog too, before any field of the step changes.
    if (!ReadOwnControls(factor)) {
        RefuseAccept();
        return;
    }
    QLineEdit* title = Field(EditForm(), "TytulWyswietlany");
    QLineEdit* description = Field(EditForm(), "Description");
    QLineEdit* instrument = Field(EditForm(), "IndicatorName");
    // Only placeholder fields get defaults, and the description takes the title after that default
    // is set.
    if (IsPlaceholder(forms::Text(title))) forms::SetText(title, AnsiString::FromUtf8(Ammeter() ? "-Pomiar prądu" : class_.Title));
    if (IsPlaceholder(forms::Text(description))) forms::SetText(description, forms::Text(title));
    if (IsPlaceholder(forms::Text(instrument))) forms::SetText(instrument, AnsiString::FromUtf8(class_.Instrument));
    // The base class takes its fields before this step's own values are stored.
    TTest::FButton1(Sender);
    FOpisWyniku = forms::Text(FEditOpis);
    FJednostka = forms::Text(FEditJednostka);
    // Example: with a factor of 0.001, a typed minimum of 200 is stored as 0.2.
    SetMin(lo * factor);
    SetMax(hi * factor);
    FOdczytujTeraz = FCheckTeraz->isChecked();
    FSetOnly = FCheckSetOnly->isChecked();
    FVerifySetting = FCheckVerify->isChecked();
    if (class_.Coupled()) SetMode(AcSelected() ? "AC" : "DC");
    SetRate(FRateF->isChecked() ? "F" : FRateS->isChecked() ? "S" : "M");
    // CheckedIndex below 0, with no button checked, stores range 0, i.e. automatic.
    SetRange(std::max(0, CheckedIndex(FRangeButtons)));
    SetMinMax(FMinMaxMin->isChecked() ? 1 : FMinMaxMax->isChecked() ? 2 : 0);
}

// Only forwards to the base handler; nothing of this step is stored.
void TTestFluke::FButton2(TObject* Sender) { TTest::FButton2(Sender); }

}  // namespace lumora
