// lumora-db, the schema tool, and the schema scripts it runs.
#include <gtest/gtest.h>

#include <QProcess>
#include <fcntl.h>
#include <unistd.h>

#include "DatabaseTestSupport.h"
#include "database/Schema.h"

namespace lumora::test {
namespace {

struct ToolRun {
    int code;
    std::string out;
    std::string err;
};

ToolRun RunTool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(LUMORA_DB_TOOL), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

const std::vector<std::string> kObjects = {"test_templates", "test_template_measurements", "tests",
                                           "test_measurements", "tests_seq", "test_templates_seq"};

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
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM tests_seq"), "1") << "a second run must not add a second counter row";
}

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

    if (!PostgresUrl()) GTEST_SKIP() << "LUMORA_TEST_PG is not set: no PostgreSQL cluster";
    TDatabase admin;
    admin.SetConnectionString(PostgresUrl());
    std::string name;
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
    Exec(admin, ("DROP DATABASE " + name + " WITH (FORCE)").c_str());
}

TEST(Schema, ScriptsCutIntoStatements) {
    const struct {
        TSqlServer server;
        std::size_t statements;
    } cases[] = {{TSqlServer::SQLite, 9}, {TSqlServer::PostgreSQL, 9}, {TSqlServer::Oracle, 7}};
    for (const auto& c : cases) {
        const auto statements = SchemaStatements(c.server);
        EXPECT_EQ(statements.size(), c.statements);
        for (const AnsiString& s : statements) {
            EXPECT_EQ(s.Pos(";"), 0) << s.str();
            EXPECT_EQ(s.Pos("--"), 0) << s.str();
        }
    }
}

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

}  // namespace
}  // namespace lumora::test
