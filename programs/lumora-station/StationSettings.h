#pragma once
// The station's settings for this run: the section [Station] of the settings store (settings.ini),
// each command-line option over its setting, and what refuses them at start.

#include <QString>

#include "ResultRecord.h"
#include "StationOptions.h"

namespace station {

struct TStationSettings {
    QString Project;
    QString Port = "COM1";
    QString Database;      // empty: records only wait in the queue
    int RetryMs = 10000;   // pause before the database is tried again
    QString DebugLog = {};  // the steps' debug log folder; empty: none
    QString Trace = {};     // the file the tester's line is recorded into; empty: none
    QString StationName = DefaultStationName();  // on every record
    QString HardwareVersion = {};  // over the project's OracleWersja; empty: the project's
    bool FullScreen = false;
    // A project whose OracleTemplateNr is 0 is registered in the database at its first scan.
    bool RegisterTemplate = false;
};

// The settings of this run: each option over its setting (the station's name defaults to the
// host's name).
TStationSettings StationSettings(const TStationOptions& options);
// Nothing, or why the settings cannot be used (naming the option and the setting to correct):
// a password in the database URL, a station name or hardware version the record cannot hold.
QString StationSettingsProblem(const TStationSettings& settings);

}  // namespace station
