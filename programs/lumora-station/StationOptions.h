#pragma once
// lumora-station's command line: [PROJECT] [--port P] [--db URL] [--station NAME]
// [--hardware-version V] [--fullscreen] [--language L] [--debug-log DIR] [--trace FILE] over the
// settings file.

#include <QString>
#include <QStringList>
#include <optional>

namespace station {

struct TStationOptions {
    bool Help = false;
    bool FullScreen = false;
    std::optional<QString> Project, Port, Database, DebugLog, Station, HardwareVersion, Language, Trace;
};

// Nothing, with the reason in `error`, for an unknown option, a missing value, a value given to a
// switch, a second project or a database URL with a password. Qt Core only (fuzzed).
std::optional<TStationOptions> ReadStationOptions(const QStringList& args, QString& error);

// The --help text, in the language chosen.
QString StationUsage();


}  // namespace station
