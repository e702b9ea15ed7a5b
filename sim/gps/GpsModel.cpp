/*
 * Simulates a GPS receiver as a pure function of time plus a seeded fault generator. FixAt places
 * the receiver on a circular loop around the start point and finds which of 32 modelled satellites
 * stand above the mask, then picks the ones used and derives the dilutions of precision from them.
 * Sentences formats a fix as NMEA lines with XOR checksums, and Faulty may damage each line using
 * the generator seeded from the options. NextEpoch joins these for the epoch due at nextMs_,
 * advances the schedule, and may hold output back for a burst, so calls must come in order.
 */
#include "gps/GpsModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace lumora::sim {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Deg = Pi / 180;
constexpr double EarthA = 6378137.0;             // WGS84
constexpr double EarthE2 = 6.69437999014e-3;
constexpr double EarthRate = 7.2921151467e-5;    // rad/s
constexpr double OrbitRadius = 26559.7e3;        // m
constexpr double OrbitPeriod = 43082.0;          // s, half a sidereal day
constexpr double Inclination = 55 * Deg;
constexpr double ElevationMask = 5;              // degrees: lower satellites are not reported
constexpr double UseMask = 10;                   // degrees: lower satellites are not used
constexpr std::int64_t ConstellationEpochMs = 1767225600000LL;  // 2026-01-01 00:00 UTC
constexpr double MagneticVariation = 3.1;        // degrees east
constexpr double GeoidSeparation = 34.5;         // m
constexpr double KnotsPerMps = 3600.0 / 1852.0;

struct Vec {
    double x, y, z;
};

Vec Ecef(double latDeg, double lonDeg, double h) {
    const double lat = latDeg * Deg, lon = lonDeg * Deg;
    // n is the ellipsoid's prime-vertical radius of curvature at this latitude; the z term uses (1
    // - e²) because the ellipsoid is flattened at the poles.
    const double n = EarthA / std::sqrt(1 - EarthE2 * std::sin(lat) * std::sin(lat));
    return {(n + h) * std::cos(lat) * std::cos(lon), (n + h) * std::cos(lat) * std::sin(lon),
            (n * (1 - EarthE2) + h) * std::sin(lat)};
}

// Six orbital planes, 32 satellites; PRN = index + 1.
Vec SatellitePosition(int index, double t) {
    static constexpr int perPlane[6] = {6, 5, 5, 5, 5, 6};
    int plane = 0, slot = index;
    while (slot >= perPlane[plane]) slot -= perPlane[plane++];
    const double raan = plane * 60 * Deg;
    // Slots are spread evenly round each plane, each plane is shifted a further 23 degrees, and
    // all advance once per OrbitPeriod.
    const double u = (360.0 / perPlane[plane] * slot + 23.0 * plane) * Deg + 2 * Pi * t / OrbitPeriod;
    // In the orbital plane, tilted by the inclination, turned to its node; then into the
    // Earth-fixed frame, which has turned under it.
    const double xp = OrbitRadius * std::cos(u), yp = OrbitRadius * std::sin(u);
    const double xi = xp * std::cos(raan) - yp * std::cos(Inclination) * std::sin(raan);
    const double yi = xp * std::sin(raan) + yp * std::cos(Inclination) * std::cos(raan);
    const double zi = yp * std::sin(Inclination);
    const double th = EarthRate * t;
    // Rotates the inertial position by the Earth's turn since time zero, giving Earth-fixed
    // coordinates that can be compared with Ecef.
    return {xi * std::cos(th) + yi * std::sin(th), -xi * std::sin(th) + yi * std::cos(th), zi};
}

// A small signal wobble that depends only on the satellite and the second.
int Wobble(int prn, std::int64_t second) {
    std::uint64_t h = static_cast<std::uint64_t>(prn) * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(second);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    // Maps the mixed bits to -2..2, so the same satellite and second always give the same wobble
    // and repeated calls agree.
    return static_cast<int>(h % 5) - 2;
}

// Dilutions of precision from the directions of the used satellites: the diagonal of
// (G^T G)^-1 with rows [-e, -n, -u, 1].
bool Dops(const std::vector<TGpsSatellite>& sats, double& pdop, double& hdop, double& vdop) {
    double a[4][8] = {};
    int used = 0;
    for (const auto& s : sats) {
        if (!s.Used) continue;
        ++used;
        const double el = s.Elevation * Deg, az = s.Azimuth * Deg;
        // The row of the geometry matrix for one satellite: the negated east, north and up
        // components of its unit direction, plus 1 for the clock term.
        const double row[4] = {-std::cos(el) * std::sin(az), -std::cos(el) * std::cos(az), -std::sin(el), 1};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) a[i][j] += row[i] * row[j];
    }
    // Four unknowns (east, north, up, clock) need at least four satellites.
    if (used < 4) return false;
    // Augments the normal matrix with the identity; Gauss-Jordan elimination turns the right half
    // into the inverse.
    for (int i = 0; i < 4; ++i) a[i][4 + i] = 1;
    for (int c = 0; c < 4; ++c) {
        int piv = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
        // Partial pivoting; a pivot near zero means the geometry is degenerate (for example every
        // satellite at one elevation) and no fix is given.
        if (std::fabs(a[piv][c]) < 1e-12) return false;
        std::swap(a[c], a[piv]);
        const double d = a[c][c];
        for (double& v : a[c]) v /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    // The inverse's diagonal holds the east, north, up and clock variances; the clock one,
    // a[3][7], is not reported.
    hdop = std::sqrt(a[0][4] + a[1][5]);
    vdop = std::sqrt(a[2][6]);
    pdop = std::sqrt(a[0][4] + a[1][5] + a[2][6]);
    return true;
}

std::string Printf(const char* fmt, auto... args) {
    char buf[256];
    const int n = std::snprintf(buf, sizeof buf, fmt, args...);
    // Output longer than 255 characters is cut to fit the buffer; a negative result from snprintf
    // gives an empty string.
    return std::string(buf, n > 0 ? static_cast<std::size_t>(std::min<int>(n, sizeof buf - 1)) : 0);
}

// ddmm.mmmm / dddmm.mmmm, rounded as a whole so that minutes never read 60.
std::string Angle(double deg, int degreeDigits) {
    // One unit is 1/10000 minute: 52.2297 gives 31337820 units, that is 52 degrees and 137820
    // units, printed as "5213.7820". The sign is dropped; the hemisphere letter carries it.
    const long long units = std::llround(std::fabs(deg) * 600000.0);
    return Printf("%0*lld%02lld.%04lld", degreeDigits, units / 600000, units % 600000 / 10000, units % 10000);
}

std::tm Utc(std::int64_t ms) {
    const std::time_t s = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&s, &tm);
    return tm;
}

std::string TimeField(std::int64_t ms) {
    const std::tm tm = Utc(ms);
    // Hundredths are truncated from the milliseconds: 12:34:56.789 gives "123456.78".
    return Printf("%02d%02d%02d.%02d", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000 / 10));
}

std::string DateField(std::int64_t ms) {
    const std::tm tm = Utc(ms);
    // Day, month, two-digit year, as RMC wants.
    return Printf("%02d%02d%02d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100);
}

}  // namespace

int TGpsFix::UsedCount() const {
    return static_cast<int>(std::count_if(InView.begin(), InView.end(), [](const TGpsSatellite& s) { return s.Used; }));
}

TGpsReceiverModel::TGpsReceiverModel(const TGpsOptions& options, std::int64_t startUtcMs)
    : options_(options), startMs_(startUtcMs), nextMs_(startUtcMs), rng_(options.Seed) {
    // Kept even when the model is built directly rather than through the option parser; the talker
    // falls back to "GP" when it is not exactly two characters.
    options_.RateHz = std::clamp(options_.RateHz, 1, 10);
    if (options_.Talker.size() != 2) options_.Talker = "GP";
}

TGpsFix TGpsReceiverModel::FixAt(std::int64_t utcMs) const {
    TGpsFix fix;
    fix.UtcMs = utcMs;
    const double t = (utcMs - startMs_) / 1000.0;
    // A loop driven clockwise from the start point, heading north at first.
    const double radius = options_.SpeedMps * options_.LoopSeconds / (2 * Pi);
    const double a = 2 * Pi * t / options_.LoopSeconds;
    // At a = 0 this is the start point moving north; east grows as the angle turns, so the loop
    // runs clockwise seen from above.
    const double north = radius * std::sin(a), east = radius * (1 - std::cos(a));
    fix.Latitude = options_.StartLatitude + north / 111320.0;
    // Metres become degrees with a flat-earth scale, longitude shrinking with the cosine of the
    // start latitude; fine over a loop of a few kilometres.
    fix.Longitude = options_.StartLongitude + east / (111320.0 * std::cos(options_.StartLatitude * Deg));
    fix.AltitudeMsl = 110 + 6 * std::sin(t / 47.0);
    fix.GeoidSeparation = GeoidSeparation;
    fix.SpeedMps = options_.SpeedMps;
    // Course in degrees follows the loop angle: 0 (north) at the start, 90 after a quarter of the
    // loop.
    fix.CourseDeg = std::fmod(a / Deg, 360.0);

    // Ecef wants the ellipsoidal height, that is height above sea level plus the geoid separation.
    const Vec rx = Ecef(fix.Latitude, fix.Longitude, fix.AltitudeMsl + fix.GeoidSeparation);
    const double lat = fix.Latitude * Deg, lon = fix.Longitude * Deg;
    // Satellite time runs from a fixed constellation epoch, not from startMs_, so the sky depends
    // on the absolute UTC time.
    const double ts = (utcMs - ConstellationEpochMs) / 1000.0;
    for (int i = 0; i < 32; ++i) {
        const Vec s = SatellitePosition(i, ts);
        const double dx = s.x - rx.x, dy = s.y - rx.y, dz = s.z - rx.z;
        // Rotates the line of sight into local east, north and up at the receiver.
        const double e = -std::sin(lon) * dx + std::cos(lon) * dy;
        const double n = -std::sin(lat) * std::cos(lon) * dx - std::sin(lat) * std::sin(lon) * dy + std::cos(lat) * dz;
        const double u = std::cos(lat) * std::cos(lon) * dx + std::cos(lat) * std::sin(lon) * dy + std::sin(lat) * dz;
        const double el = std::atan2(u, std::hypot(e, n)) / Deg;
        if (el < ElevationMask) continue;
        TGpsSatellite sat;
        sat.Prn = i + 1;
        sat.Elevation = std::round(el);
        // Elevation and azimuth are rounded to whole degrees as NMEA prints them; the outer fmod
        // turns a 359.6 that rounds to 360 into 0.
        sat.Azimuth = std::fmod(std::round(std::fmod(std::atan2(e, n) / Deg + 360, 360.0)), 360.0);
        // Signal strength rises from about 30 near the horizon to 50 at the zenith, plus the
        // wobble, kept within 0..99.
        sat.Cn0 = std::clamp(static_cast<int>(30 + 20 * std::sin(el * Deg)) + Wobble(sat.Prn, utcMs / 1000), 0, 99);
        fix.InView.push_back(sat);
    }
    // Sorted by elevation, highest first, with ties broken by PRN; both the choice of used
    // satellites and the GSV order depend on this.
    std::sort(fix.InView.begin(), fix.InView.end(),
              [](const TGpsSatellite& x, const TGpsSatellite& y) { return x.Elevation > y.Elevation || (x.Elevation == y.Elevation && x.Prn < y.Prn); });
    int used = 0;
    for (auto& s : fix.InView)
        if (s.Elevation >= UseMask && used < 12) {
            s.Used = true;
            ++used;
        }
    fix.Valid = Dops(fix.InView, fix.Pdop, fix.Hdop, fix.Vdop);
    if (!fix.Valid) {
        // Without a solution the fix is invalid: its dilutions are reported as 99.9 and no
        // satellite is marked used.
        fix.Pdop = fix.Hdop = fix.Vdop = 99.9;
        for (auto& s : fix.InView) s.Used = false;
    }
    return fix;
}

unsigned char TGpsReceiverModel::Checksum(const std::string& body) {
    unsigned char sum = 0;
    // XOR of every character of the body, that is everything between '$' and '*'.
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    return sum;
}

std::string TGpsReceiverModel::Sentence(const std::string& body) {
    return "$" + body + Printf("*%02X\r\n", Checksum(body));
}

std::vector<std::string> TGpsReceiverModel::Sentences(const TGpsFix& fix) const {
    const std::string& tk = options_.Talker;
    const std::string time = TimeField(fix.UtcMs);
    // An invalid fix leaves the position fields empty and reports zero speed and course.
    const std::string lat = fix.Valid ? Angle(fix.Latitude, 2) : "", ns = fix.Valid ? (fix.Latitude < 0 ? "S" : "N") : "";
    const std::string lon = fix.Valid ? Angle(fix.Longitude, 3) : "", ew = fix.Valid ? (fix.Longitude < 0 ? "W" : "E") : "";
    const double knots = fix.Valid ? fix.SpeedMps * KnotsPerMps : 0, course = fix.Valid ? fix.CourseDeg : 0;
    std::vector<std::string> out;

    out.push_back(Sentence(tk + "GGA," + time + "," + lat + "," + ns + "," + lon + "," + ew + "," + (fix.Valid ? "1" : "0") +
                           Printf(",%02d,%.1f,%.1f,M,%.1f,M,,", fix.UsedCount(), fix.Hdop, fix.AltitudeMsl, fix.GeoidSeparation)));
    out.push_back(Sentence(tk + "GLL," + lat + "," + ns + "," + lon + "," + ew + "," + time + "," + (fix.Valid ? "A" : "V")));

    const std::int64_t sinceStart = fix.UtcMs - startMs_;
    // GSA and GSV go out only on epochs whose offset into the second since the start is below
    // EpochMs(), and on every epoch before the start.
    if (sinceStart % 1000 < EpochMs() || sinceStart < 0) {
        std::string gsa = tk + "GSA,A," + (fix.Valid ? "3" : "1");
        int listed = 0;
        for (const auto& s : fix.InView)
            if (s.Used) {
                gsa += Printf(",%02d", s.Prn);
                ++listed;
            }
        // Pads to the 12 PRN fields GSA always has, leaving the unused ones empty.
        for (; listed < 12; ++listed) gsa += ",";
        gsa += Printf(",%.1f,%.1f,%.1f", fix.Pdop, fix.Hdop, fix.Vdop);
        out.push_back(Sentence(gsa));

        const int n = static_cast<int>(fix.InView.size());
        // Four satellites per GSV message and at least one message: 9 in view give 3 messages of
        // 4, 4 and 1; none in view give one message with no entries.
        const int total = std::max(1, (n + 3) / 4);
        for (int k = 0; k < total; ++k) {
            std::string gsv = tk + Printf("GSV,%d,%d,%02d", total, k + 1, n);
            for (int i = 4 * k; i < std::min(n, 4 * k + 4); ++i) {
                const auto& s = fix.InView[static_cast<std::size_t>(i)];
                gsv += Printf(",%02d,%02d,%03d,%02d", s.Prn, static_cast<int>(s.Elevation), static_cast<int>(s.Azimuth), s.Cn0);
            }
            out.push_back(Sentence(gsv));
        }
    }

    // Magnetic course is the true course minus the east variation, wrapped into 0..360: a true
    // course of 2 gives 358.9.
    const double magnetic = std::fmod(course - MagneticVariation + 360, 360.0);
    out.push_back(Sentence(tk + "RMC," + time + "," + (fix.Valid ? "A" : "V") + "," + lat + "," + ns + "," + lon + "," + ew +
                           Printf(",%05.1f,%05.1f,", knots, course) + DateField(fix.UtcMs) + Printf(",%05.1f,E", MagneticVariation)));
    // km/h is knots times 1.852.
    out.push_back(Sentence(tk + Printf("VTG,%05.1f,T,%05.1f,M,%05.1f,N,%05.1f,K", course, magnetic, knots, knots * 1.852)));
    return out;
}

bool TGpsReceiverModel::Chance(double p) {
    // A probability of 0 does not draw from the generator, so leaving one fault off does not shift
    // the random sequence the others see.
    if (p <= 0) return false;
    return std::uniform_real_distribution<double>(0, 1)(rng_) < p;
}

std::string TGpsReceiverModel::Faulty(std::string s) {
    if (Chance(options_.BadChecksum)) {
        // Damage one character of the body, keeping the checksum the receiver computed.
        const std::size_t star = s.rfind('*');
        if (star != std::string::npos && star > 2) {
            // Flips one character between '$' and '*' to '0' or '1'; the checksum stays as
            // computed, so it no longer matches.
            const std::size_t at = std::uniform_int_distribution<std::size_t>(1, star - 1)(rng_);
            s[at] = s[at] == '0' ? '1' : '0';
        }
    }
    // Keeps at most size - 3 characters, which always drops the line end and the last checksum
    // digit.
    if (Chance(options_.CutSentence)) s.resize(std::uniform_int_distribution<std::size_t>(1, s.size() - 3)(rng_));
    if (Chance(options_.Noise)) {
        // Line noise between sentences; it never holds '$' or a line end, which would make it
        // a sentence of its own.
        std::string noise(std::uniform_int_distribution<std::size_t>(1, 24)(rng_), ' ');
        for (char& c : noise) {
            do c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng_));
            while (c == '$' || c == '\r' || c == '\n');
        }
        // Put in front so that the noise sits between the previous sentence's line end and this
        // sentence's '$'.
        s = noise + s;
    }
    return s;
}

std::string TGpsReceiverModel::NextEpoch() {
    const TGpsFix fix = FixAt(nextMs_);
    std::string bytes;
    for (std::string& s : Sentences(fix)) bytes += Faulty(std::move(s));
    // The next time is recomputed from startMs_ and an epoch index; at 2 Hz, nextMs_ = start + 500
    // gives index 2 and next time start + 1000.
    const std::int64_t index = (nextMs_ - startMs_) * options_.RateHz / 1000 + 1;
    nextMs_ = startMs_ + index * 1000 / options_.RateHz;
    // A burst starts only when none is running, and the epoch that starts it is held too: with
    // BurstEpochs 5, four calls return nothing and the fifth returns all five epochs.
    if (holdLeft_ == 0 && Chance(options_.Burst)) holdLeft_ = std::max(1, options_.BurstEpochs);
    if (holdLeft_ > 0) {
        held_ += bytes;
        // Held bytes are returned only once the count reaches zero; meanwhile the caller gets an
        // empty string.
        if (--holdLeft_ > 0) return {};
        bytes = std::move(held_);
        held_.clear();
    }
    return bytes;
}

TOptions GpsModelOptions(TGpsOptions& o) {
    // Every taker writes into o through a reference, so o must outlive the table returned here.
    return {
        {"--rate", "HZ", "position epochs per second, 1..10 (default 1)", Whole(1, 10, o.RateHz)},
        {"--talker", "XX", "talker letters (default GP)",
         [&o](const std::string& v) -> std::string {
             // Any two characters are accepted as talker letters.
             if (v.size() != 2) return v + " is not two letters, e.g. GP or GN";
             o.Talker = v;
             return {};
         }},
        {"--lat", "D", "start latitude in degrees (default 52.2297)", Number(-89, 89, o.StartLatitude)},
        {"--lon", "D", "start longitude in degrees (default 21.0122)", Number(-180, 180, o.StartLongitude)},
        {"--speed", "MPS", "speed along the loop (default 12)", Number(0, 300, o.SpeedMps)},
        {"--seed", "N", "seed of the fault generator",
         [&o](const std::string& v) -> std::string {
             long long n = 0;
             // Covers the whole 32-bit range, so any accepted number fits the seed.
             if (!ParseWhole(v, 0, 4294967295LL, n)) return v + " is not a whole number in 0..4294967295";
             o.Seed = static_cast<std::uint32_t>(n);
             return {};
         }},
        {"", "", "faults, each a probability 0..1:", {}},
        {"--bad-checksum", "P", "per sentence: one character damaged, the checksum left as it was", Number(0, 1, o.BadChecksum)},
        {"--cut", "P", "per sentence: cut short, without its line end", Number(0, 1, o.CutSentence)},
        {"--noise", "P", "per sentence: a run of random bytes before it", Number(0, 1, o.Noise)},
        {"--burst", "P", "per epoch: hold the output back and send --burst-epochs N at once", Number(0, 1, o.Burst)},
        {"--burst-epochs", "N", "epochs held back by a burst, 1..100 (default 5)", Whole(1, 100, o.BurstEpochs)},
    };
}

bool ParseGpsOptions(const std::vector<std::string>& args, TGpsOptions& o, std::string& error) {
    // Only the model's own options are applied; any other name is refused as unknown.
    return ApplyOptions(GpsModelOptions(o), args, error);
}

}  // namespace lumora::sim
