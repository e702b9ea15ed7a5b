#pragma once
// TTestDigitalIn: reads the tester's digital input and compares it with the expected level.

#include "testing/Test.h"

class QCheckBox;

namespace lumora {

class TTestDigitalIn : public TTest {
    Q_OBJECT
    Q_PROPERTY(bool Wartosc READ Wartosc WRITE SetWartosc)
    Q_PROPERTY(bool Wynik READ Wynik WRITE SetWynik)

public:
    static constexpr int Code = 114;
    explicit TTestDigitalIn(TComponent* AOwner = nullptr);

    bool Wartosc() const { return FWartosc; }  // the expected level (true: 1)
    void SetWartosc(bool v) { FWartosc = v; }
    bool Wynik() const { return FWynik; }  // the level of the last run
    void SetWynik(bool v) { FWynik = v; }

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

    TTestDigitalIn& operator=(const TTestDigitalIn& other);
    void Assign(TPersistent* Source) override;

private:
    bool FWartosc = false;
    bool FWynik = false;
    QCheckBox* FCheckWartosc = nullptr;
    QCheckBox* FCheckWynik = nullptr;
};

namespace TestDigitalIn {
void Register();
}

}  // namespace lumora
