#pragma once
// lumora-run's output files (--pdf, --json, --results) are checked before a unit is tested: a run
// whose results cannot be written would power and measure the unit for nothing.

#include <QString>

namespace station {

// Empty when `path` can be written: its folder exists and takes a new file (one is made beside
// the target and removed again), and an existing target opens for writing (without being
// truncated or changed). Else why not: "is a folder", "its folder /x does not exist", ...
QString FileWriteProblem(const QString& path);

}  // namespace station
