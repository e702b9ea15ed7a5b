#pragma once
// lumora-results export: the pages as a static folder. Starting from the overview (index.html),
// every page and CSV a written page links is written too, once, under a name made from its route
// and parameters; links to the pages of a server's forms (other periods, filters) are not
// followed, as a folder cannot answer them.

#include <QDate>
#include <QString>
#include <QUrlQuery>

namespace results {

class TResultsDb;

struct TExportResult {
    int files = 0;
    bool complete = true;  // false: the limit of files was reached, later links lead nowhere
    QString error;          // a file that could not be written
};

// Writes the pages of the period (the items period/from/to of `period`) into `folder` (made when
// missing). At most `maxFiles` pages and CSV files.
TExportResult ExportPages(TResultsDb& db, const QString& folder, const QUrlQuery& period, const QDate& today,
                          int maxFiles = 20000);

}  // namespace results
