#pragma once
// The result database as lumora-results reads it: one read-only session (SQLite opened read-only
// and told to answer queries only, PostgreSQL in read-only transactions), every query with bound
// parameters. A database made by an earlier version lacks some columns (station, project, the
// measurements' verdicts and limits): they are probed once and read as NULL where absent.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>
#include <stdexcept>

namespace lumora { class TDatabase; }

namespace results {

// A query the database refused, or a session that could not be made (the driver's message).
class EDbFailure : public std::runtime_error {
public:
    explicit EDbFailure(const QString& what) : std::runtime_error(what.toStdString()) {}
};

enum class TServer { SQLite, PostgreSQL, Oracle, Other };

class TResultsDb {
public:
    // Opens the session for a URL as the other programs take it (sqlite:PATH, postgresql://...,
    // odbc:...). An SQLite file must exist: it is never made here. Throws EDbFailure.
    explicit TResultsDb(const QString& url);
    ~TResultsDb();
    TResultsDb(const TResultsDb&) = delete;
    TResultsDb& operator=(const TResultsDb&) = delete;

    TServer Server() const { return server_; }
    // The query run with `binds` in the order of its '?' placeholders, positioned before the
    // first row. A session the server dropped (a restart) is made anew and the query run again
    // once. Throws EDbFailure.
    QSqlQuery Run(const QString& sql, const QVariantList& binds = {});

    // Columns an earlier version's database may lack: the column's SQL (prefixed with `alias.`)
    // where the table has it, else NULL.
    QString Station(const char* alias = "t") const { return Col(hasStation_, alias, "station_name"); }
    QString Project(const char* alias = "t") const { return Col(hasProject_, alias, "project_name"); }
    QString RunId(const char* alias = "t") const { return Col(hasRunId_, alias, "run_id"); }
    QString Hash(const char* alias = "t") const { return Col(hasHash_, alias, "project_hash"); }
    QString Verdict(const char* alias = "m") const { return Col(hasVerdict_, alias, "verdict"); }
    QString LimitMin(const char* alias = "m") const { return Col(hasLimits_, alias, "limit_min"); }
    QString LimitMax(const char* alias = "m") const { return Col(hasLimits_, alias, "limit_max"); }
    bool HasVerdicts() const { return hasVerdict_; }
    bool HasProjects() const { return hasProject_; }

    // The date of a start_date as yyyy-mm-dd, and a bound to compare start_date with (the
    // parameter is a text yyyy-mm-dd hh:mm:ss).
    QString DayOf(const QString& column) const;
    QString TimeParameter() const;

private:
    static QString Col(bool has, const char* alias, const char* name);
    bool HasColumn(const QString& table, const QString& column);
    void Setup(const QString& sql);  // a session setting
    void OpenSession();              // the library's connection, read-only
    bool Alive();
    QSqlQuery RunOnce(const QString& sql, const QVariantList& binds);

    QString connection_;
    std::unique_ptr<lumora::TDatabase> library_;  // PostgreSQL and ODBC: the library's connection
    QSqlDatabase db_;
    TServer server_ = TServer::Other;
    bool hasStation_ = false, hasProject_ = false, hasRunId_ = false, hasHash_ = false;
    bool hasVerdict_ = false, hasLimits_ = false;
};

// A date-time value of the database (a QDateTime from PostgreSQL, text from SQLite) as
// yyyy-mm-dd hh:mm:ss.
QString TimeText(const QVariant& value);

}  // namespace results
