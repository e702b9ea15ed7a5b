/*
 * Implements a test step that assigns functions to the two pins of one test module. The module
 * number (0..15) and two pin functions (0..8) come from a spin box and two radio columns in
 * FButton1, or from the ini keys "Numer", "Wyjscie1" and "Wyjscie2". Read sends tester::ModuleSet
 * with the three values through Acknowledged and expects tester::ModuleOK. Every setter clamps, so
 * file or dialog values outside the ranges are pulled to the nearest bound.
 */
#include "testing/TestOutSet.h"

#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>

#include "platform/Forms.h"
#include "testing/StepKit.h"
#include "testing/TesterProtocol.h"

namespace lumora {

using namespace stepkit;

namespace {
TOwnKeys Keys(TTestOutSet& t) {
    // The same three keys serve run files and templates; loading goes through the clamping
    // setters.
    return {{"Numer", false, 0, [&t] { return t.Numer(); }, [&t](int v) { t.SetNumer(v); }},
            {"Wyjscie1", false, 0, [&t] { return t.Wyjscie1(); }, [&t](int v) { t.SetOut1(v); }},
            {"Wyjscie2", false, 0, [&t] { return t.Wyjscie2(); }, [&t](int v) { t.SetOut2(v); }}};
}

// The position in this list is the function index saved and sent, so the order must not change;
// both radio columns are built from it.
std::vector<AnsiString> PinFunctions() {
    return {"Off",
            "Woltomierz",
            "Generator Asym",
            "Generator Sym +",
            "Generator Sym -",
            "Wyjście Cyfrowe"_ansi,
            "Wejście Cyfrowe"_ansi,
            "Wyjście Impulsów"_ansi,
            "Wejście Impulsów"_ansi};
}
}  // namespace

TTestOutSet::TTestOutSet(TComponent* AOwner) : TTest(AOwner) {
    SetIdentyfikator(Code);
    FIndicatorName = "-Tester";
    FDescription = "-Komponent OutSet";
}

// For example, SetNumer(20) stores 15 and SetOut1(-3) stores 0.
void TTestOutSet::SetNumer(int v) { FNumer = std::clamp(v, 0, 15); }
void TTestOutSet::SetOut1(int v) { FWyjscie1 = std::clamp(v, 0, 8); }
void TTestOutSet::SetOut2(int v) { FWyjscie2 = std::clamp(v, 0, 8); }

bool TTestOutSet::Read(TLineCom* port) {
    // kNotAwaited is used here, unlike the other tester steps, which pass kAwaited.
    return StandardRead(port, kNotAwaited, [this](TLineCom* p) {
        return Acknowledged(*this, p, tester::ModuleSet(FNumer, FWyjscie1, FWyjscie2), tester::ModuleOK, "Blad MOK");
    });
}

bool TTestOutSet::OK() { return Result(); }

bool TTestOutSet::Save(TIniFileSA* ini, const AnsiString& s) { return SaveWithKeys(*this, ini, s, Keys(*this), false); }
bool TTestOutSet::Load(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(*this), false);
}
bool TTestOutSet::SaveTemplate(TIniFileSA* ini, const AnsiString& s) {
    return SaveWithKeys(*this, ini, s, Keys(*this), true);
}
bool TTestOutSet::LoadTemplate(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(*this), true);
}

bool TTestOutSet::CreateForm(TForm* form) {
    TTest::CreateForm(form);
    FGroup1 = forms::GroupBox(ComponentPanel(), "Wyjście 1:"_ansi, 8, 8, 169, 197, "Wyjscie1Group");
    FGroup2 = forms::GroupBox(ComponentPanel(), "Wyjście 2:"_ansi, 188, 8, 169, 197, "Wyjscie2Group");
    FPins1 = RadioColumn(FGroup1, PinFunctions(), 8, 16, 20, 137, "Wyjscie1");
    FPins2 = RadioColumn(FGroup2, PinFunctions(), 8, 16, 20, 137, "Wyjscie2");
    FLabelNumer = forms::Label(ComponentPanel(), "Numer modułu"_ansi, 8, 208, 109, 13, "NumerLabel");
    // The spin box range 0..15 matches the clamp in SetNumer.
    FSpinNumer = forms::SpinEdit(ComponentPanel(), 8, 224, 109, 0, 15, "Numer");
    return true;
}

bool TTestOutSet::DestroyForm(TForm* form) {
    // Only the pointers are dropped; the buttons are freed with their group boxes.
    FPins1.clear();  // the groups take their buttons with them
    FPins2.clear();
    Release(FGroup1, FGroup2, FLabelNumer, FSpinNumer);
    return TTest::DestroyForm(form);
}

void TTestOutSet::FShow(TObject* Sender) {
    TTest::FShow(Sender);
    if (!FSpinNumer) return;
    CheckIndex(FPins1, FWyjscie1);
    CheckIndex(FPins2, FWyjscie2);
    FSpinNumer->setValue(FNumer);
}

void TTestOutSet::FButton1(TObject* Sender) {
    if (!FSpinNumer) return;
    SetNumer(FSpinNumer->value());
    // Any negative index from CheckedIndex becomes 0, the "Off" function.
    const int pin1 = std::max(CheckedIndex(FPins1), 0);
    const int pin2 = std::max(CheckedIndex(FPins2), 0);
    // For example, module 3, pin 1 set to "Woltomierz" and pin 2 unset give "-PinOut=3; M1=1;
    // M2=0".
    FillDescriptions(EditForm(), "-PinOut=" + IntToStr(FNumer) + "; M1=" + IntToStr(pin1) + "; M2=" + IntToStr(pin2));
    SetOut1(pin1);
    SetOut2(pin2);
    TTest::FButton1(Sender);
}

void TTestOutSet::FButton2(TObject* Sender) { TTest::FButton2(Sender); }

TTestOutSet& TTestOutSet::operator=(const TTestOutSet& o) {
    TTest::operator=(o);
    FNumer = o.FNumer;
    FWyjscie1 = o.FWyjscie1;
    FWyjscie2 = o.FWyjscie2;
    return *this;
}

void TTestOutSet::Assign(TPersistent* Source) { AssignStep(*this, Source); }

namespace TestOutSet {
void Register() { RegisterStep<TTestOutSet>(TTestOutSet::Code); }
}  // namespace TestOutSet

}  // namespace lumora
