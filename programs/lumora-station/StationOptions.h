#pragma once
// lumora-station's command line: [PROJECT] [--port P] [--db URL] [--station NAME]
// [--hardware-version V] [--fullscreen] [--language L] [--debug-log DIR] over the settings file.

#include <QString>
#include <QStringList>
#include <optional>

namespace station {

struct TStationOptions {
    bool Help = false;
    bool FullScreen = false;
    std::optional<QString> Project, Port, Database, DebugLog, Station, HardwareVersion, Language;
};

// Nothing, with the reason in `error`, for an unknown option, a missing value, a second project
// or a database URL with a password.
std::optional<TStationOptions> ReadStationOptions(const QStringList& args, QString& error);

// The --help text, in the language chosen.
QString StationUsage();

struct TStationSettings;
// The settings of this run: the section [Station] of the settings store, each option over its
// setting (the station's name defaults to the host's name).
TStationSettings StationSettings(const TStationOptions& options);
// Nothing, or why the settings cannot be used (naming the option and the setting to correct):
// a password in the database URL, a station name or hardware version the record cannot hold.
QString StationSettingsProblem(const TStationSettings& settings);

}  // namespace station
