#pragma once
// What saving one run costs a station: its record committed to the station's queue, sent from
// there to the result database, and its report printed into a PDF. Built as a host of the library
// (its public headers), as the station programs are.

#include <QString>

struct TSaveCost {
    double QueueMs = 0, SendMs = 0, PdfMs = 0;  // each per run
    QString Error;                              // empty when every round went through
};

// Loads the project (its steps hold the file's results: it stands for a finished run) and saves
// it `rounds` times into the database at `url`, the queue and the PDF in `folder`.
TSaveCost SaveCost(const QString& project, const QString& url, const QString& folder, int rounds);
