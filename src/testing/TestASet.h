/*
 * Declares the ammeter-setting step, a tester step type whose only own setting is Numer, kept as a
 * plain field and shown through a radio-button column while the edit dialog exists.
 */
#pragma once
// TTestASet: selects what the tester's ammeter measures.

#include "testing/Test.h"

#include <vector>

class QRadioButton;

namespace lumora {

class TTestASet : public TTest {
    Q_OBJECT
    Q_PROPERTY(int Numer READ Numer WRITE SetNumer)

public:
    // Lies inside the range FirstNumer..LastNumer (100..125) of step type codes.
    static constexpr int Code = 118;
    explicit TTestASet(TComponent* AOwner = nullptr);

    int Numer() const { return FNumer; }
    void SetNumer(int v);  // 0..2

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

    TTestASet& operator=(const TTestASet& other);
    void Assign(TPersistent* Source) override;

private:
    int FNumer = 0;
    // Filled by CreateForm and emptied by DestroyForm; FButton1 does nothing while it is empty.
    std::vector<QRadioButton*> FButtons;
};

namespace TestASet {
void Register();
}

}  // namespace lumora
