// lumora-db, the schema tool, and the schema scripts it runs.
#include <gtest/gtest.h>

#include <QProcess>
#include <fcntl.h>
#include <unistd.h>

#include "DatabaseTestSupport.h"
#include "database/DBTest.h"
#include "database/Schema.h"

namespace lumora::test {
namespace {

// Outcome of one tool run: the process exit code and everything it wrote to stdout and stderr, so
// tests can check the code and the messages separately.
struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

// Runs the lumora-db binary (path from LUMORA_DB_TOOL) and waits up to 30 s. A timeout only fails
// the current test through EXPECT_TRUE; the code and output read afterwards are returned as they
// stand.
ToolRun RunTool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(LUMORA_DB_TOOL), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

// Tables and sequence tables that init must create. Each name is checked for exactly one entry, in
// sqlite_master on SQLite and in pg_class on PostgreSQL.
const std::vector<std::string> kObjects = {"test_templates", "test_template_measurements", "tests",
                                           "test_measurements", "tests_seq", "test_templates_seq"};

// Init runs twice on the same file; both runs must exit 0 with empty stderr, so init can be
// repeated over an existing schema.
TEST(LumoraDb, InitCreatesTheSqliteSchemaAndCanRunAgain) {
    TTempCwd cwd;
    const QString url = QString::fromStdString("sqlite:" + cwd.File("plant.db"));
    for (int round = 0; round < 2; ++round) {
        const ToolRun r = RunTool({"init", url});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    TDatabase db;
    db.SetConnectionString(url.toStdString().c_str());
    for (const std::string& name : kObjects)
        EXPECT_EQ(Scalar(db, ("SELECT count(*) FROM sqlite_master WHERE name = '" + name + "'").c_str()), "1") << name;
    // tests_seq holds one counter row; a second init that inserted its row again would make this
    // 2.
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM tests_seq"), "1") << "a second run must not add a second counter row";
}

// Exit 1 means a failure while running, reported with the "lumora-db: " prefix. Exit 2 means bad
// usage: a missing URL or an unknown server name. "schema oracle" only prints the script to
// stdout, so it needs no server.
TEST(LumoraDb, InitOnPostgresAndRefusals) {
    TTempCwd cwd;
    const ToolRun bad = RunTool({"init", QString::fromStdString("sqlite:" + cwd.File("no/such/dir/x.db"))});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("lumora-db: "), std::string::npos);
    EXPECT_EQ(RunTool({"init"}).code, 2);
    EXPECT_EQ(RunTool({"schema", "db2"}).code, 2);
    const ToolRun oracle = RunTool({"schema", "oracle"});
    EXPECT_EQ(oracle.code, 0);
    EXPECT_NE(oracle.out.find("CREATE SEQUENCE tests_seq"), std::string::npos);

    // The skip comes after the SQLite and usage checks so those run on every machine; only the
    // PostgreSQL part needs LUMORA_TEST_PG.
    if (!PostgresUrl()) GTEST_SKIP() << "LUMORA_TEST_PG is not set: no PostgreSQL cluster";
    TDatabase admin;
    admin.SetConnectionString(PostgresUrl());
    std::string name;
    // Creates a fresh database on the cluster and returns its URL; name receives its name so it
    // can be dropped at the end.
    const std::string url = NewPostgresDatabase(admin, name);
    for (int round = 0; round < 2; ++round) {
        const ToolRun r = RunTool({"init", QString::fromStdString(url)});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "") << "server notices must not reach stderr";
    }
    {
        TDatabase db;
        db.SetConnectionString(url.c_str());
        for (const std::string& object : kObjects)
            EXPECT_EQ(Scalar(db, ("SELECT count(*) FROM pg_class WHERE relname = '" + object + "'").c_str()), "1")
                << object;
        // The measurement rows need their parent.
        EXPECT_THROW(Exec(db, "INSERT INTO test_measurements (test_id, measurement_no, value_type) VALUES (5, 1, 'F')"),
                     EDatabaseError);
    }
    // WITH (FORCE) drops the database even if connections to it are still open.
    Exec(admin, ("DROP DATABASE " + name + " WITH (FORCE)").c_str());
}

// Expected statement counts per server: 9 for SQLite, 7 for PostgreSQL and Oracle. A Pos result of
// 0 means the text is absent, so no statement keeps a terminating semicolon or a "--" comment.
TEST(Schema, ScriptsCutIntoStatements) {
    const struct {
        TSqlServer server;
        std::size_t statements;
    } cases[] = {{TSqlServer::SQLite, 9}, {TSqlServer::PostgreSQL, 7}, {TSqlServer::Oracle, 7}};
    for (const auto& c : cases) {
        const auto statements = SchemaStatements(c.server);
        EXPECT_EQ(statements.size(), c.statements);
        for (const AnsiString& s : statements) {
            EXPECT_EQ(s.Pos(";"), 0) << s.str();
            EXPECT_EQ(s.Pos("--"), 0) << s.str();
        }
    }
}

// A new SQLite file (a station's first save) gets the schema lumora-db init would give it,
// indexes included; a file with tables is left as it is.
TEST(Schema, ANewSqliteFileGetsTheWholeSchemaAndAnOldOneIsLeftAlone) {
    // EnsureSchema returns true only when it built the schema. A second call on the same file
    // returns false, and so does a call on a file that already has a table of its own.
    TTempCwd cwd;
    TDatabase db;
    db.SetConnectionString(("sqlite:" + cwd.File("new.db")).c_str());
    db.Open();
    EXPECT_TRUE(EnsureSchema(db));
    // An addition with a non-empty Index names an index; one with an empty Index is a column
    // addition and is skipped here.
    for (const TSchemaAddition& a : SchemaAdditions())
        if (*a.Index)
            EXPECT_EQ(Scalar(db, AnsiString("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = '") + a.Index + "'"), "1")
                << a.Index;
    EXPECT_FALSE(EnsureSchema(db));
    TDatabase other;
    other.SetDatabaseName("other");
    other.SetConnectionString(("sqlite:" + cwd.File("other.db")).c_str());
    other.Open();
    Exec(other, "CREATE TABLE mine (a INTEGER)");
    EXPECT_FALSE(EnsureSchema(other));
    // Only the table "mine" is listed, so EnsureSchema created nothing in that file.
    EXPECT_EQ(Scalar(other, "SELECT count(*) FROM sqlite_master"), "1");
}

// Test id 5 and template id 5 do not exist in the empty schema, so both inserts must be rejected
// by the foreign keys.
TEST(Schema, SqliteKeysHoldMeasurementsToTheirParents) {
    TTempCwd cwd;
    TDatabase db;
    db.SetConnectionString(("sqlite:" + cwd.File("k.db")).c_str());
    db.Open();
    CreateSchema(db);
    EXPECT_THROW(Exec(db, "INSERT INTO test_measurements (test_id, measurement_no, value_type) VALUES (5, 1, 'F')"),
                 EDatabaseError);
    EXPECT_THROW(Exec(db, "INSERT INTO test_template_measurements (test_template_id, measurement_no, value_type) "
                          "VALUES (5, 1, 'F')"),
                 EDatabaseError);
}

// A database as an earlier version made it (this version's additions dropped) is upgraded in
// place by lumora-db upgrade: the records it holds stay as they were for the queries that read
// them, and the new records fill the new columns. On each server and through ODBC.
class UpgradeTest : public ResultDatabaseTest {
protected:
    // Indexes are dropped before columns so that no column being dropped is still covered by an
    // added index. DROP INDEX uses IF EXISTS; DROP COLUMN does not.
    void MakeEarlier() {
        for (const TSchemaAddition& a : SchemaAdditions())
            if (*a.Index) Exec(Direct(), AnsiString("DROP INDEX IF EXISTS ") + a.Index);
        for (const TSchemaAddition& a : SchemaAdditions())
            if (*a.Column) Exec(Direct(), AnsiString("ALTER TABLE ") + a.Table + " DROP COLUMN " + a.Column);
    }
    // Saves one passing record with a single float measurement through the TDBTest path. Serial,
    // run id and station vary per call so that rows can be told apart and run-id uniqueness can be
    // tested.
    void Save(const AnsiString& serial, const AnsiString& runId, const AnsiString& station) {
        TDBTestMeasurement m;
        m.SetValueType(rvtFloat);
        m.SetIndicatorId("M1");
        m.SetValueFloat("4.98");
        m.SetVerdict("PASS");
        m.SetLimits("4.75", "5.25");
        TDBTest record;
        // The SQLite ODBC driver gives no row back from the key's UPDATE ... RETURNING: records go
        // in through Qt's own driver there, the upgrade through ODBC.
        record.SetDatabase(GetParam() == Backend::OdbcSQLite ? &Direct() : &Db());
        record.SetTestTemplateId("0");
        record.SetReportNumber(serial);
        record.SetHardwareVersion("1.0");
        record.SetStartDate(EncodeDate(2026, 12, 14) + EncodeTime(9, 5, 3, 0));
        record.SetDurationInSec(3);
        record.SetResult(true);
        record.SetRunId(runId);
        record.SetStationName(station);
        record.SetProjectName("board.kvt");
        record.SetProjectHash(AnsiString(std::string(64, 'a')));
        record.Measurements().push_back(&m);
        record.Save();
    }
    // What a reader of the earlier schema asks.
    std::vector<std::vector<std::string>> EarlierRows() {
        // Reads only the columns the earlier schema has, ordered by test_id, so results taken
        // before and after the upgrade compare row for row.
        return Rows(Direct(),
                    "SELECT t.test_id, t.test_template_id, t.report_number, t.hardware_version, t.duration_in_sec, "
                    "t.result, m.measurement_no, m.value_type, m.value_float, m.indicator_id FROM tests t JOIN "
                    "test_measurements m ON m.test_id = t.test_id ORDER BY t.test_id",
                    {"test_id", "test_template_id", "report_number", "hardware_version", "duration_in_sec", "result",
                     "measurement_no", "value_type", "value_float", "indicator_id"});
    }
};

// Flow: strip the additions, save one record, upgrade, upgrade again, check the old row is
// unchanged, then save a new row and check it fills the added columns.
TEST_P(UpgradeTest, AddsWhatAnEarlierVersionLacksOnceAndKeepsItsRecords) {
    MakeEarlier();
    // The record of this version goes into the earlier database as the earlier version wrote it.
    Save("SN-OLD", "run-1", "line-2");
    const auto before = EarlierRows();
    ASSERT_EQ(before.size(), 1u);

    const QString url = QString::fromStdString(DatabaseUrl());
    const ToolRun first = RunTool({"upgrade", url});
    ASSERT_EQ(first.code, 0) << first.err;
    // Every addition must appear in the first run's output as its own line, either "added index
    // NAME" or "added TABLE.COLUMN".
    for (const TSchemaAddition& a : SchemaAdditions()) {
        const std::string what = *a.Index ? std::string("index ") + a.Index : std::string(a.Table) + "." + a.Column;
        EXPECT_NE(first.out.find("added " + what + "\n"), std::string::npos) << what << "\n" << first.out;
    }
    // A second upgrade must add nothing and must say "nothing to add".
    const ToolRun again = RunTool({"upgrade", url});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out.find("added"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("nothing to add"), std::string::npos) << again.out;

    EXPECT_EQ(EarlierRows(), before) << "the earlier records must read as before";
    // The record saved before the upgrade keeps NULL in the new run_id and station_name columns.
    EXPECT_EQ(Scalar(Direct(), "SELECT count(*) FROM tests WHERE run_id IS NULL AND station_name IS NULL"), "1");

    Save("SN-NEW", "run-2", "line-2");
    EXPECT_EQ(Rows(Direct(),
                   "SELECT t.station_name, t.project_name, t.run_id, m.verdict, m.limit_min, m.limit_max FROM tests t "
                   "JOIN test_measurements m ON m.test_id = t.test_id WHERE t.report_number = 'SN-NEW'",
                   {"station_name", "project_name", "run_id", "verdict", "limit_min", "limit_max"}),
              (std::vector<std::vector<std::string>>{{"line-2", "board.kvt", "run-2", "PASS", "4.75", "5.25"}}));
    // The run id is unique again: the same run is refused a second row.
    EXPECT_THROW(Save("SN-NEW", "run-2", "line-2"), Exception);
}

TEST_P(UpgradeTest, RefusesADatabaseWithoutTheResultTables) {
    // Child tables are dropped before their parents so the foreign keys do not block the drops.
    for (const char* table : {"test_measurements", "tests", "test_template_measurements", "test_templates"})
        Exec(Direct(), AnsiString("DROP TABLE ") + table);
    const ToolRun r = RunTool({"upgrade", QString::fromStdString(DatabaseUrl())});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("lumora-db init"), std::string::npos) << r.err;
    // The refused upgrade must not have created the tests table.
    EXPECT_EQ(Scalar(Direct(), OnPostgres() ? "SELECT count(*) FROM pg_tables WHERE tablename = 'tests'"
                                            : "SELECT count(*) FROM sqlite_master WHERE name = 'tests'"),
              "0");
}

// Each UpgradeTest case runs on four backends: SQLite and PostgreSQL, each through Qt's driver and
// through ODBC. BackendName supplies the instance names.
INSTANTIATE_TEST_SUITE_P(Backends, UpgradeTest,
                         ::testing::Values(Backend::SQLite, Backend::OdbcSQLite, Backend::PostgreSQL,
                                           Backend::OdbcPostgreSQL),
                         BackendName);

}  // namespace
}  // namespace lumora::test
