#pragma once
// TTestBox: one production-test project and its runs. It owns the chain of steps (created by type
// code through the step registry), the project's settings (name, operator prompts, stop on
// error, report fonts, result-database identifiers) and the state of the current run. A host
// connects PortRS to the tester's line port, loads a project, runs it whole (Go) or step by step
// (Start, then Next until InStart is false), and reads the verdict from OK().
//
// Everything runs on the main thread, and the event loop runs during every step: a handler may
// set Cancel, but anything that would change or destroy the project while a run is in progress
// is refused.

#include <QPointer>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/AnsiString.h"
#include "platform/Canvas.h"
#include "platform/Component.h"
#include "platform/DateTime.h"
#include "serial/LineCom.h"
#include "testing/ProjectCheck.h"
#include "testing/Test.h"

class QCheckBox;
class QLineEdit;

namespace lumora {

class TDBTest;
class TDBTestMeasurement;
class TDBTestTemplate;
class TDBTestTemplateMeasurement;
class TForm;
class TIniFileSA;
class TLineCom;
class TPrinter;
class TTest;

using TStepEvent = std::function<void(TObject* Sender, TTest* Object, int index)>;
using TAfterReadEvent = std::function<void(TObject* Sender, TTest* Object, int index, bool ret)>;
using TErrorReadEvent = std::function<void(TObject* Sender, TTest* Object, bool& Cancel, int index)>;
using TProgressEvent = std::function<void(TObject* Sender, int index, int Count)>;
using TPromptEvent = std::function<void(TObject* Sender, AnsiString& text, bool& poprawne)>;

class TProjectChecker;

class TTestBox : public TComponent {
    Q_OBJECT
    Q_PROPERTY(int CycleTime READ CycleTime)
    Q_PROPERTY(bool Cancel MEMBER FCancel)
    Q_PROPERTY(bool PrintAll MEMBER FPrintAll)
    Q_PROPERTY(bool Debug MEMBER FDebug)
    Q_PROPERTY(bool InStart READ InStart)
    Q_PROPERTY(lumora::AnsiString ProjectName MEMBER FProjectName)
    Q_PROPERTY(lumora::AnsiString CurrentProjektPath MEMBER FCurrentProjektPath)
    Q_PROPERTY(lumora::AnsiString Sprawdzajacy MEMBER FSprawdzajacy)
    Q_PROPERTY(bool PromptSPR MEMBER FPromptSPR)
    Q_PROPERTY(lumora::AnsiString Akceptujacy MEMBER FAkceptujacy)
    Q_PROPERTY(bool PromptACK MEMBER FPromptACK)
    Q_PROPERTY(lumora::AnsiString NumerSeryjny MEMBER FNumerSeryjny)
    Q_PROPERTY(bool PromptSerialNr MEMBER FPromptSerialNr)
    Q_PROPERTY(bool StopOnError MEMBER FStopOnError)
    Q_PROPERTY(bool AutoSaveResults MEMBER FAutoSaveResults)
    Q_PROPERTY(bool AutoPrintResults MEMBER FAutoPrintResults)
    Q_PROPERTY(bool SaveToOracle MEMBER FSaveToOracle)
    Q_PROPERTY(int OracleTemplateNr MEMBER FOracleTemplateNr)
    Q_PROPERTY(lumora::AnsiString OracleNrDok MEMBER FOracleNrDok)
    Q_PROPERTY(lumora::AnsiString OracleWersja MEMBER FOracleWersja)
    Q_PROPERTY(lumora::AnsiString OraclePCBName MEMBER FOraclePCBName)
    Q_PROPERTY(lumora::AnsiString OracleDeviceName MEMBER FOracleDeviceName)
    Q_PROPERTY(lumora::AnsiString OracleDescription MEMBER FOracleDescription)
    Q_PROPERTY(lumora::AnsiString DateTimeString READ DateTimeString)
    Q_PROPERTY(lumora::AnsiString TimeString READ TimeString)
    Q_PROPERTY(lumora::AnsiString DateString READ DateString)
    Q_PROPERTY(lumora::AnsiString CycleTimeString READ CycleTimeString)

public:
    explicit TTestBox(TComponent* AOwner = nullptr);
    ~TTestBox() override;

    // ---- project content (positions are 1-based) -----------------------------------------
    TTest* Create(int code);  // a new step of that type, without an owner
    int Add(int code);
    int Insert(int code, int position);
    int Delete(int position);
    int Delete();  // the whole chain
    int Count() const;
    TTest* Get(int position) const;
    bool Clear();

    // ---- running --------------------------------------------------------------------------
    bool Go(TLineCom* port);
    bool Start(TLineCom* port);
    bool Next();
    bool OK();
    // Whether a run (whole, or a step of a stepwise one) is executing right now.
    bool Running() const { return running_; }

    // ---- the outcome of the last run -------------------------------------------------------
    // ERROR when a step met a station error or the run could not start, else CANCELLED when the
    // operator stopped it, else FAIL when a step failed, else PASS when every step passed;
    // NotRun before a run and while a stepwise run is unfinished.
    TOutcome RunOutcome() const;
    // One line: the first step with the run's outcome ("step 3 DigitalIn (C?) 114: ..."), or why
    // the run could not start or was stopped.
    AnsiString RunReason() const;
    // A host's own finding about the run (the tester silent at the release after it): a graver
    // outcome replaces the sequencer's.
    void SetRunOutcome(TOutcome outcome, const AnsiString& reason);
    // Whether a step's outcome should end the run at once, whatever StopOnError says: the station
    // cannot judge the unit any more, or the operator stopped.
    static bool EndsRun(const TTest& step);

    // ---- the tester before and after a run --------------------------------------------------
    // Gives the tester back its line and its channels: reopens the port by its name when it is
    // closed or its device went away, sends "#UNLOCK_TESTER" (the programmer's hand-over ends;
    // the reply is not examined) and "#R0", which the tester must answer "#ROK" within
    // `timeoutMs`. False with the reason when the line cannot be opened or the tester is silent.
    static bool ReleaseTester(TLineCom* port, AnsiString& reason, int timeoutMs = ReadyTimeoutMs);
    // The start of a run: forgets every step's result and the last run's outcome, then
    // ReleaseTester. False: the run's outcome is a station error with the reason, and no step
    // should run.
    bool ReadyForRun(TLineCom* port, int timeoutMs = ReadyTimeoutMs);
    // The end of a run that did not pass and in which a step ran: ReleaseTester, so that no
    // channel stays routed and the programmer's hand-over ends. A tester silent then could not
    // have judged the unit either: a FAIL becomes a station error. The reason when the release
    // failed, else empty.
    AnsiString ReleaseAfterRun(TLineCom* port);
    static constexpr int ReadyTimeoutMs = 500;

    // The record of one step for the result database: the step's own, with the verdict it ended
    // with; a step that did not run in the last run is recorded with no value and no identity.
    std::unique_ptr<TDBTestMeasurement> CreateMeasurement(TTest* step);

    // ---- operator data ---------------------------------------------------------------------
    bool GetPromptSPR();
    bool GetPromptACK();
    bool GetPromptSN();

    // ---- the settings dialog: 1 after Ok, 2 after Cancel (0 when refused during a run) -----
    int Setting();

    // ---- files ---------------------------------------------------------------------------
    bool Save(AnsiString name);
    bool Load(AnsiString name);
    bool SaveTemplate(AnsiString name);
    bool LoadTemplate(AnsiString name);
    // The most steps a project file can hold.
    static constexpr int MaxSteps = 995;
    // Why the last file operation failed (for the host), empty after a success. After a Load that
    // dropped steps beyond MaxSteps it says so, though the load succeeded.
    AnsiString LastFileError() const { return lastFileError_; }
    // The file last loaded or saved (empty: none), and the SHA-256 of its content as it was then
    // read or written, in lower-case hexadecimal (empty when the file could not be read): what
    // a result record says the unit was tested with.
    AnsiString ProjectFile() const { return projectFile_; }
    AnsiString ProjectHash() const { return projectHash_; }
    // The project's template number (OracleTemplateNr), written also into the project file with
    // only that key changed (the previous file kept as .bak); false, with LastFileError, when the
    // file cannot be written, and during a run.
    bool WriteTemplateNr(int number);

    // ---- the project checker ----------------------------------------------------------------
    // What in a project or template file would make a run go otherwise than the file says (a step
    // that would not run or would run as another type, a value that would be read as 0 or
    // clamped, a file a step needs that is missing, ...): nothing is sent, nothing is asked, the
    // loaded project is not touched. A name ending in ".tkvt" is checked as a template.
    static TProjectFindings CheckFile(const AnsiString& name);
    // The same for a file's text, as if it were the file `name` (fuzzing, editors).
    static TProjectFindings CheckText(std::string_view bytes, const AnsiString& name);
    // The loaded project as it would be saved to `name` (its folder locates the files the steps
    // need; empty: the folder of the file last loaded or saved).
    TProjectFindings Check(const AnsiString& name = AnsiString());
    // Load and LoadTemplate that refuse a file with an error finding (LastFileError then names
    // the first); Findings() holds what the check found either way.
    bool LoadStrict(AnsiString name);
    bool LoadTemplateStrict(AnsiString name);
    const TProjectFindings& Findings() const { return findings_; }

    // ---- the report (positions in printer dots) ---------------------------------------------
    // With a null canvas: the print dialog, then the report on Printer(); with a canvas: nothing
    // (true). False when the dialog is cancelled or the printer cannot print the document.
    bool PrintPages(TCanvas* canvas);
    // The report on a printer already set up (a PDF file, a preview, a queue), without a dialog.
    bool PrintReport(TPrinter& printer);
    // The report into a PDF file, without a dialog.
    bool SaveReportPdf(const AnsiString& pdfFile);
    // The report in a preview window, from which the operator may print it.
    bool PrintPreview();
    bool PrintPageHeader(TCanvas* canvas, TRect& rect, bool full);
    bool PrintPomiar(TPrinter* printer, TRect& rect, int& page, int& count, TTest* step);
    bool PrintPageFooter(TCanvas* canvas, TRect& rect, int page);
    TSize PrintPageFooterSize(TCanvas* canvas, const TRect& rect);
    bool PrintSumary(TCanvas* canvas, TRect& rect, TFont* font);
    // The height the summary draws, its rules included.
    TSize PrintSumarySize(TCanvas* canvas, const TRect& rect, TFont* font);
    // Margins of the page frame, in dots.
    static constexpr int MarginX = 400;
    static constexpr int MarginY = 300;

    // ---- the result database ---------------------------------------------------------------
    // The measurement records made here stay the sequencer's: they live until the next call for
    // the same record, the record's destruction or the sequencer's.
    bool CreateOracleTest(TDBTest* record);
    bool CreateOracleTemplate(TDBTestTemplate* record);

    // ---- fonts ---------------------------------------------------------------------------
    TFont* CzcionkaNaglowka() { return &FCzcionkaNaglowka; }
    TFont* CzcionkaStopki() { return &FCzcionkaStopki; }
    TFont* CzcionkaNapisow() { return &FCzcionkaNapisow; }
    TFont* CzcionkaWynikow() { return &FCzcionkaWynikow; }
    void SetNaglowek(const TFont* f) { FCzcionkaNaglowka.Assign(f); }
    void SetStopka(const TFont* f) { FCzcionkaStopki.Assign(f); }
    void SetNapisy(const TFont* f) { FCzcionkaNapisow.Assign(f); }
    void SetWyniki(const TFont* f) { FCzcionkaWynikow.Assign(f); }

    // ---- the settings dialog's handlers, overridable in this order ------------------------
    virtual void FDblClick(TObject* Sender);
    virtual void FButton1(TObject* Sender);
    virtual void FButton2(TObject* Sender);
    virtual void FButton3(TObject* Sender);
    virtual void FButton4(TObject* Sender);
    virtual void FButton5(TObject* Sender);
    virtual void FButton6(TObject* Sender);
    virtual void FKeyPress(TObject* Sender, char& Key);

    virtual void OutputMsg(const AnsiString&) {}

    // ---- properties ----------------------------------------------------------------------
    TDateTime StartTime() const { return FStartTime; }
    int CycleTime() const { return FCycleTime; }
    TLineCom* PortRS() const { return FPortRS; }
    void SetPortRS(TLineCom* port);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool v) { FCancel = v; }
    bool PrintAll() const { return FPrintAll; }
    void SetPrintAll(bool v) { FPrintAll = v; }
    bool Debug() const { return FDebug; }
    void SetDebug(bool v) { FDebug = v; }
    bool InStart() const { return FInStart; }
    AnsiString ProjectName() const { return FProjectName; }
    void SetProjectName(const AnsiString& v) { FProjectName = v; }
    AnsiString CurrentProjektPath() const { return FCurrentProjektPath; }
    void SetCurrentProjektPath(const AnsiString& v) { FCurrentProjektPath = v; }
    AnsiString Sprawdzajacy() const { return FSprawdzajacy; }
    void SetSprawdzajacy(const AnsiString& v) { FSprawdzajacy = v; }
    bool PromptSPR() const { return FPromptSPR; }
    void SetPromptSPR(bool v) { FPromptSPR = v; }
    AnsiString Akceptujacy() const { return FAkceptujacy; }
    void SetAkceptujacy(const AnsiString& v) { FAkceptujacy = v; }
    bool PromptACK() const { return FPromptACK; }
    void SetPromptACK(bool v) { FPromptACK = v; }
    AnsiString NumerSeryjny() const { return FNumerSeryjny; }
    void SetNumerSeryjny(const AnsiString& v) { FNumerSeryjny = v; }
    bool PromptSerialNr() const { return FPromptSerialNr; }
    void SetPromptSerialNr(bool v) { FPromptSerialNr = v; }
    bool StopOnError() const { return FStopOnError; }
    void SetStopOnError(bool v) { FStopOnError = v; }
    bool AutoSaveResults() const { return FAutoSaveResults; }
    void SetAutoSaveResults(bool v) { FAutoSaveResults = v; }
    bool AutoPrintResults() const { return FAutoPrintResults; }
    void SetAutoPrintResults(bool v) { FAutoPrintResults = v; }
    bool SaveToOracle() const { return FSaveToOracle; }
    void SetSaveToOracle(bool v) { FSaveToOracle = v; }
    int OracleTemplateNr() const { return FOracleTemplateNr; }
    void SetOracleTemplateNr(int v) { FOracleTemplateNr = v; }
    AnsiString OracleNrDok() const { return FOracleNrDok; }
    void SetOracleNrDok(const AnsiString& v) { FOracleNrDok = v; }
    AnsiString OracleWersja() const { return FOracleWersja; }
    void SetOracleWersja(const AnsiString& v) { FOracleWersja = v; }
    AnsiString OraclePCBName() const { return FOraclePCBName; }
    void SetOraclePCBName(const AnsiString& v) { FOraclePCBName = v; }
    AnsiString OracleDeviceName() const { return FOracleDeviceName; }
    void SetOracleDeviceName(const AnsiString& v) { FOracleDeviceName = v; }
    AnsiString OracleDescription() const { return FOracleDescription; }
    void SetOracleDescription(const AnsiString& v) { FOracleDescription = v; }
    // The start of the run (or the date a loaded project was run) as texts.
    AnsiString DateTimeString() const { return DateTimeToStr(FStartTime); }
    AnsiString TimeString() const { return TimeToStr(FStartTime); }
    AnsiString DateString() const { return DateToStr(FStartTime); }
    AnsiString CycleTimeString() const;

    // ---- events --------------------------------------------------------------------------
    TNotifyEvent OnEventOnStop;
    TStepEvent OnEventBeforeRead;
    TAfterReadEvent OnEventAfterRead;
    TStepEvent OnEventAfterSuccesRead;
    TErrorReadEvent OnEventAfterErrorRead;
    TProgressEvent OnEventProgress;
    TPromptEvent OnEventSprawdzajacy, OnEventVerifySprawdzajacy;
    TPromptEvent OnEventAkceptujacy, OnEventVerifyAkceptujacy;
    TPromptEvent OnEventNumerSeryjny, OnEventVerifyNumerSeryjny;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TProjectChecker;
    bool Prepare(TLineCom* port);
    // The run's markers in the trace of the port the run is on, if it has one: a run opens at
    // ReadyForRun or at the run's start, whichever comes first, and closes with its verdict.
    void TraceRunStart();
    void TraceRunEnd();
    // Runs the step at `index`; false when the run must stop (a failure the handler let stand).
    bool RunStep(TTest* step, int index);
    bool GetPrompt(AnsiString& field, const TPromptEvent& supply, const TPromptEvent& verify, const AnsiString& caption,
                   const AnsiString& prompt);
    void DeleteChain();
    bool WriteProject(const AnsiString& name, bool asTemplate);
    // The project's sections into a store, as a file would hold them.
    void WriteProjectTo(TIniFileSA& ini, bool asTemplate);
    bool ReadProject(const AnsiString& name, bool asTemplate);
    // The "General" section's settings; the number of steps the file claims.
    int ReadGeneral(const TIniFileSA& ini, const AnsiString& name, bool asTemplate);
    bool LoadChecked(AnsiString name, bool asTemplate);
    bool KeepBackup(const AnsiString& name);
    static void CheckStore(TIniFileSA& ini, const AnsiString& name, bool asTemplate, TProjectFindings& out);
    void WriteFonts(TIniFileSA& ini);
    // The report fonts' sections in a project file, in their order.
    std::array<std::pair<const char*, TFont*>, 4> FontSections();
    // Takes the name (asking for one when it is empty); false when refused or cancelled.
    bool FileName(AnsiString& name, bool save, bool asTemplate);
    // Ends the page (its footer), starts the next with a short header; R is then below it.
    bool BreakPage(TPrinter& printer, TRect& R, int& page);
    // Lays out the summary from R.Top, drawing it when asked; the height of what it draws.
    int Summary(TCanvas* canvas, const TRect& R, TFont* font, bool draw);
    // Whether a step's entry belongs in the report.
    bool Printed(TTest* step);
    std::optional<AnsiString> AskFileName(bool save, bool asTemplate);

    TDateTime FStartTime = 0;
    TTest* FFirstStep = nullptr;
    TFont FCzcionkaNaglowka, FCzcionkaStopki, FCzcionkaNapisow, FCzcionkaWynikow;
    std::uint32_t FStartTicks = 0;
    int FCycleTime = 0;
    QPointer<TLineCom> FPortRS;
    bool FCancel = false;
    bool FPrintAll = false;
    bool FDebug = false;
    bool FInStart = false;
    int FCurrentIndex = 0;
    AnsiString FProjectName;
    AnsiString FCurrentProjektPath;
    AnsiString FSprawdzajacy;
    bool FPromptSPR = false;
    AnsiString FAkceptujacy;
    bool FPromptACK = false;
    AnsiString FNumerSeryjny;
    bool FPromptSerialNr = false;
    bool FStopOnError = true;
    bool FAutoSaveResults = false;
    bool FAutoPrintResults = false;
    bool FSaveToOracle = false;
    int FOracleTemplateNr = 0;
    AnsiString FOracleNrDok, FOracleWersja, FOraclePCBName, FOracleDeviceName, FOracleDescription;

    bool running_ = false;  // a step's Read is on the stack
    bool runStarted_ = false;  // a run started since the project was loaded
    int traceRun_ = 0;  // the run open in the port's trace, 0 when none
    AnsiString projectFile_;    // the file last loaded or saved
    AnsiString projectHash_;    // its content's SHA-256
    TProjectFindings findings_;
    TOutcome runOutcome_ = TOutcome::NotRun;  // the sequencer's own finding (could not start, stopped)
    AnsiString runReason_;
    AnsiString lastFileError_;
    // Records made for the database, kept per record they were given to; the list for a record
    // is emptied (its records destroyed) when asked for again, and forgotten with the record.
    template <class M>
    std::vector<std::unique_ptr<M>>& Owned(std::map<const QObject*, std::vector<std::unique_ptr<M>>>& all, QObject* record);
    std::map<const QObject*, std::vector<std::unique_ptr<TDBTestMeasurement>>> testRecords_;
    std::map<const QObject*, std::vector<std::unique_ptr<TDBTestTemplateMeasurement>>> templateRecords_;

    // The settings dialog while Setting() runs.
    TForm* SettingsForm = nullptr;
    struct TSettingsControls;
    TSettingsControls* settings_ = nullptr;  // lives on Setting()'s stack
};

namespace TestBox {
void Register();
}

}  // namespace lumora
