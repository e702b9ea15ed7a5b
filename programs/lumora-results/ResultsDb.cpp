/*
 * Opens a read-only connection to the results database and runs bound queries on it. A URL
 * beginning "sqlite:" goes straight to Qt's SQLite driver; any other URL goes through the
 * library's TDatabase, whose session is switched to read-only once it is open. The constructor
 * checks which optional columns exist, so that queries can put NULL in place of a missing one
 * through Col. Run reconnects and retries once when a library connection has dropped. DayOf and
 * TimeParameter give each server's own SQL for dates.
 */
#include "ResultsDb.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlError>
#include <QUuid>
#include <lumora/platform/Database.h>

namespace results {

namespace {

// Prefers the server's own message, then the driver's, then Qt's combined text, so the most
// specific text that is not empty is the one reported.
QString ErrorText(const QSqlError& e) {
    QString text = e.databaseText().trimmed();
    if (text.isEmpty()) text = e.driverText().trimmed();
    return text.isEmpty() ? e.text().trimmed() : text;
}

}  // namespace

TResultsDb::TResultsDb(const QString& url) {
    // A fresh name for each instance keeps its connection apart from others in Qt's registry, so
    // the destructor removes only its own.
    connection_ = QStringLiteral("lumora-results-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (url.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        // Qt's SQLite driver, read-only: the file is never created or changed.
        const QString path = url.mid(7);
        // Checked before opening, so a wrong path fails with its name rather than a driver
        // message.
        if (path.isEmpty() || !QFileInfo(path).isFile())
            throw EDbFailure(QStringLiteral("no SQLite database at %1").arg(path));
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        db_.setDatabaseName(path);
        db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db_.open()) throw EDbFailure(ErrorText(db_.lastError()));
        server_ = TServer::SQLite;
        Setup(QStringLiteral("PRAGMA query_only = ON"));
    } else {
        // The library's connection reads the URL as every other program does.
        library_ = std::make_unique<lumora::TDatabase>();
        try {
            library_->SetDatabaseName(lumora::AnsiString::FromQString(connection_));
            library_->SetConnectionString(lumora::AnsiString::FromQString(url));
        } catch (const lumora::Exception& e) {
            throw EDbFailure(e.Message().ToQString());
        }
        OpenSession();
    }
    // Each flag tells whether an optional column exists. The limits count only when both limit_min
    // and limit_max are there.
    hasStation_ = HasColumn("tests", "station_name");
    hasProject_ = HasColumn("tests", "project_name");
    hasRunId_ = HasColumn("tests", "run_id");
    hasHash_ = HasColumn("tests", "project_hash");
    hasVerdict_ = HasColumn("test_measurements", "verdict");
    hasLimits_ = HasColumn("test_measurements", "limit_min") && HasColumn("test_measurements", "limit_max");
}

TResultsDb::~TResultsDb() {
    // This copy of the handle is dropped before the connection is closed and removed, since Qt's
    // removeDatabase expects no handle still in use.
    db_ = QSqlDatabase();
    if (library_) {
        library_->Close();
        library_.reset();
    } else {
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }
}

void TResultsDb::OpenSession() {
    try {
        library_->Open();
        switch (library_->Server()) {
            case lumora::TSqlServer::PostgreSQL: server_ = TServer::PostgreSQL; break;
            case lumora::TSqlServer::SQLite: server_ = TServer::SQLite; break;
            case lumora::TSqlServer::Oracle: server_ = TServer::Oracle; break;
            default: server_ = TServer::Other; break;
        }
    } catch (const lumora::Exception& e) {
        throw EDbFailure(e.Message().ToQString());
    }
    db_ = library_->Connection();
    if (server_ == TServer::PostgreSQL)
        Setup(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    else if (server_ == TServer::SQLite)
        Setup(QStringLiteral("PRAGMA query_only = ON"));
    else if (server_ == TServer::Oracle)
        Setup(QStringLiteral("SET TRANSACTION READ ONLY"));
}

QSqlQuery TResultsDb::Run(const QString& sql, const QVariantList& binds) {
    try {
        return RunOnce(sql, binds);
    } catch (const EDbFailure&) {
        // A server restarted or a connection dropped: a new session, and the query once more. A
        // query the server refused (a write, a missing table) fails as it did.
        if (!library_ || Alive()) throw;
        db_ = QSqlDatabase();
        try {
            library_->Close();
        } catch (const lumora::Exception&) {
        }
        OpenSession();
        return RunOnce(sql, binds);
    }
}

// False when the handle is closed or a trivial query fails; Oracle needs FROM DUAL for a SELECT
// without a table.
bool TResultsDb::Alive() {
    if (!db_.isOpen()) return false;
    QSqlQuery q(db_);
    return q.exec(server_ == TServer::Oracle ? QStringLiteral("SELECT 1 FROM DUAL") : QStringLiteral("SELECT 1"));
}

QSqlQuery TResultsDb::RunOnce(const QString& sql, const QVariantList& binds) {
    QSqlQuery q(db_);
    // Rows are read once in order, so the driver need not cache them.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw EDbFailure(ErrorText(q.lastError()));
    // Values bind by position, in the order of the ? placeholders.
    for (int i = 0; i < binds.size(); ++i) q.bindValue(i, binds[i]);
    if (!q.exec()) throw EDbFailure(ErrorText(q.lastError()));
    return q;
}

void TResultsDb::Setup(const QString& sql) {
    // Not prepared: PostgreSQL prepares no SET.
    QSqlQuery q(db_);
    if (!q.exec(sql)) throw EDbFailure(ErrorText(q.lastError()));
}

bool TResultsDb::HasColumn(const QString& table, const QString& column) {
    // A failed statement ends a PostgreSQL transaction; the session holds none here.
    QSqlQuery q(db_);
    // WHERE 1 = 0 returns no rows; success only shows the column exists. The names are put into
    // the text because identifiers cannot be bound.
    return q.exec(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(column, table));
}

// Col(true, "t", "station_name") gives "t.station_name"; with has false it gives "NULL".
QString TResultsDb::Col(bool has, const char* alias, const char* name) {
    return has ? QStringLiteral("%1.%2").arg(QLatin1String(alias), QLatin1String(name)) : QStringLiteral("NULL");
}

QString TResultsDb::DayOf(const QString& column) const {
    // Takes the first 10 characters, the date part of a "yyyy-mm-dd hh:mm:ss" text.
    if (server_ == TServer::SQLite || server_ == TServer::Other) return QStringLiteral("substr(%1, 1, 10)").arg(column);
    return QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(column);
}

QString TResultsDb::TimeParameter() const {
    switch (server_) {
        case TServer::PostgreSQL: return QStringLiteral("CAST(? AS timestamp)");
        case TServer::Oracle: return QStringLiteral("TO_DATE(?, 'YYYY-MM-DD HH24:MI:SS')");
        default: return QStringLiteral("?");
    }
}

// A text value is cut to 19 characters, the length of "yyyy-MM-dd HH:mm:ss", dropping anything
// after the seconds.
QString TimeText(const QVariant& value) {
    if (value.isNull()) return QString();
    if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (value.typeId() == QMetaType::QDate) return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return value.toString().left(19);
}

}  // namespace results
