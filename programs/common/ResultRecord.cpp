/*
 * Turns a finished run of the sequencer into a plain TRecordData and moves such records into the
 * result database. RecordOf copies the box's fields and builds each step's measurement; SaveRecord
 * rebuilds library TDBTest objects from that data, validates them, then opens the database and
 * saves. Every failure leaves as TStoreError, marked permanent when the record's own fields refuse
 * it and transient when the database does, with Why supplying the text. RecordStored and
 * CheckRecordDatabase only read: they let a sender skip records already saved and tell a bad URL,
 * an unreachable server and a missing schema apart.
 */
#include "ResultRecord.h"

#include <QFileInfo>
#include <QUuid>
#include <cxxabi.h>
#include <cstdlib>
#include <lumora/database/Common.h>
#include <lumora/database/DBTest.h>
#include <lumora/database/DBTestMeasurement.h>
#include <lumora/database/DBTestTemplate.h>
#include <lumora/database/Schema.h>
#include <lumora/platform/Database.h>
#include <lumora/platform/DateTime.h>
#include <lumora/testing/Test.h>
#include <lumora/testing/TestBox.h>
#include <memory>
#include <typeinfo>

#include "DbUrl.h"

using namespace lumora;

namespace station {

namespace {
AnsiString A(const QString& s) { return AnsiString::FromQString(s); }

// A database exception's message, or its class when it has none (the record's own refusals
// carry only their class: "EReportNumberEmpty").
std::string Why(const std::exception& e) {
    // A library Exception with a message gives that message; one without falls through to its
    // class name, because its what() is not consulted.
    if (const auto* le = dynamic_cast<const Exception*>(&e); le && !le->Message().IsEmpty())
        return le->Message().ToUtf8();
    // Any other exception gives its what() when that is not empty.
    if (!dynamic_cast<const Exception*>(&e) && *e.what()) return e.what();
    int status = 0;
    // The mangled type name is demangled; when that fails, the raw name is kept, and free releases
    // the buffer the demangler allocated.
    char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    std::string text = status == 0 && name ? name : typeid(e).name();
    std::free(name);
    // Only the part after the last "::" is kept: "lumora::EReportNumberEmpty" becomes
    // "EReportNumberEmpty".
    if (const auto colon = text.rfind("::"); colon != std::string::npos) text.erase(0, colon + 2);
    return text;
}
}  // namespace

// A random UUID without braces, so each run gets its own key.
QString NewRunId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

TRecordData RecordOf(TTestBox& box, const QString& runId, const QString& stationName) {
    TRecordData r;
    r.RunId = runId;
    r.StationName = stationName;
    r.ProjectName = QFileInfo(box.ProjectFile().ToQString()).fileName();
    r.ProjectHash = box.ProjectHash().ToQString();
    // The fields as TTestBox::CreateOracleTest fills them.
    r.TemplateId = QString::number(box.OracleTemplateNr());
    r.ReportNumber = box.NumerSeryjny().ToQString();
    r.HardwareVersion = box.OracleWersja().ToQString();
    // Inspector and supervisor are recorded only when the project prompts for them; otherwise they
    // stay empty.
    r.InspectorId = box.PromptSPR() ? box.Sprawdzajacy().ToQString() : QString();
    r.SupervisorId = box.PromptACK() ? box.Akceptujacy().ToQString() : QString();
    r.StartDate = box.StartTime();
    // CycleTime is in milliseconds, and integer division truncates: 12999 ms is stored as 12 s.
    r.DurationInSec = box.CycleTime() / 1000;
    r.Result = box.OK();
    // Steps are numbered from 1 to Count; a step whose CreateMeasurement gives null adds no
    // measurement.
    for (int i = 1; i <= box.Count(); ++i) {
        std::unique_ptr<TDBTestMeasurement> m = box.CreateMeasurement(box.Get(i));
        if (!m) continue;
        TMeasurementData d;
        d.IsString = m->ValueType() == rvtString;
        // The value is kept as text in the form its type says, so it can go through the JSON queue
        // unchanged.
        d.Value = (d.IsString ? m->ValueString() : m->ValueFloat()).ToQString();
        d.IndicatorId = m->IndicatorId().ToQString();
        d.Verdict = m->Verdict().ToQString();
        d.LimitMin = m->LimitMin().ToQString();
        d.LimitMax = m->LimitMax().ToQString();
        r.Measurements.push_back(d);
    }
    return r;
}

void SaveRecord(const TRecordData& r, TDatabase& db) {
    // The measurement objects must outlive the record that points at them.
    std::vector<std::unique_ptr<TDBTestMeasurement>> owned;
    // Declared after owned, so it is destroyed before the measurements its list points at.
    TDBTest record;
    // What the record's own fields refuse, no database will ever take.
    try {
        record.SetTestTemplateId(A(r.TemplateId));
        record.SetReportNumber(A(r.ReportNumber));
        record.SetHardwareVersion(A(r.HardwareVersion));
        record.SetInspectorId(A(r.InspectorId));
        record.SetSupervisorId(A(r.SupervisorId));
        record.SetStartDate(r.StartDate);
        record.SetDurationInSec(r.DurationInSec);
        record.SetRunId(A(r.RunId));
        record.SetStationName(A(r.StationName));
        record.SetProjectName(A(r.ProjectName));
        record.SetProjectHash(A(r.ProjectHash));
        for (const auto& m : r.Measurements) {
            owned.push_back(std::make_unique<TDBTestMeasurement>());
            TDBTestMeasurement& dm = *owned.back();
            dm.SetValueType(m.IsString ? rvtString : rvtFloat);
            dm.SetIndicatorId(A(m.IndicatorId));
            dm.SetVerdict(A(m.Verdict));
            if (!m.IsString) dm.SetLimits(A(m.LimitMin), A(m.LimitMax));
            // A NOT RUN measurement gets its verdict and, for a number, its limits, but no value.
            if (m.Verdict == TDBTestMeasurement::NotRun)
                ;  // no value: the statement writes none
            else if (m.IsString)
                dm.SetValueString(A(m.Value));
            else
                dm.SetValueFloat(A(m.Value));
            record.Measurements().push_back(&dm);
        }
        record.SetResult(r.Result);
        // Validate is inside the first try, so what it refuses is permanent too.
        record.Validate();
    } catch (const std::exception& e) {
        // The permanent flag tells the sender to move the record to the refused table instead of
        // retrying it.
        throw TStoreError("the record cannot be stored: " + Why(e), true);
    }
    try {
        // Anything failing from here on, including the connection, is transient: the sender
        // retries after its pause.
        if (!db.Connected()) db.Open();
        EnsureSchema(db);
        record.SetDatabase(&db);
        record.Save();
    } catch (const std::exception& e) {
        throw TStoreError(Why(e));
    }
}

int RegisterTemplate(TTestBox& box, TDatabase& db) {
    // The template's own fields come from the project's general keys: a refusal names the key.
    struct TKeyOf {
        const std::type_info& type;
        const char* key;
        const char* problem;
    };
    // The caught exception's exact dynamic type is compared, so only these six classes are named
    // by key.
    static const TKeyOf kKeys[] = {
        {typeid(EDocumentationNumberEmpty), "OracleNrDok", "is empty"},
        {typeid(EDocumentationNumberTooLong), "OracleNrDok", "is longer than 20 characters"},
        {typeid(ECircuitBoardNameEmpty), "OraclePCBName", "is empty"},
        {typeid(ECircuitBoardNameTooLong), "OraclePCBName", "is longer than 10 characters"},
        {typeid(EDeviceNameEmpty), "OracleDeviceName", "is empty"},
        {typeid(EDeviceNameTooLong), "OracleDeviceName", "is longer than 255 characters"},
    };
    TDBTestTemplate record;
    try {
        if (!db.Connected()) db.Open();
        EnsureSchema(db);
        record.SetDatabase(&db);
        // The catch that follows rethrows this permanent error unchanged, so the generic handler
        // does not wrap it again.
        if (!box.CreateOracleTemplate(&record)) throw TStoreError("the project has no steps to register", true);
    } catch (const TStoreError&) {
        throw;
    } catch (const std::exception& e) {
        for (const TKeyOf& k : kKeys)
            if (typeid(e) == k.type)
                throw TStoreError(std::string("the project's key ") + k.key + " (in [General]) " + k.problem +
                                      ": the template cannot be registered",
                                  true);
        // Errors from the database side stay transient; every other exception is taken as a step
        // definition the template refuses.
        if (dynamic_cast<const EDatabaseError*>(&e) || dynamic_cast<const EInsertError*>(&e) ||
            dynamic_cast<const ESequenceError*>(&e))
            throw TStoreError(Why(e));
        // A step's definition the template record refuses (a description too long, ...).
        throw TStoreError("the template cannot be registered: " + Why(e), true);
    }
    // A missing or non-numeric id reads as 0 and fails as transient.
    const int number = record.TestTemplateId().ToIntDef(0);
    if (number <= 0) throw TStoreError("the database gave the template no number");
    if (!box.WriteTemplateNr(number))
        throw TStoreError(QString("template %1 is registered, but the project file %2 could not be written (%3): "
                                  "set OracleTemplateNr=%1 in its [General] section by hand")
                              .arg(number)
                              .arg(box.ProjectFile().ToQString(), box.LastFileError().ToQString())
                              .toStdString(),
                          true);
    return number;
}

bool RecordStored(const TRecordData& r, TDatabase& db) {
    try {
        if (!db.Connected()) db.Open();
        EnsureSchema(db);
        TQuery q;
        q.SetDatabaseName(db.DatabaseName());
        // By the run's id where the database keeps it; else by what the record says (two runs of
        // one serial within a second would look alike there).
        if (!r.RunId.isEmpty() && TDBTest::HasRunIdColumn(db))
            q.SetSQL("SELECT count(*) AS n FROM tests WHERE run_id = " + SqlQuote(A(r.RunId)));
        else
            q.SetSQL("SELECT count(*) AS n FROM tests WHERE report_number = " + SqlQuote(A(r.ReportNumber)) +
                     " AND test_template_id = " + IntToStr(r.TemplateId.toInt()) +
                     " AND start_date = " + db.Dialect().DateTimeLiteral(r.StartDate));
        q.Open();
        // Any count above zero, one row or duplicates, means stored.
        const bool found = q.FieldByName("n").AsInteger() > 0;
        q.Close();
        return found;
    } catch (const std::exception& e) {
        // Every lookup failure is transient: the sender handles it like a failed save and checks
        // the database again.
        throw TStoreError(Why(e));
    }
}

// The first stage that fails chooses the state: failing to open is BadUrl when no driver name was
// set and Unreachable otherwise; a schema error is Unreachable; a reported gap is NoSchema.
TDatabaseCheck CheckRecordDatabase(TDatabase& db, const QString& url) {
    const QString where = "database " + RedactedUrl(url) + ": ";
    // A server's complaint can run over several lines (the statement, a pointer to it): the first
    // says what is wrong.
    const auto first = [](const std::string& text) {
        // "relation missing\nLINE 1: ..." becomes "relation missing", then goes through
        // RedactedUrl like the URL itself.
        return RedactedUrl(QString::fromStdString(text).section('\n', 0, 0).trimmed());
    };
    try {
        if (!db.Connected()) db.Open();
    } catch (const std::exception& e) {
        return {db.DriverName().IsEmpty() ? TDatabaseState::BadUrl : TDatabaseState::Unreachable,
                where + first(Why(e))};
    }
    try {
        EnsureSchema(db);
    } catch (const std::exception& e) {
        // SQLite opens any file and finds out at the first statement that it is no database.
        return {TDatabaseState::Unreachable, where + first(Why(e))};
    }
    // RecordSchemaProblem gives an empty string when nothing is missing.
    const AnsiString missing = RecordSchemaProblem(db);
    if (!missing.IsEmpty())
        return {TDatabaseState::NoSchema, where + "the result tables are not there (" + first(missing.ToUtf8()) +
                                              "): run lumora-db init " + RedactedUrl(url)};
    return {TDatabaseState::Ready, QString()};
}

}  // namespace station
