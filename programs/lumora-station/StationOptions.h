#pragma once
// lumora-station's command line: [PROJECT] [--port P] [--db URL] [--debug-log DIR] over the
// settings file.

#include <QString>
#include <QStringList>
#include <optional>

namespace station {

struct TStationOptions {
    bool Help = false;
    std::optional<QString> Project, Port, Database, DebugLog;
};

// Nothing, with the reason in `error`, for an unknown option, a missing value, a second project
// or a database URL with a password.
std::optional<TStationOptions> ReadStationOptions(const QStringList& args, QString& error);

extern const char* const kStationUsage;

}  // namespace station
