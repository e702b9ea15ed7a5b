/*
 * Turns a test box after a run into one result per step plus a run summary, and renders both as
 * text lines and as JSON objects. StepResults calls StepResult for each step from 1 to Count.
 * Summary counts the failing steps and chooses the verdict. The line and JSON helpers only format
 * these structures and take the verdict text from VerdictName.
 */
#include "RunResults.h"

#include <QJsonArray>
#include <lumora/database/DBTestMeasurement.h>
#include <lumora/platform/DateTime.h>
#include <lumora/testing/Test.h>
#include <lumora/testing/TestBox.h>
#include <lumora/util/Unitid.h>

using namespace lumora;

namespace station {

namespace {
// A description that starts with "-" is the editor's placeholder, shown without the dash.
QString Shown(const AnsiString& text) {
    QString s = text.ToQString().trimmed();
    // Only one leading dash is removed, after trimming: "-Voltage" becomes "Voltage".
    if (s.startsWith('-')) s.remove(0, 1);
    return s;
}

// The value a step measured: its own text when it has one, else what it would store in the
// result database.
QString ValueOf(TTest& step) {
    const QString own = step.ToAS(0, true).ToQString().trimmed();
    // A failed step with no text of its own shows an empty value, without asking it for a
    // measurement.
    if (!own.isEmpty() || !step.Result()) return own;
    std::unique_ptr<TDBTestMeasurement> m;
    // A step that cannot build a measurement leaves the value empty instead of ending the report.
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
    // An empty display title falls back to the description.
    if (r.Title.isEmpty()) r.Title = Shown(step.Description());
    r.Passed = step.OK();
    r.Value = ValueOf(step);
    r.Range = step.Zakres().ToQString().trimmed();
    // An instrument that did not answer leaves the record empty (or at its file default).
    if (const TUnitID* id = step.Identification()) {
        const QString fid = id->FID().ToQString();
        // A FID made only of commas and spaces (", ,") counts as empty, as does the default id.
        if (!fid.split(',').join("").trimmed().isEmpty() && id->FID() != TUnitID::DefaultID) r.Instrument = fid.trimmed();
    }
    return r;
}

std::vector<TStepResult> StepResults(TTestBox& box) {
    std::vector<TStepResult> all;
    for (int i = 1; i <= box.Count(); ++i) all.push_back(StepResult(*box.Get(i), i));
    return all;
}

TRunSummary Summary(TTestBox& box, bool completed, bool cancelled, int run) {
    TRunSummary s;
    s.Project = box.ProjectName().ToQString();
    s.Serial = box.NumerSeryjny().ToQString();
    s.Inspector = box.Sprawdzajacy().ToQString();
    s.Acceptor = box.Akceptujacy().ToQString();
    s.Started = ToQDateTime(box.StartTime()).toString(Qt::ISODate);
    s.Steps = box.Count();
    for (int i = 1; i <= box.Count(); ++i)
        if (!box.Get(i)->OK()) ++s.FailedSteps;
    // Cancelled wins over the others. Passed needs both a completed run and an OK box: a run that
    // stopped early with an OK box is Failed.
    s.Verdict = cancelled ? TVerdict::Cancelled : completed && box.OK() ? TVerdict::Passed : TVerdict::Failed;
    s.Run = run;
    s.CycleMs = box.CycleTime();
    return s;
}

const char* VerdictName(TVerdict verdict) {
    switch (verdict) {
    case TVerdict::Passed: return "PASS";
    case TVerdict::Failed: return "FAIL";
    case TVerdict::Cancelled: return "CANCELLED";
    }
    // Reached only for a value outside the three enumerators, which is reported as "FAIL".
    return "FAIL";
}

QString StepLine(const TStepResult& s) {
    // The index is right-aligned to width 3, and the two-argument arg fills %3 and %4. Step 7
    // gives "  7  PASS  type  title".
    QString line = QString("%1  %2  %3  %4").arg(s.Index, 3).arg(s.Passed ? "PASS" : "FAIL").arg(s.Type, s.Title);
    if (!s.Value.isEmpty()) line += "  value: " + s.Value;
    if (!s.Range.isEmpty()) line += "  range: " + s.Range;
    if (!s.Instrument.isEmpty()) line += "  instrument: " + s.Instrument;
    return line;
}

QString SummaryLine(const TRunSummary& s) {
    // The cycle time is shown in seconds with three decimals: 12345 ms shows as "12.345".
    return QString("%1  %2 of %3 steps failed  cycle %4 s")
        .arg(VerdictName(s.Verdict))
        .arg(s.FailedSteps)
        .arg(s.Steps)
        .arg(QString::number(s.CycleMs / 1000.0, 'f', 3));
}

QJsonObject StepJson(const TStepResult& s) {
    QJsonObject o{{"index", s.Index},          {"code", s.Code},   {"type", s.Type},
                  {"title", s.Title},          {"verdict", s.Passed ? "PASS" : "FAIL"}};
    // Absent rather than empty: the step has no such thing.
    if (!s.Value.isEmpty()) o["value"] = s.Value;
    if (!s.Range.isEmpty()) o["range"] = s.Range;
    if (!s.Instrument.isEmpty()) o["instrument"] = s.Instrument;
    return o;
}

QJsonObject RunJson(const TRunSummary& s, const std::vector<TStepResult>& steps) {
    QJsonArray list;
    // The steps appear in the order given, which is project order when they come from StepResults.
    for (const auto& step : steps) list.append(StepJson(step));
    return QJsonObject{{"project", s.Project},     {"serial", s.Serial},
                       {"inspector", s.Inspector}, {"acceptor", s.Acceptor},
                       {"started", s.Started},     {"run", s.Run},
                       {"verdict", VerdictName(s.Verdict)},
                       {"failed", s.FailedSteps},  {"cycle_ms", s.CycleMs},
                       {"steps", list}};
}

}  // namespace station
