#pragma once
// The result of one run of a test project: one row of `tests` and one row per measurement in
// `test_measurements`, written in one transaction under a key from the sequence tests_seq.
// Every step leaves a line in "tests.log".

#include <QPointer>
#include <vector>

#include "database/Common.h"
#include "database/DBTestMeasurement.h"
#include "platform/Database.h"
#include "platform/DateTime.h"

namespace lumora {

class ETestTemplateIdTooLong : public Exception { using Exception::Exception; };
class ETestTemplateIdInvalid : public Exception { using Exception::Exception; };
class EReportNumberTooLong : public Exception { using Exception::Exception; };
class EHardwareVersionTooLong : public Exception { using Exception::Exception; };
class EInspectorIdTooLong : public Exception { using Exception::Exception; };
class ESupervisorIdTooLong : public Exception { using Exception::Exception; };
class EDurationInSecTooLong : public Exception { using Exception::Exception; };
class EReportNumberEmpty : public Exception { using Exception::Exception; };
class EHardwareVersionEmpty : public Exception { using Exception::Exception; };
class EDurationInSecInvalid : public Exception { using Exception::Exception; };
class ETestTemplateIdEmpty : public Exception { using Exception::Exception; };

class TDBTest : public TComponent {
    Q_OBJECT
    Q_PROPERTY(lumora::TDatabase* Database READ Database WRITE SetDatabase)
public:
    explicit TDBTest(TComponent* AOwner = nullptr);
    ~TDBTest() override;

    TDatabase* Database() const { return FDatabase; }
    void SetDatabase(TDatabase* value);

    AnsiString TestId() const { return FTestId; }
    AnsiString TestTemplateId() const { return FTestTemplateId; }
    AnsiString ReportNumber() const { return FReportNumber; }
    AnsiString HardwareVersion() const { return FHardwareVersion; }
    AnsiString InspectorId() const { return FInspectorId; }
    AnsiString SupervisorId() const { return FSupervisorId; }
    // The run the record comes from (the host's unique id of it; at most 40 characters, empty:
    // none). Stored where the database has the column, so that a record sent twice is found.
    AnsiString RunId() const { return FRunId; }
    void SetRunId(const AnsiString& value);
    // Whether the database's tests table has the run id column (made by this version's schema).
    static bool HasRunIdColumn(TDatabase& db);
    // Who tested what: the station's name (at most 64 characters), the project file's name (at
    // most 255) and the hash of its content (at most 64: SHA-256 in hexadecimal). Stored where
    // the database has the columns (lumora-db upgrade adds them); empty: NULL.
    AnsiString StationName() const { return FStationName; }
    AnsiString ProjectName() const { return FProjectName; }
    AnsiString ProjectHash() const { return FProjectHash; }
    void SetStationName(const AnsiString& value);
    void SetProjectName(const AnsiString& value);
    void SetProjectHash(const AnsiString& value);
    TDateTime StartDate() const { return FStartDate; }
    int DurationInSec() const { return FDurationInSec; }
    bool Result() const { return FResult; }
    // Not owned: clearing the list or destroying the record leaves the measurements alive.
    std::vector<QPointer<TDBTestMeasurement>>& Measurements() { return FMeasurements; }

    void SetTestTemplateId(const AnsiString& value);  // an integer, at most 38 characters
    // Each at most its MaxLength (OperatorInput.h) characters.
    void SetReportNumber(const AnsiString& value);
    void SetHardwareVersion(const AnsiString& value);
    void SetInspectorId(const AnsiString& value);
    void SetSupervisorId(const AnsiString& value);
    void SetDurationInSec(int value);                 // at most 99999
    void SetStartDate(TDateTime value) { FStartDate = value; }
    void SetResult(bool value) { FResult = value; }

    void Validate();
    AnsiString TranslateResult(bool value) const { return value ? "T" : "F"; }
    // The INSERT of the `tests` row under the key, in the dialect's date form.
    AnsiString InsertSQL(const AnsiString& testId, const TSqlDialect& dialect) const;
    void Save();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TDatabase* FDatabase = nullptr;
    AnsiString FTestId;
    AnsiString FTestTemplateId;
    AnsiString FReportNumber;
    AnsiString FHardwareVersion;
    AnsiString FInspectorId;
    AnsiString FSupervisorId;
    AnsiString FRunId;
    AnsiString FStationName, FProjectName, FProjectHash;
    bool runIdColumn_ = false;     // found by Save
    bool identityColumns_ = false;  // likewise
    TDateTime FStartDate = 0;
    int FDurationInSec = 0;
    bool FResult = false;
    std::vector<QPointer<TDBTestMeasurement>> FMeasurements;
};

namespace DBTest {
void Register();
}

}  // namespace lumora
