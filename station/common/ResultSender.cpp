/*
 * Moves the queued records into the result database when SendPending is called and again on a
 * single-shot retry timer. Each call first checks the database, then walks the entries oldest
 * first. Each entry is saved unless the database already has it, then taken out of the queue. The
 * first database or queue failure stops the walk and arms the timer. An unreadable entry is
 * skipped and left in place.
 */
#include "ResultSender.h"

#include "DbUrl.h"

using namespace lumora;

namespace station {

TResultSender::TResultSender(TResultQueue& queue, const QString& url, int retryMs) : queue_(queue), url_(url) {
    if (!url_.isEmpty()) db_.SetConnectionString(AnsiString::FromQString(url_));
    retry_.setSingleShot(true);
    retry_.setInterval(retryMs);
    connect(&retry_, &QTimer::timeout, this, &TResultSender::SendPending);
}

void TResultSender::SendPending() {
    // The flag makes a call made while sending return at once, for example one from a slot
    // connected to Changed.
    if (sending_ || url_.isEmpty()) return;
    sending_ = true;
    retry_.stop();
    const TDatabaseCheck check = CheckRecordDatabase(db_, url_);
    state_ = check.State;
    if (state_ != TDatabaseState::Ready) {
        lastError_ = check.Reason;
        db_.Close();
        retry_.start();
        sending_ = false;
        emit Changed();
        return;
    }
    QString error;
    const auto entries = queue_.Entries(error);
    // `failed` rearms the timer; `unreadable` only keeps lastError_ from being cleared.
    bool failed = !error.isEmpty(), unreadable = false;
    if (failed) lastError_ = error;
    for (const auto& entry : entries) {
        QString why;
        const auto record = RecordFromJson(entry.Record, &why);
        if (!record) {
            // Kept for a person to look at; the others go on.
            lastError_ = "record " + entry.RunId + " in " + queue_.File() + " cannot be read: " + why;
            unreadable = true;
            continue;
        }
        try {
            // Checking before saving keeps a record that was saved before the station stopped from
            // being saved twice.
            if (!RecordStored(*record, db_)) SaveRecord(*record, db_);
        } catch (const TStoreError& e) {
            lastError_ = "database " + RedactedUrl(url_) + ": " + RedactedUrl(QString::fromUtf8(e.what()));
            state_ = TDatabaseState::Unreachable;
            failed = true;
            // The next attempt connects anew.
            db_.Close();
            break;
        }
        // If the removal fails, the walk stops here, so the entry stays and is found as stored on
        // the next attempt.
        if (!queue_.Remove(entry.RunId, why)) {
            lastError_ = why;
            failed = true;
            break;
        }
        emit Changed();
    }
    // A queue holding only unreadable records starts no retry and keeps their error text.
    if (failed)
        retry_.start();
    else if (!unreadable)
        lastError_.clear();
    sending_ = false;
    emit Changed();
}

}  // namespace station
