#pragma once
// TTestProgramator: programs the device under test with an ".avr" project in the middle of a test
// run. The programmer sits in the tester box on the tester's own line: "#L1" hands the line over,
// the step's TAvrIsp programs at 38400 baud in character mode, then the line goes back to its
// speed in line mode and "#UNLOCK_TESTER" gives the device free.

#include <memory>

#include "platform/Files.h"
#include "testing/Test.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumora {

class TAvrIsp;
class TTimer;

class TTestProgramator : public TTest {
    Q_OBJECT
    Q_PROPERTY(lumora::AnsiString NazwaProjektu READ NazwaProjektu WRITE SetNazwaProjektu)
    Q_PROPERTY(bool ZawszeProgramuj READ ZawszeProgramuj WRITE SetZawszeProgramuj)
    Q_PROPERTY(int KodBledu READ KodBledu)

public:
    static constexpr int Code = 109;
    static constexpr int ProgrammerBaud = 38400;
    explicit TTestProgramator(TComponent* AOwner = nullptr);
    ~TTestProgramator() override;

    AnsiString NazwaProjektu() const { return FNazwaProjektu; }  // the project file; its name counts
    void SetNazwaProjektu(const AnsiString& v) { FNazwaProjektu = v; }
    // Where the project is read, by a run and by the edit page alike: its file name in the test
    // project's folder.
    AnsiString ProjectPath() const { return CurrentProjektPath() + ExtractFileName(FNazwaProjektu); }
    bool ZawszeProgramuj() const { return FZawszeProgramuj; }  // false: ask the tester first ("#Q?")
    void SetZawszeProgramuj(bool v) { FZawszeProgramuj = v; }
    int KodBledu() const { return FKodBledu; }  // the programmer's code of the last run; 0: success
    // A loaded result's code (the project file's "KodBledu").
    void SetKodBleduLoaded(int v) { FKodBledu = v; }
    TAvrIsp* Programator() const { return FAvr.get(); }

    void FButton1(TObject* Sender) override;
    void FButton2(TObject* Sender) override;
    void FShow(TObject* Sender) override;
    bool Read(TLineCom* port) override;
    // Forgets the last run's values too: nothing of an earlier unit is shown or stored.
    bool Clear() override;
    bool OK() override;
    bool Save(TIniFileSA* ini, const AnsiString& section) override;
    bool Load(TIniFileSA* ini, const AnsiString& section) override;
    bool LoadTemplate(TIniFileSA* ini, const AnsiString& section) override;
    bool SaveTemplate(TIniFileSA* ini, const AnsiString& section) override;
    bool CreateForm(TForm* form) override;
    std::vector<AnsiString> MissingFiles() override;
    bool DestroyForm(TForm* form) override;

    // The confirmation window ("already programmed: program again?") and its handlers.
    virtual void CreateMess();
    virtual void DestroyMess();
    virtual void FOnShow(TObject* Sender);
    virtual void FOnTimer(TObject* Sender);
    virtual void FButtonY(TObject* Sender);
    virtual void FButtonN(TObject* Sender);
    virtual void KeyPress(TObject* Sender, char& key);
    // The buttons of the edit page.
    virtual void F_FPPB(TObject* Sender);
    virtual void F_FPFB(TObject* Sender);
    virtual void F_FPEB(TObject* Sender);
    virtual void F_FESB(TObject* Sender);
    virtual void F_FGPB(TObject* Sender);
    void Delay_ms(int ms);

    TTestProgramator& operator=(const TTestProgramator& other);
    void Assign(TPersistent* Source) override;

private:
    // The line back to the tester: reopened (same name) when the programmer left it closed, at
    // the speed it had before "#L1", in line mode; then "#UNLOCK_TESTER".
    void SwitchBack(TLineCom* port, int baud);
    bool ReleaseLine(TLineCom* port);
    // The outcome and reason of the error code in FKodBledu, met during `phase`.
    void CodeOutcome(const AnsiString& phase);
    void Finish(TForm* mess, int result);

    AnsiString FNazwaProjektu;
    bool FZawszeProgramuj = true;
    int FKodBledu = 0;
    std::unique_ptr<TAvrIsp> FAvr;

    // The confirmation window while it exists.
    TForm* FMess = nullptr;
    TTimer* FTimer = nullptr;
    QPushButton* FButtonYes = nullptr;
    QPushButton* FButtonNo = nullptr;
    int FCountdown = 0;

    // The edit page's controls.
    QLineEdit *FEditName = nullptr, *FEditProject = nullptr, *FEditFlash = nullptr, *FEditEeprom = nullptr;
    QPushButton *FButtonProject = nullptr, *FButtonFlash = nullptr, *FButtonEeprom = nullptr;
    QPushButton *FButtonEdit = nullptr, *FButtonGenerate = nullptr;
    QLabel* FLabelType = nullptr;
    QComboBox* FComboType = nullptr;
    QCheckBox* FCheckZawsze = nullptr;
};

namespace TestProgramator {
void Register();
}

}  // namespace lumora
