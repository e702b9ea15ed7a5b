#pragma once
// TTestOther: service actions on the tester box itself - reset, reading its temperature and
// version, locking or unlocking it - and the identity of the instrument on its channel, which its
// report entry prints.

#include "testing/Test.h"

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;

namespace lumora {

class TTestOther : public TTest {
    Q_OBJECT
    Q_PROPERTY(bool Reset READ Reset WRITE SetReset)
    Q_PROPERTY(bool Temperatura READ Temperatura WRITE SetTemperatura)
    Q_PROPERTY(bool Wersja READ Wersja WRITE SetWersja)
    Q_PROPERTY(int Lock READ Lock WRITE SetFLock)
    Q_PROPERTY(lumora::AnsiString ValueTemperatura READ ValueTemperatura)
    Q_PROPERTY(lumora::AnsiString ValueWersja READ ValueWersja)

public:
    static constexpr int Code = 122;
    static constexpr int ResetWaitMs = 2000;  // before asking the tester to reset
    explicit TTestOther(TComponent* AOwner = nullptr);

    bool Reset() const { return FReset; }
    void SetReset(bool v) { FReset = v; }
    bool Temperatura() const { return FTemperatura; }
    void SetTemperatura(bool v) { FTemperatura = v; }
    bool Wersja() const { return FWersja; }
    void SetWersja(bool v) { FWersja = v; }
    int Lock() const { return FLock; }  // 0 unlock, 1 lock, 2 leave the tester as it is
    void SetFLock(int v);               // other values: 2
    // The answers of the last run, lines joined by CR LF.
    AnsiString ValueTemperatura() const { return FValueTemperatura; }
    AnsiString ValueWersja() const { return FValueWersja; }

    void FButton1(TObject* Sender) override;
    void FButton2(TObject* Sender) override;
    void FShow(TObject* Sender) override;
    bool Read(TLineCom* port) override;
    // Forgets the last run's values too: nothing of an earlier unit is shown or stored.
    bool Clear() override;
    bool OK() override;
    bool Paint(TCanvas* canvas, TRect& rect, TFont* textFont, TFont* resultFont) override;
    bool Save(TIniFileSA* ini, const AnsiString& section) override;
    bool Load(TIniFileSA* ini, const AnsiString& section) override;
    bool LoadTemplate(TIniFileSA* ini, const AnsiString& section) override;
    bool SaveTemplate(TIniFileSA* ini, const AnsiString& section) override;
    bool CreateForm(TForm* form) override;
    bool DestroyForm(TForm* form) override;

    // Copies the settings and the requested actions; the answers of the last run are not copied.
    TTestOther& operator=(const TTestOther& other);
    void Assign(TPersistent* Source) override;

private:
    void WriteKeys(TIniFileSA* ini, const AnsiString& section, bool withValues);
    bool ReadKeys(TIniFileSA* ini, const AnsiString& section, bool withValues);

    bool FReset = false;
    bool FTemperatura = false;
    bool FWersja = false;
    int FLock = 2;
    AnsiString FValueTemperatura;
    AnsiString FValueWersja;
    QCheckBox *FCheckReset = nullptr, *FCheckTemperatura = nullptr, *FCheckWersja = nullptr, *FCheckLock = nullptr;
    QGroupBox *FGroupTemperatura = nullptr, *FGroupWersja = nullptr;
    QPlainTextEdit *FMemoTemperatura = nullptr, *FMemoWersja = nullptr;
};

namespace TestOther {
void Register();
}

}  // namespace lumora
