#pragma once
// The result-database record of one run, as a value of its own: taken from the sequencer when
// the run ends, it outlives the project and the run (a station queues it until the database is
// back), goes to and from JSON for that queue, and is saved through the library's TDBTest.

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

#include "StationName.h"

namespace lumora {
class TDatabase;
class TTestBox;
}  // namespace lumora

namespace station {

struct TMeasurementData {
    bool IsString = false;
    QString Value;  // the float's text or the string
    QString IndicatorId;
    QString Verdict = {};  // "PASS", "FAIL", "NOT RUN" (no value, no identity); empty in older records
    QString LimitMin = {}, LimitMax = {};  // a numeric value's limits; empty: none (and in older records)
    bool operator==(const TMeasurementData&) const = default;
};

struct TRecordData {
    QString RunId;  // unique per run: the local queue's key
    QString TemplateId, ReportNumber, HardwareVersion, InspectorId, SupervisorId;
    double StartDate = 0;  // days since 1899-12-30
    int DurationInSec = 0;
    bool Result = false;
    std::vector<TMeasurementData> Measurements;
    // Who tested what: the station, the project file's name and its content's SHA-256 (empty in
    // records queued by an older version).
    QString StationName = {}, ProjectName = {}, ProjectHash = {};
    bool operator==(const TRecordData&) const = default;
};



// A failure to store a record: what went wrong, in words (the database's message or the field
// the record refused). Permanent when the record itself can never go in (a field too long, a
// value the record does not take), whatever the database's state.
class TStoreError : public std::runtime_error {
public:
    explicit TStoreError(const std::string& what, bool permanent = false) : std::runtime_error(what), permanent_(permanent) {}
    bool Permanent() const { return permanent_; }

private:
    bool permanent_;
};

// The record of the run that just ended, as the sequencer would save it, from the station named.
TRecordData RecordOf(lumora::TTestBox& box, const QString& runId, const QString& stationName);
QString NewRunId();

QByteArray RecordToJson(const TRecordData& record);
// Nothing, with the reason in `error`, for anything that is not a record written by RecordToJson.
std::optional<TRecordData> RecordFromJson(const QByteArray& json, QString* error = nullptr);

// Opens `db` when needed (a new SQLite file gets the schema) and saves the record in one
// transaction; throws TStoreError, leaving nothing of the record in the database.
void SaveRecord(const TRecordData& record, lumora::TDatabase& db);
// Where a record stands with a result database before one is saved.
enum class TDatabaseState {
    Unchecked,    // not looked at yet
    Ready,        // connected, with the tables and the sequence a record writes
    BadUrl,       // the URL names no database the station can use
    Unreachable,  // the server does not answer, or the file is not a database
    NoSchema,     // connected, but the result tables are not there
};
struct TDatabaseCheck {
    TDatabaseState State = TDatabaseState::Unchecked;
    QString Reason;  // "database URL: why" (the password hidden); empty when ready
};
// Opens `db` when needed (a new SQLite file gets the schema, as a save would give it) and looks
// for what a record needs without writing anything. A missing schema's reason ends with
// "run lumora-db init URL".
TDatabaseCheck CheckRecordDatabase(lumora::TDatabase& db, const QString& url);
// Registers the loaded project's template and its measurement definitions (one per step) in the
// database, in one transaction, and writes the new number into the project and its file
// (OracleTemplateNr, the file's other keys unchanged). Returns the number; throws TStoreError
// naming the project key a refusal comes from (permanent), or the database's complaint.
int RegisterTemplate(lumora::TTestBox& box, lumora::TDatabase& db);
// Whether the database holds the record already (its run id; in a database without that column,
// the same report number, template and start, to the second): a record whose save went through
// but was not noted as sent is not sent again.
bool RecordStored(const TRecordData& record, lumora::TDatabase& db);

}  // namespace station
