// Connections, queries, transactions and the dialect chosen for the server behind a connection.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTcpServer>

#include "DatabaseTestSupport.h"

namespace lumora::test {
namespace {

// Only the scheme before the colon picks the Qt driver. An unsupported scheme or an empty string
// leaves the name empty instead of failing here.
TEST(Connection, ConnectionStringChoosesDriver) {
    const struct {
        const char* url;
        const char* driver;
    } cases[] = {
        {"sqlite:/tmp/x.db", "QSQLITE"},
        {"postgresql://u:p@db.example:5433/results?sslmode=require", "QPSQL"},
        {"postgres:///results?host=/run/postgresql", "QPSQL"},
        {"odbc:DSN=stations", "QODBC"},
        {"mysql://x", ""},
        {"", ""},
    };
    // A fresh TDatabase per case keeps one case's connection string from affecting the next.
    for (const auto& c : cases) {
        TDatabase db;
        db.SetConnectionString(c.url);
        EXPECT_EQ(db.DriverName(), c.driver) << c.url;
    }
}

TEST(Connection, BadConnectionStringsAreRefusedClearly) {
    // The URLs are empty, stop after the scheme, use an unsupported scheme, or name an
    // unrecognised dialect. Open must throw with a non-empty message and stay disconnected.
    for (const char* url : {"", "sqlite:", "mysql://h/db", "odbc:", "odbc:DSN=x;Dialect=db2"}) {
        TDatabase db;
        db.SetConnectionString(url);
        try {
            db.Open();
            // Reached only if Open returned normally.
            ADD_FAILURE() << "opened " << url;
        } catch (const EDatabaseError& e) {
            EXPECT_FALSE(e.Message().IsEmpty()) << url;
        }
        EXPECT_FALSE(db.Connected());
    }
}

// Server() answers without connecting when the scheme, a Dialect= key or the ODBC Driver= name
// identifies the server. A Dialect key and a driver name both map to the same servers.
TEST(Connection, ServerKnownFromConnectionString) {
    const struct {
        const char* url;
        TSqlServer server;
    } cases[] = {
        {"sqlite:x.db", TSqlServer::SQLite},
        {"postgresql:///db", TSqlServer::PostgreSQL},
        {"odbc:DSN=plant;Dialect=oracle", TSqlServer::Oracle},
        {"odbc:DSN=plant;Dialect=postgresql", TSqlServer::PostgreSQL},
        {"odbc:Driver={Oracle 19 ODBC driver};Dbq=PLANT", TSqlServer::Oracle},
        {"odbc:Driver={PostgreSQL Unicode};Server=h", TSqlServer::PostgreSQL},
    };
    for (const auto& c : cases) {
        TDatabase db;
        db.SetConnectionString(c.url);
        EXPECT_EQ(db.Server(), c.server) << c.url;
    }
    TDatabase unknown;
    unknown.SetConnectionString("odbc:DSN=plant");
    // With no hint in the string and no open connection, Server() throws rather than guessing.
    EXPECT_THROW(unknown.Server(), EDatabaseError);  // asked of the server once connected
}

// A server that takes the connection and never answers (a half-open peer, a firewall that lets
// the handshake through): opening gives up after the connection's bound instead of holding the
// caller for good. The listener never accepts: the system completes the handshake on its own.
TEST(Connection, APostgresServerThatNeverAnswersIsGivenUpOn) {
    // The system picks a free loopback port. Clients complete the handshake against the listen
    // queue and then get no reply.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const struct {
        const char* name;
        std::string query;
        int boundSeconds;
    } cases[] = {{"the URL's bound", "?connect_timeout=2", 2},
                 {"the default bound", "", kPostgresConnectTimeoutSeconds}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDatabase db;
        // The port changes each run, so the URL is built from serverPort().
        db.SetConnectionString(("postgresql://nobody@127.0.0.1:" + std::to_string(silent.serverPort()) + "/x" + c.query).c_str());
        QElapsedTimer t;
        t.start();
        // Open must end by throwing once the bound runs out, not return normally.
        EXPECT_THROW(db.Open(), EDatabaseError);
        EXPECT_FALSE(db.Connected());
        // Without a bound the attempt never ends; with one it ends after it, however busy the machine.
        EXPECT_GE(t.elapsed(), c.boundSeconds * 1000 - 100);
    }
}

// Each test opens a SQLite file registered under the name "plant", so queries reach it by name.
// Table t, with an integer and a text column, already exists.
class SqliteConnection : public ::testing::Test {
protected:
    void SetUp() override {
        db_.SetDatabaseName("plant");
        db_.SetConnectionString(("sqlite:" + cwd_.File("c.db")).c_str());
        db_.Open();
        Exec(db_, "CREATE TABLE t (a INTEGER, b TEXT)");
    }
    // Declared before db_, so it is destroyed after db_ and the database is closed while cwd_
    // still exists.
    TTempCwd cwd_;
    TDatabase db_;
};

// Names are looked up without regard to case. A second TDatabase claiming a taken name is refused.
TEST_F(SqliteConnection, QueriesFindTheirDatabaseByName) {
    EXPECT_EQ(TDatabase::FindDatabase("plant"), &db_);
    EXPECT_EQ(TDatabase::FindDatabase("PLANT"), &db_);
    TDatabase other;
    EXPECT_THROW(other.SetDatabaseName("plant"), EDatabaseError);

    TQuery q;
    q.SetDatabaseName("plant");
    // OpenDatabase resolves the query's name to the very same object.
    EXPECT_EQ(q.OpenDatabase(), &db_);
    q.SetSQL("INSERT INTO t VALUES (1, 'jeden'), (2, NULL)");
    q.ExecSQL();
    // One multi-row INSERT reports both rows.
    EXPECT_EQ(q.RowsAffected(), 2);
    q.SetSQL("SELECT a, b FROM t ORDER BY a");
    q.Open();
    EXPECT_EQ(q.FieldByName("A").AsString(), "1");  // names match without case
    EXPECT_EQ(q.FieldByName("b").AsString(), "jeden");
    q.Next();
    EXPECT_TRUE(q.FieldByName("b").IsNull());
    // A NULL field reads as an empty string, so IsNull alone tells NULL from ''.
    EXPECT_EQ(q.FieldByName("b").AsString(), "");
    q.Next();
    EXPECT_TRUE(q.Eof());
    // A column missing from the result, or any column after Close, throws instead of giving an
    // empty field.
    EXPECT_THROW(q.FieldByName("c"), EDatabaseError);
    q.Close();
    EXPECT_THROW(q.FieldByName("a"), EDatabaseError);
    // Releasing the query leaves the database connected while KeepConnection is on.
    q.CloseDatabase(&db_);
    EXPECT_TRUE(db_.Connected());  // KeepConnection

    TQuery lost;
    lost.SetDatabaseName("nowhere");
    // An unregistered name fails at OpenDatabase.
    EXPECT_THROW(lost.OpenDatabase(), EDatabaseError);
}

TEST_F(SqliteConnection, DriverFailuresCarryTheDriverMessage) {
    TQuery q;
    q.SetDatabaseName("plant");
    // The table is missing, so the driver's own text must appear inside the thrown message.
    q.SetSQL("INSERT INTO missing VALUES (1)");
    try {
        q.ExecSQL();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().str().find("no such table: missing"), std::string::npos) << e.Message().str();
    }
    // A second statement after a semicolon is never run.
    q.SetSQL("INSERT INTO t VALUES (5, 'x'); DROP TABLE t");
    EXPECT_THROW(q.ExecSQL(), EDatabaseError);
    // The count of zero shows the INSERT before the semicolon was not applied either, and the
    // query succeeding shows t was not dropped.
    EXPECT_EQ(Scalar(db_, "SELECT count(*) FROM t"), "0");
}

TEST_F(SqliteConnection, TransactionsCommitAndRollBack) {
    EXPECT_FALSE(db_.InTransaction());
    db_.StartTransaction();
    EXPECT_TRUE(db_.InTransaction());
    // A nested start throws, and so do Commit and Rollback with no transaction open.
    EXPECT_THROW(db_.StartTransaction(), EDatabaseError);
    Exec(db_, "INSERT INTO t VALUES (1, 'a')");
    db_.Rollback();
    EXPECT_FALSE(db_.InTransaction());
    EXPECT_EQ(Scalar(db_, "SELECT count(*) FROM t"), "0");

    db_.StartTransaction();
    Exec(db_, "INSERT INTO t VALUES (1, 'a')");
    db_.Commit();
    EXPECT_EQ(Scalar(db_, "SELECT count(*) FROM t"), "1");
    EXPECT_THROW(db_.Commit(), EDatabaseError);
    EXPECT_THROW(db_.Rollback(), EDatabaseError);

    // Closing rolls an open transaction back.
    db_.StartTransaction();
    Exec(db_, "INSERT INTO t VALUES (2, 'b')");
    // Close discards the uncommitted row, so after reopening only the committed row is counted.
    db_.Close();
    EXPECT_FALSE(db_.InTransaction());
    db_.Open();
    EXPECT_EQ(Scalar(db_, "SELECT count(*) FROM t"), "1");
    // The connection string cannot change while connected.
    EXPECT_THROW(db_.SetConnectionString("sqlite:other.db"), EDatabaseError);
}

// With KeepConnection off, the database stays connected while any query holds it and disconnects
// when the last one releases it.
TEST_F(SqliteConnection, ReleasedDatabaseClosesWithoutKeepConnection) {
    db_.SetKeepConnection(false);
    TQuery a, b;
    a.SetDatabaseName("plant");
    b.SetDatabaseName("plant");
    a.OpenDatabase();
    b.OpenDatabase();
    a.CloseDatabase(&db_);
    EXPECT_TRUE(db_.Connected()) << "still held by the second query";
    b.CloseDatabase(&db_);
    EXPECT_FALSE(db_.Connected());
}

TEST_F(SqliteConnection, QueryOutlivingItsDatabase) {
    auto q = std::make_unique<TQuery>();
    {
        TDatabase temp;
        temp.SetDatabaseName("temp");
        temp.SetConnectionString(("sqlite:" + cwd_.File("t.db")).c_str());
        q->SetDatabaseName("temp");
        // temp was never opened explicitly; OpenDatabase connects it.
        q->OpenDatabase();
        q->SetSQL("SELECT 1 AS one");
        q->Open();
        EXPECT_EQ(q->FieldByName("one").AsString(), "1");
    }
    // Destroying the database deactivates the query, and reopening it throws because its database
    // is gone.
    EXPECT_FALSE(q->Active());
    EXPECT_THROW(q->Open(), EDatabaseError);
}

TEST(Connection, OdbcDetectsTheServerBehindTheDriver) {
    // This runs only when the environment gives an ODBC route. After Open, the server and dialect
    // are learned from the connection.
    if (!PostgresOdbcUrl()) GTEST_SKIP() << "LUMORA_TEST_PG_ODBC is not set: no ODBC route to a PostgreSQL cluster";
    TDatabase db;
    db.SetConnectionString(PostgresOdbcUrl());
    db.Open();
    EXPECT_EQ(db.Server(), TSqlServer::PostgreSQL);
    EXPECT_EQ(std::string(db.Dialect().Name()), "postgresql");
    db.Close();
    // Named in the connection string, the dialect wins over detection.
    db.SetConnectionString((std::string(PostgresOdbcUrl()) + ";Dialect=oracle").c_str());
    db.Open();
    EXPECT_EQ(db.Server(), TSqlServer::Oracle);
}

TEST(Connection, PostgresTimestampKeepsTheTimeOfDay) {
    if (!PostgresUrl()) GTEST_SKIP() << "LUMORA_TEST_PG is not set: no PostgreSQL cluster";
    TDatabase db;
    db.SetConnectionString(PostgresUrl());
    // The sum joins the date and the time of day into one TDateTime.
    const TDateTime when = EncodeDate(2006, 3, 7) + EncodeTime(9, 5, 3, 0);
    EXPECT_EQ(Scalar(db, "SELECT " + TSqlDialect::For(TSqlServer::PostgreSQL).DateTimeLiteral(when)),
              "2006-03-07 09:05:03");
    TDatabase lite;
    lite.SetConnectionString("sqlite::memory:");
    // SQLite's datetime() turns its dialect's literal into the same text that PostgreSQL returns,
    // seconds included.
    EXPECT_EQ(Scalar(lite, "SELECT datetime(" + TSqlDialect::For(TSqlServer::SQLite).DateTimeLiteral(when) + ")"),
              "2006-03-07 09:05:03");
}

}  // namespace
}  // namespace lumora::test

namespace lumora::test {
namespace {

// Single-row literal INSERTs run on SQLite as prepared shapes with bound values; what they
// store must be exactly what SQLite makes of the literal text.
TEST_F(SqliteConnection, LiteralInsertsStoreWhatTheTextWould) {
    // The two tables are identical. typed is filled through TQuery and plain through QSqlQuery
    // directly, and then the stored values are compared row by row.
    Exec(db_, "CREATE TABLE typed (i INTEGER, r REAL, n NUMERIC, t TEXT, b)");
    Exec(db_, "CREATE TABLE plain (i INTEGER, r REAL, n NUMERIC, t TEXT, b)");
    // The cases cover the 64-bit integer limits and a value beyond them, decimals lacking digits
    // on one side, exponents, quoted text that looks numeric, NULL, and a quoted string holding
    // NULL.
    const char* values[] = {"5", "-5", "+5", "007", "1e3", "12.5", "-0.003", "5.", ".5", "1.5E-3",
                            "99999999999999999999", "9223372036854775807", "-9223372036854775808",
                            "'text'", "'it''s'", "'12'", "'1e3'", "'Napięcie'", "NULL", "' NULL '"};
    for (const char* v : values) {
        const AnsiString literal = AnsiString::FromUtf8(v);
        // Repeating the literal into every column tests each value against INTEGER, REAL, NUMERIC,
        // TEXT and untyped affinity.
        const AnsiString list = literal + ", " + literal + ", " + literal + ", " + literal + ", " + literal;
        TQuery q;
        q.SetDatabaseName("plant");
        q.SetSQL("INSERT INTO typed (i, r, n, t, b) VALUES (" + list + ")");
        q.ExecSQL();
        EXPECT_EQ(q.RowsAffected(), 1) << v;
        // The same literals compiled by SQLite itself (a RETURNING clause keeps it off the
        // prepared path).
        QSqlQuery direct(db_.Connection());
        ASSERT_TRUE(direct.exec(("INSERT INTO plain (i, r, n, t, b) VALUES (" + list + ") RETURNING 1").ToQString()))
            << v;
    }
    // Pairing typeof with quote exposes both the storage class and the exact value. An integer
    // stored as real, or text stored as a number, shows as a difference.
    const char* cols = "typeof(i) || ':' || quote(i) || ' ' || typeof(r) || ':' || quote(r) || ' ' || typeof(n) || ':' || "
                       "quote(n) || ' ' || typeof(t) || ':' || quote(t) || ' ' || typeof(b) || ':' || quote(b) AS v";
    const auto fast = Rows(db_, AnsiString("SELECT ") + cols + " FROM typed ORDER BY rowid", {"v"});
    const auto plain = Rows(db_, AnsiString("SELECT ") + cols + " FROM plain ORDER BY rowid", {"v"});
    // The count check comes before the full comparison, so a dropped or duplicated row is reported
    // plainly.
    ASSERT_EQ(fast.size(), std::size(values));
    EXPECT_EQ(fast, plain);
}

// Shapes the fast path does not take still run, or fail, as before.
TEST_F(SqliteConnection, OtherStatementsTakeTheOrdinaryPath) {
    // Multi-row VALUES, hex, a function call, lowercase keywords, no column list and a trailing
    // comment must succeed. A second statement, a short value list, an unterminated string and a
    // missing table must throw.
    const struct {
        const char* sql;
        bool ok;
    } cases[] = {
        {"INSERT INTO t (a, b) VALUES (1, 'x'), (2, 'y')", true},
        {"INSERT INTO t (a, b) VALUES (0x10, 'hex')", true},
        {"insert into t (a, b) values (3, upper('z'))", true},
        {"INSERT INTO t VALUES (4, 'no columns')", true},
        {"INSERT INTO t (a, b) VALUES (5, 'x') -- comment", true},
        {"INSERT INTO t (a, b) VALUES (6, 'x'); DROP TABLE t", false},
        {"INSERT INTO t (a, b) VALUES (7)", false},
        {"INSERT INTO t (a, b) VALUES (8, 'unterminated)", false},
        {"INSERT INTO missing (a) VALUES (9)", false},
    };
    for (const auto& c : cases) {
        TQuery q;
        q.SetDatabaseName("plant");
        q.SetSQL(c.sql);
        if (c.ok) EXPECT_NO_THROW(q.ExecSQL()) << c.sql;
        else EXPECT_THROW(q.ExecSQL(), EDatabaseError) << c.sql;
    }
    // Sorted by a, the hex literal appears last as 16, and upper('z') stored Z. Failed cases,
    // including the one before a semicolon, left no rows.
    EXPECT_EQ(Rows(db_, "SELECT a, b FROM t ORDER BY a", {"a", "b"}),
              (std::vector<std::vector<std::string>>{
                  {"1", "x"}, {"2", "y"}, {"3", "Z"}, {"4", "no columns"}, {"5", "x"}, {"16", "hex"}}));
}

}  // namespace
}  // namespace lumora::test
