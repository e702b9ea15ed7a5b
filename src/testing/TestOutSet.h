/*
 * Declares the module pin setup step, which holds one module number and two pin function indexes.
 * All three are exposed as properties whose setters clamp the value. The form side holds two radio
 * button columns inside group boxes, plus a spin box for the module; every one of these stays null
 * or empty while no form exists.
 */
#pragma once
// TTestOutSet: sets the function of the two pins of a test module.

#include "testing/Test.h"

#include <vector>

class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace lumora {

// The step's only state is three integers; the widget pointers are valid only between CreateForm
// and DestroyForm.
class TTestOutSet : public TTest {
    Q_OBJECT
    Q_PROPERTY(int Numer READ Numer WRITE SetNumer)
    Q_PROPERTY(int Wyjscie1 READ Wyjscie1 WRITE SetOut1)
    Q_PROPERTY(int Wyjscie2 READ Wyjscie2 WRITE SetOut2)

public:
    static constexpr int Code = 116;
    explicit TTestOutSet(TComponent* AOwner = nullptr);

    int Numer() const { return FNumer; }  // the module
    // Out-of-range values are clamped to the nearest bound, not refused.
    void SetNumer(int v);                 // 0..15
    // Pin functions: 0 "Off", 1 "Woltomierz", 2 "Generator Asym", 3 "Generator Sym +",
    // 4 "Generator Sym -", 5 "Wyjście Cyfrowe", 6 "Wejście Cyfrowe", 7 "Wyjście Impulsów",
    // 8 "Wejście Impulsów".
    int Wyjscie1() const { return FWyjscie1; }
    // Out-of-range values are clamped, so 9 becomes 8, "Wejście Impulsów".
    void SetOut1(int v);  // 0..8
    int Wyjscie2() const { return FWyjscie2; }
    void SetOut2(int v);  // 0..8

    void FButton1(TObject* Sender) override;
    void FButton2(TObject* Sender) override;
    void FShow(TObject* Sender) override;
    bool Read(TLineCom* port) override;
    bool OK() override;
    bool Save(TIniFileSA* ini, const AnsiString& section) override;
    bool Load(TIniFileSA* ini, const AnsiString& section) override;
    bool LoadTemplate(TIniFileSA* ini, const AnsiString& section) override;
    bool SaveTemplate(TIniFileSA* ini, const AnsiString& section) override;
    bool CreateForm(TForm* form) override;
    bool DestroyForm(TForm* form) override;

    TTestOutSet& operator=(const TTestOutSet& other);
    void Assign(TPersistent* Source) override;

private:
    int FNumer = 0;
    int FWyjscie1 = 0;
    int FWyjscie2 = 0;
    QGroupBox *FGroup1 = nullptr, *FGroup2 = nullptr;
    // One button per pin function, in PinFunctions order, so a button's index is the value stored
    // in Wyjscie1 or Wyjscie2.
    std::vector<QRadioButton*> FPins1, FPins2;
    QLabel* FLabelNumer = nullptr;
    QSpinBox* FSpinNumer = nullptr;
};

namespace TestOutSet {
void Register();
}

}  // namespace lumora
