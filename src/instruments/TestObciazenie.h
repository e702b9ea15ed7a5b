/*
 * Exposes the channel and the five level settings as Qt properties. Their accessors read and write
 * FLevels, or go through SetNumer, so the properties, the ini keys and the editor all share one
 * copy of the state. Code identifies the step, and Register in the companion namespace adds the
 * class to the step registry under it.
 */
#pragma once
// TTestObciazenie: sets the current of one of the tester's loads 1..2, fixed or as a ramp.

#include <vector>

#include "instruments/Ramp.h"
#include "testing/Test.h"

class QGroupBox;
class QRadioButton;

namespace lumora {

class TTestObciazenie : public TTest {
    Q_OBJECT
    Q_PROPERTY(int Numer READ Numer WRITE SetNumer)
    Q_PROPERTY(int Prad READ Prad WRITE SetValue)
    Q_PROPERTY(int WaitStep READ WaitStep WRITE SetWait)
    Q_PROPERTY(int From READ From WRITE SetFrom)
    Q_PROPERTY(int To READ To WRITE SetTo)
    Q_PROPERTY(int Step READ Step WRITE SetStep)

public:
    // Used both as the identifier the constructor sets and as the key passed to RegisterStep and
    // LoadWithKeys.
    static constexpr int Code = 110;
    explicit TTestObciazenie(TComponent* AOwner = nullptr);

    int Numer() const { return FNumer; }
    // Values outside the range are clamped, not rejected: 5 is stored as 2.
    void SetNumer(int v);                          // 1..2
    // Reads FLevels directly, so it changes when the editor stores new levels.
    int Prad() const { return FLevels.Level; }     // the fixed level
    void SetValue(int v) { FLevels.SetLevel(v); }  // 0..255
    int WaitStep() const { return FLevels.WaitStep; }
    void SetWait(int v) { FLevels.SetWait(v); }  // 0..1000 ms
    int From() const { return FLevels.From; }
    void SetFrom(int v) { FLevels.SetFrom(v); }  // 0..255
    int To() const { return FLevels.To; }
    void SetTo(int v) { FLevels.SetTo(v); }  // 0..255
    int Step() const { return FLevels.Step; }
    void SetStep(int v) { FLevels.SetStep(v); }  // 0..50; 0: the fixed level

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
    // The editor's handlers: the fixed level chosen, the ramp chosen, a key typed into a number.
    void FWSClick(TObject* Sender);
    void FPClick(TObject* Sender);
    void KeyPress(TObject* Sender, char& Key);

    TTestObciazenie& operator=(const TTestObciazenie& other);
    void Assign(TPersistent* Source) override;

private:
    stepkit::TOwnKeys Keys();

    // Starts at the first channel; only SetNumer and operator= change it.
    int FNumer = 1;
    // Filled by CreateForm; FShow and FButton1 return early while it is empty, which is how they
    // tell that no form exists.
    std::vector<QRadioButton*> FChannels;
    QGroupBox* FGroup = nullptr;
    // The step's own level settings; the properties, the ini keys and the editor all read and
    // write this one object.
    ramp::TLevels FLevels;
    // Widgets for editing FLevels: Show copies FLevels into them, and Store copies them back.
    ramp::TEditor FEditor;
};

namespace TestObciazenie {
void Register();
}

}  // namespace lumora
