#include "testing/TestBox.h"

#include <cmath>

#include "database/DBTest.h"
#include "database/DBTestMeasurement.h"
#include "database/DBTestTemplate.h"
#include "database/DBTestTemplateMeasurement.h"
#include "platform/Application.h"
#include "platform/Palette.h"
#include "platform/Prompt.h"
#include "serial/LineCom.h"
#include "testing/Test.h"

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
    return true;
}

// ---- running -------------------------------------------------------------------------------

bool TTestBox::Prepare(TLineCom* port) {
    if (FInStart || running_) return false;
    FStartTicks = GetTickCount();
    if (port) SetPortRS(port);
    if (!FPortRS || !FFirstStep || FPortRS->GetHandle() == 0) return false;
    FCancel = false;
    return true;
}

bool TTestBox::RunStep(TTest* step, int index) {
    if (OnEventBeforeRead) OnEventBeforeRead(this, step, index);
    const bool ok = step->Read(FPortRS);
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
    if (!Prepare(port)) return false;
    TRunning running(running_);
    for (TTest* t = FFirstStep; t; t = t->Nastepny()) {
        t->Clear();
        t->SetDebug(FDebug);
    }
    FStartTime = Now();
    if (FPromptSerialNr && FNumerSeryjny.IsEmpty() && !GetPromptSN()) return false;
    if (FPromptSPR && FSprawdzajacy.IsEmpty() && !GetPromptSPR()) return false;
    // The chain cannot change while the run is in progress, so it is walked rather than counted.
    int i = 0;
    for (TTest* step = FFirstStep; step; step = step->Nastepny()) {
        // A closing application stops the run as Cancel does.
        if (FCancel || Application->Terminated()) return false;
        if (!RunStep(step, ++i)) return false;
    }
    FCycleTime = static_cast<int>(GetTickCount() - FStartTicks);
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
        if (OnEventOnStop) OnEventOnStop(this);
        return false;
    };
    if (FCancel || Application->Terminated()) return stop();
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
    // Every step contributes, whatever its own SaveToOracle says.
    for (TTest* t = FFirstStep; t; t = t->Nastepny()) {
        owned.push_back(t->CreateOracleTest());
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
