/*
 * Converts between the stations' double date-times and Qt date-times, and builds the encode,
 * decode and text helpers on that pair. Encoding counts whole days from 30 December 1899 with
 * QDate::daysTo and adds the milliseconds of the day divided by a day's length. Decoding splits
 * off the day with trunc, rounds the fraction to whole milliseconds and adds the days back. Every
 * decode and text function goes through ToQDateTime, so its rounding applies to all of them.
 */
#include "platform/DateTime.h"

#include <cmath>

#include "platform/AnsiString.h"

namespace lumora {

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
}  // namespace

TDateTime FromQDateTime(const QDateTime& qdt) {
    const double days = static_cast<double>(kEpoch.daysTo(qdt.date()));
    const double frac = qdt.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the fraction counts forward from the (negative) day, as the original did.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime ToQDateTime(TDateTime dt) {
    const double day = std::trunc(dt);
    long long ms = std::llround(std::fabs(dt - day) * kMsPerDay);
    long long d = static_cast<long long>(day);
    // Rounding can reach a whole day, so the day is carried on to keep QTime valid: for
    // 1.99999999999, day is 1 and ms rounds to 86400000, giving ms 0 and d 2.
    if (ms >= 86400000LL) { ms -= 86400000LL; d += dt < 0 ? -1 : 1; }
    return QDateTime(kEpoch.addDays(d), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime Now() { return FromQDateTime(QDateTime::currentDateTime()); }
TDateTime Date() { return std::trunc(Now()); }

TDateTime EncodeDate(int year, int month, int day) {
    // The result has no time part: EncodeDate(1900, 1, 1) gives 2.
    return static_cast<double>(kEpoch.daysTo(QDate(year, month, day)));
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    // For example, EncodeTime(12, 0, 0, 0) gives 43200000 / 86400000 = 0.5.
    return (((hour * 60.0 + min) * 60.0 + sec) * 1000.0 + msec) / kMsPerDay;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
    const QDate d = ToQDateTime(dt).date();
    year = d.year();
    month = d.month();
    day = d.day();
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
    const QTime t = ToQDateTime(dt).time();
    hour = t.hour();
    min = t.minute();
    sec = t.second();
    msec = t.msec();
}

AnsiString DateToStr(TDateTime dt) { return AnsiString::FromQString(ToQDateTime(dt).toString(ShortDateFormat)); }
AnsiString TimeToStr(TDateTime dt) { return AnsiString::FromQString(ToQDateTime(dt).toString(LongTimeFormat)); }
AnsiString DateTimeToStr(TDateTime dt) { return DateToStr(dt) + " " + TimeToStr(dt); }

}  // namespace lumora
