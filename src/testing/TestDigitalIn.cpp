/*
 * Implements a test step that asks the tester for the level of its digital input and passes when
 * that level equals the expected one. FWartosc holds the expected level, set from the dialog or a
 * template. FWynik holds the level read by Read and is kept only in run files. OK, ToAS, Zakres,
 * Paint and the two oracle records all report these two booleans as the numbers 0 and 1. Templates
 * store a Wynik of false, and LoadTemplate seeds FWynik with the opposite of the expected level,
 * so a step that has not run cannot pass.
 */
#include "testing/TestDigitalIn.h"

#include <QCheckBox>

#include "database/Common.h"
#include "database/DBTestMeasurement.h"
#include "database/DBTestTemplateMeasurement.h"
#include "inifile/Inifilesa.h"
#include "platform/Forms.h"
#include "serial/LineCom.h"
#include "testing/StepKit.h"
#include "testing/TesterProtocol.h"
#include "util/Unitid.h"

namespace lumora {

using namespace stepkit;

namespace {
// Both keys are read and written through the Wartosc and Wynik properties; any non-zero integer in
// the file loads as true.
TOwnKeys Keys(TTestDigitalIn& t) {
    return {{"Wartosc", true, 0, [&t] { return int(t.Wartosc()); }, [&t](int v) { t.SetWartosc(v != 0); }},
            {"Wynik", true, 0, [&t] { return int(t.Wynik()); }, [&t](int v) { t.SetWynik(v != 0); }}};
}
}  // namespace

TTestDigitalIn::TTestDigitalIn(TComponent* AOwner) : TTest(AOwner) {
    SetIdentyfikator(Code);
    FIndicatorName = "-Tester";
    FDescription = "-Komponent DigitalIn";
}

bool TTestDigitalIn::Read(TLineCom* port) {
    return StandardRead(port, kAwaited, [this](TLineCom* p) {
        const AnsiString reply = Ask(p, tester::DigitalQuery());
        // The default of 2 sends an empty or non-numeric reply into the error branch: "" gives 2
        // and is rejected, while "1" sets Wynik to true.
        const int level = reply.ToIntDef(2);
        if (level != 0 && level != 1) {
            WriteDebug("Blad C?", reply, "", "");  // Wynik keeps the last run's level
            // The tester reports a level of "0" or "1": anything else is out of protocol.
            StationError(NoReplyReason(p, "tester", tester::DigitalQuery(), "\"0\" or \"1\"", reply));
            return false;
        }
        // FWynik is written only on a valid reply, so a failed read leaves the previous level in
        // place.
        FWynik = level == 1;
        return true;
    });
}


bool TTestDigitalIn::Clear() {
    FWynik = false;
    return TTest::Clear();
}

// Both the exchange and the level must agree: expecting 1 but reading 0 fails even when Result()
// is true.
bool TTestDigitalIn::OK() { return Result() && FWynik == FWartosc; }

// The format and unit arguments are ignored; the text is always "Wynik=0" or "Wynik=1".
AnsiString TTestDigitalIn::ToAS(int, bool) { return "Wynik=" + IntToStr(FWynik ? 1 : 0); }
AnsiString TTestDigitalIn::Zakres() { return "Wynik=" + IntToStr(FWartosc ? 1 : 0); }

bool TTestDigitalIn::Paint(TCanvas* canvas, TRect& rect, TFont* textFont, TFont* resultFont) {
    return PaintLevel(*this, canvas, rect, textFont, resultFont, IntToStr(FWynik ? 1 : 0), Zakres());
}

bool TTestDigitalIn::Save(TIniFileSA* ini, const AnsiString& section) {
    return SaveWithKeys(*this, ini, section, Keys(*this), false);
}

bool TTestDigitalIn::Load(TIniFileSA* ini, const AnsiString& section) {
    return LoadWithKeys(*this, ini, section, Code, Keys(*this), false);
}

bool TTestDigitalIn::SaveTemplate(TIniFileSA* ini, const AnsiString& section) {
    TTest::SaveTemplate(ini, section);
    ini->WriteBool(section, "Wartosc", FWartosc);
    // A template never carries a measured level; the stored false is replaced on load by the
    // opposite of the expected level.
    ini->WriteBool(section, "Wynik", false);
    return true;
}

bool TTestDigitalIn::LoadTemplate(TIniFileSA* ini, const AnsiString& section) {
    TTest::LoadTemplate(ini, section);
    if (Identyfikator() != Code) return false;
    FWartosc = ini->ReadBool(section, "Wartosc", false);
    // A template that has not run yet must not pass.
    FWynik = !FWartosc;
    return true;
}

// The run record holds the level read, the template the level expected (see architecture notes).
std::unique_ptr<TDBTestMeasurement> TTestDigitalIn::CreateOracleTest() {
    // The level is stored as a float-typed value "0" or "1", so it can be set against the
    // template's range below.
    auto m = std::make_unique<TDBTestMeasurement>(nullptr);
    m->SetValueType(rvtFloat);
    m->SetIndicatorId(Identification()->FID());
    m->SetValueFloat(IntToStr(FWynik ? 1 : 0));
    return m;
}

std::unique_ptr<TDBTestTemplateMeasurement> TTestDigitalIn::CreateOracleTemplate() {
    auto m = std::make_unique<TDBTestTemplateMeasurement>(nullptr);
    m->SetDescription(FDescription);
    m->SetValueType(rvtFloat);
    m->SetIndicatorName(FIndicatorName);
    // Minimum and maximum are the same expected level, so the template's range collapses to a
    // single value.
    m->SetValueFloatMin(IntToStr(FWartosc ? 1 : 0));
    m->SetValueFloatMax(IntToStr(FWartosc ? 1 : 0));
    m->SetUnit("");
    return m;
}

bool TTestDigitalIn::CreateForm(TForm* form) {
    TTest::CreateForm(form);
    FCheckWartosc = forms::CheckBox(ComponentPanel(), "Wartość \"1\""_ansi, 16, 12, 181, "Wartosc");
    FCheckWynik = forms::CheckBox(ComponentPanel(), "Wynik \"1\"", 16, 36, 181, "Wynik");
    // The result box is display-only: FButton1 takes nothing from it, and only FShow sets it.
    FCheckWynik->setEnabled(false);
    return true;
}

bool TTestDigitalIn::DestroyForm(TForm* form) {
    Release(FCheckWartosc, FCheckWynik);
    return TTest::DestroyForm(form);
}

void TTestDigitalIn::FShow(TObject* Sender) {
    TTest::FShow(Sender);
    if (!FCheckWartosc) return;
    FCheckWartosc->setChecked(FWartosc);
    FCheckWynik->setChecked(FWynik);
}

void TTestDigitalIn::FButton1(TObject* Sender) {
    if (!FCheckWartosc) return;
    FillDescriptions(EditForm(), "-Odczyt wejścia cyfrowego"_ansi);
    // Only the expected level is taken from the dialog; the measured level stays as the last run
    // left it.
    FWartosc = FCheckWartosc->isChecked();
    TTest::FButton1(Sender);
}

void TTestDigitalIn::FButton2(TObject* Sender) { TTest::FButton2(Sender); }

TTestDigitalIn& TTestDigitalIn::operator=(const TTestDigitalIn& o) {
    TTest::operator=(o);
    FWartosc = o.FWartosc;
    FWynik = o.FWynik;
    return *this;
}

void TTestDigitalIn::Assign(TPersistent* Source) { AssignStep(*this, Source); }

namespace TestDigitalIn {
void Register() { RegisterStep<TTestDigitalIn>(TTestDigitalIn::Code); }
}  // namespace TestDigitalIn

}  // namespace lumora
