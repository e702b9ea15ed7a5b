/*
 * Turns NMEA sentences into position, time, DOP, speed and a table of satellites. Bytes arrive
 * either through FuncTimer, which polls the port on each timer tick, or through Receive. Both
 * append to FBuffer, and DecodeBuffer then cuts out each "$...\r\n" frame into FFrame. Dispatch
 * drops any frame that is damaged and routes the rest by header to an Add handler, which splits
 * Body() into fields, stores them and fires events. GSA clears and fills FStatus with the used
 * satellites; each GSV marks satellites in view and sets their geometry; the last GSV of a set
 * commits FStatus to the satellites' flags and redraws the views.
 */
#include "gps/Gps_nmea.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/Palette.h"

namespace lumora {

namespace {

// Treats every control byte, and the space, as blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimView(std::string_view t) {
    while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
    while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
    return t;
}

// The platform's text-to-number rules (StrToFloat, StrToIntDef) over views. Most sentences hold
// empty fields, so a conversion that fails must cost nothing: no exception, no allocation.
bool TryFloat(std::string_view text, double& out) {
    // from_chars reads only '.', so the platform separator is mapped to a point first: with
    // DecimalSeparator ',' the text "12,5" reads as 12.5. Trailing garbage, infinity and NaN are
    // all rejected.
    std::string_view t = TrimView(text);
    if (t.empty() || t.size() > 64) return false;  // no receiver sends a number this long
    char buf[64];
    for (std::size_t i = 0; i < t.size(); ++i) buf[i] = t[i] == DecimalSeparator ? '.' : t[i];
    double v = 0;
    auto [p, ec] = std::from_chars(buf, buf + t.size(), v);
    if (ec != std::errc() || p != buf + t.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

double FloatDef(std::string_view text, double def) {
    double v = def;
    return TryFloat(text, v) ? v : def;
}

// Accepts an optional sign and a "$" or "0x" hex prefix. Decimal values must fit in int, and
// "-2147483648" does fit. Hex values up to FFFFFFFF wrap through int32, so "$FFFFFFFF" gives -1.
// Empty text, a bare sign or trailing characters give def.
int IntDef(std::string_view text, int def) {
    std::string_view t = TrimView(text);
    bool neg = false;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    int base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size()) return def;
    unsigned long long v = 0;
    auto [p, ec] = std::from_chars(t.data() + i, t.data() + t.size(), v, base);
    if (ec != std::errc() || p != t.data() + t.size()) return def;
    if (base == 10 && v > (neg ? 2147483648ULL : 2147483647ULL)) return def;
    if (base == 16 && v > 0xFFFFFFFFULL) return def;
    const long long r = neg ? -static_cast<long long>(v) : static_cast<long long>(base == 16 ? static_cast<std::int32_t>(v) : v);
    return static_cast<int>(r);
}

// Characters `from`.. (1-based) of a field, at most `count` of them, clipped like SubString.
std::string_view Chars(std::string_view field, std::size_t from, std::size_t count = std::string_view::npos) {
    // The position is 1-based. from = 0 wraps to a huge index and so yields empty, like a start
    // past the end; for example, Chars("123519", 5) gives "19".
    if (from - 1 >= field.size()) return {};
    return field.substr(from - 1, count);
}

AnsiString WithSeparator(std::string s) {
    for (char& c : s)
        if (c == '.') c = DecimalSeparator;
    return AnsiString(std::move(s));
}

// "0.0"
AnsiString OneDecimal(double v) {
    // The buffer is large enough for %.1f of the largest double.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return WithSeparator(buf);
}

// Rounds to a whole number of units, saturating: a garbage field must not overflow.
long long Units(double v, double perUnit) {
    const double x = std::round(v * perUnit);
    // The negated comparisons also send NaN to the negative bound.
    if (!(x > -9.0e15)) return -9'000'000'000'000'000LL;
    if (!(x < 9.0e15)) return 9'000'000'000'000'000LL;
    return static_cast<long long>(x);
}

const AnsiString& Degree() {
    static const AnsiString d = "°"_ansi;
    return d;
}

// Degrees as ddd°mm'ss.ssss" (degree digits given). The value is rounded to the shown tenths of
// milliseconds of arc first, so that 59.99996 seconds reads as the next minute and never as 60.
AnsiString DegreesText(double degrees, int degreeDigits) {
    // Counts tenths of milliseconds of arc: 36,000,000 per degree and 600,000 per minute. For 52.5
    // the total is 1,890,000,000, which gives deg 52, rest 18,000,000, min 30 and sec 0, so the
    // text reads 52°30'00.0000". The sign is dropped and callers append the hemisphere.
    const long long total = Units(std::fabs(degrees), 3600.0 * 10000.0);
    const long long deg = total / 36'000'000, rest = total % 36'000'000;
    const long long min = rest / 600'000, sec = rest % 600'000;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%0*lld", degreeDigits, deg);
    char tail[64];
    std::snprintf(tail, sizeof tail, "%02lld'%02lld.%04lld\"", min, sec / 10000, sec % 10000);
    return AnsiString(buf) + Degree() + WithSeparator(tail);
}

AnsiString TwoDigits(long long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld", v);
    return AnsiString(buf);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TSatelita

void TSatelita::SetID(int value) { FID = std::clamp(value, 1, 32); }
// Elevation is clamped into 0..90. Azimuth outside 0..359 is reset to 0 instead of being clamped.
void TSatelita::SetElevation(int value) { FElevation = std::clamp(value, 0, 90); }
void TSatelita::SetAzimuth(int value) { FAzimuth = value > 359 || value < 0 ? 0 : value; }
void TSatelita::SetCN(int value) { FCN = std::clamp(value, 0, 100); }

// FID is kept, so a cleared slot still names its PRN.
void TSatelita::Clear() {
    FUsed = false;
    FView = false;
    FElevation = 0;
    FAzimuth = 0;
    FCN = 0;
}

// Copies every field only from another TSatelita; any other source goes to the base class.
void TSatelita::Assign(TPersistent* Source) {
    if (auto* s = qobject_cast<TSatelita*>(Source)) {
        FID = s->FID;
        FUsed = s->FUsed;
        FView = s->FView;
        FElevation = s->FElevation;
        FAzimuth = s->FAzimuth;
        FCN = s->FCN;
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------------------------
// TWspolrzedne

void TWspolrzedne::SetS(int value) { FStopnie = std::clamp(value, 0, NorthSouth() ? 90 : 180); }

// Fractional minutes are moved into the seconds: 12.5 gives 12 minutes and 30 seconds. A whole
// value leaves FSekundy as it was, and 60 or more becomes 59.
void TWspolrzedne::SetM(double value) {
    if (value >= 60) value = 59;
    if (value < 0) value = 0;
    const double whole = std::trunc(value);
    FMinuty = whole;
    if (value != whole) FSekundy = (value - whole) * 60;
}

void TWspolrzedne::SetSec(double value) {
    if (value >= 60) value = 59;
    if (value < 0) value = 0;
    FSekundy = value;
}

// The letter is upper-cased first. Letters other than N, S, E and W are ignored. Switching to N or
// S caps the degrees at 90.
void TWspolrzedne::SetK(char value) {
    const char k = static_cast<char>(AnsiString(value).UpperCase()[1]);
    if (k == 'N' || k == 'S') {
        FKierunek = k;
        if (FStopnie > 90) FStopnie = 90;
    } else if (k == 'W' || k == 'E') {
        FKierunek = k;
    }
}

AnsiString TWspolrzedne::GetSM() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%0*d", NorthSouth() ? 2 : 3, FStopnie);
    char m[64];
    // Folds the seconds into decimal minutes: 12 minutes and 30 seconds print as "12.5000'".
    std::snprintf(m, sizeof m, "%07.4f'", FMinuty + FSekundy / 60);
    return AnsiString(buf) + Degree() + WithSeparator(m);
}

AnsiString TWspolrzedne::GetSMS() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%0*d", NorthSouth() ? 2 : 3, FStopnie);
    char m[64];
    std::snprintf(m, sizeof m, "%02d'%07.4f\"", static_cast<int>(FMinuty), FSekundy);
    return AnsiString(buf) + Degree() + WithSeparator(m);
}

AnsiString TWspolrzedne::GetSMK() const { return GetSM() + FKierunek; }
AnsiString TWspolrzedne::GetSMSK() const { return GetSMS() + FKierunek; }

void TWspolrzedne::Assign(TPersistent* Source) {
    if (auto* s = qobject_cast<TWspolrzedne*>(Source)) {
        FStopnie = s->FStopnie;
        FMinuty = s->FMinuty;
        FSekundy = s->FSekundy;
        FKierunek = s->FKierunek;
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------------------------
// TGps_NMEA: life, port and timer

TGps_NMEA::TGps_NMEA(TComponent* AOwner) : TComponent(AOwner) {
    DecimalSeparator = '.';  // the receiver's numbers use a point
    // Slot 0 is created too (SetID clamps it to 1), but GetSatelita clamps its index to
    // 1..SatelliteCount, so that slot is never handed out.
    for (int i = 0; i <= SatelliteCount; ++i) {
        FSatelity[i] = std::make_unique<TSatelita>();
        FSatelity[i]->SetID(i);
    }
}

// Closes the port and detaches this component's timer hook, so the timer cannot call into this
// object once it is destroyed.
TGps_NMEA::~TGps_NMEA() {
    if (FPortRS) FPortRS->Close();
    if (FTimer) {
        FTimer->SetEnabled(false);
        UnbindTimer();
    }
}

void TGps_NMEA::UnbindTimer() {
    // The timer outlives us on the host's form: it must not call back into a dead component.
    if (!FTimer) return;
    // Clears OnTimer only when it still holds this component's own hook; a handler that the host
    // has installed since is left alone.
    if (const auto* hook = FTimer->OnTimer.target<TimerHook>(); hook && hook->self == this) FTimer->OnTimer = nullptr;
}

// Registers for a free notification so that Notification forgets the port when the port is
// destroyed.
void TGps_NMEA::SetPortRS(TCom* port) {
    if (port == FPortRS) return;
    if (FPortRS) RemoveFreeNotification(FPortRS);
    FPortRS = port;
    if (port) FreeNotification(port);
}

void TGps_NMEA::SetTimer(TTimer* timer) {
    if (timer == FTimer) return;
    if (FTimer) {
        UnbindTimer();
        RemoveFreeNotification(FTimer);
    }
    FTimer = timer;
    if (timer) FreeNotification(timer);
}

void TGps_NMEA::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // The notice comes from the removed component's destruction, which stops its timer or
    // closes its port itself; all that is left to do here is to forget it.
    if (AComponent == FTimer) FTimer = nullptr;
    if (AComponent == FPortRS) FPortRS = nullptr;
}

// Disabling stops the timer and closes the port. Enabling needs a port that opens; it empties both
// buffers, but FEnabled becomes true only when a timer is attached to poll the port.
void TGps_NMEA::SetEnable(bool value) {
    if (!value) {
        if (FTimer) FTimer->SetEnabled(false);
        if (FPortRS) FPortRS->Close();
        FEnabled = false;
        return;
    }
    if (!FPortRS) return;
    if (!FPortRS->Open()) return;
    FPortRS->ClearBuffors();
    FBuffer.clear();
    FBufferPos = 0;
    FNewFrame = false;
    if (FTimer) {
        FTimer->SetInterval(PollInterval);
        FTimer->OnTimer = TimerHook{this};
        FTimer->SetEnabled(true);
        FEnabled = true;
    }
}

// Reading the frame clears the new-frame flag.
AnsiString TGps_NMEA::GetFrame() {
    FNewFrame = false;
    return FFrame;
}

// An index out of range returns the nearest end slot rather than failing.
TSatelita* TGps_NMEA::GetSatelita(int index) const { return FSatelity[std::clamp(index, 1, SatelliteCount)].get(); }

// ---------------------------------------------------------------------------------------------
// Reception and framing

void TGps_NMEA::FuncTimer(TObject*) {
    if (!FPortRS) return;
    const int waiting = FPortRS->GetCharToRead();
    if (waiting == 0) return;
    // Once the unread part reaches BufferLimit, no more is read; the bytes stay in the port until
    // decoding frees room.
    if (FBuffer.size() - FBufferPos < static_cast<std::size_t>(BufferLimit)) {
        const AnsiString got = FPortRS->Read(waiting, false);
        FBuffer.append(got.data(), static_cast<std::size_t>(got.Length()));
    }
    DecodeBuffer();
}

// Lets a host feed bytes without any port or timer; they go through the same framing as polled
// bytes.
void TGps_NMEA::Receive(std::string_view bytes) {
    FBuffer.append(bytes.data(), bytes.size());
    DecodeBuffer();
}

void TGps_NMEA::DecodeBuffer() {
    // Every complete sentence is decoded at once: a receiver sending more than one sentence per
    // tick must not fall behind. Handlers may re-enter (an event that processes messages, or
    // SetEnable emptying the buffer), so the position lives in the component.
    for (;;) {
        const std::size_t dollar = FBuffer.find('$', FBufferPos);
        if (dollar == std::string::npos) {
            // No sentence can start in what is left: noise, dropped so that it cannot fill the buffer.
            FBuffer.clear();
            FBufferPos = 0;
            return;
        }
        FBufferPos = dollar;
        // The frame runs from '$' up to the CR and excludes the CR LF. When no line end has
        // arrived yet, the loop breaks with FBufferPos at the '$', so the partial sentence is
        // kept.
        const std::size_t end = FBuffer.find("\r\n", dollar);
        if (end == std::string::npos) break;
        FFrame.str().assign(FBuffer, dollar, end - dollar);
        FBufferPos = end + 2;
        FNewFrame = true;
        // OnFrameComplete sees every framed sentence, including damaged ones that Dispatch will
        // drop.
        if (OnFrameComplete) OnFrameComplete(this, FFrame);
        Dispatch();
    }
    FBuffer.erase(0, FBufferPos);
    FBufferPos = 0;
    // A "$" followed by this much without a line end is not a sentence; dropping it lets
    // reception go on instead of stopping at the limit for good.
    if (FBuffer.size() >= static_cast<std::size_t>(BufferLimit)) FBuffer.clear();
}

// The checksum is the XOR of every character after the '$' up to the '*', compared with two hex
// digits in either case: "$A*41" is Valid because 'A' is 0x41. A frame is Absent when it has no
// '*' three places from its end.
TGps_NMEA::TChecksum TGps_NMEA::CheckSum(std::string_view frame) {
    const std::size_t n = frame.size();
    if (n < 4 || frame[n - 3] != '*') return TChecksum::Absent;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    const int hi = hex(frame[n - 2]), lo = hex(frame[n - 1]);
    if (hi < 0 || lo < 0) return TChecksum::Invalid;
    unsigned char sum = 0;
    for (std::size_t i = 1; i < n - 3; ++i) sum ^= static_cast<unsigned char>(frame[i]);
    return sum == hi * 16 + lo ? TChecksum::Valid : TChecksum::Invalid;
}

// Strips "*hh" whenever it is there, whether valid or not, so the handlers split only the fields.
std::string_view TGps_NMEA::Body() const {
    std::string_view f(FFrame.str());
    if (CheckSum(f) != TChecksum::Absent) f.remove_suffix(3);
    return f;
}

void TGps_NMEA::Dispatch() {
    const std::string_view f(FFrame.str());
    // A sentence whose checksum is there and wrong was damaged on the way, and one holding a
    // second '$' is a sentence cut short run into the next (whose checksum it may even carry):
    // nothing in either is trusted.
    if (CheckSum(f) == TChecksum::Invalid || f.find('$', 1) != std::string_view::npos) return;
    struct Kind {
        std::string_view head;
        void (TGps_NMEA::*handler)();
    };
    static constexpr Kind kinds[] = {
        {"$GPGGA", &TGps_NMEA::AddGPGGA}, {"$GPGLL", &TGps_NMEA::AddGPGLL}, {"$GPGSA", &TGps_NMEA::AddGPGSA},
        {"$GPGSV", &TGps_NMEA::AddGPGSV}, {"$GPRMC", &TGps_NMEA::AddGPRMC}, {"$GPVTG", &TGps_NMEA::AddGPVTG},
    };
    // Any other header, or a frame shorter than six characters, goes to AddOther.
    const std::string_view head = f.substr(0, 6);
    for (const Kind& k : kinds)
        if (head == k.head) {
            (this->*k.handler)();
            return;
        }
    AddOther();
}

void TGps_NMEA::Fire(const TFrameEvent& event) {
    if (event) event(this, FFrame);
}

void TGps_NMEA::Fire(const TNotifyEvent& event) {
    if (event) event(this);
}

// ---------------------------------------------------------------------------------------------
// The splitter and the sub-parsers

int TGps_NMEA::SplitFields(std::string_view text, TFields& f, bool withF10) {
    // With withF10, fields 0..8 are split and f[9] takes the rest; the count is at most 10, or
    // fewer when the sentence is shorter. Without withF10, f[8] takes whatever follows the eighth
    // field and the count is 8. For example,
    // "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,," leaves "545.4,M,46.9,M,,"
    // in f[9], which splits again into 6 fields.
    const std::size_t last = withF10 ? 10 : 8;  // fields of their own before the rest
    std::size_t count = 0, start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            f[count++] = text.substr(start);
            return static_cast<int>(count);
        }
        if (withF10 && count + 1 == last) {
            f[count++] = text.substr(start);  // f10 holds the rest, commas included
            return static_cast<int>(count);
        }
        f[count++] = text.substr(start, comma - start);
        start = comma + 1;
        if (!withF10 && count == last) {
            f[8] = text.substr(start);  // f9 holds the rest; the count stays 8
            return static_cast<int>(count);
        }
    }
}

// Stores the time in hours, with missing parts read as 0: "123519" becomes 12 + 35/60 + 19/3600.
void TGps_NMEA::ReadTime(std::string_view field) {
    const int hours = IntDef(Chars(field, 1, 2), 0);
    const int minutes = IntDef(Chars(field, 3, 2), 0);
    double t = hours + minutes / 60.0;
    double seconds = 0;
    if (TryFloat(Chars(field, 5), seconds)) t += seconds / 3600.0;
    FTime = t;
}

// Reads ddmm.mmmm, so "4807.038" becomes 48 + 7.038/60. The value stays positive and the south is
// kept as a flag, while a western longitude is stored negative.
void TGps_NMEA::ReadLatitude(std::string_view field, std::string_view hemisphere) {
    const int degrees = IntDef(Chars(field, 1, 2), 0);
    const double minutes = FloatDef(Chars(field, 3), 0);
    FLatitude = degrees + minutes / 60.0;
    FLatitudeSouth = hemisphere == "S";
}

void TGps_NMEA::ReadLongitude(std::string_view field, std::string_view hemisphere) {
    const int degrees = IntDef(Chars(field, 1, 3), 0);
    const double minutes = FloatDef(Chars(field, 4), 0);
    FLongitude = degrees + minutes / 60.0;
    if (hemisphere == "W") FLongitude = -FLongitude;
}

// Status 2 means used in the fix. A PRN out of range, or one that does not parse, is ignored.
void TGps_NMEA::MarkUsed(std::string_view prn) {
    const int p = IntDef(prn, 0);
    if (p >= 1 && p <= SatelliteCount) FStatus[p] = 2;
}

void TGps_NMEA::DecodeSatellite(std::string_view prn, std::string_view el, std::string_view az, std::string_view cn) {
    const int p = IntDef(prn, 0);
    const int elevation = IntDef(el, 0), azimuth = IntDef(az, 0), c = IntDef(cn, 0);
    if (p < 1 || p > SatelliteCount) return;
    // A satellite already marked used (2) stays used; only a 0 becomes 1, in view.
    if (FStatus[p] == 0) FStatus[p] = 1;
    TSatelita* s = FSatelity[p].get();
    s->SetElevation(elevation);
    s->SetAzimuth(azimuth);
    s->SetCN(c);
    // The View and Used flags are not set here; EndOfSatelliteSet sets them once the whole set has
    // arrived.
    if (OnSatelitaChange) OnSatelitaChange(this, s, FStatus[p]);
}

// ---------------------------------------------------------------------------------------------
// Sentence handlers

void TGps_NMEA::AddGPGGA() {
    TFields f{}, g{};
    if (SplitFields(Body(), f, true) == 10) {
        ReadTime(f[1]);
        ReadLatitude(f[2], f[3]);
        ReadLongitude(f[4], f[5]);
        FFixQuality = IntDef(f[6], 0);
        FSatUsed = IntDef(f[7], 0);
        // An empty or unreadable HDOP reads as 50.
        FHDOP = FloatDef(f[8], 50);
        // The position event fires only when the altitude tail holds exactly six fields.
        if (SplitFields(f[9], g, true) == 6) {
            FAltitude = FloatDef(g[0], 0);
            FGeoAltitude = FloatDef(g[2], 0);
            FAgeOfDifferentialGPSData = IntDef(g[4], 0);
            FDifferentialStationID = IntDef(g[5], 0);
            Fire(OnPositionChange);
        }
    }
    // Only GGA clears the new-frame flag itself; the other handlers leave it for GetFrame.
    FNewFrame = false;
    Fire(OnFrameGPGGA);
}

void TGps_NMEA::AddGPGLL() {
    TFields f{};
    if (SplitFields(Body(), f, true) == 7) {
        ReadLatitude(f[1], f[2]);
        ReadLongitude(f[3], f[4]);
        ReadTime(f[5]);
        // Here any status field starting with 'A' counts as valid, while RMC requires exactly "A".
        FDataValid = !f[6].empty() && f[6][0] == 'A';
        Fire(OnPositionChange);
    }
    Fire(OnFrameGPGLL);
}

void TGps_NMEA::AddGPGSA() {
    TFields f{}, g{};
    // GSA is the only place that clears FStatus, so a GSA arriving between the GSV sentences of
    // one set drops the in-view marks made before it.
    FStatus.fill(0);
    if (SplitFields(Body(), f, true) == 10) {
        FAutomatic = f[1] == "A";
        FNavigationMode = IntDef(f[2], 1);
        for (int i = 3; i <= 8; ++i) MarkUsed(f[i]);
        // The DOP values are updated only when the tail holds exactly nine fields; otherwise the
        // first six PRNs still count as used.
        if (SplitFields(f[9], g, true) == 9) {
            for (int i = 0; i <= 5; ++i) MarkUsed(g[i]);
            FPDOP = FloatDef(g[6], 50);
            FHDOP = FloatDef(g[7], 50);
            FVDOP = FloatDef(g[8], 50);
        }
    }
    Fire(OnFrameGPGSA);
}

void TGps_NMEA::AddGPGSV() {
    // A satellite handler may process messages and so cut the next frame: decode from a copy.
    const std::string body(Body());
    TFields f{};
    if (SplitFields(body, f, false) == 8) {
        // f[1] is the number of messages in the set and f[2] is this message's number, compared as
        // text.
        const bool lastOfSet = f[1] == f[2];
        FSatView = IntDef(f[3], 0);
        DecodeSatellite(f[4], f[5], f[6], f[7]);
        // Up to three more satellites follow, four fields each; an incomplete one is left out.
        std::array<std::string_view, 12> more{};
        std::size_t n = 0;
        // Splits f[8] into at most twelve fields. The trailing-empty step matters: "05,40,083,"
        // yields "05", "40", "083" and "", so the satellite is decoded with C/N0 0 instead of
        // being dropped as an incomplete one with only three fields.
        for (std::string_view rest = f[8]; !rest.empty() && n < more.size();) {
            const std::size_t comma = rest.find(',');
            more[n++] = rest.substr(0, comma);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
            if (rest.empty() && n < more.size()) more[n++] = rest;  // a trailing empty field
        }
        for (std::size_t i = 0; i + 4 <= n; i += 4) DecodeSatellite(more[i], more[i + 1], more[i + 2], more[i + 3]);
        if (lastOfSet) EndOfSatelliteSet();
    }
    Fire(OnFrameGPGSV);
}

void TGps_NMEA::EndOfSatelliteSet() {
    // Commits FStatus to each satellite's View and Used flags before the event fires and before
    // the views are redrawn.
    for (int prn = SatelliteCount; prn >= 1; --prn) {
        TSatelita* s = FSatelity[prn].get();
        s->SetView(FStatus[prn] != 0);
        s->SetUsed(FStatus[prn] == 2);
    }
    Fire(OnSatelitaChangeComplete);
    DisplayBar();
    DisplaySky();
}

void TGps_NMEA::AddGPRMC() {
    TFields f{}, g{};
    if (SplitFields(Body(), f, true) == 10) {
        ReadTime(f[1]);
        // The date is ddmmyy, so "230394" gives day 23, month 3 and year 94. It is read only when
        // the tail holds exactly three fields, but the position event fires regardless.
        FDataValid = f[2] == "A";
        ReadLatitude(f[3], f[4]);
        ReadLongitude(f[5], f[6]);
        FSpeedKnots = FloatDef(f[7], 0);
        FCourse = FloatDef(f[8], 0);
        if (SplitFields(f[9], g, true) == 3) {
            FDay = IntDef(Chars(g[0], 1, 2), 0);
            FMonth = IntDef(Chars(g[0], 3, 2), 0);
            FYear = IntDef(Chars(g[0], 5), 0);
        }
        Fire(OnPositionChange);
    }
    Fire(OnFrameGPRMC);
}

void TGps_NMEA::AddGPVTG() {
    TFields f{};
    // Requires exactly nine fields: true course in f[1], knots in f[5] and km/h in f[7].
    if (SplitFields(Body(), f, true) == 9) {
        FCourse = FloatDef(f[1], 0);
        FSpeedKnots = FloatDef(f[5], 0);
        FSpeedKm = FloatDef(f[7], 0);
    }
    Fire(OnFrameGPVTG);
}

void TGps_NMEA::AddOther() { Fire(OnFrameOther); }

// ---------------------------------------------------------------------------------------------
// Text readers

AnsiString TGps_NMEA::GetLatitude() const {
    // The hemisphere comes from the south flag, because FLatitude itself is never negative.
    return DegreesText(FLatitude, 2) + (FLatitudeSouth ? 'S' : 'N');
}

AnsiString TGps_NMEA::GetLongitude() const { return DegreesText(FLongitude, 3) + (FLongitude < 0 ? 'W' : 'E'); }

AnsiString TGps_NMEA::GetAltitude() const { return OneDecimal(FAltitude); }
AnsiString TGps_NMEA::GetGeoAltitude() const { return OneDecimal(FGeoAltitude); }
AnsiString TGps_NMEA::GetHDOP() const { return OneDecimal(FHDOP); }
AnsiString TGps_NMEA::GetVDOP() const { return OneDecimal(FVDOP); }
AnsiString TGps_NMEA::GetPDOP() const { return OneDecimal(FPDOP); }
AnsiString TGps_NMEA::GetSOGN() const { return OneDecimal(FSpeedKnots); }
AnsiString TGps_NMEA::GetSOGK() const { return OneDecimal(FSpeedKm); }
AnsiString TGps_NMEA::GetCOG() const { return OneDecimal(FCourse); }

AnsiString TGps_NMEA::GetTime() const {
    // Rounded to the hundredths shown first, so that 59.996 seconds never reads as 60.
    const long long total = Units(FTime, 360000.0);
    const bool negative = total < 0;
    const long long t = negative ? -total : total;
    const long long hours = t / 360000, minutes = t / 6000 % 60, seconds = t / 100 % 60, hundredths = t % 100;
    AnsiString s = AnsiString(negative ? "-" : "") + TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds);
    if (hundredths != 0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02lld", hundredths);
        std::string frac = buf;
        // A trailing zero is dropped, so 50 hundredths print as ".5" while 5 hundredths print as
        // ".05"; whole seconds print with no fraction.
        if (frac.back() == '0') frac.pop_back();
        s += DecimalSeparator;
        s += AnsiString(frac);
    }
    return s;
}

// Prints day, month and year as read from the RMC date, each with at least two digits.
AnsiString TGps_NMEA::GetData() const { return TwoDigits(FDay) + "-" + TwoDigits(FMonth) + "-" + TwoDigits(FYear); }

// Quality values other than 0, 1 and 2 give an empty text.
AnsiString TGps_NMEA::GetGpsFix() const {
    switch (FFixQuality) {
        case 0: return "No Fix Position";
        case 1: return "SPS Mode";
        case 2: return "DGPS Mode";
        default: return "";
    }
}

AnsiString TGps_NMEA::GetNavigationMode() const {
    switch (FNavigationMode) {
        case 1: return "No Fix Position";
        case 2: return "2D Position";
        case 3: return "3D Position";
        default: return "";
    }
}

AnsiString TGps_NMEA::GetStatus() const { return FDataValid ? "Data Valid" : "Data Invalid"; }
AnsiString TGps_NMEA::GetMode() const { return FAutomatic ? "Automat" : "Manual"; }

// ---------------------------------------------------------------------------------------------

void TGps_NMEA::SetBarCanvas(TCanvas* canvas, int width, int height) {
    // The canvas pointer is kept as given; DisplayBar draws on it after each satellite set, and a
    // null pointer turns the drawing off.
    FBarCanvas = canvas;
    FBarWidth = width;
    FBarHeight = height;
}

void TGps_NMEA::SetSkyCanvas(TCanvas* canvas, int width, int height) {
    FSkyCanvas = canvas;
    FSkyWidth = width;
    FSkyHeight = height;
}

namespace Gps_nmea {
// Registers the component under the "Pelvane" palette page.
void Register() { RegisterComponents<TGps_NMEA>("Pelvane"); }
}  // namespace Gps_nmea

}  // namespace lumora
