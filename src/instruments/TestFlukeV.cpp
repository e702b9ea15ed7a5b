/*
 * A voltage step on the bench meter that can also act as an ammeter through a shunt resistor. The
 * shared meter step does the run, storage and editor. This class adds two settings, the ammeter
 * flag and the shunt value, through the base's hooks for own ini keys and own editor controls. It
 * also adds the conversions between volts and amperes. Stored limits and readings stay in volts;
 * only what the editor shows and the limits given outside are in amperes.
 */
#include "instruments/TestFlukeV.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "inifile/Inifilesa.h"
#include "platform/Forms.h"
#include "platform/Prompt.h"
#include "testing/StepKit.h"

namespace lumora {

namespace {
// The only class here whose run first clears the system's last error, and whose coupled mode has
// its own click handlers. In AC the top range label becomes 750V.
const TFlukeClass kVoltmeter{
    TTestFlukeV::Code, 1, "V", "U=", "V", true, 5, 0, "-Woltomierz", "-Komponent FlukeV",
    {"300mV", "3V", "30V", "300V", "1000V"}, {"100mV", "1V", "10V", "100V", "1000V"}, "750V", 121, " [V]",
    {8, 184, 109}, {128, 184, 109}, {8, 224, 109}, 135, 151, 75, 36, 56, TFlukeClass::CouplingWithHandlers,
    "-Pomiar napięcia z", "Woltomierz"};
}  // namespace

TTestFlukeV::TTestFlukeV(TComponent* AOwner) : TTestFluke(kVoltmeter, AOwner) {}

// Both limits go out through the shunt conversion. In ammeter mode with a 0.11 Ω shunt, a 0.055 V
// limit reports as 0.5 A.
double TTestFlukeV::Od() { return OutsideNumber(FMinimum); }
double TTestFlukeV::Do() { return OutsideNumber(FMaximum); }

// Called by the base after its shared keys, so the ammeter settings are saved with both steps and
// templates.
void TTestFlukeV::WriteOwnKeys(TIniFileSA* ini, const AnsiString& s) {
    ini->WriteBool(s, "Amperomierz", FAmperomierz);
    ini->WriteFloat(s, "Resistor", FResistor);
}

void TTestFlukeV::ReadOwnKeys(TIniFileSA* ini, const AnsiString& s) {
    // A section without these keys loads as a plain voltmeter with a 0.11 Ω shunt.
    FAmperomierz = ini->ReadBool(s, "Amperomierz", false);
    FResistor = ini->ReadFloat(s, "Resistor", 0.11);
}

// The check box's click runs AClick, so the fields convert as soon as the box is toggled. The
// shunt field accepts only the keys that KeyPress lets through.
void TTestFlukeV::CreateOwnControls() {
    FCheckAmper = forms::CheckBox(ComponentPanel(), "Amperomierz", 136, 119, 97, "Amperomierz");
    QObject::connect(FCheckAmper, &QCheckBox::clicked, [this] { AClick(FCheckAmper); });
    FEditResistor = forms::LabeledEdit(ComponentPanel(), "Resistor", 248, 184, 109, "Resistor");
    forms::FilterKeys(FEditResistor, [this](TObject* s, char& k) { KeyPress(s, k); });
}

void TTestFlukeV::DestroyOwnControls() { stepkit::Release(FCheckAmper, FEditResistor); }

void TTestFlukeV::ShowUnits(bool amperes) {
    const char* unit = amperes ? " [A]" : " [V]";
    const struct {
        QLineEdit* Edit;
        const char* Name;
    } fields[] = {{FEditMin, "Minimum"}, {FEditMax, "Maximum"}, {FEditWynik, "Wynik"}};
    for (const auto& f : fields)
        if (QLabel* label = LabelOf(f.Edit)) label->setText(QString(f.Name) + unit);
    // In ammeter mode the range buttons are disabled; AClick has already selected auto range.
    FRangeGroup->setEnabled(!amperes);
}

void TTestFlukeV::ShowOwnControls() {
    FCheckAmper->setChecked(FAmperomierz);
    forms::SetText(FEditResistor, FloatToStr(FResistor));
    ShowUnits(FAmperomierz);
}

// The flag itself is stored only by ReadOwnControls when the editor is confirmed. Here the fields
// only follow the box.
void TTestFlukeV::AClick(TObject*) {
    SelectAutoRange();
    const bool amperes = FCheckAmper->isChecked();
    // Volts over the shunt become amperes, and back; a field that is no number (or a shunt of 0)
    // stops the conversion where it is.
    double r = 0;
    if (!NumberIn(FEditResistor, r) || r == 0) return;
    // Each field is divided by the shunt when switching to amperes and multiplied when switching
    // back. For example, 0.055 V over 0.11 Ω shows as 0.5 A.
    for (QLineEdit* edit : {FEditMin, FEditMax, FEditWynik}) {
        double v = 0;
        if (!NumberIn(edit, v)) return;
        forms::SetText(edit, FloatToStr(amperes ? v / r : v * r));
    }
    ShowUnits(amperes);
    forms::SetText(FEditOpis, amperes ? "I=" : "U=");
    forms::SetText(FEditJednostka, amperes ? "A" : "V");
}

// The returned factor turns the amperes typed in the fields back into the stored volts. With a
// 0.11 Ω shunt, 0.5 A × 0.11 gives 0.055 V. For a plain voltmeter the factor is 1.
bool TTestFlukeV::ReadOwnControls(double& factor) {
    double r = 0;
    if (!NumberIn(FEditResistor, r)) {
        Prompt().MessageBox("'" + forms::Text(FEditResistor) + "' nie jest liczbą"_ansi, "Błąd"_ansi, mbOK | mbIconError);
        return false;
    }
    const bool amperes = FCheckAmper->isChecked();
    // A zero shunt is refused only in ammeter mode. As a voltmeter the shunt is never divided by,
    // so 0 is kept.
    if (amperes && r == 0) {
        Prompt().MessageBox("Amperomierz: Resistor nie może być 0"_ansi, "Błąd"_ansi, mbOK | mbIconError);
        return false;
    }
    // Nothing is stored until both checks pass, so a refused entry leaves the old settings in
    // place.
    FResistor = r;
    FAmperomierz = amperes;
    factor = amperes ? r : 1;
    return true;
}

// The base copies the shared settings. Only the two ammeter values are added here; the editor's
// controls are not copied.
TTestFlukeV& TTestFlukeV::operator=(const TTestFlukeV& o) {
    TTestFluke::operator=(o);
    FAmperomierz = o.FAmperomierz;
    FResistor = o.FResistor;
    return *this;
}

void TTestFlukeV::Assign(TPersistent* Source) { stepkit::AssignStep(*this, Source); }

namespace TestFlukeV {
void Register() { stepkit::RegisterStep<TTestFlukeV>(TTestFlukeV::Code); }
}  // namespace TestFlukeV

}  // namespace lumora
