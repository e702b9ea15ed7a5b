// Satellite sets and the byte stream: cutting sentences from noise, pieces and bursts.
#include <gtest/gtest.h>

#include "GpsTestSupport.h"

using namespace lumora;
using lumora::test::Line;
using lumora::test::Nmea;
using lumora::test::TRecordingGps;

namespace {

// Ten satellites in a set of three sentences (4, 4, 2), PRN 1..10, C/N0 = 30 + PRN.
std::string TenSatellites() {
    return Line("GPGSV,3,1,10,01,10,010,31,02,20,020,32,03,30,030,33,04,40,040,34") +
           Line("GPGSV,3,2,10,05,50,050,35,06,60,060,36,07,70,070,37,08,80,080,38") +
           Line("GPGSV,3,3,10,09,85,090,39,10,05,100,40");
}

TEST(GpsSatelliteSet, EverySatelliteOfEverySentenceIsDecoded) {
    TRecordingGps r;
    r.Feed(TenSatellites());
    EXPECT_EQ(r.gps.SatView(), 10);
    for (int prn = 1; prn <= 10; ++prn) {
        const TSatelita* s = r.gps.GetSatelita(prn);
        EXPECT_EQ(s->CN(), 30 + prn) << prn << ": the last satellite of a sentence keeps its C/N0";
        EXPECT_EQ(s->Azimuth(), prn * 10) << prn;
        EXPECT_TRUE(s->View()) << prn;
        EXPECT_FALSE(s->Used()) << prn;
        EXPECT_EQ(r.gps.SatelliteStatus(prn), 1);
    }
    EXPECT_EQ(r.gps.GetSatelita(9)->Elevation(), 85);
    EXPECT_FALSE(r.gps.GetSatelita(11)->View());
    // The set ends after the satellites of its last sentence and before that sentence's event.
    const std::vector<std::string> tail(r.events.end() - 5, r.events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"complete", "sat:9/1", "sat:10/1", "set", "GSV"}));
    EXPECT_EQ(r.Count("set"), 1);
    EXPECT_EQ(r.Count("GSV"), 3);
}

TEST(GpsSatelliteSet, SentencesWithOneToFourSatellites) {
    const struct {
        std::string sentence;
        std::vector<int> prns;
        int lastCn;
    } cases[] = {
        {Line("GPGSV,1,1,01,07,45,200,41"), {7}, 41},
        {Line("GPGSV,1,1,02,07,45,200,41,08,10,100,22"), {7, 8}, 22},
        {Line("GPGSV,1,1,03,07,45,200,41,08,10,100,22,09,11,101,23"), {7, 8, 9}, 23},
        {Line("GPGSV,1,1,04,07,45,200,41,08,10,100,22,09,11,101,23,10,12,102,24"), {7, 8, 9, 10}, 24},
        // Without a checksum the last C/N0 is read whole too.
        {"$GPGSV,1,1,02,07,45,200,41,08,10,100,22\r\n", {7, 8}, 22},
        // A satellite cut short (three fields) is left out; an empty C/N0 is 0.
        {Line("GPGSV,1,1,03,07,45,200,41,08,10,100"), {7}, 41},
        {Line("GPGSV,1,1,02,07,45,200,41,08,10,100,"), {7, 8}, 0},
    };
    for (const auto& k : cases) {
        TRecordingGps r;
        r.Feed(k.sentence);
        std::vector<int> seen;
        for (const auto& e : r.events)
            if (e.rfind("sat:", 0) == 0) seen.push_back(std::stoi(e.substr(4)));
        EXPECT_EQ(seen, k.prns) << k.sentence;
        EXPECT_EQ(r.gps.GetSatelita(k.prns.back())->CN(), k.lastCn) << k.sentence;
        EXPECT_EQ(r.Count("set"), 1) << k.sentence;
    }
}

TEST(GpsSatelliteSet, ValuesAreClampedAndForeignPrnsIgnored) {
    TRecordingGps r;
    r.Feed(Line("GPGSV,1,1,04,00,10,010,31,33,20,020,32,05,95,400,120,65,30,030,33"));
    EXPECT_EQ(r.Count("sat:5/1"), 1);
    EXPECT_EQ(r.events.size(), 4u) << "complete, one satellite, set, GSV";
    const TSatelita* s = r.gps.GetSatelita(5);
    EXPECT_EQ(s->Elevation(), 90);
    EXPECT_EQ(s->Azimuth(), 0);
    EXPECT_EQ(s->CN(), 100);
}

TEST(GpsSatelliteSet, UsedSatellitesComeFromGsaAndTheTableLastsUntilTheNextGsa) {
    TRecordingGps r;
    r.Feed(Line("GPGSA,A,3,02,04,,,,,,,,,,,1.5,0.9,1.2"));
    r.Feed(TenSatellites());
    EXPECT_EQ(r.Count("sat:2/2"), 1) << "the status handed to the event";
    EXPECT_EQ(r.Count("sat:3/1"), 1);
    EXPECT_TRUE(r.gps.GetSatelita(2)->Used() && r.gps.GetSatelita(2)->View());
    EXPECT_TRUE(r.gps.GetSatelita(3)->View() && !r.gps.GetSatelita(3)->Used());

    // A set without satellite 1, no GSA between: satellite 1 stays in view.
    r.Feed(Line("GPGSV,1,1,02,02,10,010,31,03,20,020,32"));
    EXPECT_EQ(r.gps.SatView(), 2);
    EXPECT_TRUE(r.gps.GetSatelita(1)->View());
    // After a GSA the table starts again: only what the new set and GSA name remains.
    r.Feed(Line("GPGSA,A,3,03,,,,,,,,,,,,1.5,0.9,1.2"));
    r.Feed(Line("GPGSV,1,1,02,02,10,010,31,03,20,020,32"));
    EXPECT_FALSE(r.gps.GetSatelita(1)->View());
    EXPECT_TRUE(r.gps.GetSatelita(2)->View() && !r.gps.GetSatelita(2)->Used());
    EXPECT_TRUE(r.gps.GetSatelita(3)->Used());
    EXPECT_FALSE(r.gps.GetSatelita(4)->View());
}

TEST(GpsSatelliteSet, OnlyTheLastSentenceEndsTheSet) {
    TRecordingGps r;
    r.Feed(Line("GPGSV,3,1,10,01,10,010,31,02,20,020,32,03,30,030,33,04,40,040,34"));
    r.Feed(Line("GPGSV,3,2,10,05,50,050,35,06,60,060,36,07,70,070,37,08,80,080,38"));
    EXPECT_EQ(r.Count("set"), 0);
    EXPECT_FALSE(r.gps.GetSatelita(1)->View()) << "flags change only at the end of a set";
    // "3" and "03" differ as text: not the end.
    r.Feed(Line("GPGSV,3,03,10,09,85,090,39,10,05,100,40"));
    EXPECT_EQ(r.Count("set"), 0);
    // An empty sky has too few fields to be read at all.
    r.Feed(Line("GPGSV,1,1,00"));
    EXPECT_EQ(r.Count("set"), 0);
    EXPECT_EQ(r.gps.SatView(), 10);
}

// The stream: one clean epoch of a receiver.
std::vector<std::string> Epoch() {
    return {Line("GPGGA,123519,4807.038,N,01131.500,E,1,08,0.9,545.4,M,46.9,M,,"), Line("GPGSA,A,3,02,04,,,,,,,,,,,1.5,0.9,1.2"),
            Line("GPGSV,1,1,02,02,10,010,31,04,20,020,32"), Line("GPRMC,123519,A,4807.038,N,01131.500,E,022.4,084.4,230394,003.1,W"),
            Line("GPVTG,084.4,T,087.5,M,022.4,N,041.5,K")};
}

std::vector<std::string> Frames(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.substr(0, l.size() - 2));
    return out;
}

TEST(GpsStream, EverySentenceOfAReadIsDecodedAtOnceInOrder) {
    TRecordingGps r;
    std::string all;
    for (const auto& l : Epoch()) all += l;
    r.Feed(all + all);
    const auto once = Frames(Epoch());
    auto twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(r.frames, twice);
    EXPECT_EQ(r.gps.GetData(), "23-03-94");
    EXPECT_EQ(r.gps.GetSOGK(), "41.5");
    EXPECT_EQ(r.Count("set"), 2);
}

TEST(GpsStream, PiecesOfAnySizeGiveTheSameSentences) {
    std::string all;
    for (const auto& l : Epoch()) all += l;
    for (std::size_t piece : {1u, 2u, 3u, 7u, 64u}) {
        TRecordingGps r;
        for (std::size_t i = 0; i < all.size(); i += piece) r.Feed(all.substr(i, piece));
        EXPECT_EQ(r.frames, Frames(Epoch())) << piece;
        EXPECT_EQ(r.gps.GetTime(), "12:35:19");
    }
}

TEST(GpsStream, NoiseBetweenSentencesIsDiscarded) {
    TRecordingGps r;
    std::string all = "\x01\xff garbage \r\n";
    for (const auto& l : Epoch()) all += l + "\x13\x80\r junk";
    r.Feed(all);
    EXPECT_EQ(r.frames, Frames(Epoch()));
    EXPECT_EQ(r.Count("other"), 0);
}

TEST(GpsStream, ASentenceWithoutItsLineEndWaits) {
    TRecordingGps r;
    const std::string gga = Line("GPGGA,123519,4807.038,N,01131.500,E,1,08,0.9,545.4,M,46.9,M,,");
    r.Feed(gga.substr(0, gga.size() - 1));
    EXPECT_TRUE(r.frames.empty());
    EXPECT_EQ(r.gps.GetTime(), "00:00:00");
    r.Feed("\n");
    EXPECT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(r.gps.GetTime(), "12:35:19");
}

TEST(GpsStream, ACutSentenceSpoilsOnlyItselfAndTheOneItRunsInto) {
    TRecordingGps r;
    const auto epoch = Epoch();
    // The GSA loses its end; what follows up to the next line end is one damaged frame.
    r.Feed(epoch[0] + epoch[1].substr(0, 20) + epoch[2] + epoch[3] + epoch[4]);
    EXPECT_EQ(r.frames.size(), 4u);
    EXPECT_EQ(r.frames[1], epoch[1].substr(0, 20) + epoch[2].substr(0, epoch[2].size() - 2));
    EXPECT_EQ(r.Count("GSA") + r.Count("GSV") + r.Count("other"), 0);
    EXPECT_EQ(r.Count("GGA") + r.Count("RMC") + r.Count("VTG"), 3);
    EXPECT_EQ(r.gps.SatView(), 0);

    // Run into a sentence without a checksum, or carrying a checksum that happens to fit the
    // joined text, it is still not decoded.
    for (const std::string& joined : {std::string("$GPGGA,1235") + "$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K",
                                      Nmea("GPGGA,1235$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K")}) {
        r.Forget();
        r.Feed(joined + "\r\n");
        EXPECT_EQ(r.events, (std::vector<std::string>{"complete"})) << joined;
    }
}

TEST(GpsStream, ALongRunWithoutALineEndDoesNotStopReception) {
    TRecordingGps r;
    r.Feed("$GPGGA," + std::string(60000, 'x'));
    r.Feed(std::string(60000, 'y'));  // no '$' at all
    r.Feed(Epoch()[0]);
    EXPECT_EQ(r.gps.GetTime(), "12:35:19");
}

}  // namespace
