#pragma once
// TTestPower: switches up to eight supply outputs of the tester's connector on or off in one step
// (outputs 1..3 are the 3.3 V, 5 V and 12 V supplies); an output can also be left as it is.

#include "testing/Test.h"

class QCheckBox;

namespace lumora {

class TTestPower : public TTest {
    Q_OBJECT
    Q_PROPERTY(int Value1 READ Value1 WRITE SetV1)
    Q_PROPERTY(int Value2 READ Value2 WRITE SetV2)
    Q_PROPERTY(int Value3 READ Value3 WRITE SetV3)
    Q_PROPERTY(int Value4 READ Value4 WRITE SetV4)
    Q_PROPERTY(int Value5 READ Value5 WRITE SetV5)
    Q_PROPERTY(int Value6 READ Value6 WRITE SetV6)
    Q_PROPERTY(int Value7 READ Value7 WRITE SetV7)
    Q_PROPERTY(int Value8 READ Value8 WRITE SetV8)

public:
    static constexpr int Code = 123;
    static constexpr int Outputs = 8;
    explicit TTestPower(TComponent* AOwner = nullptr);

    // Output k (1..8): 0 off, 1 on, 2 left alone; any other value is stored as 2.
    int Value(int k) const { return k >= 1 && k <= Outputs ? FValue[k - 1] : 2; }
    void SetValue(int k, int v);
    int Value1() const { return FValue[0]; }
    int Value2() const { return FValue[1]; }
    int Value3() const { return FValue[2]; }
    int Value4() const { return FValue[3]; }
    int Value5() const { return FValue[4]; }
    int Value6() const { return FValue[5]; }
    int Value7() const { return FValue[6]; }
    int Value8() const { return FValue[7]; }
    void SetV1(int v) { SetValue(1, v); }
    void SetV2(int v) { SetValue(2, v); }
    void SetV3(int v) { SetValue(3, v); }
    void SetV4(int v) { SetValue(4, v); }
    void SetV5(int v) { SetValue(5, v); }
    void SetV6(int v) { SetValue(6, v); }
    void SetV7(int v) { SetValue(7, v); }
    void SetV8(int v) { SetValue(8, v); }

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

    TTestPower& operator=(const TTestPower& other);
    void Assign(TPersistent* Source) override;

private:
    int FValue[Outputs] = {2, 2, 2, 2, 2, 2, 2, 2};
    QCheckBox* FBoxes[Outputs] = {};
};

namespace TestPower {
void Register();
}

}  // namespace lumora
