#include "RunResults.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <lumora/database/DBTestMeasurement.h>
#include <lumora/platform/DateTime.h>
#include <lumora/testing/Test.h>
#include <lumora/testing/TestBox.h>
#include <lumora/util/Unitid.h>

using namespace lumora;

namespace station {

namespace {
// The words of the lines are the reader's language; the verdict words that head them are not
// (scripts read them), nor is anything in the JSON.
struct RunResults {
    Q_DECLARE_TR_FUNCTIONS(RunResults)
};

// A description that starts with "-" is the editor's placeholder, shown without the dash.
QString Shown(const AnsiString& text) {
    QString s = text.ToQString().trimmed();
    if (s.startsWith('-')) s.remove(0, 1);
    return s;
}

// The value a step measured: its own text when it has one, else what it would store in the
// result database.
QString ValueOf(TTest& step) {
    const QString own = step.ToAS(0, true).ToQString().trimmed();
    if (!own.isEmpty() || !step.Result()) return own;
    std::unique_ptr<TDBTestMeasurement> m;
    try {
        m = step.CreateOracleTest();
    } catch (...) {
        return own;
    }
    if (!m) return own;
    return (m->ValueType() == rvtString ? m->ValueString() : m->ValueFloat()).ToQString();
}
}  // namespace

TStepResult StepResult(TTest& step, int index) {
    TStepResult r;
    r.Index = index;
    r.Code = step.Identyfikator();
    r.Type = step.Typ().ToQString();
    r.Title = Shown(step.TytulWyswietlany());
    if (r.Title.isEmpty()) r.Title = Shown(step.Description());
    r.Outcome = step.Outcome();
    r.Passed = r.Outcome == TOutcome::Passed;
    r.Reason = step.Reason().ToQString();
    r.Range = step.Zakres().ToQString().trimmed();
    // A step that did not run, or could not judge the unit, measured nothing: what its fields
    // hold is a default or an earlier run's.
    if (r.Outcome == TOutcome::NotRun || r.Outcome == TOutcome::StationError || r.Outcome == TOutcome::Cancelled)
        return r;
    r.Value = ValueOf(step);
    // An instrument that did not answer leaves the record empty (or at its file default).
    if (const TUnitID* id = step.Identification()) {
        const QString fid = id->FID().ToQString();
        if (!fid.split(',').join("").trimmed().isEmpty() && id->FID() != TUnitID::DefaultID) r.Instrument = fid.trimmed();
    }
    return r;
}

std::vector<TStepResult> StepResults(TTestBox& box) {
    std::vector<TStepResult> all;
    for (int i = 1; i <= box.Count(); ++i) all.push_back(StepResult(*box.Get(i), i));
    return all;
}

TRunSummary Summary(TTestBox& box, int run) {
    TRunSummary s;
    s.Project = box.ProjectName().ToQString();
    s.Serial = box.NumerSeryjny().ToQString();
    s.Inspector = box.Sprawdzajacy().ToQString();
    s.Acceptor = box.Akceptujacy().ToQString();
    s.Started = ToQDateTime(box.StartTime()).toString(Qt::ISODate);
    s.Steps = box.Count();
    int lastEnded = 0;
    for (int i = 1; i <= box.Count(); ++i) {
        switch (box.Get(i)->Outcome()) {
            case TOutcome::Passed: ++s.PassedSteps; break;
            case TOutcome::Failed: ++s.FailedSteps; break;
            case TOutcome::StationError: ++s.ErrorSteps; break;
            case TOutcome::Cancelled: s.CancelledStep = i; break;
            case TOutcome::NotRun: ++s.NotRunSteps; continue;
        }
        lastEnded = i;
    }
    s.Verdict = box.RunOutcome();
    // A run that never got going (nothing ran, no finding) ends as an error of the station.
    if (s.Verdict == TOutcome::NotRun) s.Verdict = TOutcome::StationError;
    s.Reason = box.RunReason().ToQString();
    if (s.Verdict == TOutcome::StationError && s.Reason.isEmpty()) s.Reason = "the run did not start";  // JSON: English
    if (s.Verdict == TOutcome::Cancelled) s.CancelledAfter = lastEnded;
    s.Run = run;
    s.CycleMs = box.CycleTime();
    return s;
}

const char* VerdictName(TOutcome verdict) { return OutcomeName(verdict); }

const char* OutcomeWord(TOutcome outcome) {
    switch (outcome) {
        case TOutcome::NotRun: return "not run";
        case TOutcome::Passed: return "passed";
        case TOutcome::Failed: return "failed";
        case TOutcome::StationError: return "station error";
        case TOutcome::Cancelled: return "cancelled";
    }
    return "not run";
}

bool Recorded(TOutcome verdict) { return verdict == TOutcome::Passed || verdict == TOutcome::Failed; }

QString Counts(const TRunSummary& s) {
    QStringList parts;
    if (s.FailedSteps) parts << RunResults::tr("%n failed", nullptr, s.FailedSteps);
    if (s.ErrorSteps) parts << RunResults::tr("%n station error(s)", nullptr, s.ErrorSteps);
    if (s.NotRunSteps) parts << RunResults::tr("%n not run", nullptr, s.NotRunSteps);
    return parts.join(", ");
}

QString StepLine(const TStepResult& s) {
    QString line = QString("%1  %2  %3  %4").arg(s.Index, 3).arg(VerdictName(s.Outcome)).arg(s.Type, s.Title);
    if (!s.Value.isEmpty()) line += "  " + RunResults::tr("value: %1").arg(s.Value);
    if (!s.Range.isEmpty()) line += "  " + RunResults::tr("range: %1").arg(s.Range);
    if (!s.Instrument.isEmpty()) line += "  " + RunResults::tr("instrument: %1").arg(s.Instrument);
    if (!s.Reason.isEmpty()) line += "  " + RunResults::tr("reason: %1").arg(s.Reason);
    return line;
}

QString SummaryLine(const TRunSummary& s) {
    // "PASS: 5 steps passed", "FAIL: 1 failed, 2 not run (5 steps)", "CANCELLED: cancelled after
    // step 2, 3 not run (5 steps)": each count says what it counts, and the steps' total closes.
    QStringList said;
    if (s.Verdict == TOutcome::Cancelled)
        said << (s.CancelledStep > 0      ? RunResults::tr("cancelled during step %1").arg(s.CancelledStep)
                 : s.CancelledAfter > 0 ? RunResults::tr("cancelled after step %1").arg(s.CancelledAfter)
                                        : RunResults::tr("cancelled before the first step"));
    const QString counts = Counts(s);
    if (s.Verdict == TOutcome::Passed && counts.isEmpty())
        said << RunResults::tr("%n step(s) passed", nullptr, s.PassedSteps);
    else if (!counts.isEmpty())
        said << counts;
    QString line = VerdictName(s.Verdict);
    if (!said.isEmpty()) line += ": " + said.join(", ");
    if (s.Verdict != TOutcome::Passed || !counts.isEmpty()) line += " " + RunResults::tr("(%n step(s))", nullptr, s.Steps);
    line += "  " + RunResults::tr("cycle %1 s").arg(QString::number(s.CycleMs / 1000.0, 'f', 3));
    if (!s.Reason.isEmpty()) line += "  " + RunResults::tr("reason: %1").arg(s.Reason);
    return line;
}

QJsonObject StepJson(const TStepResult& s) {
    QJsonObject o{{"index", s.Index}, {"code", s.Code}, {"type", s.Type}, {"title", s.Title},
                  {"verdict", VerdictName(s.Outcome)}, {"outcome", OutcomeWord(s.Outcome)}};
    // Absent rather than empty: the step has no such thing.
    if (!s.Value.isEmpty()) o["value"] = s.Value;
    if (!s.Range.isEmpty()) o["range"] = s.Range;
    if (!s.Instrument.isEmpty()) o["instrument"] = s.Instrument;
    if (!s.Reason.isEmpty()) o["reason"] = s.Reason;
    return o;
}

QJsonObject RunJson(const TRunSummary& s, const std::vector<TStepResult>& steps) {
    QJsonArray list;
    for (const auto& step : steps) list.append(StepJson(step));
    QJsonObject o{{"project", s.Project},     {"serial", s.Serial},
                  {"inspector", s.Inspector}, {"acceptor", s.Acceptor},
                  {"started", s.Started},     {"run", s.Run},
                  {"verdict", VerdictName(s.Verdict)},
                  {"outcome", OutcomeWord(s.Verdict)},
                  {"failed", s.FailedSteps},  {"errors", s.ErrorSteps},
                  {"not_run", s.NotRunSteps}, {"cycle_ms", s.CycleMs},
                  {"steps", list}};
    if (!s.Reason.isEmpty()) o["reason"] = s.Reason;
    return o;
}

}  // namespace station
