#pragma once
// What a run of a project shows: one result per step (index, type, title, verdict, value and
// range where the step has them, the identity of the instrument it talked to) and the run's
// summary, as text lines and as JSON (the shape lumora-run.schema.json describes).

#include <QJsonObject>
#include <QString>
#include <vector>

namespace lumora {
class TTest;
class TTestBox;
}  // namespace lumora

namespace station {

struct TStepResult {
    int Index = 0;  // 1-based position in the project
    int Code = 0;   // the step's type code
    QString Type;   // the type's text
    QString Title;
    bool Passed = false;
    QString Value;       // empty: the step measures nothing
    QString Range;       // empty: the step has no expected value
    QString Instrument;  // empty: no instrument answered
};

enum class TVerdict { Passed, Failed, Cancelled };

struct TRunSummary {
    QString Project;
    QString Serial, Inspector, Acceptor;
    QString Started;  // ISO 8601, local time
    TVerdict Verdict = TVerdict::Failed;
    int Steps = 0;
    int FailedSteps = 0;
    int Run = 1;  // the run's number in a series (--repeat)
    int CycleMs = 0;
};

TStepResult StepResult(lumora::TTest& step, int index);
// Every step of the project, after a run (a step a stopped run did not reach has not passed).
std::vector<TStepResult> StepResults(lumora::TTestBox& box);
// The summary of the run that just ended; `completed` says whether it went through to its end.
TRunSummary Summary(lumora::TTestBox& box, bool completed, bool cancelled, int run);

const char* VerdictName(TVerdict verdict);  // "PASS", "FAIL", "CANCELLED"
QString StepLine(const TStepResult& step);
QString SummaryLine(const TRunSummary& summary);

QJsonObject StepJson(const TStepResult& step);
QJsonObject RunJson(const TRunSummary& summary, const std::vector<TStepResult>& steps);

}  // namespace station
