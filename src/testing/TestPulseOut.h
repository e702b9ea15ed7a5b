/*
 * Declares the step that drives the tester's PWM output. It has one level property, Wartosc,
 * clamped by SetValue, and the TTest overrides for reading, persistence and the edit form. It also
 * has a copy operator and Register, which enters the class under Code 120.
 */
#pragma once
// TTestPulseOut: sets the tester's PWM output to a level 0..15.

#include "testing/Test.h"

class QLabel;
class QSpinBox;

namespace lumora {

class TTestPulseOut : public TTest {
    Q_OBJECT
    Q_PROPERTY(int Wartosc READ Wartosc WRITE SetValue)

public:
    static constexpr int Code = 120;
    static constexpr int Attempts = 3;  // settings sent until one is acknowledged
    explicit TTestPulseOut(TComponent* AOwner = nullptr);

    int Wartosc() const { return FWartosc; }
    void SetValue(int v);  // 0..15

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

    TTestPulseOut& operator=(const TTestPulseOut& other);
    void Assign(TPersistent* Source) override;

private:
    // Kept within 0..15 by SetValue; 0 by default.
    int FWartosc = 0;
    // Null until CreateForm builds the form; FShow and FButton1 check FSpinWartosc before touching
    // it.
    QLabel* FLabelWartosc = nullptr;
    QSpinBox* FSpinWartosc = nullptr;
};

namespace TestPulseOut {
void Register();
}

}  // namespace lumora
