/*
 * Declares the channel-routing step: a channel number property, Numer, clamped to 0..4, the radio
 * buttons made with the form, the TTest overrides, a copy operator, and Register for Code 115.
 */
#pragma once
// TTestRSSet: connects one of the tester's serial channels 0..4; it routes the line itself, so it selects, identifies
// and releases nothing.

#include "testing/Test.h"

#include <vector>

class QRadioButton;

namespace lumora {

class TTestRSSet : public TTest {
    Q_OBJECT
    Q_PROPERTY(int Numer READ Numer WRITE SetNumer)

public:
    static constexpr int Code = 115;
    explicit TTestRSSet(TComponent* AOwner = nullptr);

    int Numer() const { return FNumer; }
    void SetNumer(int v);  // 0..4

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

    TTestRSSet& operator=(const TTestRSSet& other);
    void Assign(TPersistent* Source) override;

private:
    // The channel, 0..4; copied by operator= and persisted as Numer.
    int FNumer = 0;
    // One button per channel in index order. It is empty until CreateForm, and FButton1 does
    // nothing while it is empty.
    std::vector<QRadioButton*> FButtons;
};

namespace TestRSSet {
void Register();
}

}  // namespace lumora
