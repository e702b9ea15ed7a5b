/*
 * Implements the step that asks the tester for the level on its PWM input and passes when that
 * level equals the expected one. Both levels stay within 0..15 through their setters, and the key
 * table, the form and Read all go through those setters. Read stores the parsed reply as the
 * result, and OK joins the base result with the comparison. The expected level goes to files,
 * templates and database records, where it is both minimum and maximum.
 */
#include "testing/TestPulseIn.h"

#include <QLabel>
#include <QSpinBox>
#include <algorithm>

#include "database/Common.h"
#include "database/DBTestMeasurement.h"
#include "database/DBTestTemplateMeasurement.h"
#include "platform/Forms.h"
#include "testing/StepKit.h"
#include "testing/TesterProtocol.h"
#include "util/Unitid.h"

namespace lumora {

using namespace stepkit;

namespace {
// Binds the keys Wartosc and Wynik to their getters and setters, so every loaded value passes the
// 0..15 clamp. The lambdas hold t by reference, so each call builds the list fresh and uses it at
// once.
TOwnKeys Keys(TTestPulseIn& t) {
    return {{"Wartosc", false, 0, [&t] { return t.Wartosc(); }, [&t](int v) { t.SetValue(v); }},
            {"Wynik", false, 0, [&t] { return t.Wynik(); }, [&t](int v) { t.SetImpuls(v); }}};
}
}  // namespace

TTestPulseIn::TTestPulseIn(TComponent* AOwner) : TTest(AOwner) {
    SetIdentyfikator(Code);
    FIndicatorName = "-Tester";
    FDescription = "-Komponent PulseIn";
}

// For example 20 becomes 15 and -3 becomes 0; SetImpuls clamps the result the same way.
void TTestPulseIn::SetValue(int v) { FWartosc = std::clamp(v, 0, 15); }
void TTestPulseIn::SetImpuls(int v) { FWynik = std::clamp(v, 0, 15); }

bool TTestPulseIn::Read(TLineCom* port) {
    return StandardRead(port, kAwaited, [this](TLineCom* p) {
        const AnsiString reply = Ask(p, tester::PulseQuery());
        const AnsiString level = reply.Trim();
        // A silent or garbled tester is a failure, not the level 0; numbers out of range clamp.
        bool number = !level.IsEmpty();
        const int value = level.ToIntDef(0);
        // Tells a real 0 from a parse failure. For "abc" ToIntDef gives 0 with default 0 and 1
        // with default 1, so it is no number. For "0" both give 0, so it stays a number, and "7"
        // gives 7.
        if (number && value == 0 && level.ToIntDef(1) == 1) number = false;
        if (!number) {
            WriteDebug("Blad P?", reply, "", "");
            // The reason names the command sent, the range expected and the raw, untrimmed reply.
            StationError(NoReplyReason(p, "tester", tester::PulseQuery(), "a level 0..15", reply));
            return false;
        }
        SetImpuls(value);
        return true;
    });
}


bool TTestPulseIn::Clear() {
    // Only the level read is reset; the expected level is a setting and stays.
    FWynik = 0;
    return TTest::Clear();
}

// Passes only when the base result holds and the levels match exactly: 7 read against 7 expected
// can pass, 6 against 7 fails.
bool TTestPulseIn::OK() { return Result() && FWynik == FWartosc; }

// Format and unit are ignored; a level of 7 read prints as "Wynik=7".
AnsiString TTestPulseIn::ToAS(int, bool) { return "Wynik=" + IntToStr(FWynik); }
AnsiString TTestPulseIn::Zakres() { return "Wynik=" + IntToStr(FWartosc); }

bool TTestPulseIn::Paint(TCanvas* canvas, TRect& rect, TFont* textFont, TFont* resultFont) {
    return PaintLevel(*this, canvas, rect, textFont, resultFont, IntToStr(FWynik), Zakres());
}

bool TTestPulseIn::Save(TIniFileSA* ini, const AnsiString& s) {
    return SaveWithKeys(*this, ini, s, Keys(*this), false);
}
bool TTestPulseIn::Load(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(*this), false);
}
// The template keeps the level of the last run.
bool TTestPulseIn::SaveTemplate(TIniFileSA* ini, const AnsiString& s) {
    return SaveWithKeys(*this, ini, s, Keys(*this), true);
}
bool TTestPulseIn::LoadTemplate(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(*this), true);
}

// The run record holds the level read, the template the level expected.
std::unique_ptr<TDBTestMeasurement> TTestPulseIn::CreateOracleTest() {
    auto m = std::make_unique<TDBTestMeasurement>(nullptr);
    m->SetValueType(rvtFloat);
    m->SetIndicatorId(Identification()->FID());
    m->SetValueFloat(IntToStr(FWynik));
    return m;
}

std::unique_ptr<TDBTestTemplateMeasurement> TTestPulseIn::CreateOracleTemplate() {
    auto m = std::make_unique<TDBTestTemplateMeasurement>(nullptr);
    m->SetDescription(FDescription);
    m->SetValueType(rvtFloat);
    m->SetIndicatorName(FIndicatorName);
    // Minimum and maximum are both the expected level, so the accepted range is a single value,
    // e.g. 5..5.
    m->SetValueFloatMin(IntToStr(FWartosc));
    m->SetValueFloatMax(IntToStr(FWartosc));
    m->SetUnit("");
    return m;
}

bool TTestPulseIn::CreateForm(TForm* form) {
    TTest::CreateForm(form);
    FLabelWartosc = forms::Label(ComponentPanel(), "Wartość"_ansi, 8, 12, 169, 13, "WartoscLabel");
    FSpinWartosc = forms::SpinEdit(ComponentPanel(), 8, 28, 169, 0, 15, "Wartosc");
    FLabelWynik = forms::Label(ComponentPanel(), "Wynik", 188, 12, 169, 13, "WynikLabel");
    FSpinWynik = forms::SpinEdit(ComponentPanel(), 188, 28, 169, 0, 15, "Wynik");
    // The result box is display only: FShow fills it from FWynik and nothing reads it back.
    FSpinWynik->setEnabled(false);
    return true;
}

bool TTestPulseIn::DestroyForm(TForm* form) {
    Release(FLabelWartosc, FSpinWartosc, FLabelWynik, FSpinWynik);
    return TTest::DestroyForm(form);
}

void TTestPulseIn::FShow(TObject* Sender) {
    TTest::FShow(Sender);
    if (!FSpinWartosc) return;
    FSpinWartosc->setValue(FWartosc);
    FSpinWynik->setValue(FWynik);
}

void TTestPulseIn::FButton1(TObject* Sender) {
    if (!FSpinWartosc) return;
    FillDescriptions(EditForm(), "-Pomiar PWM=?");
    // The spin box value is stored before the base handler runs.
    SetValue(FSpinWartosc->value());
    TTest::FButton1(Sender);
}

void TTestPulseIn::FButton2(TObject* Sender) { TTest::FButton2(Sender); }

TTestPulseIn& TTestPulseIn::operator=(const TTestPulseIn& o) {
    TTest::operator=(o);  // the result comes with the base settings
    FWartosc = o.FWartosc;
    return *this;
}

void TTestPulseIn::Assign(TPersistent* Source) { AssignStep(*this, Source); }

namespace TestPulseIn {
void Register() { RegisterStep<TTestPulseIn>(TTestPulseIn::Code); }
}  // namespace TestPulseIn

}  // namespace lumora
