/*
 * These helpers are shared by the database tests: they read raw files and the CR LF, TAB-separated
 * tests.log, run SQL through TQuery against a named TDatabase, read PostgreSQL URLs from the
 * environment, and drive the per-backend ResultDatabaseTest fixture. SetUp makes a working
 * directory, builds the schema through a separate setup connection for every backend except plain
 * SQLite, then opens db_ as "results". TearDown closes the connections before dropping any
 * PostgreSQL database and leaving the directory. Rows, Scalar and Exec find the database by its
 * name, so the TDatabase passed in must already be named.
 */
#include "DatabaseTestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "database/Schema.h"

namespace lumora::test {

std::string ReadFileBytes(const std::string& path) {
    // Binary mode keeps each CR LF pair as it is in the file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The result is ignored, so a missing log is not an error.
void RemoveTestsLog() { std::remove("tests.log"); }

// Each record is stamp TAB level TAB message, ended by CR LF. Splitting on CR LF rather than LF
// keeps line feeds inside a message.
std::vector<LogLine> ReadTestsLog() {
    const std::string text = ReadFileBytes("tests.log");
    std::vector<LogLine> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        EXPECT_NE(end, std::string::npos) << "last line of tests.log does not end with CR LF";
        // A last line without CR LF is reported as a failure but still parsed to the end of the
        // text.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 2;
        const std::size_t t1 = line.find('\t');
        // The message is everything after the second TAB, so TABs within it survive. For example,
        // "s\tNotice\tx\ty" gives stamp s, level Notice and message "x\ty".
        const std::size_t t2 = t1 == std::string::npos ? t1 : line.find('\t', t1 + 1);
        EXPECT_NE(t2, std::string::npos) << "line without two TABs: " << line;
        if (t2 == std::string::npos) continue;
        lines.push_back({line.substr(0, t1), line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1)});
    }
    return lines;
}

std::vector<std::pair<std::string, std::string>> LevelsAndMessages() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const LogLine& l : ReadTestsLog()) out.emplace_back(l.level, l.message);
    return out;
}

std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    switch (info.param) {
        case Backend::SQLite: return "SQLite";
        case Backend::PostgreSQL: return "PostgreSQL";
        case Backend::OdbcPostgreSQL: return "OdbcPostgreSQL";
        case Backend::OdbcSQLite: return "OdbcSQLite";
    }
    // Reached only for a value outside the four enumerators.
    return "Unknown";
}

std::vector<std::vector<std::string>> Rows(TDatabase& db, const AnsiString& sql, const std::vector<std::string>& columns) {
    TQuery q;
    q.SetDatabaseName(db.DatabaseName());
    q.SetSQL(sql);
    q.Open();
    std::vector<std::vector<std::string>> rows;
    while (!q.Eof()) {
        std::vector<std::string> row;
        for (const std::string& c : columns) row.push_back(q.FieldByName(c.c_str()).AsString().str());
        rows.push_back(row);
        q.Next();
    }
    return rows;
}

std::string Scalar(TDatabase& db, const AnsiString& sql) {
    // Wrapping the SQL as SELECT (...) AS v reads any single-value expression through one column
    // name. No rows gives an empty string.
    auto rows = Rows(db, "SELECT (" + sql + ") AS v", {"v"});
    return rows.empty() ? std::string() : rows[0][0];
}

void Exec(TDatabase& db, const AnsiString& sql) {
    TQuery q;
    q.SetDatabaseName(db.DatabaseName());
    q.SetSQL(sql);
    q.ExecSQL();
}

const char* PostgresUrl() {
    const char* v = std::getenv("LUMORA_TEST_PG");
    return v && *v ? v : nullptr;
}

const char* PostgresOdbcUrl() {
    const char* v = std::getenv("LUMORA_TEST_PG_ODBC");
    return v && *v ? v : nullptr;
}

std::string NewPostgresDatabase(TDatabase& admin, std::string& name) {
    static int counter = 0;
    // The process id and a counter keep names unique across concurrent runs and across tests in
    // one process. The name is handed back for TearDown to drop.
    name = "lumora_t" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    Exec(admin, ("CREATE DATABASE " + name).c_str());
    // This appends with &, so PostgresUrl must already carry a query part.
    return std::string(PostgresUrl()) + "&dbname=" + name;
}

void ResultDatabaseTest::SetUp() {
    cwd_ = std::make_unique<TTempCwd>();
    if (GetParam() == Backend::SQLite) {
        url_ = "sqlite:" + cwd_->File("results.db");
    } else if (GetParam() == Backend::OdbcSQLite) {
        // The SQLite ODBC driver on the same file, set up through Qt's own driver.
        setup_ = std::make_unique<TDatabase>();
        setup_->SetDatabaseName("setup");
        setup_->SetConnectionString(("sqlite:" + cwd_->File("results.db")).c_str());
        setup_->Open();
        // The schema is made through Qt's SQLite driver before the ODBC connection opens the same
        // file.
        CreateSchema(*setup_);
        url_ = "odbc:Driver=SQLite3;Database=" + cwd_->File("results.db");
    } else {
        if (!PostgresUrl())
            GTEST_SKIP() << "LUMORA_TEST_PG is not set: no PostgreSQL cluster (scripts/pg-test-cluster start DIR)";
        if (GetParam() == Backend::OdbcPostgreSQL && !PostgresOdbcUrl())
            GTEST_SKIP() << "LUMORA_TEST_PG_ODBC is not set: no ODBC route to the PostgreSQL cluster";
        admin_ = std::make_unique<TDatabase>();
        admin_->SetDatabaseName("admin");
        admin_->SetConnectionString(PostgresUrl());
        admin_->Open();
        // Each test gets a new database, so no test sees another's rows.
        const std::string pgUrl = NewPostgresDatabase(*admin_, pgName_);
        setup_ = std::make_unique<TDatabase>();
        setup_->SetDatabaseName("setup");
        setup_->SetConnectionString(pgUrl.c_str());
        setup_->Open();
        CreateSchema(*setup_);
        if (GetParam() == Backend::PostgreSQL) {
            url_ = pgUrl;
        } else {
            url_ = PostgresOdbcUrl();
            const std::string from = "Database=postgres";
            const std::size_t at = url_.find(from);
            ASSERT_NE(at, std::string::npos) << "LUMORA_TEST_PG_ODBC names no Database=postgres";
            // The ODBC URL must say Database=postgres, which is swapped for the new database's
            // name.
            url_.replace(at, from.size(), "Database=" + pgName_);
        }
    }
    db_ = std::make_unique<TDatabase>();
    db_->SetDatabaseName("results");
    db_->SetConnectionString(url_.c_str());
    db_->Open();
    // Plain SQLite builds its schema on db_ itself, while every other backend got it through
    // setup_.
    if (GetParam() == Backend::SQLite) CreateSchema(*db_);
    // The log is removed after setup, so a test reads only its own lines.
    RemoveTestsLog();
}

void ResultDatabaseTest::TearDown() {
    db_.reset();
    setup_.reset();
    // The test connections are closed first. FORCE ends any remaining sessions, and a failed drop
    // is reported without throwing.
    if (admin_ && !pgName_.empty()) {
        try {
            Exec(*admin_, ("DROP DATABASE IF EXISTS " + pgName_ + " WITH (FORCE)").c_str());
        } catch (const Exception& e) {
            ADD_FAILURE() << "could not drop " << pgName_ << ": " << e.Message().str();
        }
    }
    admin_.reset();
    // Reset last, so the directory outlives every connection to files in it.
    cwd_.reset();
}

}  // namespace lumora::test
