#pragma once
// Date-times as the stations keep them: a double counting days since 30 December 1899, the
// fraction being the time of day.

#include <QDateTime>

namespace lumora {

using TDateTime = double;

TDateTime Now();
TDateTime Date();
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
QDateTime ToQDateTime(TDateTime dt);
TDateTime FromQDateTime(const QDateTime& qdt);

// Short date and long time as texts. The formats are the stations' own, not the locale's, so
// that reports and files read the same on every machine.
inline constexpr const char* ShortDateFormat = "yyyy-MM-dd";
inline constexpr const char* LongTimeFormat = "hh:mm:ss";
class AnsiString;
AnsiString DateToStr(TDateTime dt);
AnsiString TimeToStr(TDateTime dt);
AnsiString DateTimeToStr(TDateTime dt);

}  // namespace lumora
