/*
 * Checks and stores one test result. Each setter logs a notice, checks length or form, and on
 * failure logs a warning and throws its own exception, leaving the field unchanged. Save opens the
 * database and waits for a running transaction to end. It then finds out which optional columns
 * exist and, in one transaction, takes a key from tests_seq, inserts the tests row and one row per
 * measurement, and commits. Any failure rolls back and is raised again as ESequenceError or
 * EInsertError. A free notification clears FDatabase when that component is destroyed.
 */
#include "database/DBTest.h"

#include <memory>

#include "database/OperatorInput.h"
#include "database/SaveSupport.h"
#include "database/Schema.h"
#include "platform/Application.h"
#include "platform/Palette.h"

namespace lumora {

namespace {

// Notice of the call, then the length check with its warning and exception.
template <class ETooLong>
void SetLimited(AnsiString& field, const AnsiString& value, const char* setter, int limit, const AnsiString& suffix) {
    // The parenthesis is left open: the notice closes it, and on failure the suffix closes it with
    // the reason.
    const AnsiString call = AnsiString("TDBTest::") + setter + "(" + value;
    LogNotice(call + ")");
    if (value.Length() > limit) {
        LogWarning(call + suffix);
        throw ETooLong();
    }
    field = value;
}

}  // namespace

TDBTest::TDBTest(TComponent* AOwner) : TComponent(AOwner) { LogNotice("TDBTest::TDBTest()"); }

TDBTest::~TDBTest() { FMeasurements.clear(); }

// Registering the free notification makes Notification clear FDatabase when the database component
// is destroyed, so Save never uses a dangling pointer.
void TDBTest::SetDatabase(TDatabase* value) {
    if (value == FDatabase) return;
    if (FDatabase) RemoveFreeNotification(FDatabase);
    FDatabase = value;
    if (FDatabase) FreeNotification(FDatabase);
}

void TDBTest::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDatabase) FDatabase = nullptr;
}

void TDBTest::SetTestTemplateId(const AnsiString& value) {
    const AnsiString call = "TDBTest::SetTestTemplateId(" + value;
    LogNotice(call + ")");
    if (value.Length() > 38) {
        LogWarning(call + "): Identyfikator szablonu zbyt długi."_ansi);
        throw ETestTemplateIdTooLong();
    }
    // The key goes into the statement unquoted: only an integer may pass.
    if (!value.IsEmpty() && !IsIntegerText(value)) {
        LogWarning(call + "): Identyfikator szablonu nie jest liczbą całkowitą."_ansi);
        throw ETestTemplateIdInvalid();
    }
    FTestTemplateId = value;
}

void TDBTest::SetReportNumber(const AnsiString& value) {
    SetLimited<EReportNumberTooLong>(FReportNumber, value, "SetReportNumber", MaxLength(TOperatorField::Serial),
                                     "): Numer raportu zbyt długi."_ansi);
}

void TDBTest::SetHardwareVersion(const AnsiString& value) {
    SetLimited<EHardwareVersionTooLong>(FHardwareVersion, value, "SetHardwareVersion",
                                        MaxLength(TOperatorField::HardwareVersion), "): Numer wersji elektroniki zbyt długi."_ansi);
}

void TDBTest::SetInspectorId(const AnsiString& value) {
    SetLimited<EInspectorIdTooLong>(FInspectorId, value, "SetInspectorId", MaxLength(TOperatorField::Inspector),
                                    "): Numer pracownika testującego zbyt długi."_ansi);
}

void TDBTest::SetSupervisorId(const AnsiString& value) {
    SetLimited<ESupervisorIdTooLong>(FSupervisorId, value, "SetSupervisorId", MaxLength(TOperatorField::Acceptor),
                                     "): Numer pracownika nadzorującego zbyt długi."_ansi);
}

void TDBTest::SetDurationInSec(int value) {
    const AnsiString call = "TDBTest::SetDurationInSec(" + IntToStr(value);
    LogNotice(call + ")");
    // Negative values pass here; Validate rejects them before any save.
    if (value > 99999) {
        LogWarning(call + "): Czas trwania testu zbyt długi."_ansi);
        throw EDurationInSecTooLong();
    }
    FDurationInSec = value;
}

void TDBTest::SetRunId(const AnsiString& value) {
    // Unlike the setters above, this one and SetIdentity write nothing to the log.
    if (value.Length() > 40) throw EDatabaseError("The run id " + value + " is longer than 40 characters.");
    FRunId = value;
}

namespace {
void SetIdentity(AnsiString& field, const AnsiString& value, const char* what, int limit) {
    if (value.Length() > limit)
        throw EDatabaseError(AnsiString("The ") + what + " " + value + " is longer than " + IntToStr(limit) + " characters.");
    field = value;
}
}  // namespace

void TDBTest::SetStationName(const AnsiString& value) { SetIdentity(FStationName, value, "station name", 64); }
void TDBTest::SetProjectName(const AnsiString& value) { SetIdentity(FProjectName, value, "project name", 255); }
void TDBTest::SetProjectHash(const AnsiString& value) { SetIdentity(FProjectHash, value, "project hash", 64); }

bool TDBTest::HasRunIdColumn(TDatabase& db) { return HasColumns(db, "tests", "run_id"); }

// An empty inspector or supervisor id passes and is stored as NULL by SqlQuote.
void TDBTest::Validate() {
    LogNotice("TDBTest::Validate()");
    if (FReportNumber.IsEmpty()) {
        LogWarning("TDBTest::Validate(): Nie podano numeru raportu."_ansi);
        throw EReportNumberEmpty();
    }
    if (FHardwareVersion.IsEmpty()) {
        LogWarning("TDBTest::Validate(): Nie podano wersji elektroniki."_ansi);
        throw EHardwareVersionEmpty();
    }
    if (FDurationInSec < 0) {
        LogWarning("TDBTest::Validate(): Nie podano długości trwania testu."_ansi);
        throw EDurationInSecInvalid();
    }
    if (FTestTemplateId.IsEmpty()) {
        LogWarning("TDBTest::Validate(): Nie podano identyfikatora szablonu."_ansi);
        throw ETestTemplateIdEmpty();
    }
}

// testId and FTestTemplateId go in unquoted, which is why both are held to integer text. Both
// flags stay false until Save sets them, so a call made before Save leaves out the later columns.
// Example with a run id and no identity: "... result, run_id)  VALUES (7, 3, 'R1', ..., 'T',
// 'abc')".
AnsiString TDBTest::InsertSQL(const AnsiString& testId, const TSqlDialect& dialect) const {
    AnsiString sql = "INSERT INTO tests (test_id, test_template_id, report_number, hardware_version, inspector_id, ";
    sql += "supervisor_id, start_date, duration_in_sec, result";
    // The columns that came later go in only where the database has them and the record a value.
    const bool runId = runIdColumn_ && !FRunId.IsEmpty();
    const bool identity =
        identityColumns_ && !(FStationName.IsEmpty() && FProjectName.IsEmpty() && FProjectHash.IsEmpty());
    if (runId) sql += ", run_id";
    sql += identity ? ", station_name, project_name, project_hash) " : ") ";
    sql += " VALUES ";
    sql += "(" + testId + ", " + FTestTemplateId + ", " + SqlQuote(FReportNumber) + ", " +
           SqlQuote(FHardwareVersion) + ", " + SqlQuote(FInspectorId) + ", " + SqlQuote(FSupervisorId) + ", " +
           dialect.DateTimeLiteral(FStartDate) + ", " + IntToStr(FDurationInSec) + ", " +
           SqlQuote(TranslateResult(FResult));
    if (runId) sql += ", " + SqlQuote(FRunId);
    if (identity) sql += ", " + SqlQuote(FStationName) + ", " + SqlQuote(FProjectName) + ", " + SqlQuote(FProjectHash);
    return sql + ")";
}

void TDBTest::Save() {
    // Keeps "tests.log" open across the many statement lines of this save.
    TTestsLogScope log;
    LogNotice("TDBTest::Save()");
    if (!FDatabase) {
        LogWarning("TDBTest::Save(): Nie przypisano bazy danych."_ansi);
        throw EInsertError("No database assigned.");
    }
    // Runs before the database is touched, so an incomplete record fails without contacting the
    // server.
    Validate();

    // The query is parented to this record, but the unique_ptr deletes it on every exit path, and
    // each failure path does so explicitly before throwing.
    std::unique_ptr<TQuery> query(new TQuery(this));
    query->SetDatabaseName(FDatabase->DatabaseName());
    QPointer<TDatabase> db;
    // A server that cannot be reached fails here, before any transaction.
    try {
        db = query->OpenDatabase();
    } catch (const std::exception& e) {
        const AnsiString message = ExceptionMessage(e);
        query.reset();
        LogError("TDBTest::Save(): Nie można było rozpocząć transakcji.\n"_ansi + message);
        throw EInsertError(message);
    }

    // Waits at most 6 × 500 ms = 3 s for a transaction already running on the connection to end.
    for (int i = 0; i < 6 && db && db->InTransaction(); ++i) WaitFor(500);
    if (!db || db->InTransaction()) {
        query.reset();
        LogWarning("TDBTest::Save(): Nie można było rozpocząć transakcji."_ansi);
        throw EInsertError("Could not start transaction.");
    }

    // Measurements with their own verdicts go into a database made before that column existed
    // as they always did: the verdict is left out (a step that did not run keeps no value).
    // Likewise the limits, and the record's run id and identity.
    bool verdicts = false, limits = false;
    // A destroyed measurement reads as null here and is only skipped; the insert loop below
    // refuses it.
    for (TDBTestMeasurement* m : FMeasurements) {
        verdicts = verdicts || (m && !m->Verdict().IsEmpty());
        limits = limits || (m && !(m->LimitMin().IsEmpty() && m->LimitMax().IsEmpty()));
    }
    try {
        EnsureSchema(*db);
        // The column is only looked for when there is a run id to store.
        runIdColumn_ = !FRunId.IsEmpty() && HasRunIdColumn(*db);
        identityColumns_ = !(FStationName.IsEmpty() && FProjectName.IsEmpty() && FProjectHash.IsEmpty());
        if (identityColumns_ && !HasColumns(*db, "tests", "station_name, project_name, project_hash")) {
            identityColumns_ = false;
            LogWarning("TDBTest::Save(): Tabela tests nie ma kolumn station_name, project_name, project_hash."_ansi);
        }
        if (verdicts && !HasColumns(*db, "test_measurements", "verdict")) {
            verdicts = false;
            LogWarning("TDBTest::Save(): Tabela test_measurements nie ma kolumny verdict."_ansi);
        }
        // Limits are dropped without a warning when the columns are missing, unlike verdicts and
        // identity.
        limits = limits && HasColumns(*db, "test_measurements", "limit_min, limit_max");
        // Started inside the try, so a refused transaction is reported like a failed open.
        db->StartTransaction();
    } catch (const std::exception& e) {
        const AnsiString message = ExceptionMessage(e);
        query.reset();
        LogError("TDBTest::Save(): Nie można było rozpocząć transakcji.\n"_ansi + message);
        throw EInsertError(message);
    }
    LogNotice("TDBTest::Save(): Rozpoczęcie transakcji."_ansi);

    const TSqlDialect& dialect = db->Dialect();
    try {
        query->SetSQL(dialect.NextValueSQL("tests_seq", "seq_value"));
        LogNotice("TDBTest::Save(): Zapytanie: " + query->SQL());
        query->Open();
        FTestId = query->FieldByName("seq_value").AsString();
        query->Close();
        // The key is used unquoted in every later statement, so anything but integer text aborts
        // here.
        if (!IsIntegerText(FTestId)) throw EDatabaseError("The sequence tests_seq gave no key.");
        LogNotice("TDBTest::Save(): Odpowiedź: "_ansi + FTestId);
    } catch (const std::exception& e) {
        const AnsiString message = ExceptionMessage(e);
        RollbackQuietly(db);
        query.reset();
        LogError("TDBTest::Save(): Rollback. Błąd sekwencji.\n"_ansi + message);
        throw ESequenceError(message);
    }

    try {
        query->SetSQL(InsertSQL(FTestId, dialect));
        LogNotice("TDBTest::Save(): Zapytanie: " + query->SQL());
        query->ExecSQL();
    } catch (const std::exception& e) {
        const AnsiString message = ExceptionMessage(e);
        RollbackQuietly(db);
        query.reset();
        LogError("TDBTest::Save(): Rollback. Bład przy wykładaniu rekordu do bazy.\n"_ansi + message);
        throw EInsertError(message);
    }

    try {
        for (std::size_t i = 0; i < FMeasurements.size(); ++i) {
            // Rows are numbered from 1 in list order. A measurement that no longer exists aborts
            // the whole save instead of leaving a gap in the numbering.
            const int no = static_cast<int>(i) + 1;
            TDBTestMeasurement* m = FMeasurements[i];
            if (!m) throw EDatabaseError("Measurement " + IntToStr(no) + " no longer exists.");
            query->SetSQL(m->SaveSQL(FTestId, no, verdicts, limits));
            LogNotice("TDBTest::Save(): Zapytanie: " + query->SQL());
            query->ExecSQL();
        }
        // A commit the server refuses ends like a failed insert: nothing stays.
        db->Commit();
    } catch (const std::exception& e) {
        const AnsiString message = ExceptionMessage(e);
        RollbackQuietly(db);
        query.reset();
        LogError("TDBTest::Save(): Rollback. Błąd przy wkładaniu rekordów pomiarów do bazy.\n"_ansi + message);
        throw EInsertError(message);
    }

    // Reached only after a successful commit; every failure path has already rolled back and
    // thrown.
    query->CloseDatabase(db);
    LogNotice("TDBTest::Save(): Commit transakcji. Wstawiono rekordy testu dla wyrobu "_ansi + FReportNumber + ".");
    query.reset();
}

namespace DBTest {
// Makes the component class available for placement under the named palette page.
void Register() { RegisterComponents<TDBTest>("Quorvel"); }
}  // namespace DBTest

}  // namespace lumora
