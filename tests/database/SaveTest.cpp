// Saving records on each backend: rows read back, log lines, one transaction, failures.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <memory>

#include "DatabaseTestSupport.h"
#include "database/DBTest.h"
#include "database/DBTestTemplate.h"
#include "database/Schema.h"

namespace lumora::test {
namespace {

using Log = std::vector<std::pair<std::string, std::string>>;

// Runs once per backend. SetUp builds a valid record bound to Db() and then clears the log, so
// each test sees only what Save writes. When the base skipped (no cluster) or failed, no record is
// made.
class SaveTest : public ResultDatabaseTest {
protected:
    void SetUp() override {
        ResultDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        record_ = std::make_unique<TDBTest>();
        record_->SetDatabase(&Db());
        record_->SetTestTemplateId("17");
        record_->SetReportNumber("2006/0042");
        record_->SetHardwareVersion("v1.2");
        record_->SetInspectorId("");
        record_->SetSupervisorId("K7");
        record_->SetStartDate(EncodeDate(2006, 3, 7) + EncodeTime(9, 5, 3, 0));
        record_->SetDurationInSec(125);
        record_->SetResult(true);
        RemoveTestsLog();
    }
    // The record and the measurements it points to are destroyed before the base class tears down
    // the database.
    void TearDown() override {
        record_.reset();
        measurements_.clear();
        ResultDatabaseTest::TearDown();
    }

    // The fixture owns each measurement. The record's list only borrows the pointer. The raw
    // pointer is returned so a test can call more setters on it.
    TDBTestMeasurement* AddFloat(const AnsiString& value, const AnsiString& meter) {
        auto m = std::make_unique<TDBTestMeasurement>();
        m->SetValueType(rvtFloat);
        m->SetIndicatorId(meter);
        m->SetValueFloat(value);
        record_->Measurements().push_back(m.get());
        measurements_.push_back(std::move(m));
        return measurements_.back().get();
    }
    TDBTestMeasurement* AddString(const AnsiString& value, const AnsiString& meter) {
        auto m = std::make_unique<TDBTestMeasurement>();
        m->SetValueType(rvtString);
        m->SetIndicatorId(meter);
        m->SetValueString(value);
        record_->Measurements().push_back(m.get());
        measurements_.push_back(std::move(m));
        return measurements_.back().get();
    }

    // Counts rows through Direct(), the server's own driver, rather than the connection the record
    // writes through.
    std::string Count(const char* table) { return Scalar(Direct(), AnsiString("SELECT count(*) FROM ") + table); }

    // Makes the insert of measurement 2 fail in the middle of the transaction, after the test row
    // and measurement 1 have gone in. PostgreSQL needs a plpgsql function behind the trigger;
    // SQLite raises straight from a conditional trigger. Both use the same text so the exception
    // message can be matched.
    void RefuseSecondMeasurement() {
        if (OnPostgres()) {
            Exec(Direct(),
                 "CREATE FUNCTION refuse_second() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                 "IF NEW.measurement_no = 2 THEN RAISE EXCEPTION 'second measurement refused'; END IF; "
                 "RETURN NEW; END $$");
            Exec(Direct(), "CREATE TRIGGER refuse_second BEFORE INSERT ON test_measurements FOR EACH ROW "
                          "EXECUTE FUNCTION refuse_second()");
        } else {
            Exec(Direct(), "CREATE TRIGGER refuse_second BEFORE INSERT ON test_measurements "
                          "WHEN NEW.measurement_no = 2 BEGIN SELECT RAISE(ABORT, 'second measurement refused'); END");
        }
    }

    std::unique_ptr<TDBTest> record_;
    std::vector<std::unique_ptr<TDBTestMeasurement>> measurements_;
};

TEST_P(SaveTest, WritesRecordAndMeasurementsReadBackRowByRow) {
    AddFloat("12.5", "M1");
    AddString("Napięcie OK"_ansi, "FLUKE 45");
    AddFloat("-0.003", "");
    record_->Save();
    // On a fresh database the first key from tests_seq is 1.
    const std::string id = record_->TestId().str();
    EXPECT_EQ(id, "1");

    // Rows turns NULL into "". The start date reads back in ISO form on every backend.
    EXPECT_EQ(Rows(Direct(), "SELECT * FROM tests",
                   {"test_id", "test_template_id", "report_number", "hardware_version", "inspector_id",
                    "supervisor_id", "start_date", "duration_in_sec", "result"}),
              (std::vector<std::vector<std::string>>{
                  {id, "17", "2006/0042", "v1.2", "", "K7", "2006-03-07 09:05:03", "125", "T"}}));
    EXPECT_EQ(Rows(Direct(), "SELECT * FROM test_measurements ORDER BY measurement_no",
                   {"test_id", "measurement_no", "value_type", "value_float", "value_string", "indicator_id"}),
              (std::vector<std::vector<std::string>>{
                  {id, "1", "F", "12.5", "", "M1"},
                  {id, "2", "S", "", "Napięcie OK"_ansi.str(), "FLUKE 45"},
                  {id, "3", "F", "-0.003", "", ""},
              }));
    // The empty inspector id was stored as NULL, not as an empty string.
    EXPECT_EQ(Scalar(Direct(), "SELECT count(*) FROM tests WHERE inspector_id IS NULL"), "1");
    EXPECT_FALSE(Db().InTransaction());

    // The record is reusable: the next save takes the next key.
    record_->Measurements().clear();
    // Only the test row is written by this second save, since the list was cleared. Measurement
    // rows stay at the first save's 3.
    record_->SetReportNumber("2006/0043");
    record_->Save();
    EXPECT_EQ(record_->TestId(), "2");
    EXPECT_EQ(Count("tests"), "2");
    EXPECT_EQ(Count("test_measurements"), "3");
}

// Verdicts are stored text, and the NotRun constant is stored as "NOT RUN". The not-run
// measurement never gets a value or an instrument, so its value_string and indicator_id must be
// NULL.
TEST_P(SaveTest, MeasurementVerdictsAreStoredAndAnOlderDatabaseTakesTheRecordWithoutThem) {
    // A step that passed, one that failed, one the run never reached (no value, no instrument).
    AddFloat("12.5", "M1")->SetVerdict("PASS");
    AddString("Błędny"_ansi, "T")->SetVerdict("FAIL");
    auto notRun = std::make_unique<TDBTestMeasurement>();
    notRun->SetValueType(rvtString);
    notRun->SetVerdict(TDBTestMeasurement::NotRun);
    record_->Measurements().push_back(notRun.get());
    measurements_.push_back(std::move(notRun));
    // Only the known verdicts pass the setter; "MAYBE" is refused.
    EXPECT_THROW(measurements_[0]->SetVerdict("MAYBE"), EVerdictInvalid);
    const std::vector<std::string> columns{"measurement_no", "value_type", "value_float", "value_string", "indicator_id"};
    // The same columns plus verdict, built once by copying.
    const auto withVerdict = [&columns] {
        auto c = columns;
        c.push_back("verdict");
        return c;
    }();

    record_->Save();
    EXPECT_EQ(Rows(Direct(), "SELECT * FROM test_measurements ORDER BY measurement_no", withVerdict),
              (std::vector<std::vector<std::string>>{{"1", "F", "12.5", "", "M1", "PASS"},
                                                     {"2", "S", "", "Błędny"_ansi.str(), "T", "FAIL"},
                                                     {"3", "S", "", "", "", "NOT RUN"}}));
    EXPECT_EQ(Scalar(Direct(), "SELECT count(*) FROM test_measurements WHERE value_string IS NULL AND "
                               "indicator_id IS NULL AND measurement_no = 3"),
              "1");

    // A database made before the verdict column: the same record goes in as it always did.
    Exec(Direct(), "DELETE FROM test_measurements");
    // Removing the verdict column imitates an older database. Save must still write the same rows,
    // just without verdicts.
    Exec(Direct(), "ALTER TABLE test_measurements DROP COLUMN verdict");
    record_->Save();
    EXPECT_EQ(Rows(Direct(), "SELECT * FROM test_measurements ORDER BY measurement_no", columns),
              (std::vector<std::vector<std::string>>{{"1", "F", "12.5", "", "M1"},
                                                     {"2", "S", "", "Błędny"_ansi.str(), "T"},
                                                     {"3", "S", "", "", ""}}));
    EXPECT_FALSE(Db().InTransaction());
}

TEST_P(SaveTest, LogsEveryStepInOrder) {
    AddFloat("12.5", "M1");
    AddString("OK", "M2");
    record_->Save();
    // The expected statements are built with the dialect of the connection in use, so the same log
    // sequence holds on every backend.
    const TSqlDialect& d = Db().Dialect();
    // The order is: call, validation, transaction start, sequence query and its answer, test row,
    // one insert per measurement in list order, and commit. The commit line names the report
    // number.
    const Log expected = {
        Notice("TDBTest::Save()"),
        Notice("TDBTest::Validate()"),
        Notice("TDBTest::Save(): Rozpoczęcie transakcji."_ansi),
        Notice("TDBTest::Save(): Zapytanie: " + d.NextValueSQL("tests_seq", "seq_value")),
        Notice("TDBTest::Save(): Odpowiedź: 1"_ansi),
        Notice("TDBTest::Save(): Zapytanie: " + record_->InsertSQL("1", d)),
        Notice("TDBTest::Save(): Zapytanie: INSERT INTO test_measurements (test_id, measurement_no, value_type, "
               "value_float, value_string, indicator_id)  VALUES (1, 1, 'F', 12.5, NULL, 'M1')"),
        Notice("TDBTest::Save(): Zapytanie: INSERT INTO test_measurements (test_id, measurement_no, value_type, "
               "value_float, value_string, indicator_id)  VALUES (1, 2, 'S', NULL, 'OK', 'M2')"),
        Notice("TDBTest::Save(): Commit transakcji. Wstawiono rekordy testu dla wyrobu 2006/0042."_ansi),
    };
    EXPECT_EQ(LevelsAndMessages(), expected);
}

// With an empty list, Save writes only the test row and still ends the log with the commit line.
TEST_P(SaveTest, RecordWithoutMeasurementsWritesOnlyTheTestRow) {
    record_->Save();
    EXPECT_EQ(Count("tests"), "1");
    EXPECT_EQ(Count("test_measurements"), "0");
    const Log log = LevelsAndMessages();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), Notice("TDBTest::Save(): Commit transakcji. Wstawiono rekordy testu dla wyrobu 2006/0042."_ansi));
}

TEST_P(SaveTest, FailureAtSecondMeasurementRollsBackEverything) {
    // The trigger is created before Save, through Direct().
    RefuseSecondMeasurement();
    AddFloat("1.0", "M1");
    AddFloat("2.0", "M2");
    AddFloat("3.0", "M3");
    try {
        record_->Save();
        FAIL() << "saved despite the refused measurement";
    } catch (const EInsertError& e) {
        // The exception carries the server's message. The log's last line is an Error made of the
        // Polish rollback text, a line feed and that same message.
        EXPECT_NE(e.Message().str().find("second measurement refused"), std::string::npos) << e.Message().str();
        const Log log = LevelsAndMessages();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(),
                  Error("TDBTest::Save(): Rollback. Błąd przy wkładaniu rekordów pomiarów do bazy.\n"_ansi + e.Message()));
        // Two measurement statements were attempted, the third never.
        int inserts = 0;
        // A true comparison adds 1, so this counts the logged measurement inserts. That count is
        // 2: the first succeeded, the second was refused, and Save stopped before the third.
        for (const auto& l : log) inserts += l.second.find("INSERT INTO test_measurements") != std::string::npos;
        EXPECT_EQ(inserts, 2);
    }
    EXPECT_FALSE(Db().InTransaction());
    // Both the test row and measurement 1 were rolled back.
    EXPECT_EQ(Count("tests"), "0");
    EXPECT_EQ(Count("test_measurements"), "0");

    // The connection is still good for the next record.
    Exec(Direct(), OnPostgres() ? "DROP TRIGGER refuse_second ON test_measurements" : "DROP TRIGGER refuse_second");
    record_->Save();
    EXPECT_EQ(Count("tests"), "1");
    EXPECT_EQ(Count("test_measurements"), "3");
}

// A commit the server refuses (a deferred check) leaves nothing behind either.
TEST_P(SaveTest, RefusedCommitRollsBack) {
    // PostgreSQL runs a deferred constraint trigger only at commit, and this one always raises. On
    // SQLite, the trigger adds an orphan row whose deferred reference to parent 999 is checked at
    // commit.
    if (OnPostgres()) {
        Exec(Direct(), "CREATE FUNCTION refuse_commit() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                       "RAISE EXCEPTION 'refused at commit'; END $$");
        Exec(Direct(), "CREATE CONSTRAINT TRIGGER refuse_commit AFTER INSERT ON tests DEFERRABLE INITIALLY DEFERRED "
                       "FOR EACH ROW EXECUTE FUNCTION refuse_commit()");
    } else {
        Exec(Direct(), "CREATE TABLE parent (id INTEGER PRIMARY KEY)");
        Exec(Direct(), "CREATE TABLE orphan (p INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED)");
        Exec(Direct(), "CREATE TRIGGER refuse_commit AFTER INSERT ON tests BEGIN INSERT INTO orphan VALUES (999); END");
    }
    AddFloat("1.0", "M1");
    try {
        record_->Save();
        FAIL() << "saved despite the refused commit";
    } catch (const EInsertError& e) {
        EXPECT_FALSE(e.Message().IsEmpty());
        // A refused commit is reported with the same rollback error line as a failed insert.
        EXPECT_EQ(LevelsAndMessages().back(),
                  Error("TDBTest::Save(): Rollback. Błąd przy wkładaniu rekordów pomiarów do bazy.\n"_ansi + e.Message()));
    }
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(Count("tests"), "0");
    EXPECT_EQ(Count("test_measurements"), "0");
}

// A measurement destroyed while still listed is a failed save, not a crash.
TEST_P(SaveTest, DestroyedMeasurementFailsTheSave) {
    AddFloat("1.0", "M1");
    AddFloat("2.0", "M2");
    // This deletes the second measurement while the record still lists its pointer. Save then has
    // to notice the destroyed entry, end its transaction and leave no test row.
    measurements_.back().reset();
    EXPECT_THROW(record_->Save(), EInsertError);
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(Count("tests"), "0");
}

TEST_P(SaveTest, FailingSequenceRaisesSequenceError) {
    // On PostgreSQL tests_seq is a sequence; on SQLite it is a table, so dropping it takes a
    // different statement.
    Exec(Direct(), OnPostgres() ? "DROP SEQUENCE tests_seq" : "DROP TABLE tests_seq");
    AddFloat("1.0", "M1");
    try {
        record_->Save();
        FAIL() << "saved without a sequence";
    } catch (const ESequenceError& e) {
        // The message names the missing sequence. The log's last line is the sequence rollback
        // error, and the line before it is the notice of the query that failed.
        EXPECT_NE(e.Message().str().find("tests_seq"), std::string::npos) << e.Message().str();
        const Log log = LevelsAndMessages();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log.back(), Error("TDBTest::Save(): Rollback. Błąd sekwencji.\n"_ansi + e.Message()));
        EXPECT_EQ(log[log.size() - 2].first, "Notice");
        EXPECT_NE(log[log.size() - 2].second.find("Zapytanie: "), std::string::npos);
    }
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(Count("tests"), "0");
}

TEST_P(SaveTest, TextArrivesAsUnicodeAndComesBackUnchanged) {
    // The byte count on the server is compared with the UTF-8 length, and the text is searched for
    // with the literal written into the SQL. Together these show the server stores characters
    // rather than the record's raw bytes.
    const AnsiString polish = "Żółć ęą ŚĆ"_ansi;  // 10 characters, more bytes in UTF-8
    record_->SetHardwareVersion(polish);
    AddString("Napięcie źródła ŁÓDŹ"_ansi, polish);
    record_->Save();
    EXPECT_EQ(Scalar(Direct(), "SELECT hardware_version FROM tests"), polish.str());
    EXPECT_EQ(Scalar(Direct(), "SELECT value_string FROM test_measurements"), "Napięcie źródła ŁÓDŹ"_ansi.str());
    // The server holds characters, not Windows-1250 bytes: a query in UTF-8 text finds them.
    const AnsiString bytes = OnPostgres() ? "octet_length(hardware_version)" : "length(CAST(hardware_version AS BLOB))";
    EXPECT_EQ(Scalar(Direct(), "SELECT " + bytes + " FROM tests"), std::to_string(polish.ToUtf8().size()));
    EXPECT_EQ(Scalar(Direct(), "SELECT count(*) FROM tests WHERE hardware_version = '" + polish + "'"), "1");
}

// A quote, a semicolon and a second statement in every text field: stored as written, or
// refused by the setter; never run.
TEST_P(SaveTest, InjectionIsStoredLiterallyOrRefused) {
    // Every payload below tries to delete the canary row and add a second one. The last check
    // shows that none of it ever ran.
    Exec(Direct(), "CREATE TABLE canary (x INTEGER)");
    Exec(Direct(), "INSERT INTO canary VALUES (1)");
    const std::string payload = "x'); DELETE FROM canary; INSERT INTO canary VALUES (2); --";
    // fit(n) is the first n characters of the payload, which fits each field's limit. The
    // read-back expectations compare fit(100), fit(255) and fit(500) with the whole payload, so
    // each of those holds all of it.
    auto fit = [&](int n) { return AnsiString(payload.substr(0, static_cast<std::size_t>(n))); };

    record_->SetReportNumber(fit(22));
    record_->SetHardwareVersion(fit(10));
    record_->SetInspectorId(fit(10));
    record_->SetSupervisorId(fit(10));
    // Fields written unquoted, such as the template id and float values, cannot carry the payload:
    // their setters refuse it.
    EXPECT_THROW(record_->SetTestTemplateId("1, 1); DELETE FROM canary; --"), ETestTemplateIdInvalid);
    AddString(fit(100), fit(100));
    TDBTestMeasurement* f = AddFloat("1.5", "M");
    // The refused value leaves f at 1.5, which is what is read back.
    EXPECT_THROW(f->SetValueFloat("1, NULL, NULL); DELETE FROM canary; --"), EValueFloatInvalid);
    record_->Save();

    EXPECT_EQ(Rows(Direct(), "SELECT report_number, hardware_version, inspector_id, supervisor_id FROM tests",
                   {"report_number", "hardware_version", "inspector_id", "supervisor_id"}),
              (std::vector<std::vector<std::string>>{
                  {fit(22).str(), fit(10).str(), fit(10).str(), fit(10).str()}}));
    // The first measurement holds the payload in both text columns. The second is the float 1.5
    // with no text.
    EXPECT_EQ(Rows(Direct(), "SELECT value_string, indicator_id, value_float FROM test_measurements ORDER BY measurement_no",
                   {"value_string", "indicator_id", "value_float"}),
              (std::vector<std::vector<std::string>>{{payload, payload, ""}, {"", "M", "1.5"}}));

    TDBTestTemplate tpl;
    tpl.SetDatabase(&Db());
    tpl.SetDocumentationNumber(fit(20));
    tpl.SetCircuitBoardName(fit(10));
    tpl.SetDeviceName(fit(255));
    tpl.SetDescription(fit(500));
    // d1 keeps no limits because both were refused. It is float, so its value_string reads back
    // empty. d2 is text, so its description, indicator and unit read back empty.
    TDBTestTemplateMeasurement d1, d2;
    d1.SetDescription(fit(500));
    d1.SetValueType(rvtFloat);
    d1.SetIndicatorName(fit(500));
    d1.SetUnit(fit(5));
    EXPECT_THROW(d1.SetValueFloatMin("0, 0, NULL); DELETE FROM canary; --"), EValueFloatMinInvalid);
    EXPECT_THROW(d1.SetValueFloatMax("0); DELETE FROM canary; --"), EValueFloatMaxInvalid);
    d2.SetValueType(rvtString);
    d2.SetValueString(fit(100));
    tpl.Measurements().push_back(&d1);
    tpl.Measurements().push_back(&d2);
    tpl.Save();
    EXPECT_EQ(Rows(Direct(), "SELECT documentation_number, circuit_board_name, device_name, description FROM test_templates",
                   {"documentation_number", "circuit_board_name", "device_name", "description"}),
              (std::vector<std::vector<std::string>>{{fit(20).str(), fit(10).str(), payload, payload}}));
    EXPECT_EQ(Rows(Direct(),
                   "SELECT description, indicator_name, unit, value_string FROM test_template_measurements "
                   "ORDER BY measurement_no",
                   {"description", "indicator_name", "unit", "value_string"}),
              (std::vector<std::vector<std::string>>{{payload, payload, fit(5).str(), ""}, {"", "", "", payload}}));

    // The canary still holds only its original row.
    EXPECT_EQ(Rows(Direct(), "SELECT x FROM canary", {"x"}), (std::vector<std::vector<std::string>>{{"1"}}));
}

TEST_P(SaveTest, TemplateSavedWithDefinitionsAndItsKey) {
    TDBTestTemplate tpl;
    tpl.SetDatabase(&Db());
    tpl.SetDocumentationNumber("DOC-1");
    tpl.SetCircuitBoardName("PCB-7");
    tpl.SetDeviceName("Zasilacz");
    TDBTestTemplateMeasurement u, v;
    u.SetDescription("Napięcie"_ansi);
    u.SetValueType(rvtFloat);
    u.SetIndicatorName("M1");
    u.SetValueFloatMin("4.75");
    u.SetValueFloatMax("5.25");
    u.SetUnit("V");
    v.SetDescription("Wersja");
    v.SetValueType(rvtString);
    v.SetValueString("1.0");
    v.SetUnit("V");
    tpl.Measurements().push_back(&u);
    tpl.Measurements().push_back(&v);
    tpl.Save();
    // The template draws its key from its own sequence, which starts at 1 on a fresh database.
    EXPECT_EQ(tpl.TestTemplateId(), "1");
    EXPECT_EQ(Rows(Direct(), "SELECT * FROM test_templates",
                   {"test_template_id", "documentation_number", "circuit_board_name", "device_name", "description"}),
              (std::vector<std::vector<std::string>>{{"1", "DOC-1", "PCB-7", "Zasilacz", ""}}));
    // Definitions are numbered by list position, and the description goes in as given. The text
    // definition's unit "V" is stored in the object but written as NULL.
    EXPECT_EQ(Rows(Direct(), "SELECT * FROM test_template_measurements ORDER BY measurement_no",
                   {"test_template_id", "measurement_no", "description", "value_type", "value_float_min",
                    "value_float_max", "value_string", "unit", "indicator_name"}),
              (std::vector<std::vector<std::string>>{
                  {"1", "1", "Napięcie"_ansi.str(), "F", "4.75", "5.25", "", "V", "M1"},
                  {"1", "2", "Wersja", "S", "", "", "1.0", "", ""}}));
    EXPECT_EQ(u.MeasurementNo(), 1);
    EXPECT_EQ(v.MeasurementNo(), 2);
    // Saving a template writes no log lines.
    EXPECT_FALSE(QFile::exists("tests.log")) << "the template classes log nothing";

    // Its key is what test records then refer to.
    record_->SetTestTemplateId(tpl.TestTemplateId());
    record_->Save();
    EXPECT_EQ(Scalar(Direct(), "SELECT test_template_id FROM tests"), "1");
}

TEST_P(SaveTest, TemplateFailuresRollBack) {
    TDBTestTemplate tpl;
    tpl.SetDatabase(&Db());
    tpl.SetDocumentationNumber("DOC-1");
    tpl.SetCircuitBoardName("PCB-7");
    tpl.SetDeviceName("Zasilacz");
    // Two float definitions without limits. Only the second one breaks the check or the trigger.
    // Both are named one_only, so the error text matches on either backend.
    TDBTestTemplateMeasurement a, b;
    a.SetValueType(rvtFloat);
    b.SetValueType(rvtFloat);
    tpl.Measurements().push_back(&a);
    tpl.Measurements().push_back(&b);
    if (OnPostgres()) {
        Exec(Direct(), "ALTER TABLE test_template_measurements ADD CONSTRAINT one_only CHECK (measurement_no < 2)");
    } else {
        Exec(Direct(), "CREATE TRIGGER one_only BEFORE INSERT ON test_template_measurements "
                      "WHEN NEW.measurement_no = 2 BEGIN SELECT RAISE(ABORT, 'one_only'); END");
    }
    try {
        tpl.Save();
        FAIL() << "saved despite the refused definition";
    } catch (const EInsertError& e) {
        EXPECT_NE(e.Message().str().find("one_only"), std::string::npos) << e.Message().str();
    }
    // The template row and the first definition were rolled back.
    EXPECT_EQ(Count("test_templates"), "0");
    EXPECT_EQ(Count("test_template_measurements"), "0");

    // The same template is saved again without its sequence. Here the sequence error comes with an
    // empty message, unlike TDBTest's, which names the sequence.
    Exec(Direct(), OnPostgres() ? "DROP SEQUENCE test_templates_seq" : "DROP TABLE test_templates_seq");
    try {
        tpl.Save();
        FAIL() << "saved without a sequence";
    } catch (const ESequenceError& e) {
        EXPECT_TRUE(e.Message().IsEmpty());
    }
    EXPECT_FALSE(Db().InTransaction());
}

// The suite is not instantiated for the OdbcSQLite backend. BackendName gives each instance a
// readable suffix.
INSTANTIATE_TEST_SUITE_P(Backends, SaveTest,
                         ::testing::Values(Backend::SQLite, Backend::PostgreSQL, Backend::OdbcPostgreSQL), BackendName);

// ---- failures before any transaction --------------------------------------------------------

class SaveFailureTest : public ::testing::Test {
protected:
    void SetUp() override { RemoveTestsLog(); }
    // Only the fields Validate requires are set. The default duration of 0 passes.
    static void Fill(TDBTest& t) {
        t.SetTestTemplateId("17");
        t.SetReportNumber("R1");
        t.SetHardwareVersion("HW");
    }
    TTempCwd cwd_;
};

TEST_F(SaveFailureTest, NoDatabaseAssigned) {
    TDBTest t;
    Fill(t);
    RemoveTestsLog();
    try {
        t.Save();
        FAIL();
    } catch (const EInsertError& e) {
        // The log has no Validate notice, so the missing database is checked before validation. A
        // template without a database throws the same message.
        EXPECT_EQ(e.Message(), "No database assigned.");
    }
    EXPECT_EQ(LevelsAndMessages(), (Log{Notice("TDBTest::Save()"), Warning("TDBTest::Save(): Nie przypisano bazy danych.")}));

    TDBTestTemplate tpl;
    try {
        tpl.Save();
        FAIL();
    } catch (const EInsertError& e) {
        EXPECT_EQ(e.Message(), "No database assigned.");
    }
    // A database destroyed after assignment is no longer assigned.
    auto db = std::make_unique<TDatabase>();
    t.SetDatabase(db.get());
    db.reset();
    EXPECT_EQ(t.Database(), nullptr);
}

TEST_F(SaveFailureTest, ValidationComesBeforeTheDatabase) {
    TDatabase db;
    db.SetConnectionString(("sqlite:" + cwd_.File("r.db")).c_str());
    TDBTest t;
    t.SetDatabase(&db);
    // Validation fails before any connection is opened, so the assigned database stays
    // unconnected.
    EXPECT_THROW(t.Save(), EReportNumberEmpty);
    EXPECT_FALSE(db.Connected());
}

// Servers that cannot be reached: the driver's message arrives in EInsertError.
TEST_F(SaveFailureTest, UnreachableServerRaisesInsertErrorWithDriverMessage) {
    std::vector<std::string> urls = {"sqlite:" + cwd_.File("no/such/folder/r.db")};
    // A host given as a path is a socket directory, and nothing listens on port 1 there. The case
    // is added only when a cluster is configured.
    if (PostgresUrl()) urls.push_back("postgresql:///postgres?host=" + cwd_.Path() + "&port=1&user=postgres");
    else std::cout << "[   NOTE   ] LUMORA_TEST_PG is not set: the PostgreSQL case is skipped\n";
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        TDatabase db;
        db.SetConnectionString(url.c_str());
        TDBTest t;
        Fill(t);
        t.SetDatabase(&db);
        RemoveTestsLog();
        try {
            t.Save();
            FAIL() << "saved to an unreachable server";
        } catch (const EInsertError& e) {
            EXPECT_FALSE(e.Message().IsEmpty());
            // The driver's own text must replace the generic message that is used when the wait
            // times out.
            EXPECT_NE(e.Message(), "Could not start transaction.");
            const Log log = LevelsAndMessages();
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.back(), Error("TDBTest::Save(): Nie można było rozpocząć transakcji.\n"_ansi + e.Message()));
        }
        EXPECT_FALSE(db.InTransaction());
    }
}

// A server that drops an established connection.
TEST_F(SaveFailureTest, ServerGoneAfterConnectingRaisesInsertError) {
    if (!PostgresUrl()) GTEST_SKIP() << "LUMORA_TEST_PG is not set: no PostgreSQL cluster";
    TDatabase admin;
    admin.SetConnectionString(PostgresUrl());
    std::string name;
    const std::string url = NewPostgresDatabase(admin, name);
    {
        TDatabase db;
        db.SetConnectionString(url.c_str());
        db.Open();
        CreateSchema(db);
        // The server process of db's own connection is killed through a separate admin connection.
        const std::string pid = Scalar(db, "SELECT pg_backend_pid()");
        Exec(admin, ("SELECT pg_terminate_backend(" + pid + ")").c_str());
        TDBTest t;
        Fill(t);
        t.SetDatabase(&db);
        try {
            // The lost connection must surface as EInsertError when the transaction starts, before
            // the sequence query can raise ESequenceError.
            t.Save();
            FAIL() << "saved through a dropped connection";
        } catch (const EInsertError& e) {
            EXPECT_FALSE(e.Message().IsEmpty());
        } catch (const ESequenceError& e) {
            ADD_FAILURE() << "the lost connection showed only at the sequence: " << e.Message().str();
        }
        EXPECT_FALSE(db.InTransaction());
    }
    // db is destroyed by now, and FORCE drops any connections still open on the database.
    Exec(admin, ("DROP DATABASE " + name + " WITH (FORCE)").c_str());
}

// Another transaction on the same database: the record waits for it, 3 s at most.
TEST_F(SaveFailureTest, WaitsForAnotherTransactionThenGivesUp) {
    TDatabase db;
    db.SetConnectionString(("sqlite:" + cwd_.File("r.db")).c_str());
    db.Open();
    TDBTest t;
    Fill(t);
    t.SetDatabase(&db);

    // db's own transaction blocks the save. The timer can only fire while Save is waiting, so that
    // wait must let queued Qt timers run.
    db.StartTransaction();
    QTimer::singleShot(1200, [&] { db.Commit(); });
    QElapsedTimer clock;
    clock.start();
    t.Save();
    // Save waited for the commit at 1.2 s and went ahead well before the 3 s limit.
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_LT(clock.elapsed(), 2900);
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM tests"), "1");

    // This transaction is never ended, so Save gives up after about 3 s. It reports the generic
    // message, logs only a warning, and leaves the other transaction open.
    db.StartTransaction();
    RemoveTestsLog();
    clock.restart();
    try {
        t.Save();
        FAIL() << "saved inside another transaction";
    } catch (const EInsertError& e) {
        EXPECT_EQ(e.Message(), "Could not start transaction.");
    }
    EXPECT_GE(clock.elapsed(), 2900);
    EXPECT_LT(clock.elapsed(), 4500);
    EXPECT_TRUE(db.InTransaction()) << "the other transaction is not the record's to end";
    EXPECT_EQ(LevelsAndMessages().back(), Warning("TDBTest::Save(): Nie można było rozpocząć transakcji."_ansi));

    // A template waits for a shorter time, about 1 s, before throwing.
    TDBTestTemplate tpl;
    tpl.SetDatabase(&db);
    tpl.SetDocumentationNumber("D");
    tpl.SetCircuitBoardName("C");
    tpl.SetDeviceName("N");
    clock.restart();
    EXPECT_THROW(tpl.Save(), EInsertError);
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_LT(clock.elapsed(), 2000);
    // Ends the transaction the test itself started.
    db.Rollback();
}

// A new SQLite file gets the schema on first use.
TEST_F(SaveFailureTest, NewSqliteDatabaseGetsItsSchema) {
    TDatabase db;
    db.SetConnectionString(("sqlite:" + cwd_.File("fresh.db")).c_str());
    TDBTest t;
    Fill(t);
    t.SetDatabase(&db);
    t.Save();
    EXPECT_EQ(t.TestId(), "1");
    // Saving to a new file creates the schema first, and the schema holds six tables.
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'"), "6");
}

}  // namespace
}  // namespace lumora::test
