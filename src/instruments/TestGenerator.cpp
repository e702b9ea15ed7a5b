/*
 * A tester step that switches on one of four generator channels at levels set in a level editor,
 * either fixed or ramped. Its own settings are the channel number and the levels. One key list
 * from Keys() serves saving and loading of both steps and templates. A run steps through the
 * levels, sends each one to the chosen channel and checks the tester's reply. The editor builds
 * channel buttons and the level editor; confirming titles the step, then stores the channel and
 * the levels.
 */
#include "instruments/TestGenerator.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

#include "platform/Forms.h"
#include "testing/StepKit.h"
#include "testing/TesterProtocol.h"

namespace lumora {

using namespace stepkit;

TTestGenerator::TTestGenerator(TComponent* AOwner) : TTest(AOwner) {
    SetIdentyfikator(Code);
    FIndicatorName = "-Tester";
    FDescription = "-Komponent Generator";
}

// Out-of-range channels are pulled to the nearest valid one: 0 becomes 1, 7 becomes 4.
void TTestGenerator::SetNumer(int v) { FNumer = std::clamp(v, 1, 4); }

// Rebuilt on every save or load. The Numer setter goes through SetNumer, so a loaded channel is
// clamped like a typed one. The level keys follow under the name Amplituda.
stepkit::TOwnKeys TTestGenerator::Keys() {
    TOwnKeys keys;
    keys.push_back({"Numer", false, 1, [this] { return FNumer; }, [this](int v) { SetNumer(v); }});
    ramp::AddKeys(keys, FLevels, "Amplituda");
    return keys;
}

// The ramp calls the lambda once per level to build the tester command for the current channel. It
// judges each reply with GeneratorOK and reports "Blad GOK" when a reply is refused.
bool TTestGenerator::Read(TLineCom* port) {
    return StandardRead(port, kAwaited, [this](TLineCom* p) {
        return ramp::Run(
            *this, p, FLevels, [this](int level) { return tester::Generator(FNumer, level); }, tester::GeneratorOK,
            "Blad GOK");
    });
}

// Pass or fail is whatever the last run recorded; nothing is compared here.
bool TTestGenerator::OK() { return Result(); }

// The four storage methods differ only in the template flag. Loading also checks the stored code
// against this class.
bool TTestGenerator::Save(TIniFileSA* ini, const AnsiString& s) { return SaveWithKeys(*this, ini, s, Keys(), false); }
bool TTestGenerator::Load(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(), false);
}
bool TTestGenerator::SaveTemplate(TIniFileSA* ini, const AnsiString& s) {
    return SaveWithKeys(*this, ini, s, Keys(), true);
}
bool TTestGenerator::LoadTemplate(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(), true);
}

bool TTestGenerator::CreateForm(TForm* form) {
    TTest::CreateForm(form);
    // The four channels in two rows: four in one row leave each too little room for its digit.
    const std::vector<AnsiString> channels{"Generator1", "Generator2", "Generator3", "Generator4"};
    // Even indices go left at x 16 and odd ones right at x 192. The first two sit at y 8 and the
    // last two at y 28: channel 3 lands at (16, 28).
    for (std::size_t i = 0; i < channels.size(); ++i)
        FChannels.push_back(forms::RadioButton(ComponentPanel(), channels[i], i % 2 ? 192 : 16, i < 2 ? 8 : 28, 161,
                                               ("Numer" + std::to_string(i + 1)).c_str()));
    FGroup = forms::GroupBox(ComponentPanel(), "", 8, 48, 349, 169, "LevelGroup");
    // The fixed and ramp handlers and the digit-only key filter are wired into the level editor.
    FEditor.Create(
        FGroup, 8, 180, "Amplituda", [this] { FWSClick(FEditor.Fixed); }, [this] { FPClick(FEditor.Ramp); },
        [this](TObject* s, char& k) { KeyPress(s, k); });
    return true;
}

bool TTestGenerator::DestroyForm(TForm* form) {
    // Own controls are released before the base tears the form down.
    FEditor.Release();
    stepkit::Release(FChannels);
    stepkit::Release(FGroup);
    return TTest::DestroyForm(form);
}

void TTestGenerator::FWSClick(TObject*) {
    // Clicks before the level controls exist are ignored.
    if (FEditor.Level) FEditor.FixedChosen();
}

void TTestGenerator::FPClick(TObject*) {
    if (FEditor.Level) FEditor.RampChosen();
}

void TTestGenerator::KeyPress(TObject* Sender, char& Key) { forms::DigitsOnly(Sender, Key); }

void TTestGenerator::FShow(TObject* Sender) {
    TTest::FShow(Sender);
    // Without the editor's buttons there is nothing to show.
    if (FChannels.empty()) return;
    // Values outside the buttons select the last one.
    CheckIndex(FChannels, FNumer >= 1 && FNumer <= 4 ? FNumer - 1 : 3);
    FEditor.Show(FLevels);
}

void TTestGenerator::FButton1(TObject* Sender) {
    if (FChannels.empty()) return;
    // With no button checked, the index is -1, so max gives 0 and channel 1 is used, both in the
    // title and in the stored number.
    FillDescriptions(EditForm(), "-Włączenie generatora "_ansi + IntToStr(std::max(CheckedIndex(FChannels), 0) + 1) +
                                     "=" + FEditor.TitleTail());
    SetNumer(std::max(CheckedIndex(FChannels), 0) + 1);
    TTest::FButton1(Sender);
    FEditor.Store(FLevels);
}

void TTestGenerator::FButton2(TObject* Sender) { TTest::FButton2(Sender); }

// Copies the base settings, then the channel and the levels.
TTestGenerator& TTestGenerator::operator=(const TTestGenerator& o) {
    TTest::operator=(o);
    FNumer = o.FNumer;
    FLevels = o.FLevels;
    return *this;
}

void TTestGenerator::Assign(TPersistent* Source) { AssignStep(*this, Source); }

namespace TestGenerator {
// Makes the step creatable under code by its class code.
void Register() { RegisterStep<TTestGenerator>(TTestGenerator::Code); }
}  // namespace TestGenerator

}  // namespace lumora
