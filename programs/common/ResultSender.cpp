/*
 * Moves queued records to the result database, driven by a single-shot timer whose timeout calls
 * SendPending again. Each pass first checks the database, then walks the queue's entries for this
 * URL, skipping records already stored, saving the rest and removing each one sent. Unreadable or
 * permanently refused records go to the refused table. A transient error while the database still
 * answers counts toward kAttemptsBeforeRefusal, and a database gone away ends the pass. Any
 * failure rearms the timer.
 */
#include "ResultSender.h"

#include "DbUrl.h"

using namespace lumora;

namespace station {

// With an empty URL, db_ is never configured and SendPending returns at once.
TResultSender::TResultSender(TResultQueue& queue, const QString& url, int retryMs) : queue_(queue), url_(url) {
    if (!url_.isEmpty()) db_.SetConnectionString(AnsiString::FromQString(url_));
    retry_.setSingleShot(true);
    retry_.setInterval(retryMs);
    connect(&retry_, &QTimer::timeout, this, &TResultSender::SendPending);
}

void TResultSender::Refuse(const QString& runId, const QString& reason) {
    QString error;
    // If the queue cannot move it, the record stays queued for the next pass and no signal is
    // sent.
    if (!queue_.Refuse(runId, reason, error)) {
        lastError_ = error;
        return;
    }
    lastRefusal_ = "record " + runId + " refused: " + reason;
    emit Refused(runId, reason);
    emit Changed();
}

void TResultSender::SendPending() {
    // sending_ turns away a call made while a pass is running, such as one from a slot on Changed.
    if (sending_ || url_.isEmpty()) return;
    sending_ = true;
    // Stopped so that a pending timeout does not start a second pass right after this one.
    retry_.stop();
    const TDatabaseCheck check = CheckRecordDatabase(db_, url_);
    state_ = check.State;
    if (state_ != TDatabaseState::Ready) {
        lastError_ = check.Reason;
        // Closing makes the next attempt connect anew.
        db_.Close();
        retry_.start();
        sending_ = false;
        emit Changed();
        return;
    }
    QString error;
    // Only records for url_ and those with no destination come back; after a read error, whatever
    // was returned is still sent and a retry is scheduled.
    const auto entries = queue_.Entries(error, url_);
    bool failed = !error.isEmpty();
    if (failed) lastError_ = error;
    for (const auto& entry : entries) {
        QString why;
        const auto record = RecordFromJson(entry.Record, &why);
        if (!record) {
            // Kept aside for a person to look at; the others go on.
            Refuse(entry.RunId, "the queued record cannot be read: " + why);
            continue;
        }
        try {
            // A record saved in an earlier pass but never removed is only removed, not saved
            // twice.
            if (!RecordStored(*record, db_)) SaveRecord(*record, db_);
        } catch (const TStoreError& e) {
            const QString reason = "database " + RedactedUrl(url_) + ": " + RedactedUrl(QString::fromUtf8(e.what()));
            if (e.Permanent()) {
                Refuse(entry.RunId, reason);
                continue;
            }
            // The next attempt connects anew. When the database is away every record would fail
            // alike: they wait. When it answers, the record itself was refused: the others go
            // on, and after a few such refusals it is put aside.
            db_.Close();
            // The check again tells a database gone away, which ends the pass, from one that
            // refused this record only.
            const TDatabaseCheck again = CheckRecordDatabase(db_, url_);
            failed = true;
            if (again.State != TDatabaseState::Ready) {
                lastError_ = reason;
                state_ = again.State;
                db_.Close();
                // The records behind it are left untouched, with no failure counted against them.
                break;
            }
            // The third failure makes NoteFailure return 3, which reaches the limit and puts the
            // record aside.
            if (queue_.NoteFailure(entry.RunId, reason) >= kAttemptsBeforeRefusal)
                Refuse(entry.RunId, reason);
            else
                lastError_ = reason;
            continue;
        }
        // If removal fails, the pass stops; next time RecordStored finds the saved record and
        // removal is tried again.
        if (!queue_.Remove(entry.RunId, why)) {
            lastError_ = why;
            failed = true;
            break;
        }
        emit Changed();
    }
    // A pass with no failure clears lastError_ even when it refused records, which lastRefusal_
    // still reports.
    if (failed)
        retry_.start();
    else
        lastError_.clear();
    sending_ = false;
    emit Changed();
}

}  // namespace station
