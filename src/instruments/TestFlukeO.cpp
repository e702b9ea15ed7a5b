/*
 * A resistance step on the bench meter. Its constant class table fixes the meter function, seven
 * ranges, unit, texts and editor layout. The class only passes that table to the shared meter step
 * and adds assignment and registration under its code.
 */
#include "instruments/TestFlukeO.h"

#include "testing/StepKit.h"

namespace lumora {

namespace {
// Resistance has no coupling, so Mode stays empty. The seven slow-rate labels differ from the fast
// and medium ones. The range group is 161 high instead of 121, and set-up waits 3000 ms more
// before the reading.
const TFlukeClass kClass{
    TTestFlukeO::Code, 1, "Om", "R=", "OHMS", false, 7, 3000, "-Omomierz", "-Komponent FlukeO",
    {"300Om", "3kOm", "30kOm", "300kOm", "3MOm", "30MOm", "300MOm"},
    {"100Om", "1kOm", "10kOm", "100kOm", "1MOm", "10MOm", "100MOm"}, nullptr, 161, "",
    {8, 184, 109}, {128, 184, 109}, {8, 224, 109}, 132, 150, 85, 40, 64, TFlukeClass::FixedOhms,
    "-Pomiar rezystancji z", "Omomierz"};
}  // namespace

TTestFlukeO::TTestFlukeO(TComponent* AOwner) : TTestFluke(kClass, AOwner) {}

void TTestFlukeO::Assign(TPersistent* Source) { stepkit::AssignStep(*this, Source); }

namespace TestFlukeO {
void Register() { stepkit::RegisterStep<TTestFlukeO>(TTestFlukeO::Code); }
}  // namespace TestFlukeO

}  // namespace lumora
