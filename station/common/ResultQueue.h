#pragma once
// The station's local queue of result records: an SQLite file beside the station's settings that
// keeps every record until the result database has it. Each record is written in a transaction
// of its own under its run id, so a station killed while queueing has the record whole or not
// at all, and queueing the same run twice keeps one copy.

#include <QByteArray>
#include <QString>
#include <vector>

#include "ResultRecord.h"

namespace station {

class TResultQueue {
public:
    TResultQueue();
    ~TResultQueue();
    TResultQueue(const TResultQueue&) = delete;
    TResultQueue& operator=(const TResultQueue&) = delete;

    // Opens (creating when needed) the queue file; false with the reason in `error`.
    bool Open(const QString& file, QString& error);
    QString File() const { return file_; }

    bool Enqueue(const TRecordData& record, QString& error);
    struct TEntry {
        QString RunId;
        QByteArray Record;  // as RecordToJson wrote it
    };
    // The records waiting, oldest first.
    std::vector<TEntry> Entries(QString& error) const;
    bool Remove(const QString& runId, QString& error);
    // How many wait (-1 when the file cannot be read).
    int Count() const;

private:
    QString connection_;
    QString file_;
};

}  // namespace station
