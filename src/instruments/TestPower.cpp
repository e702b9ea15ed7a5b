/*
 * Implements a step that drives eight supply outputs, each held in FValue as 0, 1 or 2, where 2
 * means skipped. Read walks the outputs in order, sending a tester::Power line for each output not
 * skipped, and stops at the first one not acknowledged. The ini keys Value1..Value8 and the eight
 * tri-state check boxes both go through Value and SetValue on the same array, so every path keeps
 * the 0..2 range.
 */
#include "instruments/TestPower.h"

#include <QCheckBox>

#include "platform/Forms.h"
#include "testing/StepKit.h"
#include "testing/TesterProtocol.h"

namespace lumora {

using namespace stepkit;

namespace {
// The list is rebuilt on each call and captures t by reference, so it must not outlive t. k is
// captured by value, so each lambda reads its own output.
TOwnKeys Keys(TTestPower& t) {
    static const char* const names[] = {"Value1", "Value2", "Value3", "Value4", "Value5", "Value6", "Value7", "Value8"};
    TOwnKeys keys;
    for (int k = 1; k <= TTestPower::Outputs; ++k)
        keys.push_back({names[k - 1], false, 2, [&t, k] { return t.Value(k); }, [&t, k](int v) { t.SetValue(k, v); }});
    return keys;
}
}  // namespace

TTestPower::TTestPower(TComponent* AOwner) : TTest(AOwner) {
    SetIdentyfikator(Code);
    FIndicatorName = "-Tester";
    FDescription = "-Komponent Power";
}

void TTestPower::SetValue(int k, int v) {
    // An output number outside 1..8 is ignored, so SetValue(9, 1) changes nothing.
    if (k >= 1 && k <= Outputs) FValue[k - 1] = v == 0 || v == 1 ? v : 2;
}

bool TTestPower::Read(TLineCom* port) {
    return StandardRead(port, kAwaited, [this](TLineCom* p) {
        // In order; the first output not acknowledged ends the step, the later ones untouched.
        for (int k = 1; k <= Outputs; ++k) {
            // Skipped outputs send nothing: with all eight at 2, the lambda returns true without
            // writing a line.
            if (Value(k) == 2) continue;
            // The tester gets the output zero based, so output 1 goes as 0, while the failure text
            // names it one based; output 3 failing gives "Blad 3 ZOK".
            if (!Acknowledged(*this, p, tester::Power(k - 1, Value(k)), tester::PowerOK,
                              "Blad " + IntToStr(k) + " ZOK"))
                return false;
        }
        return true;
    });
}

bool TTestPower::OK() { return Result(); }

bool TTestPower::Save(TIniFileSA* ini, const AnsiString& s) { return SaveWithKeys(*this, ini, s, Keys(*this), false); }
bool TTestPower::Load(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(*this), false);
}
bool TTestPower::SaveTemplate(TIniFileSA* ini, const AnsiString& s) {
    return SaveWithKeys(*this, ini, s, Keys(*this), true);
}
bool TTestPower::LoadTemplate(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(*this), true);
}

bool TTestPower::CreateForm(TForm* form) {
    TTest::CreateForm(form);
    for (int i = 0; i < Outputs; ++i) {
        // Outputs 4..8 all get the same caption.
        const AnsiString caption = i == 0   ? "Zasilanie 3,3V"
                                   : i == 1 ? "Zasilanie 5V"
                                   : i == 2 ? "Zasilanie 12V"
                                            : "Nieużywane"_ansi;
        // Boxes stack 24 px apart from y 12, so box 8 sits at y 180; each is named Value1..Value8,
        // like its ini key.
        FBoxes[i] = forms::CheckBox(ComponentPanel(), caption, 16, 12 + 24 * i, 181,
                                    ("Value" + std::to_string(i + 1)).c_str(), true);
        FBoxes[i]->setToolTip("ticked: switched on; clear: switched off; grey: left as it is (nothing sent)");
    }
    return true;
}

bool TTestPower::DestroyForm(TForm* form) {
    for (QCheckBox*& box : FBoxes) Release(box);
    return TTest::DestroyForm(form);
}

void TTestPower::FShow(TObject* Sender) {
    TTest::FShow(Sender);
    // CreateForm fills all eight boxes in one loop, so a null first box means no form exists.
    if (!FBoxes[0]) return;
    for (int i = 0; i < Outputs; ++i) SetTriState(FBoxes[i], FValue[i]);
}

void TTestPower::FButton1(TObject* Sender) {
    if (!FBoxes[0]) return;
    FillDescriptions(EditForm(), "-Ustawienie zasilania na złącze"_ansi);
    // Each box state goes through SetValue, so anything TriState returns is held to 0, 1 or 2.
    for (int i = 0; i < Outputs; ++i) SetValue(i + 1, TriState(FBoxes[i]));
    TTest::FButton1(Sender);
}

void TTestPower::FButton2(TObject* Sender) { TTest::FButton2(Sender); }

TTestPower& TTestPower::operator=(const TTestPower& o) {
    // Only the eight values are copied; FBoxes stays with this object.
    TTest::operator=(o);
    for (int i = 0; i < Outputs; ++i) FValue[i] = o.FValue[i];
    return *this;
}

void TTestPower::Assign(TPersistent* Source) { AssignStep(*this, Source); }

namespace TestPower {
void Register() { RegisterStep<TTestPower>(TTestPower::Code); }
}  // namespace TestPower

}  // namespace lumora
