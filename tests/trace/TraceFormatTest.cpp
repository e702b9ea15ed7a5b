// The trace file: what TLineTrace writes reads back the same through ReadTrace, every byte value
// included; the file stays printable text; markers reach the file at once; a file that is not a
// trace is refused naming its line.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "serial/LineTrace.h"

using namespace lumora;
using K = TTraceRecord::TKind;

namespace {

// Reads the whole file as it now stands on disk. A file that cannot be opened yields a marker
// text, so the checks that follow fail and print it instead of the test stopping.
std::string FileText(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<unreadable>");
}

// Each test gets its own temporary folder and a trace already opened inside it; the folder goes
// away with the fixture.
class TraceFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        std::string why;
        ASSERT_TRUE(trace.Open(path, why)) << why;
    }
    QTemporaryDir dir;
    // Declared after dir, so dir is built first and filePath names a place inside a valid folder;
    // members are initialised in declaration order, so swapping the two would build the path from
    // an unconstructed folder.
    std::string path = dir.filePath("line.trace").toStdString();
    TLineTrace trace;
};

}  // namespace

// Writes one record of each kind the trace knows, reads the file back with ReadTrace and checks
// that the kinds, fields and byte contents all survive the round trip.
TEST_F(TraceFile, EveryRecordReadsBackAsWritten) {
    std::string everyByte;
    // All 256 byte values, zero included, so every escape the writer needs goes through the file
    // and back.
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    trace.Opened("COM5 (/dev/ttyUSB0)");
    trace.SpeedSet(9600);
    trace.RunStart(1);
    trace.StepStart(1, 109, "Programator (PR) 109");
    trace.Sent("#L1\r\n", 5);
    // Sent and Received take an explicit length, so the zero byte at the start of everyByte is
    // written rather than ending the data.
    trace.Received(everyByte.data(), everyByte.size());
    trace.SpeedSet(38400);
    trace.SetMode(TTraceMode::Char);
    trace.Sent("\x1bS", 2);
    trace.SetMode(TTraceMode::LineCR);
    trace.Received("\"q\\\"\r", 5);
    trace.StepEnd(1, "PASS");
    trace.RunEnd(1, "NOT RUN");
    trace.Closed();
    // Closed wrote the close record; the list of kinds below ends with a single Close, so Close()
    // adds no record of its own.
    trace.Close();
    ASSERT_EQ(trace.Error(), "");

    const std::string text = FileText(path);
    // Text a person reads and diffs: printable ASCII lines, nothing else.
    for (const char c : text) ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "byte " << int(static_cast<unsigned char>(c));
    // No SetMode has come yet, so the first transfer is written in line mode, with the speed from
    // the SpeedSet before it; carriage return and line feed appear as backslash escapes.
    EXPECT_NE(text.find("> 9600 line \"#L1\\r\\n\"\n"), std::string::npos) << text;
    // The escape byte is written as \e, and the speed shown is the latest one, 38400, not the
    // first.
    EXPECT_NE(text.find("> 38400 char \"\\eS\"\n"), std::string::npos) << text;

    std::vector<TTraceRecord> r;
    std::string why;
    ASSERT_TRUE(ReadTrace(text, r, why)) << why;
    const std::vector<K> kinds = {K::Open,     K::Speed,    K::RunStart, K::StepStart, K::Sent,   K::Received, K::Speed,
                                  K::Mode,     K::Sent,     K::Mode,     K::Received,  K::StepEnd, K::RunEnd,  K::Close};
    ASSERT_EQ(r.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(r[i].Kind, kinds[i]) << "record " << i;
    EXPECT_EQ(r[0].Text, "COM5 (/dev/ttyUSB0)");
    EXPECT_EQ(r[3].Number, 1);
    EXPECT_EQ(r[3].Code, 109);
    EXPECT_EQ(r[3].Text, "Programator (PR) 109");
    EXPECT_EQ(r[4].Bytes, "#L1\r\n");
    EXPECT_EQ(r[4].Speed, 9600);
    // Speed and Mode on a transfer record come from the Speed and Mode records before it; the
    // caller never passes them with the transfer.
    EXPECT_EQ(r[4].Mode, TTraceMode::Line);
    EXPECT_EQ(r[5].Bytes, everyByte);
    EXPECT_EQ(r[6].Speed, 38400);
    EXPECT_EQ(r[7].Mode, TTraceMode::Char);
    EXPECT_EQ(r[8].Bytes, "\x1bS");
    EXPECT_EQ(r[8].Speed, 38400);
    EXPECT_EQ(r[8].Mode, TTraceMode::Char);
    EXPECT_EQ(r[10].Bytes, "\"q\\\"\r");
    EXPECT_EQ(r[10].Mode, TTraceMode::LineCR);
    EXPECT_EQ(r[11].Text, "PASS");
    EXPECT_EQ(r[12].Text, "NOT RUN");
    // Times never go backwards from one record to the next.
    for (std::size_t i = 1; i < r.size(); ++i) EXPECT_LE(r[i - 1].Micros, r[i].Micros);
}

TEST_F(TraceFile, TransfersWaitInMemoryAndMarkersTakeThemToTheFile) {
    // Open has already written something, so the size before any transfer is above zero.
    const std::size_t header = FileText(path).size();
    ASSERT_GT(header, 0u);
    trace.Sent("#C?\r\n", 5);
    trace.Received("1\r\n", 3);
    // A transfer costs a line in memory, not a write per byte.
    EXPECT_EQ(FileText(path).size(), header);
    // StepEnd is a marker: it writes out the two buffered transfers along with its own line.
    trace.StepEnd(3, "PASS");
    // A step's end leaves everything before it in the file: a crash after it loses nothing of it.
    const std::string text = FileText(path);
    EXPECT_NE(text.find("\"#C?\\r\\n\""), std::string::npos);
    EXPECT_NE(text.find("step 3 end PASS"), std::string::npos);
}

TEST_F(TraceFile, AFileThatCannotBeWrittenIsSaid) {
    TLineTrace other;
    std::string why;
    // The folder does not exist, so Open fails, and its reason must name the path it could not
    // write.
    EXPECT_FALSE(other.Open(dir.filePath("no-such-folder/x.trace").toStdString(), why));
    EXPECT_NE(why.find("no-such-folder/x.trace"), std::string::npos) << why;
}

TEST(TraceReader, RefusesWhatIsNotATraceNamingTheLine) {
    const std::string head = "lumora-trace 1\n";
    struct TCase {
        std::string text;
        std::string said;  // in the error
    } cases[] = {
        {"", "empty"},
        {"lumora-trace 2\n", "line 1: not a line trace"},
        {head + "0.000001 run 1 start\nnonsense\n", "line 3: a time"},
        {head + "1.5 speed 9600\n", "line 2: a time"},
        {head + "0.000002 speed 9600\n0.000001 speed 4800\n", "line 3: the time goes back"},
        {head + "0.000001 > 9600 line \"abc\n", "does not end"},
        {head + "0.000001 > 9600 line \"a\\qb\"\n", "unknown escape"},
        {head + "0.000001 > 9600 line \"a\\x4\"\n", "two hex digits"},
        {head + "0.000001 > 9600 line \"\xc5\x82\"\n", "escaped"},
        {head + "0.000001 > 9600 line \"\"\n", "no bytes"},
        {head + "0.000001 > 9600 fast \"a\"\n", "a mode"},
        {head + "0.000001 > fast line \"a\"\n", "a line speed"},
        {head + "0.000001 > 9600 line \"a\" extra\n", "something after"},
        {head + "0.000001 run 0 start\n", "the run's number"},
        {head + "0.000001 step 2 begin\n", "start or end"},
        {head + "0.000001 step 2 start 113\n", "the step's type"},
        {head + "0.000001 step 2 end \n", "verdict"},
        {head + "0.000001 reboot\n", "unknown record 'reboot'"},
        {head + "0.000001 speed 99999999999\n", "a line speed"},
    };
    for (const TCase& c : cases) {
        std::vector<TTraceRecord> r;
        std::string why;
        EXPECT_FALSE(ReadTrace(c.text, r, why)) << c.text;
        EXPECT_NE(why.find(c.said), std::string::npos) << c.text << " -> " << why;
        // A refused file yields no records at all, not even those read before the bad line.
        EXPECT_TRUE(r.empty());
    }
}

TEST(TraceReader, TakesCommentsBlankLinesAndAnEditorsLineEnds) {
    std::vector<TTraceRecord> r;
    std::string why;
    // Windows line ends, a comment line starting with # and a blank line are all taken; the
    // comment and the blank line still count as lines.
    ASSERT_TRUE(ReadTrace("lumora-trace 1\r\n# a note\r\n\r\n0.000010 step 4 end NOT RUN\r\n", r, why)) << why;
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Kind, K::StepEnd);
    EXPECT_EQ(r[0].Number, 4);
    EXPECT_EQ(r[0].Text, "NOT RUN");
    // 0.000010 seconds is read as 10 microseconds; FileLine is 4 because the header, the comment
    // and the blank line come before the record.
    EXPECT_EQ(r[0].Micros, 10);
    EXPECT_EQ(r[0].FileLine, 4);
}
