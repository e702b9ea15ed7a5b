#pragma once
// TTestPulseIn: reads the tester's PWM input as a level 0..15 and compares it with the expected
// level.

#include "testing/Test.h"

class QSpinBox;
class QLabel;

namespace lumora {

class TTestPulseIn : public TTest {
    Q_OBJECT
    Q_PROPERTY(int Wartosc READ Wartosc WRITE SetValue)
    Q_PROPERTY(int Wynik READ Wynik WRITE SetImpuls)

public:
    static constexpr int Code = 121;
    explicit TTestPulseIn(TComponent* AOwner = nullptr);

    int Wartosc() const { return FWartosc; }  // the expected level
    void SetValue(int v);                     // 0..15
    int Wynik() const { return FWynik; }      // the level of the last run
    void SetImpuls(int v);                    // 0..15

    void FButton1(TObject* Sender) override;
    void FButton2(TObject* Sender) override;
    void FShow(TObject* Sender) override;
    AnsiString ToAS(int format, bool unit) override;
    AnsiString Zakres() override;
    bool Read(TLineCom* port) override;
    // Forgets the last run's values too: nothing of an earlier unit is shown or stored.
    bool Clear() override;
    bool OK() override;
    bool Paint(TCanvas* canvas, TRect& rect, TFont* textFont, TFont* resultFont) override;
    bool Save(TIniFileSA* ini, const AnsiString& section) override;
    bool Load(TIniFileSA* ini, const AnsiString& section) override;
    bool LoadTemplate(TIniFileSA* ini, const AnsiString& section) override;
    bool SaveTemplate(TIniFileSA* ini, const AnsiString& section) override;
    std::unique_ptr<TDBTestMeasurement> CreateOracleTest() override;
    std::unique_ptr<TDBTestTemplateMeasurement> CreateOracleTemplate() override;
    bool CreateForm(TForm* form) override;
    bool DestroyForm(TForm* form) override;

    // Copies the settings and the result, not the level read.
    TTestPulseIn& operator=(const TTestPulseIn& other);
    void Assign(TPersistent* Source) override;

private:
    int FWartosc = 0;
    int FWynik = 0;
    QLabel *FLabelWartosc = nullptr, *FLabelWynik = nullptr;
    QSpinBox *FSpinWartosc = nullptr, *FSpinWynik = nullptr;
};

namespace TestPulseIn {
void Register();
}

}  // namespace lumora
