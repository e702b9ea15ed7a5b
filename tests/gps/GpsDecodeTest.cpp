// Decoding of single sentences: the splitter, the six handlers, the texts, the checksum rule.
#include <gtest/gtest.h>

#include "GpsTestSupport.h"
#include <QVariant>

#include "platform/Palette.h"

using namespace lumora;
using lumora::test::Line;
using lumora::test::Nmea;
using lumora::test::TRecordingGps;

namespace {

AnsiString U(const char* utf8) { return AnsiString::FromUtf8(utf8); }

TEST(GpsSplitFields, CountsAndRestFollowTheTwoForms) {
    struct Case {
        const char* text;
        bool withF10;
        int count;
        std::vector<const char*> fields;  // f1.. as expected; "keep" = left as it was
    } cases[] = {
        {"a,b,c", true, 3, {"a", "b", "c", "keep"}},
        {"", true, 1, {"", "keep"}},
        {",,", true, 3, {"", "", "", "keep"}},
        {"1,2,3,4,5,6,7,8,9,10", true, 10, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"1,2,3,4,5,6,7,8,9,10,11,12", true, 10, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10,11,12"}},
        {"1,2,3,4,5,6,7,8", false, 8, {"1", "2", "3", "4", "5", "6", "7", "8", "keep"}},
        {"1,2,3,4,5,6,7,8,9", false, 8, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {"1,2,3,4,5,6,7,8,9,10,11", false, 8, {"1", "2", "3", "4", "5", "6", "7", "8", "9,10,11"}},
        {"1,2,3", false, 3, {"1", "2", "3", "keep"}},
    };
    for (const auto& k : cases) {
        TGps_NMEA::TFields f;
        f.fill("keep");
        EXPECT_EQ(TGps_NMEA::SplitFields(k.text, f, k.withF10), k.count) << k.text;
        for (std::size_t i = 0; i < k.fields.size(); ++i) EXPECT_EQ(f[i], k.fields[i]) << k.text << " f" << i + 1;
    }
}

TEST(GpsChecksum, PresentOnlyAsStarAndTwoCharactersAtTheEnd) {
    const std::string good = Nmea("GPGGA,1,2");
    std::string lower = good;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Case {
        std::string frame;
        TGps_NMEA::TChecksum expected;
    } cases[] = {
        {good, TGps_NMEA::TChecksum::Valid},
        {"$" + lower.substr(1, lower.size() - 3) + good.substr(good.size() - 2), TGps_NMEA::TChecksum::Invalid},
        {"$GPVTG,,T,,M,,N,,K*4e", TGps_NMEA::TChecksum::Valid},  // lower-case digits
        {"$GPVTG,,T,,M,,N,,K*4F", TGps_NMEA::TChecksum::Invalid},
        {"$GPVTG,,T,,M,,N,,K*4G", TGps_NMEA::TChecksum::Invalid},
        {"$GPVTG,,T,,M,,N,,K", TGps_NMEA::TChecksum::Absent},
        {"$GPVTG,,T,,M,,N,,K*4", TGps_NMEA::TChecksum::Absent},
        {"$*00", TGps_NMEA::TChecksum::Valid},
        {"$*0", TGps_NMEA::TChecksum::Absent},
    };
    for (const auto& k : cases) EXPECT_EQ(TGps_NMEA::CheckSum(k.frame), k.expected) << k.frame;
}

TEST(GpsDecode, TextsBeforeAnySentence) {
    TGps_NMEA gps;
    EXPECT_EQ(gps.GetLatitude(), U("00°00'00.0000\"N"));
    EXPECT_EQ(gps.GetLongitude(), U("000°00'00.0000\"E"));
    EXPECT_EQ(gps.GetTime(), "00:00:00");
    EXPECT_EQ(gps.GetData(), "00-00-00");
    EXPECT_EQ(gps.GetGpsFix(), "No Fix Position");
    EXPECT_EQ(gps.GetNavigationMode(), "");
    EXPECT_EQ(gps.GetStatus(), "Data Invalid");
    EXPECT_EQ(gps.GetMode(), "Manual");
    EXPECT_EQ(gps.GetHDOP(), "0.0");
    EXPECT_EQ(gps.SatView(), 0);
    EXPECT_FALSE(gps.Enabled());
    EXPECT_EQ(gps.PortRS(), nullptr);
}

TEST(GpsDecode, ConstructionSetsThePointAsDecimalSeparator) {
    DecimalSeparator = ',';
    TGps_NMEA gps;
    EXPECT_EQ(DecimalSeparator, '.');
    gps.Receive(Line("GPGGA,123519,4807.038,N,01131.500,E,1,08,0.9,545.4,M,46.9,M,,"));
    EXPECT_EQ(gps.GetAltitude(), "545.4");
}

TEST(GpsDecode, GgaGivesPositionTimeFixAndAltitudes) {
    TRecordingGps r;
    r.Feed(Line("GPGGA,123519,4807.038,N,01131.500,E,1,08,0.9,545.4,M,46.9,M,,"));
    const TGps_NMEA& g = r.gps;
    EXPECT_EQ(g.GetTime(), "12:35:19");
    EXPECT_EQ(g.GetLatitude(), U("48°07'02.2800\"N"));
    EXPECT_EQ(g.GetLongitude(), U("011°31'30.0000\"E"));
    EXPECT_EQ(g.GetGpsFix(), "SPS Mode");
    EXPECT_EQ(g.SatUsed(), 8);
    EXPECT_EQ(g.GetHDOP(), "0.9");
    EXPECT_EQ(g.GetAltitude(), "545.4");
    EXPECT_EQ(g.GetGeoAltitude(), "46.9");
    EXPECT_EQ(g.AgeOfDifferentialGPSData(), 0);
    EXPECT_EQ(g.DifferentialStationID(), 0);
    EXPECT_EQ(r.events, (std::vector<std::string>{"complete", "position", "GGA"}));
    EXPECT_FALSE(g.NewFrame()) << "the GGA handler clears the new-sentence flag";
}

TEST(GpsDecode, GgaDifferentialFieldsWithAndWithoutChecksum) {
    // The station is read after the checksum is taken off; without a checksum the field is whole.
    TGps_NMEA a, b;
    a.Receive(Line("GPGGA,123519,4807.038,S,01131.500,W,2,08,0.9,545.4,M,-46.9,M,3.5,0120"));
    b.Receive("$GPGGA,123519,4807.038,S,01131.500,W,2,08,0.9,545.4,M,-46.9,M,3,0120\r\n");
    for (TGps_NMEA* g : {&a, &b}) {
        EXPECT_EQ(g->DifferentialStationID(), 120);
        EXPECT_EQ(g->GetGpsFix(), "DGPS Mode");
        EXPECT_EQ(g->GetGeoAltitude(), "-46.9");
        EXPECT_EQ(g->GetLatitude(), U("48°07'02.2800\"S"));
        EXPECT_EQ(g->GetLongitude(), U("011°31'30.0000\"W"));
    }
    EXPECT_EQ(a.AgeOfDifferentialGPSData(), 0) << "3.5 is not an integer";
    EXPECT_EQ(b.AgeOfDifferentialGPSData(), 3);
}

TEST(GpsDecode, GgaWithUnreadableOrMissingFields) {
    TRecordingGps r;
    r.Feed(Line("GPGGA,123519,4807.038,N,01131.500,E,1,08,0.9,545.4,M,46.9,M,,"));
    // No fix yet: empty fields take the defaults, HDOP 50.
    r.Feed(Line("GPGGA,,,,,,0,,,,,,,,"));
    EXPECT_EQ(r.gps.GetTime(), "00:00:00");
    EXPECT_EQ(r.gps.GetLatitude(), U("00°00'00.0000\"N"));
    EXPECT_EQ(r.gps.GetGpsFix(), "No Fix Position");
    EXPECT_EQ(r.gps.SatUsed(), 0);
    EXPECT_EQ(r.gps.GetHDOP(), "50.0");
    EXPECT_EQ(r.gps.GetAltitude(), "0.0");
    // A second part of the wrong length: the first part is decoded, the altitude stays, and
    // there is no position report.
    r.Feed(Line("GPGGA,123519,4807.038,N,01131.500,E,6,08,0.9,545.4,M,46.9,M"));
    r.Forget();
    r.Feed(Line("GPGGA,123520,4807.038,N,01131.500,E,6,07,1.0,600.0,M,46.9,M"));
    EXPECT_EQ(r.gps.GetTime(), "12:35:20");
    EXPECT_EQ(r.gps.GetGpsFix(), "") << "fix quality 6 has no text";
    EXPECT_EQ(r.gps.GetAltitude(), "0.0");
    EXPECT_EQ(r.events, (std::vector<std::string>{"complete", "GGA"}));
    // Too few fields in the first part: nothing is decoded, the event still fires.
    r.Forget();
    r.Feed(Line("GPGGA,130000,4807.038,N"));
    EXPECT_EQ(r.gps.GetTime(), "12:35:20");
    EXPECT_EQ(r.events, (std::vector<std::string>{"complete", "GGA"}));
}

TEST(GpsDecode, TimeTexts) {
    const struct {
        const char* field;
        const char* text;
    } cases[] = {
        {"090503.5", "09:05:03.5"},  {"123519", "12:35:19"},   {"123519.00", "12:35:19"},
        {"000000.05", "00:00:00.05"}, {"235959.99", "23:59:59.99"},
        // Rounded to the hundredths shown as a whole: never "60" seconds.
        {"120559.996", "12:06:00"},  {"", "00:00:00"},         {"12", "12:00:00"},
        {"1235xx", "12:35:00"},
    };
    for (const auto& k : cases) {
        TGps_NMEA g;
        g.Receive(Line(std::string("GPGLL,4807.038,N,01131.500,E,") + k.field + ",A"));
        EXPECT_EQ(g.GetTime(), k.text) << k.field;
    }
}

TEST(GpsDecode, CoordinateTexts) {
    const struct {
        const char* lat;
        const char* ns;
        const char* lon;
        const char* ew;
        const char* latText;
        const char* lonText;
    } cases[] = {
        {"4916.45", "N", "12311.12", "W", "49°16'27.0000\"N", "123°11'07.2000\"W"},
        {"0000.0001", "S", "00000.0001", "E", "00°00'00.0060\"S", "000°00'00.0060\"E"},
        {"8959.9999", "N", "17959.9999", "W", "89°59'59.9940\"N", "179°59'59.9940\"W"},
        // Seconds that round up carry into the minute instead of reading 60.
        {"4806.999999999", "N", "01106.999999999", "E", "48°07'00.0000\"N", "011°07'00.0000\"E"},
        // Anything but exactly S or W is north and east.
        {"4807.038", "s", "01131.500", "", "48°07'02.2800\"N", "011°31'30.0000\"E"},
        {"", "", "x", "W", "00°00'00.0000\"N", "000°00'00.0000\"E"},
    };
    for (const auto& k : cases) {
        TGps_NMEA g;
        g.Receive(Line(std::string("GPGLL,") + k.lat + "," + k.ns + "," + k.lon + "," + k.ew + ",123519,A"));
        EXPECT_EQ(g.GetLatitude(), U(k.latText)) << k.lat;
        EXPECT_EQ(g.GetLongitude(), U(k.lonText)) << k.lon;
    }
}

TEST(GpsDecode, RmcGivesStatusDateSpeedAndCourse) {
    TRecordingGps r;
    r.Feed(Line("GPRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E"));
    const TGps_NMEA& g = r.gps;
    EXPECT_EQ(g.GetStatus(), "Data Valid");
    EXPECT_EQ(g.GetData(), "19-11-94");
    EXPECT_EQ(g.GetSOGN(), "0.5");
    EXPECT_EQ(g.GetCOG(), "54.7");
    EXPECT_EQ(g.GetTime(), "22:54:46");
    EXPECT_EQ(g.GetLongitude(), U("123°11'07.2000\"W"));
    EXPECT_LT(g.LongitudeDegrees(), 0);
    EXPECT_EQ(g.GetSOGK(), "0.0") << "only VTG gives km/h";
    EXPECT_EQ(r.events, (std::vector<std::string>{"complete", "position", "RMC"}));

    // A mode field after the variation: the date part counts 4 and the date stays.
    r.Feed(Line("GPRMC,225447,V,4916.46,N,12311.12,W,001.5,055.7,201194,020.3,E,A"));
    EXPECT_EQ(g.GetData(), "19-11-94");
    EXPECT_EQ(g.GetTime(), "22:54:47");
    EXPECT_EQ(g.GetStatus(), "Data Invalid");
    EXPECT_EQ(g.GetSOGN(), "1.5");
    // Unreadable speed and course read as 0.
    r.Feed(Line("GPRMC,225448,A,4916.46,N,12311.12,W,,x,070307,,"));
    EXPECT_EQ(g.GetSOGN(), "0.0");
    EXPECT_EQ(g.GetCOG(), "0.0");
    EXPECT_EQ(g.GetData(), "07-03-07");
}

TEST(GpsDecode, GllGivesPositionTimeAndValidity) {
    TRecordingGps r;
    r.Feed(Line("GPGLL,4916.45,N,12311.12,W,225444,A"));
    EXPECT_EQ(r.gps.GetLatitude(), U("49°16'27.0000\"N"));
    EXPECT_EQ(r.gps.GetLongitude(), U("123°11'07.2000\"W"));
    EXPECT_EQ(r.gps.GetTime(), "22:54:44");
    EXPECT_EQ(r.gps.GetStatus(), "Data Valid");
    EXPECT_EQ(r.events, (std::vector<std::string>{"complete", "position", "GLL"}));
    // A later form with a mode field has eight fields and is not decoded.
    r.Forget();
    r.Feed(Line("GPGLL,5000.00,N,01000.00,E,225445,V,N"));
    EXPECT_EQ(r.gps.GetTime(), "22:54:44");
    EXPECT_EQ(r.gps.GetStatus(), "Data Valid");
    EXPECT_EQ(r.events, (std::vector<std::string>{"complete", "GLL"}));
}

TEST(GpsDecode, VtgGivesCourseAndBothSpeeds) {
    TRecordingGps r;
    r.Feed(Line("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"));
    EXPECT_EQ(r.gps.GetCOG(), "54.7");
    EXPECT_EQ(r.gps.GetSOGN(), "5.5");
    EXPECT_EQ(r.gps.GetSOGK(), "10.2");
    EXPECT_EQ(r.events, (std::vector<std::string>{"complete", "VTG"}));
    r.Feed(Line("GPVTG,100.0,T,090.0,M,001.0,N,001.9,K,A"));  // with a mode field: ten fields
    EXPECT_EQ(r.gps.GetCOG(), "54.7");
}

TEST(GpsDecode, GsaGivesModesDilutionsAndUsedSatellites) {
    TRecordingGps r;
    r.Feed(Line("GPGSA,M,2,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"));
    EXPECT_EQ(r.gps.GetMode(), "Manual");
    EXPECT_EQ(r.gps.GetNavigationMode(), "2D Position");
    EXPECT_EQ(r.gps.GetPDOP(), "2.5");
    EXPECT_EQ(r.gps.GetHDOP(), "1.3");
    EXPECT_EQ(r.gps.GetVDOP(), "2.1");
    for (int prn = 1; prn <= 32; ++prn)
        EXPECT_EQ(r.gps.SatelliteStatus(prn), (prn == 4 || prn == 5 || prn == 9 || prn == 12 || prn == 24) ? 2 : 0) << prn;
    EXPECT_EQ(r.events, (std::vector<std::string>{"complete", "GSA"}));

    // The next GSA starts the table afresh; PRNs outside 1..32 are ignored; the twelfth PRN
    // and unreadable dilutions (50) come from the second part.
    r.Feed(Line("GPGSA,A,3,33,05,00,,,,,,,,,31,x,,"));
    EXPECT_EQ(r.gps.GetMode(), "Automat");
    EXPECT_EQ(r.gps.GetNavigationMode(), "3D Position");
    EXPECT_EQ(r.gps.SatelliteStatus(4), 0);
    EXPECT_EQ(r.gps.SatelliteStatus(5), 2);
    EXPECT_EQ(r.gps.SatelliteStatus(31), 2);
    EXPECT_EQ(r.gps.GetPDOP(), "50.0");
    EXPECT_EQ(r.gps.GetHDOP(), "50.0");
    EXPECT_EQ(r.gps.GetVDOP(), "50.0");

    const struct {
        const char* mode;
        const char* text;
    } modes[] = {{"1", "No Fix Position"}, {"", "No Fix Position"}, {"3", "3D Position"}, {"4", ""}};
    for (const auto& k : modes) {
        r.Feed(Line(std::string("GPGSA,A,") + k.mode + ",,,,,,,,,,,,,1.0,1.0,1.0"));
        EXPECT_EQ(r.gps.GetNavigationMode(), k.text) << k.mode;
    }
}

TEST(GpsDecode, WrongChecksumFiresOnlyTheFrameEvent) {
    TRecordingGps r;
    r.Feed(Line("GPGGA,123519,4807.038,N,01131.500,E,1,08,0.9,545.4,M,46.9,M,,"));
    std::string bad = Nmea("GPGGA,235959,5107.038,N,01131.500,E,1,08,0.9,545.4,M,46.9,M,,");
    bad[9] = '9';  // the time field, damaged on the way
    for (const std::string& frame : {bad, Nmea("GPRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E").substr(0, 70) + "*00",
                                     Nmea("GPGSV,1,1,01,05,40,083,46").substr(0, 30) + "*ZZ"}) {
        r.Forget();
        r.Feed(frame + "\r\n");
        EXPECT_EQ(r.events, (std::vector<std::string>{"complete"})) << frame;
        EXPECT_EQ(r.frames, (std::vector<std::string>{frame}));
        EXPECT_EQ(r.gps.Frame().str(), frame);
    }
    EXPECT_EQ(r.gps.GetTime(), "12:35:19");
    EXPECT_EQ(r.gps.GetData(), "00-00-00");
    EXPECT_EQ(r.gps.SatView(), 0);
}

TEST(GpsDecode, OtherSentencesGoToTheirOwnEvent) {
    TRecordingGps r;
    for (const std::string& s : {Line("GNGGA,123519,4807.038,N,01131.500,E,1,08,0.9,545.4,M,46.9,M,,"), Line("PGRME,15.0,M,45.0,M,25.0,M"),
                                 std::string("$GP\r\n"), std::string("$\r\n")}) {
        r.Forget();
        r.Feed(s);
        EXPECT_EQ(r.events, (std::vector<std::string>{"complete", "other"})) << s;
    }
    EXPECT_EQ(r.gps.GetTime(), "00:00:00") << "a GNGGA is not decoded";
}

TEST(GpsDecode, FrameAndFrameClear) {
    TGps_NMEA g;
    g.Receive(Line("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"));
    EXPECT_TRUE(g.NewFrame());
    EXPECT_EQ(g.Frame().str(), Nmea("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"));
    EXPECT_EQ(g.GetFrame().str(), Nmea("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"));
    EXPECT_FALSE(g.NewFrame());
    EXPECT_EQ(g.Frame().str(), Nmea("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K"));
    // The same through the published properties.
    g.Receive(Line("GPVTG,054.8,T,034.4,M,005.5,N,010.2,K"));
    EXPECT_TRUE(g.NewFrame());
    EXPECT_EQ(g.property("FrameClear").toString().toStdString(), Nmea("GPVTG,054.8,T,034.4,M,005.5,N,010.2,K"));
    EXPECT_FALSE(g.NewFrame());
    EXPECT_EQ(g.property("CourseOverGround").toString(), "54.8");
}

TEST(GpsSatelita, SettersClamp) {
    TSatelita s;
    const struct {
        const char* what;
        void (TSatelita::*set)(int);
        int (TSatelita::*get)() const;
        int in, stored;
    } cases[] = {
        {"ID 0", &TSatelita::SetID, &TSatelita::ID, 0, 1},           {"ID 33", &TSatelita::SetID, &TSatelita::ID, 33, 32},
        {"ID 17", &TSatelita::SetID, &TSatelita::ID, 17, 17},        {"el -1", &TSatelita::SetElevation, &TSatelita::Elevation, -1, 0},
        {"el 91", &TSatelita::SetElevation, &TSatelita::Elevation, 91, 90}, {"el 45", &TSatelita::SetElevation, &TSatelita::Elevation, 45, 45},
        {"az 360", &TSatelita::SetAzimuth, &TSatelita::Azimuth, 360, 0},    {"az -1", &TSatelita::SetAzimuth, &TSatelita::Azimuth, -1, 0},
        {"az 359", &TSatelita::SetAzimuth, &TSatelita::Azimuth, 359, 359},  {"cn 101", &TSatelita::SetCN, &TSatelita::CN, 101, 100},
        {"cn -3", &TSatelita::SetCN, &TSatelita::CN, -3, 0},         {"cn 44", &TSatelita::SetCN, &TSatelita::CN, 44, 44},
    };
    for (const auto& k : cases) {
        (s.*k.set)(k.in);
        EXPECT_EQ((s.*k.get)(), k.stored) << k.what;
    }
    s.SetUsed(true);
    s.SetView(true);
    s.Clear();
    EXPECT_EQ(s.ID(), 17);
    EXPECT_FALSE(s.Used() || s.View());
    EXPECT_EQ(s.Elevation() + s.Azimuth() + s.CN(), 0);
}

TEST(GpsSatelita, IndexesAreClampedToTheTable) {
    TGps_NMEA g;
    EXPECT_EQ(g.GetSatelita(0), g.GetSatelita(1));
    EXPECT_EQ(g.GetSatelita(-7), g.GetSatelita(1));
    EXPECT_EQ(g.GetSatelita(40), g.GetSatelita(32));
    for (int i = 1; i <= 32; ++i) EXPECT_EQ(g.GetSatelita(i)->ID(), i);
    EXPECT_NE(g.GetSatelita(2), g.GetSatelita(1));
}

TEST(GpsWspolrzedne, DirectionDegreesMinutesSeconds) {
    TWspolrzedne w;
    EXPECT_EQ(w.Kierunek(), 'E');
    w.SetS(120);
    EXPECT_EQ(w.Stopnie(), 120) << "east allows 0..180";
    w.SetS(200);
    EXPECT_EQ(w.Stopnie(), 180);
    w.SetK('n');
    EXPECT_EQ(w.Kierunek(), 'N');
    EXPECT_EQ(w.Stopnie(), 90) << "turning north clamps the degrees";
    w.SetS(120);
    EXPECT_EQ(w.Stopnie(), 90);
    w.SetS(-4);
    EXPECT_EQ(w.Stopnie(), 0);
    w.SetK('x');
    EXPECT_EQ(w.Kierunek(), 'N') << "an unknown letter is ignored";
    w.SetK('w');
    EXPECT_EQ(w.Kierunek(), 'W');

    w.SetM(12.5);
    EXPECT_EQ(w.GetM(), 12);
    EXPECT_DOUBLE_EQ(w.Sekundy(), 30);
    w.SetM(75);
    EXPECT_EQ(w.GetM(), 59);
    EXPECT_DOUBLE_EQ(w.Sekundy(), 30) << "a whole value keeps the seconds";
    w.SetM(-2);
    EXPECT_EQ(w.GetM(), 0);
    w.SetSec(60);
    EXPECT_DOUBLE_EQ(w.Sekundy(), 59);
    w.SetSec(-1);
    EXPECT_DOUBLE_EQ(w.Sekundy(), 0);
}

TEST(GpsWspolrzedne, Texts) {
    TWspolrzedne n;
    n.SetK('N');
    n.SetS(48);
    n.SetM(7.038);
    EXPECT_EQ(n.GetSM(), U("48°07.0380'"));
    EXPECT_EQ(n.GetSMS(), U("48°07'02.2800\""));
    EXPECT_EQ(n.GetSMK(), U("48°07.0380'N"));
    EXPECT_EQ(n.GetSMSK(), U("48°07'02.2800\"N"));
    n.SetSM("nothing");
    EXPECT_EQ(n.GetSM(), U("48°07.0380'"));

    TWspolrzedne e;
    e.SetS(11);
    e.SetM(31);
    e.SetSec(30);
    EXPECT_EQ(e.GetSMSK(), U("011°31'30.0000\"E"));
    EXPECT_EQ(e.GetSMK(), U("011°31.5000'E"));
    EXPECT_EQ(e.property("StopnieMinutySekundyKierunek").toString(), QString::fromUtf8("011°31'30.0000\"E"));
}

TEST(GpsRegister, PutsTheComponentOnPelvane) {
    Gps_nmea::Register();
    const auto classes = TPalette::Instance().ClassesOn("Pelvane");
    EXPECT_NE(std::find(classes.begin(), classes.end(), AnsiString("TGps_NMEA")), classes.end());
    const TComponentClass* cls = TPalette::Instance().Find("TGps_NMEA");
    ASSERT_NE(cls, nullptr);
    std::unique_ptr<TComponent> made(cls->Create(nullptr));
    EXPECT_NE(qobject_cast<TGps_NMEA*>(made.get()), nullptr);
}

}  // namespace
