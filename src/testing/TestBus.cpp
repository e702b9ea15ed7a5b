/*
 * Implements a test step that drives the tester's bus line to 0, 1 or Z. The dialog's tri-state
 * check box feeds FWartosc through FButton1. Read then hands tester::Bus(FWartosc) and the
 * expected tester::BusOK to Acknowledged. The Keys table maps the same value to the ini key
 * "Wartosc" for both run files and templates. FShow, FValueClick and FButton1 do nothing until
 * CreateForm has made the check box.
 */
#include "testing/TestBus.h"

#include <QCheckBox>
#include <algorithm>

#include "platform/Forms.h"
#include "testing/StepKit.h"
#include "testing/TesterProtocol.h"

namespace lumora {

using namespace stepkit;

namespace {
// Each lambda holds a reference to t, so the table must not outlive the step; every Save or Load
// builds a fresh one.
TOwnKeys Keys(TTestBus& t) {
    return {{"Wartosc", false, 0, [&t] { return t.Wartosc(); }, [&t](int v) { t.SetValue(v); }}};
}
// Indexed by the tri-state value 0..2, so it must keep the order of FWartosc: low, high, high
// impedance.
const char* const kStates[] = {"0", "1", "Z"};
}  // namespace

TTestBus::TTestBus(TComponent* AOwner) : TTest(AOwner) {
    SetIdentyfikator(Code);
    FIndicatorName = "-Tester";
    FDescription = "-Komponent Bus";
}

// Out-of-range input is pinned rather than rejected: 5 becomes 2 (Z), -1 becomes 0.
void TTestBus::SetValue(int v) { FWartosc = std::clamp(v, 0, 2); }

bool TTestBus::Read(TLineCom* port) {
    return StandardRead(port, kAwaited, [this](TLineCom* p) {
        return Acknowledged(*this, p, tester::Bus(FWartosc), tester::BusOK, "Blad BOK");
    });
}

bool TTestBus::OK() { return Result(); }

bool TTestBus::Save(TIniFileSA* ini, const AnsiString& s) { return SaveWithKeys(*this, ini, s, Keys(*this), false); }
bool TTestBus::Load(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(*this), false);
}
bool TTestBus::SaveTemplate(TIniFileSA* ini, const AnsiString& s) {
    return SaveWithKeys(*this, ini, s, Keys(*this), true);
}
bool TTestBus::LoadTemplate(TIniFileSA* ini, const AnsiString& s) {
    return LoadWithKeys(*this, ini, s, Code, Keys(*this), true);
}

bool TTestBus::CreateForm(TForm* form) {
    TTest::CreateForm(form);
    FCheckValue = forms::CheckBox(ComponentPanel(), "Bus = 0", 16, 12, 181, "Wartosc", true);
    FCheckValue->setToolTip("clear: the bus driven to 0 (#B0); ticked: to 1 (#B1); grey: let go, Z (#BZ)");
    QObject::connect(FCheckValue, &QCheckBox::clicked, FCheckValue, [this] { FValueClick(FCheckValue); });
    return true;
}

bool TTestBus::DestroyForm(TForm* form) {
    Release(FCheckValue);
    return TTest::DestroyForm(form);
}

void TTestBus::FValueClick(TObject*) {
    // For example, a grey box gives state 2 and the caption "Bus = Z".
    if (FCheckValue) FCheckValue->setText(QString("Bus = ") + kStates[TriState(FCheckValue)]);
}

void TTestBus::FShow(TObject* Sender) {
    TTest::FShow(Sender);
    if (!FCheckValue) return;
    SetTriState(FCheckValue, FWartosc);
    FValueClick(FCheckValue);  // setting the state from code runs no click handler
}

void TTestBus::FButton1(TObject* Sender) {
    if (!FCheckValue) return;
    const int state = TriState(FCheckValue);
    // The description is filled from the dialog's state before SetValue stores it; the base
    // FButton1 runs last, once the new value is in place.
    FillDescriptions(EditForm(), AnsiString("-Bus = ") + kStates[state]);
    SetValue(state);
    TTest::FButton1(Sender);
}

void TTestBus::FButton2(TObject* Sender) { TTest::FButton2(Sender); }

TTestBus& TTestBus::operator=(const TTestBus& o) {
    TTest::operator=(o);
    FWartosc = o.FWartosc;
    return *this;
}

void TTestBus::Assign(TPersistent* Source) { AssignStep(*this, Source); }

namespace TestBus {
void Register() { RegisterStep<TTestBus>(TTestBus::Code); }
}  // namespace TestBus

}  // namespace lumora
