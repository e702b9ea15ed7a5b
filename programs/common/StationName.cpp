/*
 * Derives a default station name from the host name (cut to 64 characters, or "station" when the
 * host has none) and checks a given name for blankness, more than 64 characters and control
 * characters.
 */
#include "StationName.h"

#include <QSysInfo>

namespace station {

QString DefaultStationName() {
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("station") : host.left(64);
}

QString StationNameProblem(const QString& name) {
    if (name.trimmed().isEmpty()) return "the station's name is empty";
    if (name.size() > 64) return QString("the station's name has %1 characters; at most 64 fit").arg(name.size());
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control) return "the station's name holds a control character";
    return QString();
}

}  // namespace station
