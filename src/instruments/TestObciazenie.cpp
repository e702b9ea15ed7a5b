/*
 * Implements a step that sets one of two channels to a level, given either as one fixed value or
 * as a ramp. The channel is clamped to 1..2, and the levels live in FLevels. Keys() builds the one
 * key list that Save, Load and their template forms all pass to the ini helpers. Read passes
 * ramp::Run a lambda that turns a level into a tester::Load line for the chosen channel. The
 * editor is built by CreateForm, filled from the fields by FShow and read back by FButton1, and
 * DestroyForm releases it before the base form goes.
 */
#include "instruments/TestObciazenie.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

#include "platform/Forms.h"
#include "testing/StepKit.h"
#include "testing/TesterProtocol.h"

namespace lumora {

using namespace stepkit;

TTestObciazenie::TTestObciazenie(TComponent* AOwner) : TTest(AOwner) {
    SetIdentyfikator(Code);
    FIndicatorName = "-Tester";
    FDescription = "-Komponent Obciążenie"_ansi;
}

// Any value is pulled into 1..2: 0 becomes 1 and 7 becomes 2, so the channel always matches one of
// the two buttons.
void TTestObciazenie::SetNumer(int v) { FNumer = std::clamp(v, 1, 2); }

stepkit::TOwnKeys TTestObciazenie::Keys() {
    TOwnKeys keys;
    // The getter and setter capture this, so the list is only usable while the step lives; a
    // number loaded through this key passes through SetNumer's clamp.
    keys.push_back({"Numer", false, 1, [this] { return FNumer; }, [this](int v) { SetNumer(v); }});
    // The level, wait and ramp keys are added by ramp::AddKeys, which is given "Prad" as the name.
    ramp::AddKeys(keys, FLevels, "Prad");
    return keys;
}

bool TTestObciazenie::Read(TLineCom* port) {
    // Each tester reply is checked against tester::LoadOK, and "Blad IOK" is the failure text
    // handed to ramp::Run.
    return StandardRead(port, kAwaited, [this](TLineCom* p) {
        return ramp::Run(
            *this, p, FLevels, [this](int level) { return tester::Load(FNumer, level); }, tester::LoadOK, "Blad IOK");
    });
}

// The base Result is passed straight through: the step reads no value of its own to compare.
bool TTestObciazenie::OK() { return Result(); }

bool TTestObciazenie::Save(TIniFileSA* ini, const AnsiString& s) { return SaveWithKeys(*this, ini, s, Keys(), false); }
bool TTestObciazenie::Load(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(), false);
}
bool TTestObciazenie::SaveTemplate(TIniFileSA* ini, const AnsiString& s) {
    return SaveWithKeys(*this, ini, s, Keys(), true);
}
bool TTestObciazenie::LoadTemplate(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(), true);
}

bool TTestObciazenie::CreateForm(TForm* form) {
    TTest::CreateForm(form);
    const std::vector<AnsiString> channels{"Prąd I1"_ansi, "Prąd I2"_ansi};
    // Button i is placed at lefts[i] and named Numer1 or Numer2, so button index i stands for
    // channel i+1.
    const int lefts[] = {16, 192};
    for (std::size_t i = 0; i < channels.size(); ++i)
        FChannels.push_back(forms::RadioButton(ComponentPanel(), channels[i], lefts[i], 12, 161,
                                               ("Numer" + std::to_string(i + 1)).c_str()));
    FGroup = forms::GroupBox(ComponentPanel(), "", 8, 32, 349, 169, "LevelGroup");
    // The editor's fixed-level and ramp controls call FWSClick and FPClick, and its number fields
    // filter keys through KeyPress.
    FEditor.Create(
        FGroup, 8, 180, "Prad", [this] { FWSClick(FEditor.Fixed); }, [this] { FPClick(FEditor.Ramp); },
        [this](TObject* s, char& k) { KeyPress(s, k); });
    return true;
}

bool TTestObciazenie::DestroyForm(TForm* form) {
    FEditor.Release();
    stepkit::Release(FChannels);
    stepkit::Release(FGroup);
    return TTest::DestroyForm(form);
}

void TTestObciazenie::FWSClick(TObject*) {
    // Guarded on FEditor.Level, so a click does nothing when the editor has no level control.
    if (FEditor.Level) FEditor.FixedChosen();
}

void TTestObciazenie::FPClick(TObject*) {
    if (FEditor.Level) FEditor.RampChosen();
}

void TTestObciazenie::KeyPress(TObject* Sender, char& Key) { forms::DigitsOnly(Sender, Key); }

void TTestObciazenie::FShow(TObject* Sender) {
    TTest::FShow(Sender);
    if (FChannels.empty()) return;
    // Values outside the buttons select the last one.
    CheckIndex(FChannels, FNumer >= 1 && FNumer <= 2 ? FNumer - 1 : 1);
    FEditor.Show(FLevels);
}

void TTestObciazenie::FButton1(TObject* Sender) {
    if (FChannels.empty()) return;
    // std::max with 0 turns a negative index into the first button, so the title reads "Prąd 1"
    // when nothing is checked.
    FillDescriptions(EditForm(),
                     "-Prąd "_ansi + IntToStr(std::max(CheckedIndex(FChannels), 0) + 1) + "=" + FEditor.TitleTail());
    // The same index as in the title becomes the channel: the second button checked gives
    // SetNumer(2).
    SetNumer(std::max(CheckedIndex(FChannels), 0) + 1);
    TTest::FButton1(Sender);
    // The editor's values are copied into FLevels after the base confirmation has run.
    FEditor.Store(FLevels);
}

void TTestObciazenie::FButton2(TObject* Sender) { TTest::FButton2(Sender); }

TTestObciazenie& TTestObciazenie::operator=(const TTestObciazenie& o) {
    // Only the base part, the channel and the levels are copied; the buttons, group and editor
    // stay with this object.
    TTest::operator=(o);
    FNumer = o.FNumer;
    FLevels = o.FLevels;
    return *this;
}

void TTestObciazenie::Assign(TPersistent* Source) { AssignStep(*this, Source); }

namespace TestObciazenie {
// Registers the class under Code, the same identifier the constructor sets with SetIdentyfikator.
void Register() { RegisterStep<TTestObciazenie>(TTestObciazenie::Code); }
}  // namespace TestObciazenie

}  // namespace lumora
