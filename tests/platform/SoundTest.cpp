// WAV files of every shape a station may be given, and the ALSA sound output over an ALSA
// configuration whose outputs are files: listing, playing exactly the file's samples, refusing.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <string>

#include "AlsaFixture.h"
#include "platform/Sound.h"
#include "platform/Wav.h"

using namespace lumora;
using namespace lumora::test;

namespace {

// Appends the low 16 bits of v as two little-endian bytes; 0x0403 becomes "\x03\x04".
void Put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
// Builds the 32-bit little-endian field from two 16-bit halves, low half first, as RIFF expects.
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Shape of a test WAV file. The defaults are mono 16-bit PCM at 8000 Hz with six sample bytes and
// a padded extra chunk. Each case changes only the field it is about.
struct TWavShape {
    unsigned Tag = 1;
    unsigned Channels = 1;
    std::uint32_t Rate = 8000;
    unsigned Bits = 16;
    std::string Data = std::string("\x01\x02\x03\x04\x05\x06", 6);
    std::int64_t DeclaredData = -1;  // the data chunk's size as written (-1: the true one)
    bool ExtraChunk = true;          // an odd-sized chunk before the samples
    bool Extensible = false;
};

// Assembles a whole file in memory: a format chunk, an optional odd-sized chunk, a data chunk, and
// the RIFF header around them. Nothing is checked, so impossible shapes such as zero channels can
// be written on purpose.
std::string MakeWav(const TWavShape& w) {
    std::string fmt;
    Put16(fmt, w.Extensible ? 0xFFFE : w.Tag);
    Put16(fmt, w.Channels);
    Put32(fmt, w.Rate);
    // Byte rate is Rate * Channels * Bits / 8; the defaults give 8000 * 1 * 16 / 8 = 16000.
    Put32(fmt, w.Rate * w.Channels * w.Bits / 8);
    // Block align is the bytes in one frame: 2 for mono 16-bit, 6 for stereo 24-bit.
    Put16(fmt, w.Channels * w.Bits / 8);
    Put16(fmt, w.Bits);
    // The extension size 22 counts the valid bits (2), the channel mask (4) and the 16-byte
    // sub-format that follows. Its first two bytes repeat Tag, so an extensible file keeps the
    // same format number.
    if (w.Extensible) {
        Put16(fmt, 22);
        Put16(fmt, w.Bits);
        Put32(fmt, 4);
        Put16(fmt, w.Tag);
        // These 14 bytes complete the 16-byte sub-format after the two-byte tag, making the
        // extension exactly 22 bytes.
        fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    }
    std::string body = "WAVE";
    body += "fmt ";
    Put32(body, static_cast<std::uint32_t>(fmt.size()));
    body += fmt;
    // The chunk declares 3 bytes but occupies 4. A reader that does not skip the pad byte after an
    // odd size would miss the "data" chunk.
    if (w.ExtraChunk) {
        body += "LIST";
        Put32(body, 3);
        body += std::string("abc\0", 4);  // padded to an even size
    }
    body += "data";
    // Writes DeclaredData when it is set, so a header can claim more samples than follow;
    // otherwise it writes the real byte count.
    Put32(body, static_cast<std::uint32_t>(w.DeclaredData >= 0 ? w.DeclaredData : static_cast<std::int64_t>(w.Data.size())));
    body += w.Data;
    std::string file = "RIFF";
    // The RIFF size counts everything after its own 8-byte header, starting with "WAVE".
    Put32(file, static_cast<std::uint32_t>(body.size()));
    return file + body;
}

TEST(WavTest, ReadsWhatItCanPlayAndRefusesTheRest) {
    const std::string six("\x01\x02\x03\x04\x05\x06", 6);
    TWavShape stereo24;
    stereo24.Channels = 2;
    stereo24.Bits = 24;
    TWavShape lying;
    // Declares about 2 GiB of samples over only six real bytes; the expected result is those six
    // bytes.
    lying.DeclaredData = 0x7FFFF000;  // what a stream writer leaves in the header
    TWavShape odd;
    // One channel of 16 bits makes 2-byte frames, so of 3 bytes only the first whole frame (2
    // bytes) is expected back.
    odd.Data = std::string("\x01\x02\x03", 3);  // half a frame at the end
    TWavShape extensible;
    extensible.Extensible = true;
    TWavShape alaw;
    alaw.Tag = 6;
    alaw.Bits = 8;
    TWavShape adpcm;
    adpcm.Tag = 2;
    adpcm.Bits = 4;
    TWavShape twelve;
    twelve.Bits = 12;
    TWavShape noChannels;
    noChannels.Channels = 0;
    TWavShape slow;
    slow.Rate = 10;
    TWavShape float64;
    float64.Tag = 3;
    float64.Bits = 64;
    const struct {
        const char* name;
        std::string bytes;
        bool ok;
        std::string data;   // the samples read
        const char* error;  // a part of the reason
    } cases[] = {
        {"PCM 16 with a chunk before the samples", MakeWav({}), true, six, ""},
        {"stereo 24-bit", MakeWav(stereo24), true, six, ""},
        {"a data size past the end is clamped", MakeWav(lying), true, six, ""},
        {"half a frame at the end is left out", MakeWav(odd), true, std::string("\x01\x02", 2), ""},
        {"extensible PCM", MakeWav(extensible), true, six, ""},
        {"A-law", MakeWav(alaw), true, six, ""},
        {"ADPCM", MakeWav(adpcm), false, "", "format 2 is not supported"},
        {"12-bit PCM", MakeWav(twelve), false, "", "12 bits"},
        {"no channels", MakeWav(noChannels), false, "", "channels"},
        {"a rate of 10 Hz", MakeWav(slow), false, "", "sample rate"},
        {"64-bit float", MakeWav(float64), false, "", "32-bit float"},
        {"not RIFF", "RIFX" + MakeWav({}).substr(4), false, "", "RIFF"},
        {"cut inside the format", MakeWav({}).substr(0, 30), false, "", "format chunk too short"},
        {"cut before the samples", MakeWav({}).substr(0, 36), false, "", "no sample data"},
        {"empty", "", false, "", "RIFF"},
    };
    // The cut cases depend on offsets. The 12-byte RIFF header plus the 8-byte fmt header plus the
    // 16-byte fmt body end at byte 36. So 30 cuts the format short, and 36 ends just before the
    // extra and data chunks.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TWav wav;
        std::string error;
        EXPECT_EQ(ParseWav(k.bytes, wav, error), k.ok) << error;
        if (k.ok) {
            EXPECT_EQ(wav.Data, k.data);
        } else {
            EXPECT_NE(error.find(k.error), std::string::npos) << error;
        }
    }
    // Samples before their format cannot be read.
    std::string early = MakeWav({});
    const std::size_t fmt = early.find("fmt "), data = early.find("data");
    // Rebuilds the file as the header, then the data chunk to the end, then the fmt and LIST
    // chunks. The length is unchanged, so the RIFF size still holds and only the chunk order is
    // wrong.
    const std::string swapped = early.substr(0, fmt) + early.substr(data) + early.substr(fmt, data - fmt);
    TWav wav;
    std::string error;
    EXPECT_FALSE(ParseWav(swapped, wav, error));
    EXPECT_EQ(error, "sample data before the format");
}

// files is declared before alsa, so it is constructed before alsa and destroyed after it.
class AlsaSoundTest : public ::testing::Test {
protected:
    // Writes bytes into the temporary directory and returns the full path. A failed open is
    // recorded as a test failure but the path is still returned.
    std::string Write(const std::string& name, const std::string& bytes) {
        const QString path = dir.filePath(QString::fromStdString(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path.toStdString();
    }
    // Lists the outputs and picks the one named TAlsaFiles::UsbName. If it is missing, the test is
    // marked failed and an empty output is returned, so later steps fail on their own.
    TSoundOutput Usb() {
        std::vector<TSoundOutput> outputs;
        EXPECT_TRUE(alsa.ListOutputs(outputs)) << alsa.LastError();
        for (const TSoundOutput& o : outputs)
            if (o.Name == TAlsaFiles::UsbName) return o;
        ADD_FAILURE() << "the USB output is not listed";
        return {};
    }

    TAlsaFiles files;
    QTemporaryDir dir;
    TAlsaSound alsa;
};

TEST_F(AlsaSoundTest, ListsTheFileOutputByItsDescription) {
    const TSoundOutput usb = Usb();
    EXPECT_EQ(usb.Device, "usbsink");
    // No card name here, so the volume call below has no mixer to open.
    EXPECT_EQ(usb.Card, "");
    // No card, no mixer: said so, not taken for a failure.
    EXPECT_EQ(alsa.SetMaxVolume(usb), TVolumeResult::NoMixer);
    EXPECT_NE(alsa.LastError().find("no volume control"), std::string::npos);
}

TEST_F(AlsaSoundTest, PlaysExactlyTheSamplesOfEachFileInOrder) {
    TWavShape a;
    a.Data = std::string(4000, '\x11');
    TWavShape b;
    b.Channels = 2;
    b.Rate = 22050;
    // Stereo 16-bit gives 4-byte frames, so these 2000 bytes are 500 whole frames and all of them
    // are expected in the sink.
    b.Data = std::string(1000, '\x22') + std::string(1000, '\x33');
    TWavShape lying;
    lying.Data = std::string(600, '\x44');
    // The header overstates the 600 real bytes. Only those 600 may reach the sink, with no extra
    // bytes after them.
    lying.DeclaredData = 0x7FFFF0A0;
    alsa.Select(Usb());
    for (const auto& [name, shape] : {std::pair{"a.wav", a}, {"b.wav", b}, {"lying.wav", lying}})
        EXPECT_TRUE(alsa.Play(AnsiString(Write(name, MakeWav(shape))))) << name << ": " << alsa.LastError();
    // The sink must hold the three files' samples back to back in play order: 4000 + 2000 + 600 =
    // 6600 bytes.
    const std::string sink = TAlsaFiles::Bytes(files.Sink()), played = a.Data + b.Data + lying.Data;
    EXPECT_EQ(sink.size(), played.size());
    EXPECT_TRUE(sink == played) << "the samples differ";
    // An empty default sink shows that the selected output, not the default one, received the
    // sound.
    EXPECT_EQ(TAlsaFiles::Bytes(files.DefaultSink()), "");
    EXPECT_TRUE(alsa.Stop());
}

TEST_F(AlsaSoundTest, WithNothingChosenTheDefaultOutputPlays) {
    // No Select before Play, so the samples are expected on the default output's sink.
    EXPECT_TRUE(alsa.Play(AnsiString(Write("a.wav", MakeWav({}))))) << alsa.LastError();
    EXPECT_EQ(TAlsaFiles::Bytes(files.DefaultSink()), std::string("\x01\x02\x03\x04\x05\x06", 6));
}

TEST_F(AlsaSoundTest, AFileItCannotPlayWritesNothingAndSaysWhy) {
    alsa.Select(Usb());
    TWavShape adpcm;
    adpcm.Tag = 2;
    adpcm.Bits = 4;
    EXPECT_FALSE(alsa.Play(AnsiString(Write("adpcm.wav", MakeWav(adpcm)))));
    EXPECT_NE(alsa.LastError().find("convert the file to PCM"), std::string::npos) << alsa.LastError();
    EXPECT_FALSE(alsa.Play(AnsiString(dir.filePath("missing.wav").toStdString())));
    EXPECT_NE(alsa.LastError().find("cannot open"), std::string::npos) << alsa.LastError();
    // Neither refused file may have put a single byte into the sink.
    EXPECT_EQ(TAlsaFiles::Bytes(files.Sink()), "");
    // An output that is not there.
    alsa.Select(TSoundOutput{"gone", "nosuchpcm", ""});
    EXPECT_FALSE(alsa.Play(AnsiString(Write("a.wav", MakeWav({})))));
    EXPECT_NE(alsa.LastError().find("nosuchpcm"), std::string::npos) << alsa.LastError();
}

// Devices on a card (hw, front, surround51) are expected to play through plughw with the same CARD
// and DEV. sysdefault and a cardless device stay as they are, and an empty output plays on
// "default".
TEST(AlsaPlaybackDeviceTest, ACardsRawDevicesPlayThroughItsConverter) {
    const struct {
        TSoundOutput output;
        const char* device;
    } cases[] = {
        {{"USB Audio", "hw:CARD=Device,DEV=0", "Device"}, "plughw:CARD=Device,DEV=0"},
        {{"USB Audio", "front:CARD=Device,DEV=1", "Device"}, "plughw:CARD=Device,DEV=1"},
        {{"USB Audio", "surround51:CARD=Device,DEV=0", "Device"}, "plughw:CARD=Device,DEV=0"},
        {{"USB Audio", "sysdefault:CARD=Device", "Device"}, "sysdefault:CARD=Device"},
        {{"USB Audio", "usbsink", ""}, "usbsink"},
        {{"", "", ""}, "default"},
    };
    for (const auto& k : cases) EXPECT_EQ(TAlsaSound::PlaybackDevice(k.output), k.device) << k.output.Device;
}

}  // namespace
