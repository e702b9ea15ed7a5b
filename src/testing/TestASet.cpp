/*
 * Defines a tester step that sends the tester the ammeter setting chosen by Numer (0 to 2) and
 * passes when the tester acknowledges it. The setting is edited in a radio column of three
 * buttons, built in CreateForm, filled in FShow and read back in FButton1. It is stored as one own
 * key beside the base keys in both project and template files.
 */
#include "testing/TestASet.h"

#include <algorithm>

#include "platform/Forms.h"
#include "testing/StepKit.h"
#include "testing/TesterProtocol.h"

namespace lumora {

using namespace stepkit;

namespace {
TOwnKeys Keys(TTestASet& t) {
    return {{"Numer", false, 0, [&t] { return t.Numer(); }, [&t](int v) { t.SetNumer(v); }}};
}
}  // namespace

TTestASet::TTestASet(TComponent* AOwner) : TTest(AOwner) {
    SetIdentyfikator(Code);
    FIndicatorName = "-Tester";
    FDescription = "-Komponent ASet";
}

// Out-of-range values are clamped, not refused: 5 becomes 2 and -1 becomes 0.
void TTestASet::SetNumer(int v) { FNumer = std::clamp(v, 0, 2); }

bool TTestASet::Read(TLineCom* port) {
    // Only the setting line is the step's own; the operator message, channel, free command lines
    // and identification come from StandardRead.
    return StandardRead(port, kAwaited, [this](TLineCom* p) {
        return Acknowledged(*this, p, tester::AnalogSet(FNumer), tester::AnalogOK, "Blad AOK");
    });
}

bool TTestASet::OK() { return Result(); }

bool TTestASet::Save(TIniFileSA* ini, const AnsiString& s) { return SaveWithKeys(*this, ini, s, Keys(*this), false); }
bool TTestASet::Load(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(*this), false);
}
bool TTestASet::SaveTemplate(TIniFileSA* ini, const AnsiString& s) {
    return SaveWithKeys(*this, ini, s, Keys(*this), true);
}
bool TTestASet::LoadTemplate(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(*this), true);
}

bool TTestASet::CreateForm(TForm* form) {
    TTest::CreateForm(form);
    FButtons = RadioColumn(
        ComponentPanel(),
        {"Amperomierz wyłączony"_ansi, "Pomiar prądu napięcia regulowanego"_ansi, "Pomiar prądu regulowanego"_ansi}, 16,
        12, 24, 181, "Numer");
    return true;
}

bool TTestASet::DestroyForm(TForm* form) {
    Release(FButtons);
    return TTest::DestroyForm(form);
}

void TTestASet::FShow(TObject* Sender) {
    TTest::FShow(Sender);
    CheckIndex(FButtons, FNumer);
}

void TTestASet::FButton1(TObject* Sender) {
    // Without the dialog's controls nothing is read and the base Ok is not run.
    if (FButtons.empty()) return;
    const int chosen = CheckedIndex(FButtons);
    // An index of 0 or below gets the switch-off title; SetNumer clamps such an index to 0, so
    // title and setting agree.
    const AnsiString title = chosen <= 0 ? "-Wyłączenie amperomierza"_ansi
                                         : "-Ustawienie pomiaru prądu z"_ansi + " " +
                                               (chosen == 1 ? "napięcia regulowanego"_ansi : "prądu regulowanego"_ansi);
    FillDescriptions(EditForm(), title);
    SetNumer(CheckedIndex(FButtons));
    TTest::FButton1(Sender);
}

void TTestASet::FButton2(TObject* Sender) { TTest::FButton2(Sender); }

TTestASet& TTestASet::operator=(const TTestASet& o) {
    TTest::operator=(o);
    FNumer = o.FNumer;
    return *this;
}

void TTestASet::Assign(TPersistent* Source) { AssignStep(*this, Source); }

namespace TestASet {
void Register() { RegisterStep<TTestASet>(TTestASet::Code); }
}  // namespace TestASet

}  // namespace lumora
