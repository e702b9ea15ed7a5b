#pragma once
// Sends the queued records to the result database, oldest first, and takes each out of the queue
// once the database has it. When the database cannot be reached the records stay queued and a
// new attempt is made after a pause (a timer: nothing runs meanwhile). A record the database
// already holds (its save went through, but the station ended before taking it out of the queue)
// is taken out without being sent again. A record the database refuses for good (a field it
// cannot hold, or refused again and again while the database answers) is moved to the queue's
// refused table with the reason: the records behind it go on.

#include <QObject>
#include <QString>
#include <QTimer>
#include <lumora/platform/Database.h>

#include "ResultQueue.h"

namespace station {

class TResultSender : public QObject {
    Q_OBJECT
public:
    // `url` empty: no database is configured and records only wait.
    TResultSender(TResultQueue& queue, const QString& url, int retryMs);

    // Looks at the database and tries to send every waiting record now. A database that cannot
    // take a record is tried again after the pause also when nothing waits, so that the state
    // follows it.
    void SendPending();
    int Waiting() const { return queue_.Count(); }
    int RefusedCount() const { return queue_.RefusedCount(); }
    // The last record put aside, and why (empty when none was this session).
    const QString& LastRefusal() const { return lastRefusal_; }
    // Failed sends of one record, with the database answering, before it is put aside.
    static constexpr int kAttemptsBeforeRefusal = 3;
    // Why the last attempt failed (empty after one that emptied the queue).
    const QString& LastError() const { return lastError_; }
    bool Configured() const { return !url_.isEmpty(); }
    // The database as the last attempt found it (Unchecked before the first).
    TDatabaseState State() const { return state_; }

signals:
    // The queue's length or the database's state changed.
    void Changed();
    // A record was moved to the refused table.
    void Refused(const QString& runId, const QString& reason);

private:
    void Refuse(const QString& runId, const QString& reason);

    TResultQueue& queue_;
    QString url_;
    lumora::TDatabase db_;
    QTimer retry_;
    QString lastError_, lastRefusal_;
    TDatabaseState state_ = TDatabaseState::Unchecked;
    bool sending_ = false;
};

}  // namespace station
