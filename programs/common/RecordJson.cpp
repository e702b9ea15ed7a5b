// A result record to and from JSON, the form the station's queue keeps it in. Qt Core only: the
// reader is fuzzed on its own (fuzz/station).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "ResultRecord.h"

namespace station {

// Verdict and limits are written only when non-empty. RecordFromJson reads an absent key back as
// an empty text, so a record survives the round trip unchanged either way.
QByteArray RecordToJson(const TRecordData& r) {
    QJsonArray ms;
    for (const auto& m : r.Measurements) {
        // "S" marks a text value and "F" any other. Both are written as text under "value", and
        // the reader requires that.
        QJsonObject o{{"type", m.IsString ? "S" : "F"}, {"value", m.Value}, {"indicator", m.IndicatorId}};
        if (!m.Verdict.isEmpty()) o["verdict"] = m.Verdict;
        if (!m.LimitMin.isEmpty()) o["min"] = m.LimitMin;
        if (!m.LimitMax.isEmpty()) o["max"] = m.LimitMax;
        ms.append(o);
    }
    // Every key here is required by RecordFromJson with exactly this JSON type.
    QJsonObject o{{"run_id", r.RunId},
                        {"template_id", r.TemplateId},
                        {"report_number", r.ReportNumber},
                        {"hardware_version", r.HardwareVersion},
                        {"inspector_id", r.InspectorId},
                        {"supervisor_id", r.SupervisorId},
                        {"start_date", r.StartDate},
                        {"duration_in_sec", r.DurationInSec},
                        {"result", r.Result},
                        {"measurements", ms}};
    // Who tested what came later: a record without it reads as one queued by an older version.
    if (!r.StationName.isEmpty()) o["station"] = r.StationName;
    // Left out when empty; the reader then gives an empty text.
    if (!r.ProjectName.isEmpty()) o["project"] = r.ProjectName;
    if (!r.ProjectHash.isEmpty()) o["project_hash"] = r.ProjectHash;
    // Compact form puts the whole record on one line, with no spaces between tokens.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Stops at the first check that fails, returning nothing and the reason in error (when error is
// given). The order is: parse, object, the six texts, a non-empty run_id, start_date, duration,
// result, the identity keys, then each measurement.
std::optional<TRecordData> RecordFromJson(const QByteArray& json, QString* error) {
    auto fail = [error](const QString& why) -> std::optional<TRecordData> {
        if (error) *error = why;
        return std::nullopt;
    };
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    // The reason carries Qt's own parse error text.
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
    // The first text key missing or of another type is named. A record with run_id but no
    // template_id gives 'no text "template_id"'.
    for (const auto& t : texts) {
        if (!o.value(t.key).isString()) return fail(QString("no text \"%1\"").arg(t.key));
        *t.field = o.value(t.key).toString();
    }
    // run_id must not be empty: the queue's tables hold it UNIQUE and find records by it.
    if (r.RunId.isEmpty()) return fail("an empty \"run_id\"");
    if (!o.value("start_date").isDouble() || !std::isfinite(o.value("start_date").toDouble()))
        return fail("no number \"start_date\"");
    r.StartDate = o.value("start_date").toDouble();
    // A missing or non-number duration reads as -1 here, but the isDouble test refuses it first.
    // 12.5 fails the floor test. The bound of 1e9 keeps the cast to int in range, and 60 gives 60.
    const double duration = o.value("duration_in_sec").toDouble(-1);
    if (!o.value("duration_in_sec").isDouble() || duration != std::floor(duration) || duration < 0 || duration > 1e9)
        return fail("no whole number \"duration_in_sec\"");
    r.DurationInSec = static_cast<int>(duration);
    // Only a JSON true or false is taken. 1 or "true" are refused.
    if (!o.value("result").isBool()) return fail("no true/false \"result\"");
    r.Result = o.value("result").toBool();
    const struct {
        const char* key;
        QString* field;
    } identity[] = {{"station", &r.StationName}, {"project", &r.ProjectName}, {"project_hash", &r.ProjectHash}};
    // Each of these may be absent, which gives an empty text. If present it must be a string, so
    // "station": null is refused.
    for (const auto& t : identity) {
        const QJsonValue v = o.value(t.key);
        if (!v.isUndefined() && !v.isString()) return fail(QString("\"%1\" is not a text").arg(t.key));
        *t.field = v.toString();
    }
    if (!o.value("measurements").isArray()) return fail("no list \"measurements\"");
    for (const QJsonValue& v : o.value("measurements").toArray()) {
        // toObject on a value that is not an object gives an empty object. That lets type be read
        // before the isObject test, which still refuses such an entry.
        const QJsonObject m = v.toObject();
        const QString type = m.value("type").toString();
        if (!v.isObject() || (type != "F" && type != "S") || !m.value("value").isString() ||
            !m.value("indicator").isString())
            return fail("a measurement that is not {type: F|S, value, indicator}");
        // The verdict came later: a record queued by an older version has none.
        const QJsonValue verdict = m.value("verdict");
        // Built once and matched exactly, so "pass" is refused.
        static const QStringList kVerdicts{"PASS", "FAIL", "NOT RUN", "ERROR", "CANCELLED"};
        if (!verdict.isUndefined() && !(verdict.isString() && kVerdicts.contains(verdict.toString())))
            return fail("a measurement verdict that is not PASS, FAIL, NOT RUN, ERROR or CANCELLED");
        const QJsonValue min = m.value("min"), max = m.value("max");
        if ((!min.isUndefined() && !min.isString()) || (!max.isUndefined() && !max.isString()))
            return fail("a measurement limit that is not a text");
        // Same field order as the writer: text flag, value, indicator, verdict, min, max. Absent
        // keys give empty texts.
        r.Measurements.push_back({type == "S", m.value("value").toString(), m.value("indicator").toString(),
                                  verdict.toString(), min.toString(), max.toString()});
    }
    // The measurements keep the order of the JSON list.
    return r;
}

}  // namespace station
