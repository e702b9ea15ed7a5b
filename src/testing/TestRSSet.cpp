/*
 * Implements the step that tells the tester to route one of its serial channels 0..4. SetNumer
 * clamps the channel number, the key table saves and loads it, a column of five radio buttons
 * chooses it, and operator= copies it. Read sends the route command and returns true whatever the
 * tester answers.
 */
#include "testing/TestRSSet.h"

#include <algorithm>

#include "platform/Forms.h"
#include "testing/StepKit.h"
#include "testing/TesterProtocol.h"

namespace lumora {

using namespace stepkit;

namespace {
TOwnKeys Keys(TTestRSSet& t) {
    return {{"Numer", false, 0, [&t] { return t.Numer(); }, [&t](int v) { t.SetNumer(v); }}};
}
}  // namespace

TTestRSSet::TTestRSSet(TComponent* AOwner) : TTest(AOwner) {
    SetIdentyfikator(Code);
    FIndicatorName = "-Tester";
    FDescription = "-Komponent RSSet";
}

// Narrower than Route's 0..9: 7 is stored as 4.
void TTestRSSet::SetNumer(int v) { FNumer = std::clamp(v, 0, 4); }

bool TTestRSSet::Read(TLineCom* port) {
    return StandardRead(port, kRouting, [this](TLineCom* p) {
        // Channel 3 sends "#R3".
        tester::Ask(p, tester::Route(FNumer));  // the reply is not examined
        return true;
    });
}

bool TTestRSSet::OK() { return Result(); }

bool TTestRSSet::Save(TIniFileSA* ini, const AnsiString& s) { return SaveWithKeys(*this, ini, s, Keys(*this), false); }
bool TTestRSSet::Load(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(*this), false);
}
bool TTestRSSet::SaveTemplate(TIniFileSA* ini, const AnsiString& s) {
    return SaveWithKeys(*this, ini, s, Keys(*this), true);
}
bool TTestRSSet::LoadTemplate(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(*this), true);
}

bool TTestRSSet::CreateForm(TForm* form) {
    TTest::CreateForm(form);
    // Five buttons with indices 0..4, the same range SetNumer allows.
    FButtons = RadioColumn(ComponentPanel(), {"RS232 - 0", "RS232 - 1", "RS232 - 2", "RS232 - 3", "RS232 - 4"}, 16, 12,
                           24, 181, "Numer");
    return true;
}

bool TTestRSSet::DestroyForm(TForm* form) {
    Release(FButtons);
    return TTest::DestroyForm(form);
}

void TTestRSSet::FShow(TObject* Sender) {
    TTest::FShow(Sender);
    // Checks the button at the stored channel when the form is shown.
    CheckIndex(FButtons, FNumer);
}

void TTestRSSet::FButton1(TObject* Sender) {
    if (FButtons.empty()) return;
    // A negative checked index is shown as "-RS0", and SetNumer clamps the same value to 0, so the
    // title and the stored channel agree; index 2 gives "-RS2".
    const AnsiString title = "-RS" + IntToStr(std::max(CheckedIndex(FButtons), 0));
    FillDescriptions(EditForm(), title);
    SetNumer(CheckedIndex(FButtons));
    TTest::FButton1(Sender);
}

void TTestRSSet::FButton2(TObject* Sender) { TTest::FButton2(Sender); }

TTestRSSet& TTestRSSet::operator=(const TTestRSSet& o) {
    TTest::operator=(o);
    FNumer = o.FNumer;
    return *this;
}

void TTestRSSet::Assign(TPersistent* Source) { AssignStep(*this, Source); }

namespace TestRSSet {
void Register() { RegisterStep<TTestRSSet>(TTestRSSet::Code); }
}  // namespace TestRSSet

}  // namespace lumora
