/*
 * A frequency step on the bench meter. Its constant class table fixes the meter function, five
 * ranges, unit, texts and editor layout. The class only passes that table to the shared meter step
 * and adds assignment and registration under its code.
 */
#include "instruments/TestFlukeF.h"

#include "testing/StepKit.h"

namespace lumora {

namespace {
// Frequency has no coupling, so Mode stays empty. SlowLabels is empty, so the five range labels
// are the same at every rate. After set-up the meter gets 1500 ms more to settle before the
// reading.
const TFlukeClass kClass{
    TTestFlukeF::Code, 1, "Hz", "F=", "FREQ", false, 5, 1500, "-Częstotliwościomierz", "-Komponent FlukeF",
    {"1000Hz", "10kHz", "100kHz", "1000kHz", "1MHz"}, {}, nullptr, 121, "",
    {8, 184, 169}, {188, 184, 169}, {8, 224, 109}, 132, 150, 85, 40, 64, TFlukeClass::FixedFrequency,
    "-Pomiar częstotliwości z", "Częstotliwościomierz"};
}  // namespace

TTestFlukeF::TTestFlukeF(TComponent* AOwner) : TTestFluke(kClass, AOwner) {}

void TTestFlukeF::Assign(TPersistent* Source) { stepkit::AssignStep(*this, Source); }

namespace TestFlukeF {
void Register() { stepkit::RegisterStep<TTestFlukeF>(TTestFlukeF::Code); }
}  // namespace TestFlukeF

}  // namespace lumora
