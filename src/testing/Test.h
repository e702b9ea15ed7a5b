#pragma once
// TTest: the base of every test step of a project. A step has a type code and the texts that
// describe it (report lines in three languages, display title, descriptions), an operator message
// shown before it runs, up to three free command lines sent to the tester before its own
// exchange, the tester channel its instrument sits on, and its verdict. Steps form a chain: each
// owns the next one.
//
// A step that talks to the tester writes only its own exchange and runs it through StandardRead,
// which does what every step does around it: the operator's message, selecting the instrument's
// channel, the free command lines, identifying the instrument, releasing the channel, the final
// wait, and turning every failure and exception into a debug entry and a false result.

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/Canvas.h"
#include "platform/Component.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace lumora {

class TDBTestMeasurement;
class TDBTestTemplateMeasurement;
class TForm;
class TIniFileSA;
class TLineCom;
class TUnitID;

// How a step's run ended. A failed step is the unit's fault (what it did or measured is wrong);
// a station error is the station's (the tester or an instrument did not answer or answered out
// of protocol, the line is gone, a file the step needs is missing, no sound output): the unit was
// not judged. Read still returns a bool and OK() stays the verdict the Parts give; the outcome
// and its reason say which of the two a false means.
enum class TOutcome { NotRun, Passed, Failed, StationError, Cancelled };
// "NOT RUN", "PASS", "FAIL", "ERROR", "CANCELLED".
const char* OutcomeName(TOutcome outcome);
// Which outcome wins when a step meets several: station error > cancelled > failed > passed.
int OutcomeRank(TOutcome outcome);

// Thrown by a step's Delay when the run it belongs to is cancelled during the wait; the standard
// exchange ends the step as cancelled.
struct TRunCancelled {};

// How StandardRead runs the common exchange around a step's own lines.
struct TExchange {
    // Select the instrument's channel ("#R" + RSNumer) before and release it after, when RSNumer
    // is not 0.
    bool SelectChannel = true;
    // Free command lines: await each reply (WriteReadLine), or send the line and read and drop
    // one reply line. Either way a late reply is never taken for the step's own.
    bool AwaitCommandReplies = true;
    // Ask the instrument "*IDN?" after the own exchange.
    bool Identify = true;
    // Attempts at releasing the channel before "Blad ROK" (0: the channel is not released).
    int ReleaseAttempts = 2;
    // The result of a completed exchange: OK() (the step judges its value), or Result.
    bool ReturnOK = true;
    // The reply and details of the "Blad catch" entry (all empty when not given).
    std::function<void(AnsiString& reply, AnsiString& extra1, AnsiString& extra2)> CatchTexts;
};

class TTest : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int Identyfikator READ Identyfikator)
    Q_PROPERTY(lumora::AnsiString NazwaAngielska1 MEMBER FNazwaAngielska1)
    Q_PROPERTY(lumora::AnsiString NazwaAngielska2 MEMBER FNazwaAngielska2)
    Q_PROPERTY(lumora::AnsiString NazwaNiemiecka1 MEMBER FNazwaNiemiecka1)
    Q_PROPERTY(lumora::AnsiString NazwaNiemiecka2 MEMBER FNazwaNiemiecka2)
    Q_PROPERTY(lumora::AnsiString NazwaPolska1 MEMBER FNazwaPolska1)
    Q_PROPERTY(lumora::AnsiString NazwaPolska2 MEMBER FNazwaPolska2)
    Q_PROPERTY(lumora::AnsiString Komunikat MEMBER FKomunikat)
    Q_PROPERTY(lumora::AnsiString TytulKomunikatu MEMBER FTytulKomunikatu)
    Q_PROPERTY(lumora::AnsiString TytulWyswietlany MEMBER FTytulWyswietlany)
    Q_PROPERTY(lumora::AnsiString Komenda1 MEMBER FKomenda1)
    Q_PROPERTY(lumora::AnsiString Komenda2 MEMBER FKomenda2)
    Q_PROPERTY(lumora::AnsiString Komenda3 MEMBER FKomenda3)
    Q_PROPERTY(int Opoznienie1 MEMBER FOpoznienie1)
    Q_PROPERTY(int Opoznienie2 MEMBER FOpoznienie2)
    Q_PROPERTY(int Opoznienie3 MEMBER FOpoznienie3)
    Q_PROPERTY(int Wait MEMBER FWait)
    Q_PROPERTY(lumora::AnsiString CurrentProjektPath MEMBER FCurrentProjektPath)
    Q_PROPERTY(int RSNumer READ RSNumer WRITE SetRSNumer)
    Q_PROPERTY(int Priorytet READ Priorytet WRITE SetPriority)
    Q_PROPERTY(bool Result READ Result)
    Q_PROPERTY(bool NieDrukowac MEMBER FNieDrukowac)
    Q_PROPERTY(bool Debug MEMBER FDebug)
    Q_PROPERTY(lumora::AnsiString Description MEMBER FDescription)
    Q_PROPERTY(lumora::AnsiString IndicatorName MEMBER FIndicatorName)
    Q_PROPERTY(bool SaveToOracle MEMBER FSaveToOracle)

public:
    explicit TTest(TComponent* AOwner = nullptr);
    ~TTest() override;

    // ---- the overridable operations, in their table order ----------------------------------
    virtual void FButton1(TObject* Sender);  // the edit dialog's Ok: store the dialog's fields
    virtual void FButton2(TObject* Sender);  // its Cancel
    virtual void FShow(TObject* Sender);     // fill the dialog from the step
    virtual void Delay(int ms);              // wait, the user interface kept alive
    virtual bool Init(int, int, int);
    virtual bool Calibrate(int, int, int);
    virtual bool Clear();  // forget the last result before a run
    virtual AnsiString ToAS(int format, bool unit);
    virtual AnsiString Zakres();
    virtual int InRange();
    virtual double ToDouble();
    virtual double Od();
    virtual double Do();
    virtual bool PaintCurve(TCanvas* canvas, const TRect& rect, bool full);
    virtual bool Read(TLineCom* port);  // run the step; true: passed, the run goes on
    virtual bool OK();                  // the verdict after Read
    // Draws the report entry from rect's top-left corner and sets rect.Bottom below it.
    virtual bool Paint(TCanvas* canvas, TRect& rect, TFont* textFont, TFont* resultFont);
    virtual TSize SizePaint(TCanvas* canvas, const TRect& rect, TFont* textFont, TFont* resultFont);
    virtual bool Save(TIniFileSA* ini, const AnsiString& section);
    virtual bool Load(TIniFileSA* ini, const AnsiString& section);
    virtual bool LoadTemplate(TIniFileSA* ini, const AnsiString& section);
    virtual bool SaveTemplate(TIniFileSA* ini, const AnsiString& section);
    // New records describing this step for the result database; the caller owns them.
    virtual std::unique_ptr<TDBTestMeasurement> CreateOracleTest();
    virtual std::unique_ptr<TDBTestTemplateMeasurement> CreateOracleTemplate();
    virtual bool DisplayEdit();
    virtual bool CreateForm(TForm* form);
    // What the step needs from outside the project file (a programmer project and its images,
    // voice files) that is missing or unusable, one English sentence each; nothing when all is
    // there. Looked for as a run would look for it; nothing is sent.
    virtual std::vector<AnsiString> MissingFiles();
    virtual bool DestroyForm(TForm* form);

    // ---- copying -------------------------------------------------------------------------
    // Copies the published settings, the result and the identity; not the chain link, the
    // dialog or OnError.
    TTest& operator=(const TTest& other);
    void Assign(TPersistent* Source) override;

    // ---- the chain, from this step (position 1) to its end -------------------------------
    TTest* Nastepny() const { return FNastepny; }
    int Count() const;
    TTest* Get(int i) const;
    // The step (with any steps hanging after it) goes to the end of the chain. A null step,
    // this step, or a step already linked in a chain is refused; the chain stays as it was.
    int Add(TTest* step);
    // k = 0: directly after this step; k > 0: k positions further on; the end when the chain ends
    // first (a negative k appends). Refusals as for Add.
    int Insert(TTest* step, int k);
    // k = 0: cut the chain after this step (nothing destroyed; the cut steps are the caller's);
    // k = 1: destroy the next step and relink the one after it; k > 1: the same k - 1 further on.
    int Delete(int k);

    // ---- properties ----------------------------------------------------------------------
    int Identyfikator() const { return FIdentyfikator; }
    TUnitID* Identification() const { return FIdentification; }
    AnsiString NazwaAngielska1() const { return FNazwaAngielska1; }
    AnsiString NazwaAngielska2() const { return FNazwaAngielska2; }
    AnsiString NazwaNiemiecka1() const { return FNazwaNiemiecka1; }
    AnsiString NazwaNiemiecka2() const { return FNazwaNiemiecka2; }
    AnsiString NazwaPolska1() const { return FNazwaPolska1; }
    AnsiString NazwaPolska2() const { return FNazwaPolska2; }
    void SetNazwaAngielska1(const AnsiString& v) { FNazwaAngielska1 = v; }
    void SetNazwaAngielska2(const AnsiString& v) { FNazwaAngielska2 = v; }
    void SetNazwaNiemiecka1(const AnsiString& v) { FNazwaNiemiecka1 = v; }
    void SetNazwaNiemiecka2(const AnsiString& v) { FNazwaNiemiecka2 = v; }
    void SetNazwaPolska1(const AnsiString& v) { FNazwaPolska1 = v; }
    void SetNazwaPolska2(const AnsiString& v) { FNazwaPolska2 = v; }
    AnsiString Komunikat() const { return FKomunikat; }
    void SetKomunikat(const AnsiString& v) { FKomunikat = v; }
    AnsiString TytulKomunikatu() const { return FTytulKomunikatu; }
    void SetTytulKomunikatu(const AnsiString& v) { FTytulKomunikatu = v; }
    AnsiString TytulWyswietlany() const { return FTytulWyswietlany; }
    void SetTytulWyswietlany(const AnsiString& v) { FTytulWyswietlany = v; }
    AnsiString Komenda1() const { return FKomenda1; }
    AnsiString Komenda2() const { return FKomenda2; }
    AnsiString Komenda3() const { return FKomenda3; }
    void SetKomenda1(const AnsiString& v) { FKomenda1 = v; }
    void SetKomenda2(const AnsiString& v) { FKomenda2 = v; }
    void SetKomenda3(const AnsiString& v) { FKomenda3 = v; }
    int Opoznienie1() const { return FOpoznienie1; }
    int Opoznienie2() const { return FOpoznienie2; }
    int Opoznienie3() const { return FOpoznienie3; }
    void SetOpoznienie1(int v) { FOpoznienie1 = v; }
    void SetOpoznienie2(int v) { FOpoznienie2 = v; }
    void SetOpoznienie3(int v) { FOpoznienie3 = v; }
    int Wait() const { return FWait; }
    void SetWait(int v) { FWait = v; }
    AnsiString CurrentProjektPath() const { return FCurrentProjektPath; }
    void SetCurrentProjektPath(const AnsiString& v) { FCurrentProjektPath = v; }
    int RSNumer() const { return FRSNumer; }
    void SetRSNumer(int v);  // 0..9
    int Priorytet() const { return FPriorytet; }
    void SetPriority(int v);  // 0..2
    bool Result() const { return FResult; }
    bool NieDrukowac() const { return FNieDrukowac; }
    void SetNieDrukowac(bool v) { FNieDrukowac = v; }
    bool Debug() const { return FDebug; }
    void SetDebug(bool v) { FDebug = v; }
    AnsiString Description() const { return FDescription; }
    void SetDescription(const AnsiString& v) { FDescription = v; }
    AnsiString IndicatorName() const { return FIndicatorName; }
    void SetIndicatorName(const AnsiString& v) { FIndicatorName = v; }
    bool SaveToOracle() const { return FSaveToOracle; }
    void SetSaveToOracle(bool v) { FSaveToOracle = v; }
    TNotifyEvent OnError;  // kept for hosts; nothing here fires it

    // ---- outcome of the last run -------------------------------------------------------------
    // NotRun until the step runs (and again after Clear); set on every path of Read.
    TOutcome Outcome() const { return outcome_; }
    // One English line saying why the step failed, errored or was cancelled (empty when passed):
    // the device, the line and what was expected, device text quoted with controls written out.
    AnsiString Reason() const { return reason_; }
    // Records an outcome: a graver one replaces the current one with its reason, an equal one only
    // fills a missing reason, a milder one changes nothing.
    void SetOutcome(TOutcome outcome, const AnsiString& reason);
    void StationError(const AnsiString& reason) { SetOutcome(TOutcome::StationError, reason); }
    void UnitFailure(const AnsiString& reason) { SetOutcome(TOutcome::Failed, reason); }
    // Forgets the outcome and its reason (the start of a run).
    void ResetOutcome();
    // The reason for a line whose reply lacks what was expected: silence, another text, or the
    // line gone. `device` names who should have answered ("tester", "meter on channel 2");
    // `expected` is written as given (Quoted(ack) for a text, or words: "a number").
    static AnsiString NoReplyReason(TLineCom* port, const AnsiString& device, const AnsiString& line,
                                    const AnsiString& expected, const AnsiString& reply);
    // Device text as it goes into a reason: quoted, control characters written out.
    static AnsiString Quoted(const AnsiString& text);
    // The run's cancel, looked at by Delay (the sequencer binds it for the step it runs).
    void SetRunCancel(std::function<bool()> cancelled) { runCancel_ = std::move(cancelled); }
    bool RunCancelled() const { return runCancel_ && runCancel_(); }
    // The last failure entry the step made (written to the debug log or not), for reasons.
    AnsiString LastEntry() const { return lastEntry_; }
    // The outcome of an exception caught around Read: cancelled for TRunCancelled, else a station
    // error naming it (the line gone takes precedence). Call from a catch block only.
    void CaughtOutcome(TLineCom* port);
    // A step whose line is gone ends as a station error saying so (after a failure).
    void CheckLineLost(TLineCom* port);

    // ---- type codes ----------------------------------------------------------------------
    AnsiString Typ() const { return Typ(FIdentyfikator); }
    static AnsiString Typ(int code);
    static int FirstNumer() { return 100; }
    static int LastNumer() { return 125; }

    // ---- the factory's registry ----------------------------------------------------------
    using TCreator = std::function<TTest*()>;
    // Each step unit's Register files its class under its code.
    static void RegisterStepType(int code, TCreator creator);
    template <class T>
    static void RegisterStepType(int code) {
        RegisterStepType(code, [] { return static_cast<TTest*>(new T(nullptr)); });
    }
    // A new step for the code, without an owner: the registered class, or a base step that keeps
    // the code when no class is registered for it.
    static TTest* CreateStep(int code);
    static bool StepTypeRegistered(int code);

    // ---- the debug log -------------------------------------------------------------------
    // Appends an entry to "Debug.log" when Debug is set.
    void WriteDebug(const AnsiString& text, const AnsiString& reply, const AnsiString& extra1,
                    const AnsiString& extra2);
    // The log's folder: beside the program when that folder is writable, else the user's data
    // folder. A host (or a test) may point it elsewhere; an empty folder restores the default.
    static AnsiString DebugLogPath();
    static void SetDebugLogFolder(const AnsiString& folder);

    // For tests only: every step's Delay waits its time multiplied by this factor (1 unless a test
    // sets it), so that the long waits a step must keep cost little in a test run while their
    // order and proportions stay. Port time-outs are not step delays and never change.
    static void SetDelayScale(double scale);
    static double DelayScale();

    // The edit dialog's double click: print the dialog after asking.
    void FFormDblClick(TObject* Sender);

    // The edit dialog while CreateForm..DestroyForm; the panel the step's own controls go on
    // (its lower strip holds the base fields).
    TForm* EditForm() const { return FEditForm; }
    QFrame* ComponentPanel() const { return FComponentPanel; }
    QTabWidget* PageControl() const { return FPageControl; }
    // Where the base fields' strip on ComponentPanel starts when nothing of the step's own
    // reaches it. When the dialog is shown the strip goes below the step's lowest control, the
    // dialog growing with it; pages 2..4 grow with page 1.
    static constexpr int ComponentPanelFree = 228;

protected:
    // ---- blocks of the standard exchange -------------------------------------------------
    // The operator's message before the step (when both texts are set): false when not confirmed.
    bool AskOperator();
    // Sends a line and returns its reply (kept in LastReply).
    AnsiString Send(TLineCom* port, const AnsiString& line);
    // Clears the port's buffers, then Send.
    AnsiString Ask(TLineCom* port, const AnsiString& line);
    void SelectChannel(TLineCom* port);
    void SendCommandLines(TLineCom* port, bool awaitReplies);
    void Identify(TLineCom* port);
    // Up to `attempts` "#R0" until one is acknowledged; "Blad ROK" and false when none is.
    bool ReleaseChannel(TLineCom* port, int attempts);
    // After a failure: clear the buffers and send "#R0" once, reply not examined; never throws.
    void ReleaseAfterFailure(TLineCom* port);
    // Why OK() judged the unit bad: the value against the range ("the unit gave "0.5V DC",
    // expected "4.75V <= U <= 5.25V"").
    AnsiString VerdictReason();
    // The whole exchange around `own` (the step's own lines, which write their own debug entries
    // and return false on a wrong reply).
    bool StandardRead(TLineCom* port, const TExchange& how, const std::function<bool(TLineCom* port)>& own);

    // The six report names, German plain, English bold, Polish italic, from rect's top-left
    // corner (drawn, or only measured); their height. An empty first line still takes a line.
    int PaintNames(TCanvas* canvas, const TRect& rect, TFont* textFont, bool draw);
    // The verdict's mark (a check or a cross) at (x, y).
    void PaintMark(TCanvas* canvas, int x, int y);

    // Called from FButton1: the dialog stays open (Ok found a field it cannot take).
    void RefuseAccept() { FAcceptRefused = true; }

    void SetIdentyfikator(int code) { FIdentyfikator = code; }
    void SetResult(bool v) { FResult = v; }

    AnsiString LastReply;  // the last reply the exchange received

    int FIdentyfikator = 100;
    AnsiString FNazwaAngielska1, FNazwaAngielska2;
    AnsiString FNazwaNiemiecka1, FNazwaNiemiecka2;
    AnsiString FNazwaPolska1, FNazwaPolska2;
    AnsiString FKomunikat;
    AnsiString FTytulKomunikatu;
    AnsiString FTytulWyswietlany;
    AnsiString FKomenda1, FKomenda2, FKomenda3;
    int FOpoznienie1 = 100, FOpoznienie2 = 100, FOpoznienie3 = 100;
    int FWait = 0;
    AnsiString FCurrentProjektPath;
    int FRSNumer = 0;
    int FPriorytet = 0;
    bool FResult = false;
    bool FNieDrukowac = true;
    bool FDebug = false;
    AnsiString FDescription;
    AnsiString FIndicatorName;
    bool FSaveToOracle = true;

private:
    // Before the dialog shows: the base strip below the step's own controls, and the dialog as
    // wide as its page tabs need.
    void FitFormToPage();
    std::vector<QWidget*> BaseStrip() const;
    // Moves the base strip (and the dialog's bottom) down by dy pixels.
    void ExtendComponentPanel(int dy);
    void WriteBaseKeys(TIniFileSA* ini, const AnsiString& section, bool asTemplate);
    void ReadBaseKeys(TIniFileSA* ini, const AnsiString& section);
    bool ChainHas(const TTest* step) const;

    TUnitID* FIdentification = nullptr;
    TTest* FNastepny = nullptr;
    TTest* previous_ = nullptr;  // the step this one hangs from, if any
    // The keys of a section this step's class does not know (a step whose class is not built),
    // written back unchanged after the base keys.
    std::vector<std::pair<AnsiString, AnsiString>> foreignKeys_;
    TOutcome outcome_ = TOutcome::NotRun;
    AnsiString reason_;
    AnsiString lastEntry_;
    std::function<bool()> runCancel_;

    // The base dialog.
    TForm* FEditForm = nullptr;
    QTabWidget* FPageControl = nullptr;
    QFrame* FComponentPanel = nullptr;
    QLabel* FTypeLabel = nullptr;
    QPushButton* FOkButton = nullptr;
    QPushButton* FCancelButton = nullptr;
    QLineEdit *FEditRSNumer = nullptr, *FEditPriorytet = nullptr, *FEditWait = nullptr;
    QCheckBox* FCheckNieDrukowac = nullptr;
    QLineEdit *FEditNiemiecka1 = nullptr, *FEditNiemiecka2 = nullptr;
    QLineEdit *FEditAngielska1 = nullptr, *FEditAngielska2 = nullptr;
    QLineEdit *FEditPolska1 = nullptr, *FEditPolska2 = nullptr;
    QLineEdit *FEditTytulKomunikatu = nullptr, *FEditKomunikat = nullptr, *FEditTytulWyswietlany = nullptr;
    QLineEdit *FEditDescription = nullptr, *FEditIndicatorName = nullptr, *FEditIdentification = nullptr;
    QCheckBox* FCheckSaveToOracle = nullptr;
    QLineEdit *FEditKomenda[3] = {}, *FEditOpoznienie[3] = {};
    bool FAcceptRefused = false;
};

namespace Test {
void Register();
}

}  // namespace lumora
