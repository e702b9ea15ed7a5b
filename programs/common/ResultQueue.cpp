/*
 * Keeps result records waiting to be sent in a SQLite file per port, with a second table for
 * records that were refused. Each TResultQueue has its own named connection, and a process-wide
 * counter keeps the names distinct. Open must succeed before any other method, since all of them
 * use that connection and file_. An exclusive Open also takes a lock file beside the queue, adds
 * the columns the methods need and moves in the records of the shared queue file in the same
 * folder. Refuse moves a record from queue to refused and Requeue moves it back, each in one
 * transaction keyed by run_id.
 */
#include "ResultQueue.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

namespace station {

namespace {
// Atomic, so queues made on different threads still get distinct connection names. The first one
// made is "station-queue-1".
std::atomic<int> gQueues{0};

QString Why(const QSqlQuery& q) { return q.lastError().text(); }
// ISO 8601 in UTC with milliseconds. Texts of this form sort in time order.
QString Now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs); }

// The shared queue file that TakeOverLegacy moves into a per-port queue of the same folder.
const char* const kLegacyName = "station-queue.db";
}  // namespace

TResultQueue::TResultQueue() : connection_(QString("station-queue-%1").arg(++gQueues)) {}

// database(name, false) returns the handle without opening it. The connection is closed before it
// is removed, and only when Open had added it.
TResultQueue::~TResultQueue() {
    if (QSqlDatabase::contains(connection_)) {
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }
}

// For example "../x" becomes "..-x" and then "x", giving "queue-x.db". A port that is empty, or
// made only of dots and dashes, gives "queue-default.db".
QString TResultQueue::FileFor(const QString& folder, const QString& port) {
    // "COM5" stays; a device path becomes a plain name ("/dev/ttyUSB0" -> "dev-ttyUSB0").
    QString name = port.trimmed();
    name.replace(QRegularExpression("[^A-Za-z0-9_.-]+"), "-");
    name.remove(QRegularExpression("^[-.]+"));
    if (name.isEmpty()) name = "default";
    return QDir(folder).filePath("queue-" + name + ".db");
}

bool TResultQueue::Open(const QString& file, QString& error, bool exclusive) {
    if (exclusive) {
        auto lock = std::make_unique<QLockFile>(file + ".lock");
        lock->setStaleLockTime(0);  // a lock is stale only when its process is gone
        // Fails at once instead of waiting for the other holder.
        if (!lock->tryLock(0)) {
            qint64 pid = 0;
            QString host, program;
            // LockFailedError means a live process holds the lock; getLockInfo reads its pid, host
            // and program for the message.
            if (lock->error() == QLockFile::LockFailedError && lock->getLockInfo(&pid, &host, &program))
                error = QString("%1 is in use by %2 (process %3 on %4): one program per tester and queue")
                            .arg(file, program.isEmpty() ? QString("another program") : program)
                            .arg(pid)
                            .arg(host);
            else
                error = file + ": its lock " + file + ".lock cannot be taken";
            return false;
        }
        // The lock is held for as long as this object lives.
        lock_ = std::move(lock);
    }
    // A second Open reuses the connection. It is closed first so that it switches to the new file.
    QSqlDatabase db = QSqlDatabase::contains(connection_) ? QSqlDatabase::database(connection_, false)
                                                          : QSqlDatabase::addDatabase("QSQLITE", connection_);
    db.close();
    db.setDatabaseName(file);
    // A reader (lumora-db queue) and the sender wait their turn rather than failing at once.
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
    if (!db.open()) {
        error = file + ": " + db.lastError().text();
        return false;
    }
    // Set only once the file opened; every later error message starts with it.
    file_ = file;
    QSqlQuery q(db);
    // A commit is on the disk before it returns: a record queued survives a crash of the
    // program or of the machine.
    for (const char* sql : {"PRAGMA synchronous = FULL",
                            "CREATE TABLE IF NOT EXISTS queue (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "run_id TEXT NOT NULL UNIQUE, queued_at TEXT NOT NULL, record TEXT NOT NULL)",
                            "CREATE TABLE IF NOT EXISTS refused (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
                            "run_id TEXT NOT NULL UNIQUE, queued_at TEXT NOT NULL, refused_at TEXT NOT NULL, "
                            "reason TEXT NOT NULL, record TEXT NOT NULL)"}) {
        // The first statement that fails stops Open with its error.
        if (!q.exec(sql)) {
            error = file + ": " + Why(q);
            return false;
        }
    }
    // Queues made before failed sends were counted get the columns (an error means they are there).
    q.exec("ALTER TABLE queue ADD COLUMN attempts INTEGER NOT NULL DEFAULT 0");
    q.exec("ALTER TABLE queue ADD COLUMN last_error TEXT");
    q.exec("ALTER TABLE queue ADD COLUMN destination TEXT");
    // A refused record keeps the database it is for, for when it is sent again.
    q.exec("ALTER TABLE refused ADD COLUMN destination TEXT");
    // Only an exclusive Open takes over the shared file, so only the holder of the queue's lock
    // moves records.
    return !exclusive || TakeOverLegacy(error);
}

bool TResultQueue::TakeOverLegacy(QString& error) {
    const QString legacy = QFileInfo(file_).dir().filePath(kLegacyName);
    // There is nothing to do when the shared file is missing, or when this queue is that file
    // itself.
    if (QFileInfo(legacy).absoluteFilePath() == QFileInfo(file_).absoluteFilePath() || !QFileInfo::exists(legacy)) return true;
    QLockFile lock(legacy + ".lock");
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) return true;  // another program is taking it over now
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    // The path is bound as a value, so any characters in it are taken literally.
    q.prepare("ATTACH DATABASE ? AS legacy");
    q.addBindValue(legacy);
    if (!q.exec()) {
        error = legacy + ": " + Why(q);
        return false;
    }
    // The records go over in one transaction; the old file is renamed only when they are in.
    bool ok = db.transaction() &&
              q.exec("INSERT OR IGNORE INTO queue (run_id, queued_at, record) "
                     "SELECT run_id, queued_at, record FROM legacy.queue ORDER BY seq") &&
              db.commit();
    // The rollback undoes a partial copy, and the shared file stays as it was for a later try.
    if (!ok) {
        error = legacy + ": " + Why(q);
        db.rollback();
    }
    // Detached whether or not the copy worked, so the connection never keeps the shared file
    // attached.
    q.exec("DETACH DATABASE legacy");
    // The rename happens only after the commit. The renamed file is not found again, so the
    // take-over runs once. INSERT OR IGNORE means a run_id already queued keeps its own row.
    if (ok && !QFile::rename(legacy, legacy + ".taken-over")) {
        error = legacy + ": its records were taken over into " + file_ + ", but it cannot be renamed";
        return false;
    }
    return ok;
}

// A run_id already queued is ignored and the call still answers true; the first record stays. An
// empty destination is stored as NULL, which Entries matches for every destination.
bool TResultQueue::Enqueue(const TRecordData& record, QString& error, const QString& destination) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction()) {
        error = file_ + ": " + db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    q.prepare("INSERT OR IGNORE INTO queue (run_id, queued_at, record, destination) VALUES (?, ?, ?, ?)");
    q.addBindValue(record.RunId);
    q.addBindValue(Now());
    q.addBindValue(QString::fromUtf8(RecordToJson(record)));
    // A typed null, so the column holds NULL rather than an empty text.
    q.addBindValue(destination.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(destination));
    if (!q.exec() || !db.commit()) {
        // Uses the statement's error when it has one, else the commit's.
        error = file_ + ": " + (q.lastError().isValid() ? Why(q) : db.lastError().text());
        db.rollback();
        return false;
    }
    return true;
}

// Rows come in queue order. On failure error is set and the list is empty; an empty list with
// error untouched means an empty queue.
std::vector<TResultQueue::TEntry> TResultQueue::Entries(QString& error, const QString& destination) const {
    std::vector<TEntry> entries;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(destination.isEmpty()
                  ? "SELECT run_id, record, attempts, last_error, destination, queued_at FROM queue ORDER BY seq"
                  : "SELECT run_id, record, attempts, last_error, destination, queued_at FROM queue "
                    "WHERE destination IS NULL OR destination = ? ORDER BY seq");
    if (!destination.isEmpty()) q.addBindValue(destination);
    if (!q.exec()) {
        error = file_ + ": " + Why(q);
        return entries;
    }
    // Columns in TEntry's order: run id, record bytes, attempts, last error, destination, queued
    // at. A NULL last error or destination reads as an empty text.
    while (q.next())
        entries.push_back({q.value(0).toString(), q.value(1).toString().toUtf8(), q.value(2).toInt(), q.value(3).toString(),
                           q.value(4).toString(), q.value(5).toString()});
    return entries;
}

// Deleting a run_id that is not queued still succeeds.
bool TResultQueue::Remove(const QString& runId, QString& error) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare("DELETE FROM queue WHERE run_id = ?");
    q.addBindValue(runId);
    if (!q.exec()) {
        error = file_ + ": " + Why(q);
        return false;
    }
    return true;
}

// -1 on error, so it cannot be taken for an empty queue (0).
int TResultQueue::Count() const {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.exec("SELECT count(*) FROM queue") || !q.next()) return -1;
    return q.value(0).toInt();
}

// Answers the new count, for example 1 after the first failure. It answers -1 when the update
// fails or the run_id is not queued, because the select then finds no row.
int TResultQueue::NoteFailure(const QString& runId, const QString& reason) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare("UPDATE queue SET attempts = attempts + 1, last_error = ? WHERE run_id = ?");
    q.addBindValue(reason);
    q.addBindValue(runId);
    if (!q.exec()) return -1;
    q.prepare("SELECT attempts FROM queue WHERE run_id = ?");
    q.addBindValue(runId);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// INSERT OR REPLACE lets a run_id refused before be replaced by the newer refusal. A run_id not in
// the queue copies and deletes nothing, and the call still answers true.
bool TResultQueue::Refuse(const QString& runId, const QString& reason, QString& error) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction()) {
        error = file_ + ": " + db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    q.prepare("INSERT OR REPLACE INTO refused (run_id, queued_at, refused_at, reason, record, destination) "
              "SELECT run_id, queued_at, ?, ?, record, destination FROM queue WHERE run_id = ?");
    q.addBindValue(Now());
    q.addBindValue(reason);
    q.addBindValue(runId);
    // The delete runs only after the copy. Both share one transaction, so a record is never in
    // both tables or in neither.
    bool ok = q.exec();
    if (ok) {
        q.prepare("DELETE FROM queue WHERE run_id = ?");
        q.addBindValue(runId);
        ok = q.exec();
    }
    if (!ok || !db.commit()) {
        error = file_ + ": " + (q.lastError().isValid() ? Why(q) : db.lastError().text());
        db.rollback();
        return false;
    }
    return true;
}

std::vector<TResultQueue::TRefused> TResultQueue::RefusedEntries(QString& error) const {
    std::vector<TRefused> entries;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    // Refused records come in the order they were refused.
    if (!q.exec("SELECT run_id, record, reason, refused_at, destination FROM refused ORDER BY seq")) {
        error = file_ + ": " + Why(q);
        return entries;
    }
    while (q.next())
        entries.push_back({q.value(0).toString(), q.value(1).toString().toUtf8(), q.value(2).toString(), q.value(3).toString(),
                           q.value(4).toString()});
    return entries;
}

// -1 on error, as in Count.
int TResultQueue::RefusedCount() const {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.exec("SELECT count(*) FROM refused") || !q.next()) return -1;
    return q.value(0).toInt();
}

bool TResultQueue::Requeue(const QString& runId, QString& error) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction()) {
        error = file_ + ": " + db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    q.prepare("INSERT OR IGNORE INTO queue (run_id, queued_at, record, destination) "
              "SELECT run_id, queued_at, record, destination FROM refused WHERE run_id = ?");
    q.addBindValue(runId);
    // Exactly one row must go in. With no refused record, or with the run_id already queued (the
    // insert is then ignored), the transaction is rolled back and the refused row stays.
    bool ok = q.exec() && q.numRowsAffected() == 1;
    if (ok) {
        q.prepare("DELETE FROM refused WHERE run_id = ?");
        q.addBindValue(runId);
        ok = q.exec();
    }
    if (!ok || !db.commit()) {
        // With no error from the statement, the failure was the zero-row insert.
        error = file_ + ": " + (q.lastError().isValid() ? Why(q) : "no refused record " + runId);
        db.rollback();
        return false;
    }
    return true;
}

}  // namespace station
