#pragma once
// What a run of a project shows: one result per step (index, type, title, verdict, value and
// range where the step has them, the identity of the instrument it talked to) and the run's
// summary, as text lines and as JSON (the shape lumora-run.schema.json describes).

#include <QJsonObject>
#include <QString>
#include <lumora/testing/Test.h>
#include <vector>

namespace lumora {
class TTestBox;
}  // namespace lumora

namespace station {

struct TStepResult {
    int Index = 0;  // 1-based position in the project
    int Code = 0;   // the step's type code
    QString Type;   // the type's text
    QString Title;
    lumora::TOutcome Outcome = lumora::TOutcome::NotRun;
    bool Passed = false;
    QString Value;       // empty: the step measures nothing, or measured nothing of the unit
    QString Range;       // empty: the step has no expected value
    QString Instrument;  // empty: no instrument answered
    QString Reason;      // why it failed, errored or was cancelled
};

struct TRunSummary {
    QString Project;
    QString Serial, Inspector, Acceptor;
    QString Started;  // ISO 8601, local time
    lumora::TOutcome Verdict = lumora::TOutcome::NotRun;
    QString Reason;   // the run's reason (the first step with its outcome), empty when passed
    int Steps = 0;
    int PassedSteps = 0, FailedSteps = 0, ErrorSteps = 0, NotRunSteps = 0;
    int CancelledAfter = -1;  // the last step that ended before a cancel; -1: not cancelled
    int CancelledStep = 0;    // the step the cancel stopped (0: it came between two steps)
    int Run = 1;  // the run's number in a series (--repeat)
    int CycleMs = 0;
};

TStepResult StepResult(lumora::TTest& step, int index);
// Every step of the project, after a run.
std::vector<TStepResult> StepResults(lumora::TTestBox& box);
// The summary of the run that just ended (its outcome as the sequencer found it).
TRunSummary Summary(lumora::TTestBox& box, int run);

// A run's verdict: "PASS", "FAIL", "ERROR", "CANCELLED" ("NOT RUN" before any).
const char* VerdictName(lumora::TOutcome verdict);
// The verdict's word for the JSON's "outcome": "passed", "failed", "station error", ...
const char* OutcomeWord(lumora::TOutcome outcome);
// Whether a run with this outcome is a result of the unit, to be recorded.
bool Recorded(lumora::TOutcome verdict);
// The verdict's counts: "1 failed, 2 not run" (empty when every step passed).
QString Counts(const TRunSummary& summary);
QString StepLine(const TStepResult& step);
QString SummaryLine(const TRunSummary& summary);

QJsonObject StepJson(const TStepResult& step);
QJsonObject RunJson(const TRunSummary& summary, const std::vector<TStepResult>& steps);

}  // namespace station
