#pragma once
// Sends the queued records to the result database, oldest first, and takes each out of the queue
// once the database has it. When the database cannot be reached the records stay queued and a
// new attempt is made after a pause (a timer: nothing runs meanwhile). A record the database
// already holds (its save went through, but the station ended before taking it out of the queue)
// is taken out without being sent again.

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
    // Why the last attempt failed (empty after one that emptied the queue).
    const QString& LastError() const { return lastError_; }
    bool Configured() const { return !url_.isEmpty(); }
    // The database as the last attempt found it (Unchecked before the first).
    TDatabaseState State() const { return state_; }

signals:
    // The queue's length or the database's state changed.
    void Changed();

private:
    TResultQueue& queue_;
    QString url_;
    lumora::TDatabase db_;
    QTimer retry_;
    QString lastError_;
    TDatabaseState state_ = TDatabaseState::Unchecked;
    bool sending_ = false;
};

}  // namespace station
