/*
 * Implements the step that tells the tester which source its voltmeter measures, as a number 0..5.
 * SetNumer clamps the number, the key table saves and loads it, a column of six radio buttons
 * chooses it, and operator= copies it. Read sends the voltage command and looks for its
 * acknowledgement.
 */
#include "testing/TestVSet.h"

#include <algorithm>

#include "platform/Forms.h"
#include "testing/StepKit.h"
#include "testing/TesterProtocol.h"

namespace lumora {

using namespace stepkit;

namespace {
TOwnKeys Keys(TTestVSet& t) {
    return {{"Numer", false, 0, [&t] { return t.Numer(); }, [&t](int v) { t.SetNumer(v); }}};
}
}  // namespace

TTestVSet::TTestVSet(TComponent* AOwner) : TTest(AOwner) {
    SetIdentyfikator(Code);
    FIndicatorName = "-Tester";
    FDescription = "-Komponent VSet";
}

// Six sources, 0..5, matching VoltageSet's range; 9 is stored as 5.
void TTestVSet::SetNumer(int v) { FNumer = std::clamp(v, 0, 5); }

bool TTestVSet::Read(TLineCom* port) {
    return StandardRead(port, kNotAwaited, [this](TLineCom* p) {
        // Source 2 sends "#V2", and VoltageOK, "#VOK", is the acknowledgement looked for.
        return Acknowledged(*this, p, tester::VoltageSet(FNumer), tester::VoltageOK, "Blad VOK");
    });
}

bool TTestVSet::OK() { return Result(); }

bool TTestVSet::Save(TIniFileSA* ini, const AnsiString& s) { return SaveWithKeys(*this, ini, s, Keys(*this), false); }
bool TTestVSet::Load(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(*this), false);
}
bool TTestVSet::SaveTemplate(TIniFileSA* ini, const AnsiString& s) {
    return SaveWithKeys(*this, ini, s, Keys(*this), true);
}
bool TTestVSet::LoadTemplate(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(*this), true);
}

bool TTestVSet::CreateForm(TForm* form) {
    TTest::CreateForm(form);
    // The button order fixes the numbers sent: the first button is 0, the sixth is 5.
    FButtons = RadioColumn(ComponentPanel(),
                           {"Pomiar z modułów"_ansi, "Pomiar napiecia obciążenia"_ansi, "Pomiar generatora",
                            "Pomiar generatora +", "Pomiar generatora -", "Złącze dodatkowe"_ansi},
                           16, 12, 24, 181, "Numer");
    return true;
}

bool TTestVSet::DestroyForm(TForm* form) {
    Release(FButtons);
    return TTest::DestroyForm(form);
}

void TTestVSet::FShow(TObject* Sender) {
    TTest::FShow(Sender);
    // Shows the stored source as the checked button.
    CheckIndex(FButtons, FNumer);
}

void TTestVSet::FButton1(TObject* Sender) {
    if (FButtons.empty()) return;
    // The words as the stations have always printed them.
    static const char* const words[] = {"końcówek",     "obciażenia",   "generatora",
                                        "generatora +", "generatora -", "złącza dodatkowego"};
    // The word list runs parallel to the buttons, so the chosen index also picks the title word. A
    // negative index is read as 0 here, which keeps it inside the array, and SetNumer below clamps
    // it to 0 too. Index 2 gives "-Ustawienie pomiaru napięcia z generatora".
    const int chosen = std::max(CheckedIndex(FButtons), 0);
    const AnsiString title = "-Ustawienie pomiaru napięcia z "_ansi + AnsiString::FromUtf8(words[chosen]);
    FillDescriptions(EditForm(), title);
    SetNumer(CheckedIndex(FButtons));
    TTest::FButton1(Sender);
}

void TTestVSet::FButton2(TObject* Sender) { TTest::FButton2(Sender); }

TTestVSet& TTestVSet::operator=(const TTestVSet& o) {
    TTest::operator=(o);
    FNumer = o.FNumer;
    return *this;
}

void TTestVSet::Assign(TPersistent* Source) { AssignStep(*this, Source); }

namespace TestVSet {
void Register() { RegisterStep<TTestVSet>(TTestVSet::Code); }
}  // namespace TestVSet

}  // namespace lumora
