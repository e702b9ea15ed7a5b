#pragma once
// TTestBus: drives the tester's bus line low, high or to high impedance.

#include "testing/Test.h"

class QCheckBox;

namespace lumora {

class TTestBus : public TTest {
    Q_OBJECT
    Q_PROPERTY(int Wartosc READ Wartosc WRITE SetValue)

public:
    static constexpr int Code = 125;
    explicit TTestBus(TComponent* AOwner = nullptr);

    int Wartosc() const { return FWartosc; }  // 0 low, 1 high, 2 high impedance ("Z")
    void SetValue(int v);                     // 0..2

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
    // The dialog's check box was clicked: its caption follows its state.
    void FValueClick(TObject* Sender);

    TTestBus& operator=(const TTestBus& other);
    void Assign(TPersistent* Source) override;

private:
    int FWartosc = 0;
    QCheckBox* FCheckValue = nullptr;
};

namespace TestBus {
void Register();
}

}  // namespace lumora
