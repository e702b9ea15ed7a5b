/*
 * Writes a test template and its measurement definitions to the database in one transaction. The
 * setters bound each text field, and Validate requires the three identifying fields. Save opens
 * the connection, creates the schema on an empty SQLite database, and draws the key from
 * test_templates_seq. It then inserts the template row, followed by one row per definition
 * numbered from 1 in list order. A failure once the transaction has started rolls back and
 * surfaces as EInsertError or ESequenceError. The Database property is watched through free
 * notification, so a destroyed database clears the pointer instead of leaving it dangling.
 */
#include "database/DBTestTemplate.h"

#include <memory>

#include "database/SaveSupport.h"
#include "database/Schema.h"
#include "platform/Application.h"
#include "platform/Palette.h"

namespace lumora {

TDBTestTemplate::TDBTestTemplate(TComponent* AOwner) : TComponent(AOwner) {}

TDBTestTemplate::~TDBTestTemplate() { FMeasurements.clear(); }

void TDBTestTemplate::SetDatabase(TDatabase* value) {
    // Returning early on the same pointer keeps the notification registered only once. The old
    // database is unregistered before the new one is registered, so only the current database can
    // clear FDatabase.
    if (value == FDatabase) return;
    if (FDatabase) RemoveFreeNotification(FDatabase);
    FDatabase = value;
    if (FDatabase) FreeNotification(FDatabase);
}

void TDBTestTemplate::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // After the watched database is destroyed, Save reports that no database is assigned instead
    // of using a dead pointer.
    if (Operation == opRemove && AComponent == FDatabase) FDatabase = nullptr;
}

void TDBTestTemplate::SetDocumentationNumber(const AnsiString& value) {
    if (value.Length() > 20) throw EDocumentationNumberTooLong();
    FDocumentationNumber = value;
}

void TDBTestTemplate::SetCircuitBoardName(const AnsiString& value) {
    if (value.Length() > 10) throw ECircuitBoardNameTooLong();
    FCircuitBoardName = value;
}

void TDBTestTemplate::SetDeviceName(const AnsiString& value) {
    // Refused at 256, so the longest name kept is 255 characters.
    if (value.Length() >= 256) throw EDeviceNameTooLong();
    FDeviceName = value;
}

void TDBTestTemplate::SetDescription(const AnsiString& value) {
    if (value.Length() > 500) throw EDescriptionTooLong();
    FDescription = value;
}

// The description is not required; an empty one is inserted, quoted like the other fields.
void TDBTestTemplate::Validate() {
    if (FDocumentationNumber.IsEmpty()) throw EDocumentationNumberEmpty();
    if (FCircuitBoardName.IsEmpty()) throw ECircuitBoardNameEmpty();
    if (FDeviceName.IsEmpty()) throw EDeviceNameEmpty();
}

AnsiString TDBTestTemplate::InsertSQL(const AnsiString& templateId) const {
    AnsiString sql =
        "INSERT INTO test_templates (test_template_id, documentation_number, circuit_board_name, device_name, "
        "description) ";
    sql += " VALUES ";
    // The key goes in unquoted; Save passes it only after IsIntegerText has accepted it.
    sql += "(" + templateId + ", " + SqlQuote(FDocumentationNumber) + ", " + SqlQuote(FCircuitBoardName) +
           ", " + SqlQuote(FDeviceName) + ", " + SqlQuote(FDescription) + ")";
    return sql;
}

void TDBTestTemplate::Save() {
    TTestsLogScope log;
    if (!FDatabase) throw EInsertError("No database assigned.");
    Validate();

    // The query is held by the unique_ptr, and every error path resets it before throwing.
    std::unique_ptr<TQuery> query(new TQuery(this));
    query->SetDatabaseName(FDatabase->DatabaseName());
    QPointer<TDatabase> db;
    // A server that cannot be reached fails here, before any transaction.
    try {
        db = query->OpenDatabase();
    } catch (const std::exception& e) {
        const AnsiString message = ExceptionMessage(e);
        query.reset();
        throw EInsertError(message);
    }

    // A connection that is already in a transaction gets one wait, WaitFor(1000), and is then
    // refused, so this save never nests inside another transaction.
    if (db && db->InTransaction()) WaitFor(1000);
    if (!db || db->InTransaction()) {
        query.reset();
        throw EInsertError("Could not start transaction.");
    }

    try {
        // EnsureSchema must run before StartTransaction, because it does nothing while a
        // transaction is open and runs a transaction of its own.
        EnsureSchema(*db);
        db->StartTransaction();
    } catch (const std::exception& e) {
        const AnsiString message = ExceptionMessage(e);
        query.reset();
        throw EInsertError(message);
    }

    const TSqlDialect& dialect = db->Dialect();
    try {
        query->SetSQL(dialect.NextValueSQL("test_templates_seq", "seq_value"));
        query->Open();
        FTestTemplateId = query->FieldByName("seq_value").AsString();
        query->Close();
        if (!IsIntegerText(FTestTemplateId)) throw EDatabaseError("The sequence test_templates_seq gave no key.");
    } catch (...) {
        RollbackQuietly(db);
        query.reset();
        throw ESequenceError();
    }

    try {
        query->SetSQL(InsertSQL(FTestTemplateId));
        query->ExecSQL();
        for (std::size_t i = 0; i < FMeasurements.size(); ++i) {
            // Definitions are numbered by list position, starting at 1. A definition deleted after
            // it was added leaves a null guarded pointer, which aborts and rolls back the whole
            // save.
            const int no = static_cast<int>(i) + 1;
            TDBTestTemplateMeasurement* m = FMeasurements[i];
            if (!m) throw EDatabaseError("Measurement definition " + IntToStr(no) + " no longer exists.");
            query->SetSQL(m->SaveSQL(FTestTemplateId, no));
            query->ExecSQL();
        }
        // A commit the server refuses ends like a failed insert: nothing stays.
        db->Commit();
    } catch (const std::exception& e) {
        // FTestTemplateId still holds the drawn key after this rollback.
        const AnsiString message = ExceptionMessage(e);
        RollbackQuietly(db);
        query.reset();
        throw EInsertError(message);
    }

    // The connection is closed through the query only after a successful commit.
    query->CloseDatabase(db);
    query.reset();
}

namespace DBTestTemplate {
void Register() { RegisterComponents<TDBTestTemplate>("Quorvel"); }
}  // namespace DBTestTemplate

}  // namespace lumora
