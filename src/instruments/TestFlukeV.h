#pragma once
// TTestFlukeV: a DC or AC voltage measured on the bench meter; in ammeter mode a current, from the
// voltage over a shunt of Resistor ohms (the stored reading and limits stay volts; every figure
// for the outside is in amperes).

#include "instruments/TestFluke.h"

namespace lumora {

class TTestFlukeV : public TTestFluke {
    Q_OBJECT
    Q_PROPERTY(bool Amperomierz READ Amperomierz WRITE SetAmperomierz)
    Q_PROPERTY(double Resistor READ Resistor WRITE SetResistor)

public:
    static constexpr int Code = 101;
    explicit TTestFlukeV(TComponent* AOwner = nullptr);

    bool Amperomierz() const { return FAmperomierz; }
    void SetAmperomierz(bool v) { FAmperomierz = v; }
    double Resistor() const { return FResistor; }
    void SetResistor(double v) { FResistor = v; }

    double Od() override;
    double Do() override;
    // The ammeter box's click.
    void AClick(TObject* Sender);

    TTestFlukeV& operator=(const TTestFlukeV& other);
    void Assign(TPersistent* Source) override;

protected:
    bool Ammeter() const override { return FAmperomierz; }
    double Shunt() const override { return FResistor; }
    void WriteOwnKeys(TIniFileSA* ini, const AnsiString& section) override;
    void ReadOwnKeys(TIniFileSA* ini, const AnsiString& section) override;
    void CreateOwnControls() override;
    void DestroyOwnControls() override;
    void ShowOwnControls() override;
    bool ReadOwnControls(double& factor) override;

private:
    // The value fields' labels and the caption and unit for volts or amperes.
    void ShowUnits(bool amperes);

    bool FAmperomierz = false;
    double FResistor = 0.11;
    QCheckBox* FCheckAmper = nullptr;
    QLineEdit* FEditResistor = nullptr;
};

namespace TestFlukeV {
void Register();
}

}  // namespace lumora
