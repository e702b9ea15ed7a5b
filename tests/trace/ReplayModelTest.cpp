// The replay's matching, on the model alone: the recording's replies by place in the run, the
// recorded delays or none, and every kind of departure said with its place and answered (or not,
// strict) as the recording's next line was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replay/ReplayModel.h"

using namespace lumora;
using namespace lumora::sim;

namespace {

// A run of two steps: the readiness exchange, a digital output (its reply 25 ms late) and a
// digital input, each followed by the tester's identification; then the programmer's hand-over
// in a third step, in character mode at 38400 baud.
const char* const kTrace = R"(lumora-trace 1
0.000000 open "COM5"
0.000010 speed 9600
0.000020 run 1 start
0.000100 > 9600 line "#UNLOCK_TESTER\r\n"
0.000200 < 9600 line "#UNLOCKED\r\n"
0.000300 > 9600 line "#R0\r\n"
0.000400 < 9600 line "#ROK\r\n"
0.000500 step 1 start 113 "DigitalOut (C) 113"
0.000600 > 9600 line "#C1\r\n"
0.025600 < 9600 line "#CO"
0.026600 < 9600 line "K\r\n"
0.026700 > 9600 line "*IDN?\r\n"
0.026800 < 9600 line "LUMORA,TESTER-SIM,0001,2.3\r\n"
0.026900 step 1 end PASS
0.027000 step 2 start 114 "DigitalIn (C?) 114"
0.027100 > 9600 line "#C?\r\n"
0.027200 < 9600 line "1\r\n"
0.027300 > 9600 line "*IDN?\r\n"
0.027400 < 9600 line "LUMORA,TESTER-SIM,0001,2.3\r\n"
0.027500 step 2 end PASS
0.027600 step 3 start 109 "Programator (PR) 109"
0.027700 > 9600 line "#L1\r\n"
0.027800 < 9600 line "#LOK\r\n"
0.027900 speed 38400
0.028000 mode char
0.028100 > 38400 char "\eS"
0.028200 < 38400 char "AVR ISP"
0.028300 speed 9600
0.028400 mode line
0.028500 > 9600 line "#UNLOCK_TESTER\r\n"
0.028600 < 9600 line "#UNLOCKED\r\n"
0.028700 step 3 end PASS
0.028800 run 1 end PASS
)";

// One write by the station: the line speed in effect and the raw bytes sent at it. Play sets the
// speed before passing the bytes, so a change applies to the bytes it is paired with.
struct THeard {
    int Speed;
    std::string Bytes;
};

// The recorded station's side, line by line (a speed change before the bytes it applies to).
std::vector<THeard> Recorded() {
    // Nine entries, indices 0 to 8, which the departure cases address by place: 2 is "#C1", 4 is
    // "#C?", 5 the second "*IDN?", 7 the programmer's bytes at 38400 and 8 the last unlock. Index
    // 9 is just past the end.
    return {{9600, "#UNLOCK_TESTER\r\n"}, {9600, "#R0\r\n"},  {9600, "#C1\r\n"},  {9600, "*IDN?\r\n"},
            {9600, "#C?\r\n"},            {9600, "*IDN?\r\n"}, {9600, "#L1\r\n"}, {38400, "\x1bS"},
            {9600, "#UNLOCK_TESTER\r\n"}};
}

// Replies joins every output's bytes so a whole exchange compares as one string. Pieces keeps each
// output with its delay. Departures collects the texts given to OnDeparture, and Missing is what
// Finish returned.
struct TReplayed {
    std::string Replies;  // everything answered, in order
    TOutputs Pieces;
    std::vector<std::string> Departures;
    int Missing = 0;
};

// Parses kTrace afresh on each call and feeds every entry in order, speed first and then bytes,
// collecting each output. Finish is called once after the last bytes; as the last departure case
// shows, a recording left unheard is said there.
TReplayed Play(const std::vector<THeard>& station, TReplayModel::TTiming timing = TReplayModel::TTiming::Recorded,
               bool strict = false) {
    std::vector<TTraceRecord> records;
    std::string why;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions that
    // return void.
    EXPECT_TRUE(ReadTrace(kTrace, records, why)) << why;
    TReplayModel model(records, timing, strict);
    TReplayed r;
    // Capturing r by reference holds because the model, and with it the callback, ends with this
    // function.
    model.OnDeparture = [&r](const std::string& text) { r.Departures.push_back(text); };
    for (const THeard& h : station) {
        model.OnLineSpeed(h.Speed);
        for (const TOutput& o : model.OnBytes(h.Bytes)) {
            r.Replies += o.Bytes;
            r.Pieces.push_back(o);
        }
    }
    r.Missing = model.Finish();
    return r;
}

// The recorded replies in order: "#CO" and "K\r\n" arrive as one "#COK\r\n", and the programmer's
// "AVR ISP" has no line end, so "#UNLOCKED" follows it directly.
const std::string kAllReplies =
    "#UNLOCKED\r\n#ROK\r\n#COK\r\nLUMORA,TESTER-SIM,0001,2.3\r\n1\r\nLUMORA,TESTER-SIM,0001,2.3\r\n#LOK\r\nAVR "
    "ISP#UNLOCKED\r\n";

}  // namespace

TEST(ReplayModel, TheRecordedStationHearsTheRecordedTesterWithItsDelays) {
    const TReplayed r = Play(Recorded());
    EXPECT_EQ(r.Replies, kAllReplies);
    // The streamed front() is only evaluated when the expectation fails, which means the vector is
    // not empty.
    EXPECT_TRUE(r.Departures.empty()) << r.Departures.front();
    EXPECT_EQ(r.Missing, 0);
    // "#CO" 25 ms after the line, "K\r\n" 1 ms after that: the tester's quirk kept.
    ASSERT_GE(r.Pieces.size(), 4u);
    // The pieces are 0 "#UNLOCKED", 1 "#ROK", 2 "#CO" and 3 "K\r\n". "#C1" was sent at 0.000600
    // and "#CO" came at 0.025600, which is 25 ms. "K" came at 0.026600, 1 ms after "#CO".
    EXPECT_EQ(r.Pieces[2].Bytes, "#CO");
    EXPECT_EQ(r.Pieces[2].DelayMs, 25);
    EXPECT_EQ(r.Pieces[3].Bytes, "K\r\n");
    EXPECT_EQ(r.Pieces[3].DelayMs, 1);

    // Fast timing gives the same bytes with every delay at zero.
    const TReplayed fast = Play(Recorded(), TReplayModel::TTiming::Fast);
    EXPECT_EQ(fast.Replies, kAllReplies);
    for (const TOutput& o : fast.Pieces) EXPECT_EQ(o.DelayMs, 0);
}

TEST(ReplayModel, ProgrammerBytesMatchAsTheyComeInPieces) {
    std::vector<THeard> station = Recorded();
    // The escape write at index 7 is split into two writes. The model must gather bytes across
    // calls before it matches the recorded character-mode write, and it answers "AVR ISP" only
    // once.
    station.erase(station.begin() + 7);
    station.insert(station.begin() + 7, {{38400, "\x1b"}, {38400, "S"}});
    const TReplayed r = Play(station);
    EXPECT_EQ(r.Replies, kAllReplies);
    EXPECT_TRUE(r.Departures.empty()) << r.Departures.front();
}

TEST(ReplayModel, DeparturesAreSaidWithTheirPlaceAndAnsweredAsTheRecordingsNextLine) {
    struct TCase {
        const char* what;
        std::vector<THeard> station;
        bool strict;
        std::vector<std::string> departures;
        std::string replies;
    };
    // Takes `drop` entries from Recorded() starting at `at` and puts `in` there. With drop 0 it
    // only inserts, an empty `in` only removes, and at 9 it appends after the last entry.
    auto with = [](std::size_t at, std::size_t drop, std::vector<THeard> in) {
        std::vector<THeard> s = Recorded();
        s.erase(s.begin() + static_cast<long>(at), s.begin() + static_cast<long>(at + drop));
        s.insert(s.begin() + static_cast<long>(at), in.begin(), in.end());
        return s;
    };
    const std::string idn = "LUMORA,TESTER-SIM,0001,2.3\r\n";
    const TCase cases[] = {
        {"a changed line: said once, answered in its place, the rest as recorded",
         with(2, 1, {{9600, "#C0\r\n"}}),
         false,
         {"run 1, step 1 (DigitalOut (C) 113), line 1: expected \"#C1\", heard \"#C0\""},
         kAllReplies},
        {"the same with --strict: no answer to it",
         with(2, 1, {{9600, "#C0\r\n"}}),
         true,
         {"run 1, step 1 (DigitalOut (C) 113), line 1: expected \"#C1\", heard \"#C0\""},
         "#UNLOCKED\r\n#ROK\r\n" + idn + "1\r\n" + idn + "#LOK\r\nAVR ISP#UNLOCKED\r\n"},
        {"a line left out of a step: said, and the line sent gets its own reply",
         with(2, 1, {}),
         false,
         {"run 1, step 1 (DigitalOut (C) 113), line 1: expected \"#C1\", heard \"*IDN?\" (recorded as line 2: 1 "
          "line(s) before it not sent)"},
         "#UNLOCKED\r\n#ROK\r\n" + idn + "1\r\n" + idn + "#LOK\r\nAVR ISP#UNLOCKED\r\n"},
        {"a line put into a step: said at that step, and the recording goes on after it",
         with(4, 0, {{9600, "#P5\r\n"}}),
         false,
         {"run 1, step 2 (DigitalIn (C?) 114), line 1: expected \"#C?\", heard \"#P5\""},
         "#UNLOCKED\r\n#ROK\r\n#COK\r\n" + idn + "1\r\n1\r\n" + idn + "#LOK\r\nAVR ISP#UNLOCKED\r\n"},
        {"a line said again (a measurement repeated): said, and answered as the first time",
         with(5, 0, {{9600, "#C?\r\n"}}),
         false,
         {"run 1, step 2 (DigitalIn (C?) 114), line 2: expected \"*IDN?\", heard \"#C?\" again (line 1)"},
         "#UNLOCKED\r\n#ROK\r\n#COK\r\n" + idn + "1\r\n1\r\n" + idn + "#LOK\r\nAVR ISP#UNLOCKED\r\n"},
        {"the hand-over at another speed: said with both speeds",
         with(7, 1, {{9600, "\x1bS"}}),
         false,
         {"run 1, step 3 (Programator (PR) 109), line 2: \"\\eS\" recorded at 38400 baud, heard at 9600 baud"},
         kAllReplies},
        {"the release after a verdict, which the recording lacks: matched by what it says",
         with(9, 0, {{9600, "#UNLOCK_TESTER\r\n"}, {9600, "#R0\r\n"}}),
         false,
         {},
         kAllReplies + "#UNLOCKED\r\n#ROK\r\n"},
        {"a line between runs the recording does not have there",
         with(9, 0, {{9600, "#Z11\r\n"}}),
         false,
         {"after the recording's end: heard \"#Z11\""},
         kAllReplies},
        {"a run that stops after its first step: the recording's steps not heard",
         with(4, 5, {}),
         false,
         {"run 1, step 2 (DigitalIn (C?) 114), line 1: expected \"#C?\", heard nothing (5 line(s) of the "
          "recording's steps were not heard)"},
         "#UNLOCKED\r\n#ROK\r\n#COK\r\n" + idn},
    };
    // Each case runs with recorded timing, and its description is streamed so that a failure names
    // the case.
    for (const TCase& c : cases) {
        const TReplayed r = Play(c.station, TReplayModel::TTiming::Recorded, c.strict);
        EXPECT_EQ(r.Departures, c.departures) << c.what;
        EXPECT_EQ(r.Replies, c.replies) << c.what;
    }
}

TEST(ReplayModel, BeyondTheRecordingNothingIsAnswered) {
    std::vector<THeard> station = Recorded();
    // A release recorded after the run: answered by what it says; another line there is not.
    std::vector<TTraceRecord> records;
    std::string why;
    // Appends a station "#R0" and its reply after "run 1 end", outside any run.
    ASSERT_TRUE(ReadTrace(std::string(kTrace) + "0.028900 > 9600 line \"#R0\\r\\n\"\n0.029000 < 9600 line \"#ROK\\r\\n\"\n",
                          records, why))
        << why;
    TReplayModel model(records);
    std::vector<std::string> said;
    model.OnDeparture = [&said](const std::string& t) { said.push_back(t); };
    // Only OnBytes is called here, and the one departure expected later is the one for "#X".
    for (const THeard& h : station) model.OnBytes(h.Bytes);
    // The "#R0" after the whole recorded exchange is matched to the appended line and gets exactly
    // its recorded reply.
    const TOutputs release = model.OnBytes("#R0\r\n");
    ASSERT_EQ(release.size(), 1u);
    EXPECT_EQ(release[0].Bytes, "#ROK\r\n");
    // "#X" has no recorded counterpart past the end: it gets no output and one departure text.
    EXPECT_TRUE(model.OnBytes("#X\r\n").empty());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "after the recording's end: heard \"#X\"");
}

TEST(ReplayModel, ADepartureNamesTheStepsTypeInReadableText) {
    // The type's name as the project holds it (Windows-1250), escaped in the trace.
    const std::string trace =
        "lumora-trace 1\n0.000001 run 1 start\n0.000002 step 9 start 110 \"Obci\\xb9\\xbfenie (I) 110\"\n"
        "0.000003 > 9600 line \"#I200\\r\\n\"\n0.000004 < 9600 line \"#IOK\\r\\n\"\n";
    std::vector<TTraceRecord> records;
    std::string why;
    ASSERT_TRUE(ReadTrace(trace, records, why)) << why;
    TReplayModel model(records);
    std::vector<std::string> said;
    model.OnDeparture = [&said](const std::string& t) { said.push_back(t); };
    model.OnBytes("#I201\r\n");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "run 1, step 9 (Obciążenie (I) 110), line 1: expected \"#I200\", heard \"#I201\"");
}
