/*
 * Declares the test step that sets the tester's digital output. Its one setting is the level in
 * FWartosc, exposed to the property system as Wartosc. The dialog state is held in a single check
 * box pointer, which stays null while no form exists.
 */
#pragma once
// TTestDigitalOut: sets the tester's digital output.

#include "testing/Test.h"

class QCheckBox;

namespace lumora {

class TTestDigitalOut : public TTest {
    Q_OBJECT
    Q_PROPERTY(bool Wartosc READ Wartosc WRITE SetWartosc)

public:
    // The identifier that the constructor stores and that Load and LoadTemplate pass on with the
    // keys.
    static constexpr int Code = 113;
    explicit TTestDigitalOut(TComponent* AOwner = nullptr);

    bool Wartosc() const { return FWartosc; }  // the level to set (true: 1)
    void SetWartosc(bool v) { FWartosc = v; }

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

    TTestDigitalOut& operator=(const TTestDigitalOut& other);
    void Assign(TPersistent* Source) override;

private:
    bool FWartosc = false;
    // Null whenever no form exists; FShow and FButton1 test it before use.
    QCheckBox* FCheckWartosc = nullptr;
};

namespace TestDigitalOut {
void Register();
}

}  // namespace lumora
