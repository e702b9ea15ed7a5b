#pragma once
// Helpers of the database tests: "tests.log" read back as (level, message) pairs, and a fresh
// result database on SQLite, on the throwaway PostgreSQL cluster, or on that cluster through
// ODBC (the cluster's tests are skipped when LUMORA_TEST_PG is not set).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Database.h"

namespace lumora::test {

struct LogLine {
    std::string stamp;
    std::string level;
    std::string message;  // Windows-1250 bytes
    bool operator==(const LogLine&) const = default;
};

// Every line of "tests.log" in the current directory; a line ends with CR LF, its message may
// hold bare line feeds.
std::vector<LogLine> ReadTestsLog();
std::string ReadFileBytes(const std::string& path);
void RemoveTestsLog();

// (level, message) of each line, for comparing with expectations.
std::vector<std::pair<std::string, std::string>> LevelsAndMessages();
inline std::pair<std::string, std::string> Notice(const AnsiString& m) { return {"Notice", m.str()}; }
inline std::pair<std::string, std::string> Warning(const AnsiString& m) { return {"Warning", m.str()}; }
inline std::pair<std::string, std::string> Error(const AnsiString& m) { return {"Error", m.str()}; }

enum class Backend { SQLite, PostgreSQL, OdbcPostgreSQL, OdbcSQLite };
std::string BackendName(const ::testing::TestParamInfo<Backend>& info);

// Rows of a query as texts (NULL as empty), columns in the order named.
std::vector<std::vector<std::string>> Rows(TDatabase& db, const AnsiString& sql, const std::vector<std::string>& columns);
// One value of a one-row query.
std::string Scalar(TDatabase& db, const AnsiString& sql);
void Exec(TDatabase& db, const AnsiString& sql);

// A fresh result database with its schema, in a temporary current directory. Tests of the
// PostgreSQL backends are skipped when the cluster is absent.
class ResultDatabaseTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override;
    void TearDown() override;

    // The database the records write through, and one for setting up and reading back through
    // the server's own driver (the same object on SQLite).
    TDatabase& Db() { return *db_; }
    TDatabase& Direct() { return setup_ ? *setup_ : *db_; }
    bool OnPostgres() const { return GetParam() == Backend::PostgreSQL || GetParam() == Backend::OdbcPostgreSQL; }
    std::string DatabaseUrl() const { return url_; }

    std::unique_ptr<TTempCwd> cwd_;

private:
    std::unique_ptr<TDatabase> db_;
    std::unique_ptr<TDatabase> setup_;
    std::unique_ptr<TDatabase> admin_;
    std::string pgName_;
    std::string url_;
};

// The connection string of a new, empty database on the cluster (created through admin), or
// empty when no cluster is configured.
std::string NewPostgresDatabase(TDatabase& admin, std::string& name);
const char* PostgresUrl();      // LUMORA_TEST_PG or null
const char* PostgresOdbcUrl();  // LUMORA_TEST_PG_ODBC or null

}  // namespace lumora::test
