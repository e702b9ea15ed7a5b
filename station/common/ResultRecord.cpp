/*
 * Builds a result record from a finished test box, converts it to compact JSON and back with
 * strict checks, and writes it to or looks it up in the result database. RecordOf reads the box
 * and every step's database measurement. RecordToJson writes exactly the keys and types that
 * RecordFromJson demands, so a queued record read back gives the same fields. SaveRecord and
 * RecordStored open the connection when it is closed, make sure the schema exists, and turn any
 * std::exception into a TStoreError that carries Why's text.
 */
#include "ResultRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <cxxabi.h>
#include <cmath>
#include <cstdlib>
#include <lumora/database/Common.h>
#include <lumora/database/DBTest.h>
#include <lumora/database/DBTestMeasurement.h>
#include <lumora/database/Schema.h>
#include <lumora/platform/Database.h>
#include <lumora/platform/DateTime.h>
#include <lumora/testing/Test.h>
#include <lumora/testing/TestBox.h>
#include <memory>
#include <typeinfo>

using namespace lumora;

namespace station {

namespace {
// Converts a QString to the AnsiString that the database setters take.
AnsiString A(const QString& s) { return AnsiString::FromQString(s); }

// A database exception's message, or its class when it has none (the record's own refusals
// carry only their class: "EReportNumberEmpty").
std::string Why(const std::exception& e) {
    if (const auto* le = dynamic_cast<const Exception*>(&e); le && !le->Message().IsEmpty())
        return le->Message().ToUtf8();
    // A lumora Exception with an empty message skips what() and falls through to its class name,
    // as do other exceptions with an empty what().
    if (!dynamic_cast<const Exception*>(&e) && *e.what()) return e.what();
    int status = 0;
    // __cxa_demangle allocates with malloc, so the name is released with std::free. When
    // demangling fails (status not 0), the mangled name is used as it is.
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : typeid(e).name();
    std::free(name);
    // Only the last name segment is kept: "ns::EFoo" becomes "EFoo". A name with no "::" stays
    // whole.
    if (const auto colon = text.rfind("::"); colon != std::string::npos) text.erase(0, colon + 2);
    return text;
}
}  // namespace

// A random UUID written without braces, 36 characters in the 8-4-4-4-12 pattern.
QString NewRunId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

TRecordData RecordOf(TTestBox& box, const QString& runId) {
    TRecordData r;
    r.RunId = runId;
    // The fields as TTestBox::CreateOracleTest fills them.
    r.TemplateId = QString::number(box.OracleTemplateNr());
    r.ReportNumber = box.NumerSeryjny().ToQString();
    r.HardwareVersion = box.OracleWersja().ToQString();
    // The inspector and supervisor ids stay empty unless the box prompts for them.
    r.InspectorId = box.PromptSPR() ? box.Sprawdzajacy().ToQString() : QString();
    r.SupervisorId = box.PromptACK() ? box.Akceptujacy().ToQString() : QString();
    r.StartDate = box.StartTime();
    // CycleTime is in milliseconds and integer division truncates it: 12999 ms gives 12 s.
    r.DurationInSec = box.CycleTime() / 1000;
    r.Result = box.OK();
    // Steps are numbered from 1 to Count. A step whose CreateOracleTest returns null adds no
    // measurement, so a record can hold fewer measurements than the box has steps.
    for (int i = 1; i <= box.Count(); ++i) {
        std::unique_ptr<TDBTestMeasurement> m = box.Get(i)->CreateOracleTest();
        if (!m) continue;
        TMeasurementData d;
        d.IsString = m->ValueType() == rvtString;
        // The value is kept as text for both kinds; a float goes through its AnsiString form.
        d.Value = (d.IsString ? m->ValueString() : m->ValueFloat()).ToQString();
        d.IndicatorId = m->IndicatorId().ToQString();
        r.Measurements.push_back(d);
    }
    return r;
}

QByteArray RecordToJson(const TRecordData& r) {
    QJsonArray ms;
    for (const auto& m : r.Measurements)
        ms.append(QJsonObject{{"type", m.IsString ? "S" : "F"}, {"value", m.Value}, {"indicator", m.IndicatorId}});
    const QJsonObject o{{"run_id", r.RunId},
                        {"template_id", r.TemplateId},
                        {"report_number", r.ReportNumber},
                        {"hardware_version", r.HardwareVersion},
                        {"inspector_id", r.InspectorId},
                        {"supervisor_id", r.SupervisorId},
                        {"start_date", r.StartDate},
                        {"duration_in_sec", r.DurationInSec},
                        {"result", r.Result},
                        {"measurements", ms}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// On any failure this returns nullopt and, when `error` is not null, puts the reason there. The
// first check that fails decides the reason.
std::optional<TRecordData> RecordFromJson(const QByteArray& json, QString* error) {
    auto fail = [error](const QString& why) -> std::optional<TRecordData> {
        if (error) *error = why;
        return std::nullopt;
    };
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError) return fail("not JSON: " + pe.errorString());
    if (!doc.isObject()) return fail("not a JSON object");
    const QJsonObject o = doc.object();
    TRecordData r;
    // Every field must be there with its type: a record missing one was not written by us.
    const struct {
        const char* key;
        QString* field;
    } texts[] = {{"run_id", &r.RunId},
                 {"template_id", &r.TemplateId},
                 {"report_number", &r.ReportNumber},
                 {"hardware_version", &r.HardwareVersion},
                 {"inspector_id", &r.InspectorId},
                 {"supervisor_id", &r.SupervisorId}};
    for (const auto& t : texts) {
        if (!o.value(t.key).isString()) return fail(QString("no text \"%1\"").arg(t.key));
        *t.field = o.value(t.key).toString();
    }
    // The run id is the key a queued record is stored and removed under, so it must not be empty.
    if (r.RunId.isEmpty()) return fail("an empty \"run_id\"");
    // NaN and infinities are refused, as is a start date that is missing or not a number.
    if (!o.value("start_date").isDouble() || !std::isfinite(o.value("start_date").toDouble()))
        return fail("no number \"start_date\"");
    r.StartDate = o.value("start_date").toDouble();
    // A missing key defaults to -1, which the range test below refuses anyway. The 0 to 1e9 bound
    // keeps the cast to int in range: 12.5 and 2e9 are both refused, 12 is taken.
    const double duration = o.value("duration_in_sec").toDouble(-1);
    if (!o.value("duration_in_sec").isDouble() || duration != std::floor(duration) || duration < 0 || duration > 1e9)
        return fail("no whole number \"duration_in_sec\"");
    r.DurationInSec = static_cast<int>(duration);
    if (!o.value("result").isBool()) return fail("no true/false \"result\"");
    r.Result = o.value("result").toBool();
    if (!o.value("measurements").isArray()) return fail("no list \"measurements\"");
    for (const QJsonValue& v : o.value("measurements").toArray()) {
        // toObject gives an empty object for a non-object, so the isObject test below is what
        // refuses a non-object entry.
        const QJsonObject m = v.toObject();
        const QString type = m.value("type").toString();
        if (!v.isObject() || (type != "F" && type != "S") || !m.value("value").isString() ||
            !m.value("indicator").isString())
            return fail("a measurement that is not {type: F|S, value, indicator}");
        r.Measurements.push_back({type == "S", m.value("value").toString(), m.value("indicator").toString()});
    }
    return r;
}

void SaveRecord(const TRecordData& r, TDatabase& db) {
    // The measurement objects must outlive the record that points at them.
    std::vector<std::unique_ptr<TDBTestMeasurement>> owned;
    try {
        // The connection is opened only when closed, so repeated saves reuse one connection.
        if (!db.Connected()) db.Open();
        EnsureSchema(db);
        TDBTest record;
        record.SetDatabase(&db);
        record.SetTestTemplateId(A(r.TemplateId));
        record.SetReportNumber(A(r.ReportNumber));
        record.SetHardwareVersion(A(r.HardwareVersion));
        record.SetInspectorId(A(r.InspectorId));
        record.SetSupervisorId(A(r.SupervisorId));
        record.SetStartDate(r.StartDate);
        record.SetDurationInSec(r.DurationInSec);
        for (const auto& m : r.Measurements) {
            owned.push_back(std::make_unique<TDBTestMeasurement>());
            TDBTestMeasurement& dm = *owned.back();
            dm.SetValueType(m.IsString ? rvtString : rvtFloat);
            dm.SetIndicatorId(A(m.IndicatorId));
            if (m.IsString)
                dm.SetValueString(A(m.Value));
            else
                dm.SetValueFloat(A(m.Value));
            // The record keeps raw pointers; `owned` is declared outside the try block, so these
            // objects outlive `record`, which is destroyed when the try block ends.
            record.Measurements().push_back(&dm);
        }
        record.SetResult(r.Result);
        record.Save();
    } catch (const std::exception& e) {
        // Every std::exception, including the record's own refusals during Save, comes out as
        // TStoreError. Exceptions not derived from std::exception pass through unchanged.
        throw TStoreError(Why(e));
    }
}

// Finds a saved test by report number, template id and start date together. The run id takes no
// part in the lookup.
bool RecordStored(const TRecordData& r, TDatabase& db) {
    try {
        if (!db.Connected()) db.Open();
        EnsureSchema(db);
        TQuery q;
        q.SetDatabaseName(db.DatabaseName());
        q.SetSQL("SELECT count(*) AS n FROM tests WHERE report_number = " + SqlQuote(A(r.ReportNumber)) +
                 " AND test_template_id = " + IntToStr(r.TemplateId.toInt()) +
                 " AND start_date = " + db.Dialect().DateTimeLiteral(r.StartDate));
        q.Open();
        // Any matching row counts: one or several give true.
        const bool found = q.FieldByName("n").AsInteger() > 0;
        q.Close();
        return found;
    } catch (const std::exception& e) {
        throw TStoreError(Why(e));
    }
}

}  // namespace station
