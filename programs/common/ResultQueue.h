#pragma once
// The local queue of result records: an SQLite file in the programs' configuration folder that
// keeps every record until the result database has it. Each record is written in a transaction
// of its own under its run id, so a program killed while queueing has the record whole or not at
// all, and queueing the same run twice keeps one copy.
//
// One queue per station: the file is named after the tester's port (queue-COM5.db), and the
// program that sends from it holds its lock, so a second program on the same tester is refused
// at start instead of sending the same records. A record the database refuses for good moves to
// the queue's "refused" table with the reason, out of the way of the records behind it.

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "ResultRecord.h"

class QLockFile;

namespace station {

class TResultQueue {
public:
    TResultQueue();
    ~TResultQueue();
    TResultQueue(const TResultQueue&) = delete;
    TResultQueue& operator=(const TResultQueue&) = delete;

    // The queue file of the station whose tester is on `port`, in `folder`.
    static QString FileFor(const QString& folder, const QString& port);

    // Opens (creating when needed) the queue file; false with the reason in `error`. `exclusive`:
    // the queue's lock is taken, and a queue another running program holds is refused (its name
    // and process said). Records that an older version left in "station-queue.db" beside the
    // file are taken over when the queue is opened exclusively.
    bool Open(const QString& file, QString& error, bool exclusive = true);
    QString File() const { return file_; }

    // `destination`: the database URL the record is for (empty: whichever the sender has). A
    // record never goes to another database than its own.
    bool Enqueue(const TRecordData& record, QString& error, const QString& destination = QString());
    struct TEntry {
        QString RunId;
        QByteArray Record;  // as RecordToJson wrote it
        int Attempts = 0;   // failed sends while the database was up
        QString LastError;
        QString Destination = {};  // the database URL it is for; empty: whichever the sender has
        QString QueuedAt = {};
    };
    // The records waiting, oldest first: all, or those for `destination` (and for any).
    std::vector<TEntry> Entries(QString& error, const QString& destination = QString()) const;
    bool Remove(const QString& runId, QString& error);
    // How many wait (-1 when the file cannot be read).
    int Count() const;

    // A send of the record failed while the database answered: the count of such failures.
    int NoteFailure(const QString& runId, const QString& reason);
    // The record moves to the refused table with the reason (one transaction).
    bool Refuse(const QString& runId, const QString& reason, QString& error);
    struct TRefused {
        QString RunId;
        QByteArray Record;
        QString Reason, RefusedAt;
        QString Destination = {};
    };
    std::vector<TRefused> RefusedEntries(QString& error) const;
    int RefusedCount() const;
    // A refused record back at the end of the queue (the database was mended).
    bool Requeue(const QString& runId, QString& error);

private:
    bool TakeOverLegacy(QString& error);

    QString connection_;
    QString file_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace station
