/*
 * A current step on the bench meter. Its constant class table fixes the meter function, three
 * ranges, unit, texts and editor layout. The class only passes that table to the shared meter step
 * and adds assignment and registration under its code.
 */
#include "instruments/TestFlukeA.h"

#include "testing/StepKit.h"

namespace lumora {

namespace {
// DC or AC coupling. At fast and medium rates the ranges read 30mA, 100mA and 10A; at the slow
// rate they read 10mA, 100mA and 10A. There is no extra settling delay.
const TFlukeClass kClass{
    TTestFlukeA::Code, 2, "A", "I=", "A", false, 3, 0, "-Amperomierz", "-Komponent FlukeA",
    {"30mA", "100mA", "10A"}, {"10mA", "100mA", "10A"}, nullptr, 121, "",
    {8, 184, 169}, {188, 184, 169}, {8, 224, 109}, 132, 150, 85, 40, 64, TFlukeClass::Coupling,
    "-Pomiar prądu z ", "Amperomierz"};
}  // namespace

TTestFlukeA::TTestFlukeA(TComponent* AOwner) : TTestFluke(kClass, AOwner) {}

void TTestFlukeA::Assign(TPersistent* Source) { stepkit::AssignStep(*this, Source); }

namespace TestFlukeA {
void Register() { stepkit::RegisterStep<TTestFlukeA>(TTestFlukeA::Code); }
}  // namespace TestFlukeA

}  // namespace lumora
