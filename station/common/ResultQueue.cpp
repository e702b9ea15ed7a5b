/*
 * Keeps result records in a SQLite file until they are removed, keyed by run id so each run is
 * held once. Each instance owns its own named connection, and Open must succeed before Enqueue,
 * Entries, Remove or Count can reach the file. Enqueue stores the record as JSON with a UTC
 * timestamp, and Entries returns the records oldest first.
 */
#include "ResultQueue.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

namespace station {

namespace {
// Numbers the connection names, as in station-queue-1 and station-queue-2, so two queues never
// share a connection, even when made on different threads.
std::atomic<int> gQueues{0};

QString Why(const QSqlQuery& q) { return q.lastError().text(); }
}  // namespace

TResultQueue::TResultQueue() : connection_(QString("station-queue-%1").arg(++gQueues)) {}

TResultQueue::~TResultQueue() {
    // The connection exists only if Open was called, so a queue that was never opened has nothing
    // to remove.
    if (QSqlDatabase::contains(connection_)) {
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }
}

bool TResultQueue::Open(const QString& file, QString& error) {
    QSqlDatabase db = QSqlDatabase::contains(connection_) ? QSqlDatabase::database(connection_, false)
                                                          : QSqlDatabase::addDatabase("QSQLITE", connection_);
    // Opening again reuses the connection, which must be closed before it can take the new file
    // name.
    db.close();
    db.setDatabaseName(file);
    // Another station process on the same file waits its turn rather than failing at once.
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
    if (!db.open()) {
        error = file + ": " + db.lastError().text();
        return false;
    }
    file_ = file;
    QSqlQuery q(db);
    // A commit is on the disk before it returns: a record queued survives a crash of the
    // station or of the machine.
    for (const char* sql : {"PRAGMA synchronous = FULL",
                            "CREATE TABLE IF NOT EXISTS queue (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "run_id TEXT NOT NULL UNIQUE, queued_at TEXT NOT NULL, record TEXT NOT NULL)"}) {
        if (!q.exec(sql)) {
            error = file + ": " + Why(q);
            return false;
        }
    }
    return true;
}

bool TResultQueue::Enqueue(const TRecordData& record, QString& error) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction()) {
        error = file_ + ": " + db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    // A run id already queued hits the UNIQUE constraint and is skipped, yet the call still
    // returns true and keeps the first record.
    q.prepare("INSERT OR IGNORE INTO queue (run_id, queued_at, record) VALUES (?, ?, ?)");
    q.addBindValue(record.RunId);
    q.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    q.addBindValue(QString::fromUtf8(RecordToJson(record)));
    if (!q.exec() || !db.commit()) {
        // The query's error is reported when it has one; otherwise the failure came from the
        // commit.
        error = file_ + ": " + (q.lastError().isValid() ? Why(q) : db.lastError().text());
        db.rollback();
        return false;
    }
    return true;
}

std::vector<TResultQueue::TEntry> TResultQueue::Entries(QString& error) const {
    std::vector<TEntry> entries;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    // Because seq comes from AUTOINCREMENT, it is never reused, so ordering by it gives the order
    // in which records were queued.
    if (!q.exec("SELECT run_id, record FROM queue ORDER BY seq")) {
        error = file_ + ": " + Why(q);
        return entries;
    }
    while (q.next()) entries.push_back({q.value(0).toString(), q.value(1).toString().toUtf8()});
    return entries;
}

bool TResultQueue::Remove(const QString& runId, QString& error) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare("DELETE FROM queue WHERE run_id = ?");
    q.addBindValue(runId);
    // Removing a run id that is not queued still succeeds.
    if (!q.exec()) {
        error = file_ + ": " + Why(q);
        return false;
    }
    return true;
}

int TResultQueue::Count() const {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    // Returns -1 on failure, which keeps it apart from an empty queue's 0.
    if (!q.exec("SELECT count(*) FROM queue") || !q.next()) return -1;
    return q.value(0).toInt();
}

}  // namespace station
