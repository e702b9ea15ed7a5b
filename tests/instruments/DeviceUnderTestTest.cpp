// The simulated device under test: how it hears words (by name, or in the samples of a sound
// output's file), what it dials and when, and the QBus faults filed per subcommand.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "StepFixture.h"
#include "TestSupport.h"
#include "platform/Application.h"
#include "platform/Wav.h"
#include "tester/QBusDevice.h"
#include "tester/VoiceEar.h"
#include "testing/TesterProtocol.h"

using namespace lumora;
using namespace lumora::sim;
using namespace lumora::test;

namespace {

TEST(DeviceUnderTestTest, DialsWhatItHeardAfterItsLatency) {
    std::int64_t now = 1000;
    const struct {
        const char* name;
        std::vector<const char*> words;
        std::function<void(TQBusState&)> fault;
        const char* dialled;
    } cases[] = {
        {"a number", {"dn", "4", "7", "1", "1", "d"}, [](TQBusState&) {}, "4711"},
        {"digits before the opening are not heard", {"5", "dn", "4", "d"}, [](TQBusState&) {}, "4"},
        {"no closing word: nothing dialled", {"dn", "4", "7"}, [](TQBusState&) {}, ""},
        {"misheard second digit", {"dn", "4", "9", "1", "d"}, [](TQBusState& q) { q.MisheardAt = 2; }, "401"},
        {"dropped first digit", {"dn", "4", "7", "d"}, [](TQBusState& q) { q.DroppedAt = 1; }, "7"},
        {"never dials", {"dn", "4", "d"}, [](TQBusState& q) { q.NeverDials = true; }, ""},
        {"redial", {"dn", "1", "2", "d", "rd"}, [](TQBusState&) {}, "1212"},
        {"redial with nothing dialled before", {"rd"}, [](TQBusState&) {}, ""},
        {"unknown words pass", {"dn", "x", "3", "hello", "d"}, [](TQBusState&) {}, "3"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TQBusDevice device;
        device.SetClock([&] { return now; });
        device.State().DialLatencyMs = 500;
        k.fault(device.State());
        const std::int64_t from = now;
        const std::size_t count = device.DialCount();
        for (const char* w : k.words) device.Hear(w);
        // Nothing yet while the latency runs; all of it after.
        EXPECT_EQ(device.DialledSince(from, count, now + 499), "");
        EXPECT_EQ(device.DialledSince(from, count, now + 500), k.dialled);
        now += 10'000;
        // A capture started after the number was dialled does not see it.
        EXPECT_EQ(device.DialledSince(now, device.DialCount(), now + 1000), "");
    }
    EXPECT_EQ(TQBusDevice::WordOfFile("/voices/English/7.wav"), "7");
    EXPECT_EQ(TQBusDevice::WordOfFile("C:\\Voices\\English\\DN.WAV"), "dn");
    EXPECT_EQ(TQBusDevice::WordOfFile("/voices/English/10.wav"), "");
    EXPECT_EQ(TQBusDevice::WordOfFile("rd"), "");
}

// The fault for the exact line goes first, then the one for the QBus subcommand, then "#Q".
using DeviceOnTheTesterTest = TesterFixture;

TEST_F(DeviceOnTheTesterTest, QBusFaultsAreFiledPerSubcommand) {
    const struct {
        const char* key;
        AnsiString line;
        const char* reply;
    } cases[] = {
        {"#QAS", tester::QBusSpeaker(true), "#ERR"},        {"#QAS", tester::QBusRadioMute(true), "#QOK"},
        {"#QB", tester::QBusBeep(3), "#ERR"},               {"#QB", tester::QBusCradleID(3), "#QOK"},
        {"#QNR?", tester::QBusBoxID(), "#ERR"},             {"#QNR?", tester::QBusSoftVersion(), "QB-1.07"},
        {"#Q", tester::QBusDriverVersion(), "#ERR"},        {"#Q", tester::QBusQuery(), "1"},
        {"#QAL+05", tester::QBusSpeakerLevel(5), "#ERR"},   {"#QAL+05", tester::QBusSpeakerLevel(6), "#QOK"},
    };
    for (const auto& k : cases) {
        model.ClearFaults();
        model.SetFault(k.key, TFault{TFaultKind::WrongReply});
        EXPECT_EQ(tester::Ask(&port, k.line), k.reply) << k.key << " " << k.line.str();
    }
    // The exact line before its subcommand.
    model.ClearFaults();
    model.SetFault("#QAS", TFault{TFaultKind::WrongReply});
    model.SetFault("#QAS1", TFault{TFaultKind::Text, 0, 0, "#QBUSY"});
    EXPECT_EQ(tester::Ask(&port, tester::QBusSpeaker(true)), "#QBUSY");
    EXPECT_EQ(tester::Ask(&port, tester::QBusSpeaker(false)), "#ERR");
    // Not connected for the first two queries.
    model.ClearFaults();
    model.QBus().State().ConnectAfter = 2;
    EXPECT_EQ(tester::Ask(&port, tester::QBusQuery()), "0");
    EXPECT_EQ(tester::Ask(&port, tester::QBusQuery()), "0");
    EXPECT_EQ(tester::Ask(&port, tester::QBusQuery()), "1");
}

// Word files of our own: each word a run of its own byte, so that the samples tell them apart.
class EarTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* lang : {"English", "Deutsch"}) {
            QDir().mkpath(dir.filePath(lang));
            const char* const names[] = {"dn", "0", "1", "2", "d", "rd", "notes"};
            for (int i = 0; i < 7; ++i) {
                const char fill = static_cast<char>((lang[0] == 'E' ? 0x10 : 0x40) + i);
                std::string data(100 + 10 * i, fill);
                samples[std::string(lang) + "/" + names[i]] = data;
                Write(dir.filePath(QString(lang) + "/" + names[i] + ".wav"), data);
            }
        }
    }
    static void Write(const QString& path, const std::string& data) {
        std::string w = "RIFF";
        auto put = [&](std::uint32_t v, int n) {
            for (int b = 0; b < n; ++b) w += static_cast<char>((v >> (8 * b)) & 0xFF);
        };
        put(static_cast<std::uint32_t>(36 + data.size()), 4);
        w += "WAVEfmt ";
        put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(8000, 4), put(1, 2), put(8, 2);
        w += "data";
        put(static_cast<std::uint32_t>(data.size()), 4);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write((w + data).data(), static_cast<qint64>(w.size() + data.size()));
    }
    QTemporaryDir dir;
    std::map<std::string, std::string> samples;
};

TEST_F(EarTest, HearsTheWordsInAStreamWithSoundBetweenThem) {
    TVoiceEar ear;
    ASSERT_TRUE(ear.Learn(dir.path().toStdString()));
    EXPECT_EQ(ear.Known(), 12u);  // six words in two languages; "notes.wav" is no word
    const std::string stream = std::string(7, '\0') + samples["English/dn"] + samples["English/2"] + "noise" +
                               samples["Deutsch/1"] + std::string(3, '\x7f') + samples["English/d"];
    // In one piece and cut anywhere, the same words.
    const std::vector<std::string> expected{"dn", "2", "1", "d"};
    EXPECT_EQ(ear.Feed(stream), expected);
    for (std::size_t cut : {1u, 50u, 107u, 333u}) {
        TVoiceEar cutEar;
        ASSERT_TRUE(cutEar.Learn(dir.path().toStdString()));
        std::vector<std::string> heard;
        for (std::size_t at = 0; at < stream.size(); at += cut)
            for (const std::string& w : cutEar.Feed(std::string_view(stream).substr(at, cut))) heard.push_back(w);
        EXPECT_EQ(heard, expected) << cut;
    }
    // A folder with no word files teaches nothing.
    TVoiceEar empty;
    std::string why;
    EXPECT_FALSE(empty.Learn(dir.filePath("nothing").toStdString(), &why));
    EXPECT_NE(why.find("no word files"), std::string::npos);
}

TEST_F(EarTest, TheListenerFollowsTheFileAsItGrows) {
    TVoiceEar ear;
    ASSERT_TRUE(ear.Learn(dir.filePath("English").toStdString()));
    const QString sink = dir.filePath("sink.raw");
    std::vector<std::string> heard;
    TSinkListener listener(ear, sink.toStdString(), [&](const std::string& w) { heard.push_back(w); });
    QFile f(sink);
    ASSERT_TRUE(f.open(QIODevice::Append));
    auto append = [&](const std::string& bytes) {
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        f.flush();
    };
    append(samples["English/dn"] + samples["English/0"].substr(0, 50));
    // Woken by the file system, not by a poll: waiting until it has heard, in the event loop.
    WaitFor(2000, true, -1, [&] { return heard.size() == 1; });
    EXPECT_EQ(heard, std::vector<std::string>{"dn"});
    append(samples["English/0"].substr(50) + samples["English/d"]);
    WaitFor(2000, true, -1, [&] { return heard.size() == 3; });
    EXPECT_EQ(heard, (std::vector<std::string>{"dn", "0", "d"}));
}

#ifdef LUMORA_VOICES_DIR
// The words espeak-ng spoke are told apart by their samples in every language, and none begins
// another of its folder.
TEST(VoiceFilesTest, EveryLanguageHasItsThirteenDistinctWords) {
    if (!QFileInfo::exists(LUMORA_VOICES_DIR "/English/dn.wav")) GTEST_SKIP() << "no voice files";
    for (const char* lang : {"English", "Deutsch", "Dutch", "French", "Italian", "Spanish"}) {
        SCOPED_TRACE(lang);
        const std::string folder = std::string(LUMORA_VOICES_DIR "/") + lang;
        TVoiceEar ear;
        ASSERT_TRUE(ear.Learn(folder));
        EXPECT_EQ(ear.Known(), 13u);
        std::string all;
        std::vector<std::string> words;
        for (const char* w : {"dn", "3", "1", "4", "1", "5", "9", "2", "6", "8", "7", "0", "d", "rd"}) {
            TWav wav;
            std::string error;
            ASSERT_TRUE(ReadWavFile(AnsiString(folder + "/" + w + ".wav"), wav, error)) << error;
            EXPECT_EQ(wav.Format.SampleRate, 22050);
            all += wav.Data;
            words.push_back(w);
        }
        EXPECT_EQ(ear.Feed(all), words);
    }
}
#endif

}  // namespace
