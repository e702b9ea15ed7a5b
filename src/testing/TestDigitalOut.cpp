/*
 * Implements a test step that sets the tester's digital output to 0 or 1. FWartosc comes from the
 * dialog's check box in FButton1 or from the ini key "Wartosc". Read sends
 * tester::DigitalSet(FWartosc) through Acknowledged and waits for tester::DigitalOK. Pass or fail
 * is Result() alone, since there is no measured value.
 */
#include "testing/TestDigitalOut.h"

#include <QCheckBox>

#include "platform/Forms.h"
#include "testing/StepKit.h"
#include "testing/TesterProtocol.h"

namespace lumora {

using namespace stepkit;

namespace {
TOwnKeys Keys(TTestDigitalOut& t) {
    // The single key serves both run files and templates; a non-zero integer loads as level 1.
    return {{"Wartosc", true, 0, [&t] { return int(t.Wartosc()); }, [&t](int v) { t.SetWartosc(v != 0); }}};
}
}  // namespace

TTestDigitalOut::TTestDigitalOut(TComponent* AOwner) : TTest(AOwner) {
    SetIdentyfikator(Code);
    FIndicatorName = "-Tester";
    FDescription = "-Komponent DigitalOut";
}

bool TTestDigitalOut::Read(TLineCom* port) {
    return StandardRead(port, kAwaited, [this](TLineCom* p) {
        // "Blad COK" is the debug text used when the acknowledgement does not come back.
        return Acknowledged(*this, p, tester::DigitalSet(FWartosc), tester::DigitalOK, "Blad COK");
    });
}

bool TTestDigitalOut::OK() { return Result(); }

bool TTestDigitalOut::Save(TIniFileSA* ini, const AnsiString& s) {
    return SaveWithKeys(*this, ini, s, Keys(*this), false);
}
bool TTestDigitalOut::Load(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(*this), false);
}
bool TTestDigitalOut::SaveTemplate(TIniFileSA* ini, const AnsiString& s) {
    return SaveWithKeys(*this, ini, s, Keys(*this), true);
}
bool TTestDigitalOut::LoadTemplate(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(*this), true);
}

bool TTestDigitalOut::CreateForm(TForm* form) {
    TTest::CreateForm(form);
    FCheckWartosc = forms::CheckBox(ComponentPanel(), "Wartość \"1\""_ansi, 16, 12, 181, "Wartosc");
    return true;
}

bool TTestDigitalOut::DestroyForm(TForm* form) {
    Release(FCheckWartosc);
    return TTest::DestroyForm(form);
}

void TTestDigitalOut::FShow(TObject* Sender) {
    TTest::FShow(Sender);
    if (FCheckWartosc) FCheckWartosc->setChecked(FWartosc);
}

void TTestDigitalOut::FButton1(TObject* Sender) {
    if (!FCheckWartosc) return;
    const bool on = FCheckWartosc->isChecked();
    FillDescriptions(EditForm(),
                     on ? "-Ustawienie wyjścia cyfrowego na 1"_ansi : "-Ustawienie wyjścia cyfrowego na 0"_ansi);
    FWartosc = on;
    TTest::FButton1(Sender);
}

void TTestDigitalOut::FButton2(TObject* Sender) { TTest::FButton2(Sender); }

TTestDigitalOut& TTestDigitalOut::operator=(const TTestDigitalOut& o) {
    TTest::operator=(o);
    FWartosc = o.FWartosc;
    return *this;
}

void TTestDigitalOut::Assign(TPersistent* Source) { AssignStep(*this, Source); }

namespace TestDigitalOut {
void Register() { RegisterStep<TTestDigitalOut>(TTestDigitalOut::Code); }
}  // namespace TestDigitalOut

}  // namespace lumora
