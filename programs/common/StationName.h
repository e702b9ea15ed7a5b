#pragma once
// The station's name on its records: given by --station or the StationName setting, else the
// host's name. Qt Core only: the command-line readers that check it are fuzzed on their own.

#include <QString>

namespace station {

// The station's name when none is set: the host's name.
QString DefaultStationName();
// Nothing, or why the name cannot go into a record (empty, too long, or with control characters).
QString StationNameProblem(const QString& name);

}  // namespace station
