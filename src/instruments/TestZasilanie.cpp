/*
 * A power-supply step. Read hands the stored levels to ramp::Run inside StandardRead; each level
 * becomes a tester::Supply call, and tester::SupplyOK and "Blad UOK" go along with them. The same
 * levels are saved and loaded, for units and for templates, through one key list built by Keys.
 * They reach the screen through FEditor: CreateForm builds it, FShow fills it from FLevels, and
 * FButton1 writes it back.
 */
#include "instruments/TestZasilanie.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

#include "platform/Forms.h"
#include "testing/StepKit.h"
#include "testing/TesterProtocol.h"

namespace lumora {

using namespace stepkit;

// The identifier is Code, the same number Register files the step under and Load is given to check
// against.
TTestZasilanie::TTestZasilanie(TComponent* AOwner) : TTest(AOwner) {
    SetIdentyfikator(Code);
    FIndicatorName = "-Tester";
    FDescription = "-Komponent Zasilanie";
}

// Built anew on each call from FLevels, so Save, Load and both template calls always use the same
// keys, all named from "Napiecie".
stepkit::TOwnKeys TTestZasilanie::Keys() {
    TOwnKeys keys;
    ramp::AddKeys(keys, FLevels, "Napiecie");
    return keys;
}

// kNotAwaited goes to StandardRead as is; the body turns each ramp level into a tester::Supply
// command for ramp::Run.
bool TTestZasilanie::Read(TLineCom* port) {
    return StandardRead(port, kNotAwaited, [this](TLineCom* p) {
        return ramp::Run(
            *this, p, FLevels, [this](int level) { return tester::Supply(level); }, tester::SupplyOK, "Blad UOK");
    });
}

// The verdict is the stored Result, with no check of its own.
bool TTestZasilanie::OK() { return Result(); }

// The last argument is false for a unit's run; the template pair passes true with the same keys.
bool TTestZasilanie::Save(TIniFileSA* ini, const AnsiString& s) { return SaveWithKeys(*this, ini, s, Keys(), false); }
bool TTestZasilanie::Load(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(), false);
}
bool TTestZasilanie::SaveTemplate(TIniFileSA* ini, const AnsiString& s) {
    return SaveWithKeys(*this, ini, s, Keys(), true);
}
bool TTestZasilanie::LoadTemplate(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(), true);
}

// The base form is built first, and only then is the editor placed on ComponentPanel at 16,188
// with its click and key handlers.
bool TTestZasilanie::CreateForm(TForm* form) {
    TTest::CreateForm(form);
    FEditor.Create(
        ComponentPanel(), 16, 188, "Napiecie", [this] { FWSClick(FEditor.Fixed); }, [this] { FPClick(FEditor.Ramp); },
        [this](TObject* s, char& k) { KeyPress(s, k); });
    return true;
}

// The editor is released before the base form is taken down.
bool TTestZasilanie::DestroyForm(TForm* form) {
    FEditor.Release();
    return TTest::DestroyForm(form);
}

// Does nothing until CreateForm has given the editor its Level control.
void TTestZasilanie::FWSClick(TObject*) {
    if (FEditor.Level) FEditor.FixedChosen();
}

void TTestZasilanie::FPClick(TObject*) {
    if (FEditor.Level) FEditor.RampChosen();
}

void TTestZasilanie::KeyPress(TObject* Sender, char& Key) { forms::DigitsOnly(Sender, Key); }

void TTestZasilanie::FShow(TObject* Sender) {
    TTest::FShow(Sender);
    if (!FEditor.Level) return;
    FEditor.Show(FLevels);
}

// Without an editor nothing happens. Otherwise the descriptions are filled, then the base handler
// runs, and only after that are the editor's values stored into FLevels.
void TTestZasilanie::FButton1(TObject* Sender) {
    if (!FEditor.Level) return;
    FillDescriptions(EditForm(), "-Zasilanie1" + AnsiString("=") + FEditor.TitleTail());
    TTest::FButton1(Sender);
    FEditor.Store(FLevels);
}

void TTestZasilanie::FButton2(TObject* Sender) { TTest::FButton2(Sender); }

// Copies the levels as well as the base step's fields.
TTestZasilanie& TTestZasilanie::operator=(const TTestZasilanie& o) {
    TTest::operator=(o);
    FLevels = o.FLevels;
    return *this;
}

void TTestZasilanie::Assign(TPersistent* Source) { AssignStep(*this, Source); }

namespace TestZasilanie {
void Register() { RegisterStep<TTestZasilanie>(TTestZasilanie::Code); }
}  // namespace TestZasilanie

}  // namespace lumora
