#pragma once
// Database access for the result records: a named connection (TDatabase) and a query on it
// (TQuery), over Qt SQL. A connection string chooses the driver:
//
//   sqlite:PATH                      the embedded default (the file is created on first use)
//   postgresql://user@host:port/db   also postgres://; libpq's query parameters host (a socket
//                                    folder), port, user, password, and any other connection
//                                    option (sslmode=require, ...)
//   odbc:KEY=VALUE;...               an ODBC connection string (DSN=... or Driver={...};...),
//                                    for an Oracle server or any other; an extra key
//                                    Dialect=oracle|postgresql|sqlite names the server's SQL
//                                    dialect when it cannot be detected from the connection
//
// Text crosses to the driver as Unicode (converted from Windows-1250 here) and comes back the
// same way. Driver failures are thrown as EDatabaseError with the driver's message.
//
// A few pieces of SQL differ between servers (a sequence's next value, a date literal): the
// dialect follows the server behind the connection, not the driver that reaches it.

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

#include "platform/Component.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

class QSqlDatabase;
class QSqlQuery;

namespace lumora {

// How long a PostgreSQL connection may take to be made, unless the URL says (connect_timeout=N).
constexpr int kPostgresConnectTimeoutSeconds = 10;

class EDatabaseError : public Exception { using Exception::Exception; };

enum class TSqlServer { Unknown, SQLite, PostgreSQL, Oracle };

class TSqlDialect {
public:
    virtual ~TSqlDialect() = default;
    virtual TSqlServer Server() const = 0;
    virtual const char* Name() const = 0;  // "oracle", "postgresql", "sqlite"
    // A query answering one row whose column `column` holds the sequence's next value.
    virtual AnsiString NextValueSQL(const AnsiString& sequence, const AnsiString& column) const = 0;
    // An SQL expression for the date-time, to the second.
    virtual AnsiString DateTimeLiteral(TDateTime value) const = 0;

    static const TSqlDialect& For(TSqlServer server);  // Unknown gives the Oracle dialect
    static std::optional<TSqlServer> FromName(const AnsiString& name);
};

class TQuery;

class TDatabase : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ QDatabaseName WRITE SetQDatabaseName)
    Q_PROPERTY(QString ConnectionString READ QConnectionString WRITE SetQConnectionString)
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)
    Q_PROPERTY(bool KeepConnection READ KeepConnection WRITE SetKeepConnection)
public:
    explicit TDatabase(TComponent* AOwner = nullptr);
    ~TDatabase() override;

    // The name queries find this database by (unique among the live databases).
    AnsiString DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const AnsiString& value);
    AnsiString ConnectionString() const { return FConnectionString; }
    void SetConnectionString(const AnsiString& value);  // refused while connected
    // The Qt driver the connection string chooses: "QSQLITE", "QPSQL" or "QODBC".
    AnsiString DriverName() const;

    bool Connected() const { return FConnected; }
    void SetConnected(bool value);
    void Open();
    void Close();  // rolls back an open transaction
    // Whether the last query releasing the database (TQuery::CloseDatabase) leaves it connected.
    bool KeepConnection() const { return FKeepConnection; }
    void SetKeepConnection(bool value) { FKeepConnection = value; }

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return FInTransaction; }

    // The server behind the connection and its dialect. For ODBC without a Dialect key the
    // server is asked, so the database must be connected.
    TSqlServer Server() const;
    const TSqlDialect& Dialect() const { return TSqlDialect::For(Server()); }

    // The Qt connection, for tools that run scripts (valid while connected).
    QSqlDatabase Connection() const;

    static TDatabase* FindDatabase(const AnsiString& name);

private:
    friend class TQuery;
    QString QDatabaseName() const { return FDatabaseName.ToQString(); }
    void SetQDatabaseName(const QString& v) { SetDatabaseName(AnsiString::FromQString(v)); }
    QString QConnectionString() const { return FConnectionString.ToQString(); }
    void SetQConnectionString(const QString& v) { SetConnectionString(AnsiString::FromQString(v)); }
    void Acquire(TQuery* q);
    void Release(TQuery* q);
    void DropQueries();
    QSqlQuery* CachedInsert(const std::string& shape);


    AnsiString FDatabaseName;
    AnsiString FConnectionString;
    bool FConnected = false;
    bool FKeepConnection = true;
    bool FInTransaction = false;
    QString connection_;  // the Qt connection's name, unique per object
    std::vector<TQuery*> users_;
    TSqlServer detected_ = TSqlServer::Unknown;
    bool embedded_ = false;  // SQLite through its own driver
    // Prepared single-row literal INSERTs by shape (SQLite only, see TQuery::ExecSQL).
    std::vector<std::pair<std::string, QSqlQuery*>> inserts_;
};

// One column of the current row.
class TField {
public:
    TField(QString name, QVariant value) : name_(std::move(name)), value_(std::move(value)) {}
    AnsiString FieldName() const { return AnsiString::FromQString(name_); }
    bool IsNull() const { return value_.isNull(); }
    AnsiString AsString() const;  // empty for NULL; date-times as yyyy-mm-dd hh:mm:ss
    int AsInteger() const;        // throws EDatabaseError when not a number
    double AsFloat() const;
    const QVariant& Value() const { return value_; }

private:
    QString name_;
    QVariant value_;
};

class TQuery : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString DatabaseName READ QDatabaseName WRITE SetQDatabaseName)
    Q_PROPERTY(QString SQL READ QSQL WRITE SetQSQL)
public:
    explicit TQuery(TComponent* AOwner = nullptr);
    ~TQuery() override;

    AnsiString DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const AnsiString& value);
    // Finds the named database and connects it when needed; the query holds it until
    // CloseDatabase or its own end.
    TDatabase* OpenDatabase();
    void CloseDatabase(TDatabase* database);

    AnsiString SQL() const { return FSQL; }
    void SetSQL(const AnsiString& value);  // closes the query

    void Open();     // runs a query that answers rows; positioned on the first
    void Close();
    void ExecSQL();  // runs a statement that answers no rows
    bool Active() const;
    bool Eof() const;
    void Next();
    int RowsAffected() const { return rowsAffected_; }
    TField FieldByName(const AnsiString& name) const;  // throws EDatabaseError when absent

private:
    friend class TDatabase;
    QString QDatabaseName() const { return FDatabaseName.ToQString(); }
    void SetQDatabaseName(const QString& v) { SetDatabaseName(AnsiString::FromQString(v)); }
    QString QSQL() const { return FSQL.ToQString(); }
    void SetQSQL(const QString& v) { SetSQL(AnsiString::FromQString(v)); }
    TDatabase* Target() const;
    void Run(bool wantRows);
    bool RunCachedInsert(TDatabase* db);
    void Detach();  // the database goes away or closes

    AnsiString FDatabaseName;
    AnsiString FSQL;
    TDatabase* held_ = nullptr;  // acquired through OpenDatabase
    QSqlQuery* query_ = nullptr;
    bool active_ = false;
    bool eof_ = true;
    int rowsAffected_ = 0;
};

}  // namespace lumora
