#include "testing/TestBox.h"

#include <cmath>

#include "database/DBTest.h"
#include "database/DBTestMeasurement.h"
#include "database/DBTestTemplate.h"
#include "database/DBTestTemplateMeasurement.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/Palette.h"
#include "platform/Prompt.h"
#include "serial/LineCom.h"
#include "testing/Test.h"
#include "testing/TesterProtocol.h"

namespace lumora {

namespace {
// Marks the sequencer busy for as long as a run (or a step of one) executes.
class TRunning {
public:
    explicit TRunning(bool& flag) : flag_(flag) { flag_ = true; }
    ~TRunning() { flag_ = false; }

private:
    bool& flag_;
};
}  // namespace

TTestBox::TTestBox(TComponent* AOwner) : TComponent(AOwner), FStartTime(Now()) {}

TTestBox::~TTestBox() {
    running_ = false;
    DeleteChain();
}

void TTestBox::Notification(TComponent* AComponent, TOperation Operation) {
    // The port is on its way out (its own destructor has closed it): forget it.
    if (Operation == opRemove && AComponent && AComponent == FPortRS.data()) FPortRS = nullptr;
    TComponent::Notification(AComponent, Operation);
}

void TTestBox::SetPortRS(TLineCom* port) {
    if (FPortRS == port) return;
    if (FPortRS) RemoveFreeNotification(FPortRS);
    FPortRS = port;
    if (port) FreeNotification(port);
}

// ---- project content -----------------------------------------------------------------------

TTest* TTestBox::Create(int code) { return TTest::CreateStep(code); }

int TTestBox::Add(int code) {
    if (running_) return 0;
    TTest* step = Create(code);
    if (!FFirstStep)
        FFirstStep = step;
    else
        FFirstStep->Add(step);
    return 0;
}

int TTestBox::Insert(int code, int position) {
    if (running_) return 0;
    if (!FFirstStep) {
        FFirstStep = Create(code);
        return 0;
    }
    TTest* after = position > 0 ? FFirstStep->Get(position) : nullptr;
    TTest* step = Create(code);
    if (after)
        after->Insert(step, 0);
    else
        FFirstStep->Add(step);
    return 0;
}

int TTestBox::Delete(int position) {
    if (running_ || !FFirstStep || position <= 0) return 0;
    if (position == 1) {
        TTest* first = FFirstStep;
        FFirstStep = first->Nastepny();
        first->Delete(0);
        delete first;
        return 0;
    }
    FFirstStep->Delete(position - 1);
    return 0;
}

int TTestBox::Delete() {
    if (running_) return 0;
    DeleteChain();
    return 0;
}

void TTestBox::DeleteChain() {
    delete FFirstStep;
    FFirstStep = nullptr;
}

int TTestBox::Count() const { return FFirstStep ? FFirstStep->Count() : 0; }

TTest* TTestBox::Get(int position) const { return FFirstStep ? FFirstStep->Get(position) : nullptr; }

bool TTestBox::Clear() {
    if (running_) return false;
    DeleteChain();
    FInStart = false;
    FCurrentIndex = 0;
    FSprawdzajacy = FAkceptujacy = FNumerSeryjny = FCurrentProjektPath = AnsiString();
    FOracleNrDok = FOracleWersja = FOraclePCBName = FOracleDeviceName = FOracleDescription = AnsiString();
    FCycleTime = 0;
    FStartTime = Now();
    FPromptACK = FAutoSaveResults = FAutoPrintResults = FDebug = FSaveToOracle = false;
    FStopOnError = true;
    FOracleTemplateNr = 0;
    runStarted_ = false;
    runOutcome_ = TOutcome::NotRun;
    runReason_ = AnsiString();
    return true;
}

// ---- running -------------------------------------------------------------------------------

bool TTestBox::Prepare(TLineCom* port) {
    if (FInStart || running_) return false;
    FStartTicks = GetTickCount();
    if (port) SetPortRS(port);
    runOutcome_ = TOutcome::NotRun;
    runReason_ = AnsiString();
    if (!FPortRS) {
        SetRunOutcome(TOutcome::StationError, "no line to the tester");
        return false;
    }
    if (!FFirstStep) {
        SetRunOutcome(TOutcome::StationError, "the project has no steps");
        return false;
    }
    if (FPortRS->GetHandle() == 0) {
        SetRunOutcome(TOutcome::StationError, "tester line " + FPortRS->PortName() + " is not open");
        return false;
    }
    FCancel = false;
    runStarted_ = true;
    TraceRunStart();
    return true;
}

void TTestBox::TraceRunStart() {
    TLineTrace* trace = FPortRS ? FPortRS->Trace() : nullptr;
    if (!trace || traceRun_ != 0) return;
    traceRun_ = trace->Run() + 1;
    trace->RunStart(traceRun_);
}

void TTestBox::TraceRunEnd() {
    TLineTrace* trace = FPortRS ? FPortRS->Trace() : nullptr;
    if (trace && traceRun_ != 0) trace->RunEnd(traceRun_, OutcomeName(RunOutcome()));
    traceRun_ = 0;
}

bool TTestBox::RunStep(TTest* step, int index) {
    if (OnEventBeforeRead) OnEventBeforeRead(this, step, index);
    TLineTrace* trace = FPortRS ? FPortRS->Trace() : nullptr;
    if (trace) trace->StepStart(index, step->Identyfikator(), step->Typ().str());
    // The step's waits end as soon as the run is cancelled.
    step->SetRunCancel([this] { return FCancel || Application->Terminated(); });
    bool ok = false;
    try {
        ok = step->Read(FPortRS);
    } catch (...) {
        // A host's step class that let an exception (a cancelled wait) out of its Read.
        step->CaughtOutcome(FPortRS);
    }
    step->SetRunCancel({});
    // A step class that says nothing of its outcome (a host's own) gets the one its result means.
    if (step->Outcome() == TOutcome::NotRun)
        step->SetOutcome(ok ? TOutcome::Passed : TOutcome::Failed,
                         ok ? AnsiString() : step->LastEntry().IsEmpty() ? AnsiString("the step failed") : step->LastEntry());
    if (!ok) step->CheckLineLost(FPortRS);
    if (trace && trace == FPortRS->Trace()) trace->StepEnd(index, OutcomeName(step->Outcome()));
    FCycleTime = static_cast<int>(GetTickCount() - FStartTicks);
    if (OnEventAfterRead) OnEventAfterRead(this, step, index, ok);
    if (ok) {
        if (OnEventAfterSuccesRead) OnEventAfterSuccesRead(this, step, index);
        return true;
    }
    // Without a handler a failure does not stop the run, whatever StopOnError says.
    if (OnEventAfterErrorRead && FStopOnError) {
        bool cancel = true;
        OnEventAfterErrorRead(this, step, cancel, index);
        if (cancel) return false;
    }
    return true;
}

bool TTestBox::Go(TLineCom* port) {
    if (!Prepare(port)) {
        // A run that could not start (a run in progress is not this call's to close).
        if (!running_ && !FInStart) TraceRunEnd();
        return false;
    }
    TRunning running(running_);
    // However the run ends, its verdict closes it in the trace (before a report is printed).
    struct TTraceEnd {
        TTestBox* box;
        bool done = false;
        void End() {
            if (!done) box->TraceRunEnd();
            done = true;
        }
        ~TTraceEnd() { End(); }
    } traceEnd{this};
    for (TTest* t = FFirstStep; t; t = t->Nastepny()) {
        t->Clear();
        t->SetDebug(FDebug);
    }
    FStartTime = Now();
    if (FPromptSerialNr && FNumerSeryjny.IsEmpty() && !GetPromptSN()) {
        SetRunOutcome(TOutcome::Cancelled, "no serial number was given");
        return false;
    }
    if (FPromptSPR && FSprawdzajacy.IsEmpty() && !GetPromptSPR()) {
        SetRunOutcome(TOutcome::Cancelled, "no inspector was given");
        return false;
    }
    // The chain cannot change while the run is in progress, so it is walked rather than counted.
    int i = 0;
    for (TTest* step = FFirstStep; step; step = step->Nastepny()) {
        // A closing application stops the run as Cancel does.
        if (FCancel || Application->Terminated()) {
            SetRunOutcome(TOutcome::Cancelled, "cancelled after step " + IntToStr(i));
            return false;
        }
        if (!RunStep(step, ++i)) return false;
    }
    FCycleTime = static_cast<int>(GetTickCount() - FStartTicks);
    traceEnd.End();
    if (FAutoPrintResults) {
        running_ = false;  // printing may show dialogs; the run itself is over
        PrintPages(nullptr);
    }
    return true;
}

bool TTestBox::Start(TLineCom* port) {
    if (!Prepare(port)) return false;
    FNumerSeryjny = AnsiString();
    for (TTest* t = FFirstStep; t; t = t->Nastepny()) {
        t->Clear();
        t->SetDebug(FDebug);
    }
    FStartTime = Now();
    FCurrentIndex = 1;
    FInStart = true;
    return true;
}

bool TTestBox::Next() {
    if (!FInStart || running_) return false;
    auto stop = [this] {
        FInStart = false;
        TraceRunEnd();
        if (OnEventOnStop) OnEventOnStop(this);
        return false;
    };
    if (FCancel || Application->Terminated()) {
        SetRunOutcome(TOutcome::Cancelled, "cancelled after step " + IntToStr(FCurrentIndex - 1));
        return stop();
    }
    TTest* step = Get(FCurrentIndex);
    if (!step) {
        // The project shrank between two calls: the run is over.
        FCycleTime = static_cast<int>(GetTickCount() - FStartTicks);
        return stop();
    }
    {
        TRunning running(running_);
        if (!RunStep(step, FCurrentIndex)) {
            running_ = false;
            return stop();
        }
    }
    ++FCurrentIndex;
    if (FCurrentIndex > Count()) {
        FCycleTime = static_cast<int>(GetTickCount() - FStartTicks);
        stop();
    }
    return true;
}

// ---- outcomes -------------------------------------------------------------------------------

void TTestBox::SetRunOutcome(TOutcome outcome, const AnsiString& reason) {
    if (OutcomeRank(outcome) > OutcomeRank(runOutcome_)) {
        runOutcome_ = outcome;
        runReason_ = reason;
    }
}

TOutcome TTestBox::RunOutcome() const {
    TOutcome worst = runOutcome_;
    bool allRan = FFirstStep != nullptr;
    for (TTest* t = FFirstStep; t; t = t->Nastepny()) {
        if (OutcomeRank(t->Outcome()) > OutcomeRank(worst)) worst = t->Outcome();
        if (t->Outcome() == TOutcome::NotRun) allRan = false;
    }
    // Every step passed, but not every step ran: the run has not ended.
    if (worst == TOutcome::Passed && !allRan) return TOutcome::NotRun;
    return worst;
}

AnsiString TTestBox::RunReason() const {
    const TOutcome outcome = RunOutcome();
    if (outcome == TOutcome::Passed || outcome == TOutcome::NotRun) return AnsiString();
    int i = 0;
    for (TTest* t = FFirstStep; t; t = t->Nastepny()) {
        ++i;
        if (t->Outcome() == outcome)
            return "step " + IntToStr(i) + " " + t->Typ() + ": " + (t->Reason().IsEmpty() ? AnsiString(OutcomeName(outcome)) : t->Reason());
    }
    return runReason_;
}

bool TTestBox::EndsRun(const TTest& step) {
    return step.Outcome() == TOutcome::StationError || step.Outcome() == TOutcome::Cancelled;
}

bool TTestBox::ReleaseTester(TLineCom* port, AnsiString& reason, int timeoutMs) {
    reason = AnsiString();
    if (!port) {
        reason = "no line to the tester";
        return false;
    }
    if (port->CharMode()) port->SetCharMode(false);
    // A line that went away (an adapter re-plugged, the tester restarted) is opened again by
    // its name; what was open before is closed first.
    if (port->LineGone()) {
        port->Close();
        if (port->Open(port->PortName()) != 1) {
            reason = "tester line " + port->PortName() + " cannot be opened: " + port->LastErrorText();
            return false;
        }
    }
    const int timeout = port->TimeOut();
    port->SetTimeOut(timeoutMs);
    try {
        // Back from the programmer, if a run left the line with it; the tester's answer to this
        // line says nothing.
        tester::Ask(port, tester::Unlock());
        const AnsiString reply = tester::Ask(port, tester::Release());
        if (!tester::Accepted(reply, tester::RouteOK))
            reason = TTest::NoReplyReason(port, "tester", tester::Release(), TTest::Quoted(tester::RouteOK), reply);
    } catch (...) {
        reason = "tester line " + port->PortName() + " failed";
    }
    port->SetTimeOut(timeout);
    return reason.IsEmpty();
}

AnsiString TTestBox::ReleaseAfterRun(TLineCom* port) {
    const TOutcome outcome = RunOutcome();
    bool ran = false;
    for (TTest* t = FFirstStep; t; t = t->Nastepny()) ran = ran || t->Outcome() != TOutcome::NotRun;
    // A pass leaves nothing routed; a run in which no step ran was just released (or found the
    // tester silent) by ReadyForRun.
    if (outcome == TOutcome::Passed || !ran) return AnsiString();
    AnsiString reason;
    if (ReleaseTester(port ? port : FPortRS.data(), reason, ReadyTimeoutMs)) return AnsiString();
    if (outcome == TOutcome::Failed) SetRunOutcome(TOutcome::StationError, "after the run: " + reason);
    return reason;
}

bool TTestBox::ReadyForRun(TLineCom* port, int timeoutMs) {
    if (FInStart || running_) return false;
    for (TTest* t = FFirstStep; t; t = t->Nastepny()) t->Clear();
    runOutcome_ = TOutcome::NotRun;
    runReason_ = AnsiString();
    runStarted_ = true;
    if (port) SetPortRS(port);
    // The readiness exchange belongs to the run in the trace.
    traceRun_ = 0;
    TraceRunStart();
    AnsiString reason;
    if (ReleaseTester(FPortRS, reason, timeoutMs)) return true;
    SetRunOutcome(TOutcome::StationError, reason);
    TraceRunEnd();
    return false;
}

std::unique_ptr<TDBTestMeasurement> TTestBox::CreateMeasurement(TTest* step) {
    if (!step) return nullptr;
    // Before the first run of a loaded project the steps show what the file holds.
    if (runStarted_ && step->Outcome() == TOutcome::NotRun) {
        auto m = std::make_unique<TDBTestMeasurement>(nullptr);
        m->SetValueType(rvtString);
        m->SetVerdict(TDBTestMeasurement::NotRun);
        return m;
    }
    std::unique_ptr<TDBTestMeasurement> m = step->CreateOracleTest();
    if (!m) return m;
    m->SetVerdict(step->Outcome() == TOutcome::NotRun ? AnsiString(step->OK() ? "PASS" : "FAIL")
                                                      : AnsiString(OutcomeName(step->Outcome())));
    // A numeric value keeps the limits it was judged against: the step's own definition of it.
    if (m->ValueType() == rvtFloat) {
        try {
            if (const auto definition = step->CreateOracleTemplate(); definition && definition->ValueType() == rvtFloat)
                m->SetLimits(definition->ValueFloatMin(), definition->ValueFloatMax());
        } catch (const std::exception&) {
            // A step whose limits cannot be told (a resistor of 0) stores its value without them.
        }
    }
    return m;
}

bool TTestBox::OK() {
    if (!FFirstStep) return false;
    bool all = true;
    for (TTest* t = FFirstStep; t; t = t->Nastepny())
        if (!t->OK()) all = false;  // every step is asked
    return all;
}

AnsiString TTestBox::CycleTimeString() const {
    int t = FCycleTime;
    AnsiString text;
    if (t >= 60000) {
        text = IntToStr(t / 60000) + "min ";
        t %= 60000;
    }
    return text + FloatToStr(t * 0.001) + "s";
}

// ---- operator data -------------------------------------------------------------------------

bool TTestBox::GetPrompt(AnsiString& field, const TPromptEvent& supply, const TPromptEvent& verify,
                         const AnsiString& caption, const AnsiString& prompt) {
    bool ok = true;
    if (supply) {
        ok = false;
        supply(this, field, ok);
    } else {
        field = InputBox(caption, prompt, "");
        if (field.IsEmpty()) return false;
    }
    if (!ok) return false;
    if (verify) {
        ok = false;
        verify(this, field, ok);
        return ok;
    }
    return true;
}

bool TTestBox::GetPromptSPR() {
    return GetPrompt(FSprawdzajacy, OnEventSprawdzajacy, OnEventVerifySprawdzajacy, "Sprawdzający"_ansi,
                     "Podaj imię i nazwisko."_ansi);
}

bool TTestBox::GetPromptACK() {
    return GetPrompt(FAkceptujacy, OnEventAkceptujacy, OnEventVerifyAkceptujacy, "Akceptujacy",
                     "Podaj imię i nazwisko."_ansi);
}

bool TTestBox::GetPromptSN() {
    return GetPrompt(FNumerSeryjny, OnEventNumerSeryjny, OnEventVerifyNumerSeryjny, "Numer Seryjny",
                     "Podaj numer seryjny.");
}

// ---- the result database -------------------------------------------------------------------

template <class M>
std::vector<std::unique_ptr<M>>& TTestBox::Owned(std::map<const QObject*, std::vector<std::unique_ptr<M>>>& all,
                                                 QObject* record) {
    const bool known = all.count(record) != 0;
    auto& owned = all[record];
    owned.clear();
    if (!known) connect(record, &QObject::destroyed, this, [&all](QObject* o) { all.erase(o); });
    return owned;
}

bool TTestBox::CreateOracleTest(TDBTest* record) {
    if (!FFirstStep || !record) return false;
    record->Measurements().clear();
    auto& owned = Owned(testRecords_, record);
    record->SetTestTemplateId(IntToStr(FOracleTemplateNr));
    record->SetReportNumber(FNumerSeryjny);
    record->SetHardwareVersion(FOracleWersja);
    record->SetInspectorId(FPromptSPR ? FSprawdzajacy : AnsiString());
    record->SetSupervisorId(FPromptACK ? FAkceptujacy : AnsiString());
    record->SetStartDate(FStartTime);
    record->SetDurationInSec(FCycleTime / 1000);
    record->SetProjectName(ExtractFileName(projectFile_));
    record->SetProjectHash(projectHash_);
    // Every step contributes, whatever its own SaveToOracle says.
    for (TTest* t = FFirstStep; t; t = t->Nastepny()) {
        owned.push_back(CreateMeasurement(t));
        record->Measurements().push_back(owned.back().get());
    }
    record->SetResult(OK());
    record->Save();
    return true;
}

bool TTestBox::CreateOracleTemplate(TDBTestTemplate* record) {
    if (!FFirstStep || !record) return false;
    record->Measurements().clear();
    auto& owned = Owned(templateRecords_, record);
    record->SetDocumentationNumber(FOracleNrDok);
    record->SetCircuitBoardName(FOraclePCBName);
    record->SetDeviceName(FOracleDeviceName);
    record->SetDescription(FOracleDescription);
    for (TTest* t = FFirstStep; t; t = t->Nastepny()) {
        owned.push_back(t->CreateOracleTemplate());
        record->Measurements().push_back(owned.back().get());
    }
    record->Save();
    FOracleTemplateNr = record->TestTemplateId().ToIntDef(0);
    return true;
}

namespace TestBox {
void Register() { RegisterComponents<TTestBox>("Vantrel"); }
}  // namespace TestBox

}  // namespace lumora
