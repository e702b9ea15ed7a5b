/*
 * Builds the run's settings from the [Station] section of the stored settings, each command-line
 * option taking the place of its setting when given, and checks the merged result before the
 * station starts.
 */
#include "StationSettings.h"

#include <QCoreApplication>
#include <algorithm>
#include <lumora/database/OperatorInput.h>
#include <lumora/platform/Settings.h>

#include "DbUrl.h"

namespace station {

TStationSettings StationSettings(const TStationOptions& o) {
    using lumora::AnsiString;
    const lumora::TSettings stored("Station");
    auto text = [&stored](const char* name, const QString& def) {
        return stored.ReadString(name, AnsiString::FromQString(def)).ToQString();
    };
    TStationSettings s;
    s.Project = o.Project.value_or(text("Project", ""));
    s.Port = o.Port.value_or(text("Port", "COM1"));
    s.Database = o.Database.value_or(text("Database", ""));
    // Stored seconds become milliseconds, clamped to at least one second: 0 or -5 give 1000, and
    // the default 10 gives 10000.
    s.RetryMs = std::max(1, stored.ReadInteger("RetrySeconds", 10)) * 1000;
    s.DebugLog = o.DebugLog.value_or(text("DebugLog", ""));
    s.Trace = o.Trace.value_or(text("Trace", ""));
    s.StationName = o.Station.value_or(text("StationName", DefaultStationName()));
    s.HardwareVersion = o.HardwareVersion.value_or(text("HardwareVersion", "")).trimmed();
    // The option can only turn full screen on; without it the setting decides.
    s.FullScreen = o.FullScreen || stored.ReadInteger("FullScreen", 0) != 0;
    s.RegisterTemplate = stored.ReadInteger("RegisterTemplate", 0) != 0;
    return s;
}

QString StationSettingsProblem(const TStationSettings& s) {
    // The URL is checked again here because a Database setting from the file never passed through
    // ReadStationOptions. The checks run in this order and the first problem found is returned.
    if (UrlHasPassword(s.Database))
        return QCoreApplication::translate("station",
                                           "the database URL (--db or the Database setting) holds a password: give it "
                                           "through PGPASSWORD, ~/.pgpass or the ODBC data source instead");
    if (const QString why = StationNameProblem(s.StationName); !why.isEmpty())
        return QCoreApplication::translate("station", "--station or the StationName setting: %1").arg(why);
    if (!s.HardwareVersion.isEmpty())
        if (const QString why = lumora::OperatorInputProblem(lumora::TOperatorField::HardwareVersion, s.HardwareVersion);
            !why.isEmpty())
            return QCoreApplication::translate("station", "--hardware-version or the HardwareVersion setting: %1").arg(why);
    return {};
}

}  // namespace station
