#pragma once
// The bench multimeter's measuring steps: one quantity (volts, amperes, hertz or ohms) measured on
// the meter behind a tester channel and judged against inclusive limits. The four step classes
// differ only in a table of constants (their function, ranges, units, texts and editor layout);
// TTestFluke is what they share.
//
// A run selects the meter's channel, sends the free command lines, sets the meter up (plainly, or
// by asking and correcting only what differs, so a MIN/MAX recording in progress survives), takes
// a reading ("Meas1?", or the value shown now with "Val1?") with up to four retries, identifies
// the meter and releases the channel.

#include <vector>

#include "instruments/VantrelNumMan.h"
#include "testing/Test.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace lumora {

// What one meter step class is.
struct TFlukeClass {
    int Code;
    int RSNumer;
    const char* Unit;
    const char* Caption;
    const char* Function;  // the meter's function command without the coupling ("V", "A", "FREQ", "OHMS")
    bool ResetsSystemError;  // the run starts by clearing the system's last error (the voltmeter)
    int MaxRange;
    int ExtraDelayMs;  // after the set-up, for the meter to settle
    const char* IndicatorName;
    const char* Description;
    // The editor.
    std::vector<const char*> RangeLabels;  // fast and medium rates
    std::vector<const char*> SlowLabels;   // the slow rate (empty: as at the others)
    const char* AcTop;                     // the top range's label in AC (nullptr: no change)
    int RangeGroupHeight;
    const char* ValueSuffix;  // after "Minimum", "Maximum", "Wynik"
    struct TBox {
        int Left, Top, Width;
    } MinEdit, MaxEdit, WynikEdit;
    int SetOnlyTop, VerifyTop;
    int MinMaxHeight, MaxTop, MinTop;
    enum TModeKind { CouplingWithHandlers, Coupling, FixedFrequency, FixedOhms } ModeKind;
    const char* Title;       // the default display title
    const char* Instrument;  // the default instrument name

    // Mode is "DC" or "AC"; otherwise always "".
    bool Coupled() const { return ModeKind == CouplingWithHandlers || ModeKind == Coupling; }
};

class TTestFluke : public TTest {
    Q_OBJECT
    Q_PROPERTY(lumora::AnsiString Jednostka READ Jednostka WRITE SetJednostka)
    Q_PROPERTY(lumora::AnsiString OpisWyniku READ OpisWyniku WRITE SetOpisWyniku)
    Q_PROPERTY(lumora::AnsiString Mode READ Mode WRITE SetMode)
    Q_PROPERTY(int Range READ Range WRITE SetRange)
    Q_PROPERTY(int MinMax READ MinMax WRITE SetMinMax)
    Q_PROPERTY(lumora::AnsiString Rate READ Rate WRITE SetRate)
    Q_PROPERTY(bool OdczytujTeraz READ OdczytujTeraz WRITE SetOdczytujTeraz)
    Q_PROPERTY(bool SetOnly READ SetOnly WRITE SetSetOnly)
    Q_PROPERTY(bool VerifySetting READ VerifySetting WRITE SetVerifySetting)
    Q_PROPERTY(double Minimum READ GetMin WRITE SetMin)
    Q_PROPERTY(double Maximum READ GetMax WRITE SetMax)
    Q_PROPERTY(double Wynik READ _GetWynik)

public:
    const TFlukeClass& Class() const { return class_; }

    // ---- properties ----------------------------------------------------------------------
    AnsiString Jednostka() const { return FJednostka; }
    void SetJednostka(const AnsiString& v) { FJednostka = v; }
    AnsiString OpisWyniku() const { return FOpisWyniku; }
    void SetOpisWyniku(const AnsiString& v) { FOpisWyniku = v; }
    AnsiString Mode() const { return FMode; }
    void SetMode(const AnsiString& v);   // coupled: "AC", anything else "DC"; otherwise ""
    int Range() const { return FRange; }
    void SetRange(int v);                // 0 (auto) .. the class's highest range
    int MinMax() const { return FMinMax; }
    void SetMinMax(int v);               // 0 off, 1 MIN, 2 MAX
    AnsiString Rate() const { return FRate; }
    void SetRate(const AnsiString& v);   // "F", "M" or "S"; anything else "M"
    bool OdczytujTeraz() const { return FOdczytujTeraz; }
    void SetOdczytujTeraz(bool v) { FOdczytujTeraz = v; }
    bool SetOnly() const { return FSetOnly; }
    void SetSetOnly(bool v) { FSetOnly = v; }
    bool VerifySetting() const { return FVerifySetting; }
    void SetVerifySetting(bool v) { FVerifySetting = v; }
    double GetMin() const { return FMinimum.ToNumber(); }
    double GetMax() const { return FMaximum.ToNumber(); }
    void SetMin(double v) { FMinimum = v; }
    void SetMax(double v) { FMaximum = v; }
    double _GetWynik() const { return FWynik.ToNumber(); }
    TVantrelNumMan GetWynik() const { return FWynik; }
    void SetWynik(const TVantrelNumMan& v) { FWynik = v; }
    void SetParam(const AnsiString& unit, const AnsiString& caption, const AnsiString& mode, int range,
                  const AnsiString& rate);

    // The meter's set-up (plain or verified); throws when a verified setting cannot be made.
    void SetFluke(TLineCom* port);

    // ---- the step's operations -----------------------------------------------------------
    bool Read(TLineCom* port) override;
    bool OK() override;
    bool Clear() override;
    AnsiString ToAS(int format, bool prefix) override;
    AnsiString Zakres() override;
    int InRange() override;
    double ToDouble() override;
    bool Paint(TCanvas* canvas, TRect& rect, TFont* textFont, TFont* resultFont) override;
    TSize SizePaint(TCanvas* canvas, const TRect& rect, TFont* textFont, TFont* resultFont) override;
    bool Save(TIniFileSA* ini, const AnsiString& section) override;
    bool Load(TIniFileSA* ini, const AnsiString& section) override;
    bool LoadTemplate(TIniFileSA* ini, const AnsiString& section) override;
    bool SaveTemplate(TIniFileSA* ini, const AnsiString& section) override;
    std::unique_ptr<TDBTestMeasurement> CreateOracleTest() override;
    std::unique_ptr<TDBTestTemplateMeasurement> CreateOracleTemplate() override;

    // ---- the editor ----------------------------------------------------------------------
    bool CreateForm(TForm* form) override;
    bool DestroyForm(TForm* form) override;
    void FShow(TObject* Sender) override;
    void FButton1(TObject* Sender) override;
    void FButton2(TObject* Sender) override;
    void FClick(TObject* Sender);
    void MClick(TObject* Sender);
    void SClick(TObject* Sender);
    void OFFClick(TObject* Sender);
    void MAXClick(TObject* Sender);
    void MINClick(TObject* Sender);
    void DCClick(TObject* Sender);
    void ACClick(TObject* Sender);
    void KeyPress(TObject* Sender, char& Key);

    TTestFluke& operator=(const TTestFluke& other);

protected:
    TTestFluke(const TFlukeClass& cls, TComponent* AOwner);

    // The voltmeter's ammeter mode: the reading is the voltage over a shunt of Shunt() ohms.
    virtual bool Ammeter() const { return false; }
    virtual double Shunt() const { return 1; }
    // A value for the outside: amperes in ammeter mode; false when the shunt is 0 (no figure).
    bool Outside(const TVantrelNumMan& value, TVantrelNumMan& out) const;
    double OutsideNumber(const TVantrelNumMan& value) const;
    // The marker shown instead of ampere figures when the shunt is 0.
    static AnsiString NoShuntText();

    // The class's own keys after the shared ones (the voltmeter's ammeter).
    virtual void WriteOwnKeys(TIniFileSA*, const AnsiString&) {}
    virtual void ReadOwnKeys(TIniFileSA*, const AnsiString&) {}
    // The class's own controls, fields checked and stored (the voltmeter's ammeter).
    virtual void CreateOwnControls() {}
    virtual void DestroyOwnControls() {}
    virtual void ShowOwnControls() {}
    // False with a message when a field does not hold a number; nothing stored then.
    virtual bool ReadOwnControls(double& factor) {
        factor = 1;
        return true;
    }
    // Called by the ammeter box's handler: the three value fields and their labels.
    QLineEdit* FEditMin = nullptr;
    QLineEdit* FEditMax = nullptr;
    QLineEdit* FEditWynik = nullptr;
    QLabel* LabelOf(QLineEdit* edit) const;
    void SelectAutoRange();
    QGroupBox* FRangeGroup = nullptr;
    QLineEdit* FEditOpis = nullptr;
    QLineEdit* FEditJednostka = nullptr;
    // A number typed in an edit ("," taken as "."); false when it is none.
    static bool NumberIn(const QLineEdit* edit, double& value);

    TVantrelNumMan FWynik, FMinimum, FMaximum;

private:
    void PlainSetUp(TLineCom* port);
    void VerifiedSetUp(TLineCom* port);
    AnsiString FunctionCommand() const;
    // Who answers the step's meter lines, for reasons ("meter on channel 1").
    AnsiString MeterName() const;
    void WriteKeys(TIniFileSA* ini, const AnsiString& section, bool withResult);
    bool ReadKeys(TIniFileSA* ini, const AnsiString& section, bool withResult);
    void UpdateRangeLabels();
    bool SlowSelected() const;
    bool AcSelected() const;

    const TFlukeClass& class_;
    AnsiString FJednostka, FOpisWyniku, FMode, FRate = "M";
    int FRange = 0, FMinMax = 0;
    bool FOdczytujTeraz = false, FSetOnly = false, FVerifySetting = false;
    bool FReadingValid = true;  // the last run's final reply held a number

    QCheckBox *FCheckTeraz = nullptr, *FCheckSetOnly = nullptr, *FCheckVerify = nullptr;
    std::vector<QRadioButton*> FRangeButtons;
    QRadioButton *FRateF = nullptr, *FRateM = nullptr, *FRateS = nullptr;
    QRadioButton *FMinMaxOff = nullptr, *FMinMaxMax = nullptr, *FMinMaxMin = nullptr;
    QRadioButton *FModeDC = nullptr, *FModeAC = nullptr;
    QGroupBox *FRateGroup = nullptr, *FMinMaxGroup = nullptr, *FModeGroup = nullptr;
};

}  // namespace lumora
