/*
 * Loads the project once, connects the sender before any timing, then repeats three steps each
 * round: commit a record to the queue, send it, and print the PDF. The time of each step is added
 * up and divided by the number of rounds at the end. Any failure returns at once, with Error set
 * and the unaveraged sums so far.
 */
#include "SaveCost.h"

#include <QElapsedTimer>
#include <lumora/database/Common.h>
#include <lumora/testing/TestBox.h>

#include "ResultQueue.h"
#include "ResultRecord.h"
#include "ResultSender.h"

using namespace lumora;

TSaveCost SaveCost(const QString& project, const QString& url, const QString& folder, int rounds) {
    TSaveCost cost;
    // The records' trace goes beside the bench's other files, not into the folder it was started in.
    SetTestsLogFolder(AnsiString::FromQString(folder));
    TTestBox box;
    // The comma operator sets Error first and then returns cost.
    if (!box.Load(AnsiString::FromQString(project))) return cost.Error = "cannot load " + project, cost;
    box.SetOracleWersja("A");
    box.SetNumerSeryjny("SN-BENCH");
    station::TResultQueue queue;
    QString error;
    if (!queue.Open(folder + "/queue-bench.db", error)) return cost.Error = error, cost;
    station::TResultSender sender(queue, url, 1 << 30);
    sender.SendPending();  // connects once, as a station does at its start
    if (sender.State() != station::TDatabaseState::Ready) return cost.Error = sender.LastError(), cost;
    QElapsedTimer t;
    for (int i = 0; i < rounds; ++i) {
        t.start();
        if (!queue.Enqueue(station::RecordOf(box, station::NewRunId(), "bench"), error, url)) return cost.Error = error, cost;
        cost.QueueMs += static_cast<double>(t.nsecsElapsed()) / 1e6;
        t.start();
        sender.SendPending();
        cost.SendMs += static_cast<double>(t.nsecsElapsed()) / 1e6;
        // An empty queue after each send means every round's SendMs covers exactly one record.
        if (queue.Count() != 0) return cost.Error = "the record was not sent: " + sender.LastError(), cost;
        t.start();
        if (!box.SaveReportPdf(AnsiString::FromQString(folder + "/report.pdf"))) return cost.Error = "no PDF", cost;
        cost.PdfMs += static_cast<double>(t.nsecsElapsed()) / 1e6;
    }
    // With rounds at zero the loop never runs, and 0.0 / 0 gives NaN figures.
    cost.QueueMs /= rounds;
    cost.SendMs /= rounds;
    cost.PdfMs /= rounds;
    return cost;
}
