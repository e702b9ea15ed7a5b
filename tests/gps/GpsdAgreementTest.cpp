// The simulator's stream read by gpsd's own decoder (gpsdecode) and by TGps_NMEA must give the
// same positions, times, dates and satellite counts.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cmath>
#include <map>

#include "GpsTestSupport.h"
#include "gps/GpsModel.h"

using namespace lumora;
using namespace lumora::sim;

namespace {

// What TGps_NMEA reported when an RMC arrived: degrees, altitude in metres and the date text in
// dd-MM-yy form.
struct TOurFix {
    double lat, lon, alt;
    std::string date;
};

// One satellite set as either decoder sees it; the defaulted == lets std::search compare whole
// sets.
struct TSky {
    int nSat = 0, uSat = 0;
    // Both filling sites use the same array order, so satellites from the two sources compare
    // element by element.
    std::map<int, std::array<int, 4>> sats;  // PRN -> elevation, azimuth, C/N0, used
    friend bool operator==(const TSky&, const TSky&) = default;
};

void Agree(int rateHz, int epochs) {
    const QString gpsdecode = QStandardPaths::findExecutable("gpsdecode");
    // GTEST_SKIP marks the test as skipped and returns from Agree.
    if (gpsdecode.isEmpty()) GTEST_SKIP() << "gpsd is not installed (no gpsdecode): the comparison with gpsd is skipped";

    TGpsOptions options;
    options.RateHz = rateHz;
    // Midnight UTC today plus nine hours, so the stream starts on a whole hour of the current day.
    const std::int64_t start = QDateTime(QDate::currentDate(), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() + 9 * 3600 * 1000;
    TGpsReceiverModel model(options, start);
    std::string stream;
    for (int i = 0; i < epochs; ++i) stream += model.NextEpoch();

    // Ours.
    TGps_NMEA gps;
    // Keyed by milliseconds of the day so each gpsd TPV can be matched through its time.
    std::map<long long, TOurFix> fixes;  // by milliseconds of the day
    gps.OnFrameGPRMC = [&](TObject*, const AnsiString&) {
        // TimeHours × 3600000, rounded, turns hours back into milliseconds of the day; for example
        // 9.5 h gives 34200000.
        fixes[std::llround(gps.TimeHours() * 3600000.0)] = {gps.LatitudeDegrees(), gps.LongitudeDegrees(), gps.AltitudeMetres(),
                                                             gps.GetData().str()};
    };
    std::vector<TSky> ourSkies;
    gps.OnSatelitaChangeComplete = [&](TObject*) {
        TSky s;
        s.nSat = gps.SatView();
        for (int prn = 1; prn <= 32; ++prn) {
            const TSatelita* sat = gps.GetSatelita(prn);
            if (!sat->View()) continue;
            // The bool adds 0 or 1, so uSat counts the used satellites among those in view.
            s.uSat += sat->Used();
            s.sats[prn] = {sat->Elevation(), sat->Azimuth(), sat->CN(), sat->Used()};
        }
        ourSkies.push_back(s);
    };
    gps.Receive(stream);

    // gpsd's.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // The stream goes into a temporary file that gpsdecode reads as its standard input.
    file.write(stream.data(), static_cast<qint64>(stream.size()));
    file.flush();
    QProcess p;
    p.setStandardInputFile(file.fileName());
    p.start(gpsdecode, {});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    int tpvs = 0;
    std::vector<TSky> gpsdSkies;
    // gpsdecode writes one JSON object per line; only TPV and SKY objects are checked.
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o["class"] == "TPV") {
            ++tpvs;
            const QDateTime t = QDateTime::fromString(o["time"].toString(), Qt::ISODateWithMs);
            ASSERT_TRUE(t.isValid()) << line.toStdString();
            const auto ours = fixes.find(t.time().msecsSinceStartOfDay());
            ASSERT_NE(ours, fixes.end()) << "no fix of ours at " << t.toString(Qt::ISODateWithMs).toStdString();
            // Positions must agree to within 5e-9 degrees and altitude to within 1e-6 m.
            EXPECT_NEAR(ours->second.lat, o["lat"].toDouble(), 5e-9) << line.toStdString();
            EXPECT_NEAR(ours->second.lon, o["lon"].toDouble(), 5e-9) << line.toStdString();
            EXPECT_NEAR(ours->second.alt, o["altMSL"].toDouble(), 1e-6) << line.toStdString();
            EXPECT_EQ(ours->second.date, t.toString("dd-MM-yy").toStdString());
        } else if (o["class"] == "SKY") {
            TSky s;
            s.nSat = o["nSat"].toInt();
            s.uSat = o["uSat"].toInt();
            for (const QJsonValue v : o["satellites"].toArray()) {
                const QJsonObject sat = v.toObject();
                s.sats[sat["PRN"].toInt()] = {sat["el"].toInt(), sat["az"].toInt(), sat["ss"].toInt(), sat["used"].toBool()};
            }
            gpsdSkies.push_back(s);
        }
    }
    // gpsd may leave out the first epoch, so one fewer TPV than epochs is allowed.
    EXPECT_GE(tpvs, epochs - 1) << "gpsd reports every epoch after the first";
    // One RMC per epoch with a distinct time, so the map holds exactly one fix per epoch.
    EXPECT_EQ(static_cast<int>(fixes.size()), epochs);
    // gpsd reports each satellite set once, the same sets in the same order.
    ASSERT_FALSE(gpsdSkies.empty());
    // Ours may contain at most one more set than gpsd reported.
    EXPECT_GE(gpsdSkies.size() + 1, ourSkies.size());
    // gpsd's sets must appear as one contiguous, ordered run inside ours.
    const auto at = std::search(ourSkies.begin(), ourSkies.end(), gpsdSkies.begin(), gpsdSkies.end());
    EXPECT_NE(at, ourSkies.end()) << "gpsd's satellite reports are not a run of ours";
    EXPECT_GT(ourSkies.back().nSat, 4);
}

// 600 epochs at 1 Hz cover ten minutes; 300 epochs at 5 Hz cover one minute.
TEST(GpsdAgreement, OneHertzForTenMinutes) { Agree(1, 600); }
TEST(GpsdAgreement, FiveHertzForOneMinute) { Agree(5, 300); }

}  // namespace
