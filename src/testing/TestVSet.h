/*
 * Declares the voltmeter-source step: one property, Numer, clamped to 0..5, the radio buttons made
 * with the form, the TTest overrides, a copy operator, and Register for Code 117.
 */
#pragma once
// TTestVSet: selects what the tester's voltmeter measures.

#include "testing/Test.h"

#include <vector>

class QRadioButton;

namespace lumora {

class TTestVSet : public TTest {
    Q_OBJECT
    Q_PROPERTY(int Numer READ Numer WRITE SetNumer)

public:
    static constexpr int Code = 117;
    explicit TTestVSet(TComponent* AOwner = nullptr);

    int Numer() const { return FNumer; }
    void SetNumer(int v);  // 0..5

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

    TTestVSet& operator=(const TTestVSet& other);
    void Assign(TPersistent* Source) override;

private:
    // The source, 0..5, sent in the voltage command; persisted as Numer.
    int FNumer = 0;
    // Six buttons in source order once the form exists, empty before.
    std::vector<QRadioButton*> FButtons;
};

namespace TestVSet {
void Register();
}

}  // namespace lumora
