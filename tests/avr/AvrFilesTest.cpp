// HEX records and files (against srec_cat, avr-objcopy and python3-intelhex where they agree,
// fixtures where this loader differs on purpose), and ".avr" project files byte for byte.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <random>

#include "TestSupport.h"
#include "avr/AvrIsp.h"
#include "inifile/Inifilesa.h"

namespace lumora::test {
namespace {

// ":" count address type data checksum.
std::string Rec(unsigned type, unsigned address, const std::string& data) {
    // The checksum is the two's complement of the low byte of the sum of the count, both address
    // bytes, the type and every data byte. For example, Rec(0, 0x0010, "\x01\x02") sums
    // 2+0x00+0x10+0+1+2 = 0x15 and ends in EB, giving ":020010000102EB".
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    char b[16];
    // The address is cut to 16 bits. The 16-byte buffer holds the colon, eight hex digits and the
    // terminating NUL.
    std::snprintf(b, sizeof b, ":%02X%04X%02X", static_cast<unsigned>(data.size()), address & 0xFFFF, type);
    std::string s = b;
    for (unsigned char c : data) {
        sum += c;
        std::snprintf(b, sizeof b, "%02X", c);
        s += b;
    }
    // The outer mask turns a sum whose low byte is already 0 into "00" rather than 0x100.
    std::snprintf(b, sizeof b, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return s + b;
}

// Builds n bytes that count up from first, so Bytes(16, 1) gives the byte values 1 to 16.
std::string Bytes(int n, int first) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(first + i);
    return s;
}

void WriteFile(const std::string& path, const std::string& text) {
    QFile f(QString::fromStdString(path));
    // ASSERT_TRUE in a void helper only returns from the helper. The calling test goes on and then
    // fails on the missing or short file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

std::string ReadFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    // An unreadable file yields an empty string, so comparisons fail instead of aborting.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// Succeeds only when the program starts, ends within 60 s, exits normally and returns 0. A program
// that cannot be started makes waitForFinished return false.
bool RunPeer(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Feeds single records to DecodeLine. For each one it checks the return code, where the first data
// byte landed, and that failed or non-data records leave both images blank.
TEST(AvrHexTest, RecordsOneByOne) {
    const struct {
        const char* Name;
        std::string Line;
        int Target;
        int Code;
        int Position;      // where the first data byte must land (0: nothing to look at)
        bool InEeprom;
    } cases[] = {
        {"data", Rec(0, 0x0010, "\x01\x02"), 0, 0, 17, false},
        {"lower case", "" + [] { std::string s = Rec(0, 0x00AB, "\xCD"); for (char& c : s) c = static_cast<char>(std::tolower(c)); return s; }(), 0, 0, 0xAC, false},
        {"no colon", Rec(0, 0x0020, "\x07").substr(1), 0, 0, 33, false},
        {"odd length", Rec(0, 0x0030, "\x08") + "7", 0, 0, 49, false},
        {"eeprom", Rec(0, 0x01F0, Bytes(16, 1)), 1, 0, 0x1F1, true},
        {"last 16 bytes", Rec(0, 0x1FF0, Bytes(16, 1)), 0, 0, 0x1FF1, false},
        {"beyond the flash", Rec(0, 0x1FF8, Bytes(16, 1)), 0, eBeyondMemory, 0, false},
        {"spills into the eeprom", Rec(0, 0x2000, "\x09"), 2, 0, 1, true},
        {"beyond both", Rec(0, 0x2200, "\x09"), 2, eBeyondMemory, 0, false},
        {"checksum", ":0100000001FF", 0, eLineChecksum, 0, false},
        {"not hexadecimal", ":01000000G1FE", 0, eLineChecksum, 0, false},
        {"empty record", ":00", 0, eLineChecksum, 0, false},
        {"shorter than its count", ":0500000001FA", 0, eLineChecksum, 0, false},
        {"address record without data", ":00000004FC", 0, eLineChecksum, 0, false},
        {"start segment", Rec(3, 0, "\x00\x00\x01\x00"), 0, 0, 0, false},
        {"start linear", Rec(5, 0, "\x00\x00\x01\x00"), 0, 0, 0, false},
        {"unknown type", Rec(6, 0, "\x11"), 0, 0, 0, false},
        {"end of file", ":00000001FF", 0, 0, 0, false},
    };
    // Each case gets a fresh TAvrIsp, so both images start filled with 0xFF.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TAvrIsp isp;
        EXPECT_EQ(isp.DecodeLine(c.Line, c.Target), c.Code);
        // AnsiString indexes from 1, so Position is the record address plus one. For example,
        // address 0x0010 is checked at image[17], and 0x2000 with Target 2 lands at eeprom[1],
        // just past the 8192-byte flash.
        if (c.Position) {
            const AnsiString& image = c.InEeprom ? isp.GetEeprom() : isp.GetFlash();
            // Every data byte used in the cases is non-0xFF, so a byte still at 0xFF means nothing
            // was stored there.
            EXPECT_NE(static_cast<unsigned char>(image[c.Position]), 0xFF);
            // The byte before the landing spot must still be blank, which catches a record stored
            // one place too early.
            if (c.Position > 1) {
                EXPECT_EQ(static_cast<unsigned char>(image[c.Position - 1]), 0xFF);
            }
        }
        // On an error, or for a record carrying no data, neither image may change. 8192 + 512 are
        // the default ATMEGA8 flash and eeprom sizes.
        if (c.Code || !c.Position) {
            EXPECT_EQ(isp.GetFlash() + isp.GetEeprom(), AnsiString(std::string(8192 + 512, '\xFF')));
        }
    }
}

// Type 4 and type 2 records set an offset that later data records add to their own address.
TEST(AvrHexTest, AddressRecordsMoveTheOffset) {
    TAvrIsp isp;
    // ATMEGA128 has a 131072-byte flash, big enough to hold data above 64 KiB.
    isp.SetProcesor("ATMEGA128");
    // Linear upper address 0x0001 gives offset 0x10000. Data at address 0 then lands at 1-based
    // index 65537.
    EXPECT_EQ(isp.DecodeLine(":020000040001F9", 0), 0);
    EXPECT_EQ(isp.DecodeLine(Rec(0, 0, "\x5A"), 0), 0);
    EXPECT_EQ(isp.GetFlash()[65537], '\x5A');
    // A segment of 0x1000 times 16 is also 65536, so address 1 lands at index 65538.
    EXPECT_EQ(isp.DecodeLine(Rec(2, 0, std::string("\x10\x00", 2)), 0), 0);  // segment 0x1000: 65536
    EXPECT_EQ(isp.DecodeLine(Rec(0, 1, "\x5B"), 0), 0);
    EXPECT_EQ(isp.GetFlash()[65538], '\x5B');
    // An offset far beyond any image: refused, never wrapped into it.
    EXPECT_EQ(isp.DecodeLine(":02000004FFFFFC", 0), 0);
    EXPECT_EQ(isp.DecodeLine(Rec(0, 0, "\x01"), 2), eBeyondMemory);
    // Segment 0xFFFF gives offset 0xFFFF0 = 1048560. Adding address 0xFFFF still lies far beyond
    // the 131072-byte flash.
    EXPECT_EQ(isp.DecodeLine(Rec(2, 0, "\xFF\xFF"), 0), 0);
    EXPECT_EQ(isp.DecodeLine(Rec(0, 0xFFFF, "\x01"), 0), eBeyondMemory);
}

// Loads whole files and checks line-ending tolerance, data after the end record, failure behaviour
// and file-name bookkeeping.
TEST(AvrHexTest, FilesLoadWithTheirOwnRules) {
    TTempCwd dir;
    TAvrIsp isp;
    // The end-of-file record sits in the middle, and the data record after it must still be read.
    const std::string lines = Rec(0, 0, "\x01\x02") + "\r\n" + Rec(1, 0, "") + "\r\n" + Rec(0, 4, "\x03") + "\r\n";
    WriteFile(dir.File("crlf.hex"), lines);
    ASSERT_EQ(isp.ReadFlashHex(dir.File("crlf.hex").c_str()), 0);
    EXPECT_EQ(isp.GetFlash().SubString(1, 5), AnsiString("\x01\x02\xFF\xFF\x03"));  // data after the end record kept
    // FlashFile keeps only the bare file name, while CurrentName holds the full path that was
    // opened.
    EXPECT_EQ(isp.FlashFile(), "crlf.hex");
    EXPECT_EQ(isp.CurrentName().ToUtf8(), dir.File("crlf.hex"));
    // A successful load records the CRC of the images it produced.
    EXPECT_EQ(isp.StoredCRC(), isp.GetCRC());

    // Covers a leading empty line, a blank line between records, bare LF endings and a trailing
    // 0x1A byte.
    WriteFile(dir.File("lf.hex"), "\n" + Rec(0, 0, "\x05") + "\n\n" + Rec(0, 1, "\x06") + "\n\x1A");
    ASSERT_EQ(isp.ReadFlashHex(dir.File("lf.hex").c_str()), 0);
    // The second load starts from a blank image, so its two bytes replace the first file's bytes.
    EXPECT_EQ(isp.GetFlash().SubString(1, 3), AnsiString("\x05\x06\xFF"));

    // A failed load keeps what came before it and the CRC the images had.
    const unsigned crc = isp.StoredCRC();
    WriteFile(dir.File("bad.hex"), Rec(0, 0, "\x07") + "\r\n:0100000001FF\r\n" + Rec(0, 1, "\x08") + "\r\n");
    EXPECT_EQ(isp.ReadFlashHex(dir.File("bad.hex").c_str()), eLineChecksum);
    // The image is blanked at the start of the load: lf.hex's 0x06 at index 2 is gone. The record
    // before the bad line is kept, and the one after it is never read.
    EXPECT_EQ(isp.GetFlash().SubString(1, 2), AnsiString("\x07\xFF"));
    EXPECT_EQ(isp.StoredCRC(), crc);

    // Both images from one file.
    WriteFile(dir.File("device.hex"), Rec(0, 0x1FFF, "\x0A\x0B") + "\r\n");
    // ReadHex fills both images from one address space. Address 0x1FFF is the last flash byte
    // (index 8192), and the next byte is eeprom index 1.
    ASSERT_EQ(isp.ReadHex(dir.File("device.hex").c_str()), 0);
    EXPECT_EQ(isp.GetFlash()[8192], '\x0A');
    EXPECT_EQ(isp.GetEeprom()[1], '\x0B');

    // A name that does not exist gives eNoFile. An empty name opens a file dialog, recorded by
    // ScriptedPrompt, and with no answer it gives eNoFileName.
    EXPECT_EQ(isp.ReadEepromHex(dir.File("none.hex").c_str()), eNoFile);
    EXPECT_EQ(isp.ReadEepromHex(""), eNoFileName);
    ASSERT_FALSE(ScriptedPrompt().History().empty());
    EXPECT_EQ(ScriptedPrompt().History().back().caption, "Read Eeprom HEX file");
    EXPECT_EQ(ScriptedPrompt().History().back().text, "HEX files (*.hex)|*.HEX|All files (*.*)|*.*");
    // Writing HEX files is not supported and reports eNotImplemented.
    EXPECT_EQ(isp.WriteFlashHex("x.hex"), eNotImplemented);
}

// The images our loader makes from the peers' HEX files equal the binary they were made from.
TEST(AvrHexTest, AgreesWithPeers) {
    // The fixed seed keeps the 100000 random bytes the same on every run. Because they run past 64
    // KiB, each peer's file must use address records.
    TTempCwd dir;
    std::mt19937 random(3);
    std::string bin(100000, '\0');
    for (char& c : bin) c = static_cast<char>(random());
    WriteFile(dir.File("image.bin"), bin);
    const QString in = QString::fromStdString(dir.File("image.bin"));
    const struct {
        const char* Name;
        QString Program;
        QStringList Args;
    } peers[] = {
        {"srec_cat, linear addresses", "srec_cat", {in, "-binary", "-o", "a.hex", "-intel", "--address-length=4", "-CRLF"}},
        {"srec_cat, segment addresses", "srec_cat", {in, "-binary", "-o", "b.hex", "-intel", "--address-length=3", "-CRLF"}},
        {"srec_cat, start address", "srec_cat", {in, "-binary", "-o", "c.hex", "-intel", "-CRLF", "-execution-start-address=0x100"}},
        {"avr-objcopy", "avr-objcopy", {"-I", "binary", "-O", "ihex", in, "d.hex"}},
        {"intelhex", "/usr/bin/python3",
         {"-c", "import sys\nfrom intelhex import IntelHex\nh=IntelHex()\nh.frombytes(open(sys.argv[1],'rb').read())\n"
                "h.write_hex_file('e.hex', eolstyle='CRLF')",
          in}},
    };
    // The files are in the same order as peers, so files[i] is what peers[i] wrote into the
    // current folder.
    const char* files[] = {"a.hex", "b.hex", "c.hex", "d.hex", "e.hex"};
    for (std::size_t i = 0; i < std::size(peers); ++i) {
        SCOPED_TRACE(peers[i].Name);
        ASSERT_TRUE(RunPeer(peers[i].Program, peers[i].Args));
        TAvrIsp isp;
        // ATMEGA128's 131072-byte flash holds the whole binary.
        isp.SetProcesor("ATMEGA128");
        ASSERT_EQ(isp.ReadFlashHex(dir.File(files[i]).c_str()), 0);
        EXPECT_EQ(isp.GetFlash().str().substr(0, bin.size()), bin);
        // Every byte past the binary, 131072 − 100000 = 31072 of them, must stay 0xFF.
        EXPECT_EQ(isp.GetFlash().str().substr(bin.size()), std::string(131072 - bin.size(), '\xFF'));
    }
    // And srec_cat reads what we read from its own file.
    ASSERT_TRUE(RunPeer("srec_cat", {"a.hex", "-intel", "-fill", "0xFF", "0", "131072", "-o", "back.bin", "-binary"}));
    // srec_cat padded its output with 0xFF up to 131072 bytes, so the whole flash image can be
    // compared.
    TAvrIsp isp;
    isp.SetProcesor("ATMEGA128");
    // The relative name works because the peers wrote into the current folder, which is dir.
    ASSERT_EQ(isp.ReadFlashHex("a.hex"), 0);
    EXPECT_EQ(isp.GetFlash().str(), ReadFile(dir.File("back.bin")));
}

// ---- projects --------------------------------------------------------------------------------

struct ProjectTest : ::testing::Test {
    // Each test gets its own temporary current folder and a fresh ATMEGA8 TAvrIsp. SetUp writes
    // two small HEX files there, and main.hex ends with an end record.
    TTempCwd dir;
    TAvrIsp isp;
    void SetUp() override {
        WriteFile(dir.File("main.hex"), Rec(0, 0, "\x0C\x94\x2A\x00") + "\r\n:00000001FF\r\n");
        WriteFile(dir.File("data.hex"), Rec(0, 0, "\x42") + "\r\n");
    }
};

// Pins down the exact bytes of a saved project: section and key order, CRLF endings, 0/1 option
// flags, 4-digit hex CRCs and the name typed into the input box.
TEST_F(ProjectTest, WrittenByteForByte) {
    ASSERT_EQ(isp.ReadFlashHex("main.hex"), 0);
    ASSERT_EQ(isp.ReadEepromHex("data.hex"), 0);
    isp.SetEraseOption(true);
    isp.SetProgramFlashOption(true);
    isp.SetVerifyCRCOption(true);
    isp.PutLockBuf(0xFC);
    isp.PutFuseBuf(0xE4);
    isp.PutHighFuseBuf(0xC9);
    // The queued text answers the description input box that WriteProject opens. The _ansi literal
    // makes the expected Name bytes ANSI-encoded rather than UTF-8.
    ScriptedPrompt().QueueInput(AnsiString("Sterownik pompy ż"_ansi));
    ASSERT_EQ(isp.WriteProject(dir.File("job.avr").c_str()), 0);
    // CRCs are written as four hex digits, matching IntToHex(v, 4).
    const auto hex4 = [](unsigned v) { return IntToHex(v, 4).str(); };
    // Device stays empty because no device file was loaded. Options that were never set are
    // written as 0.
    const std::string expected =
        "[General]\r\nProcesor=ATMEGA8\r\nDevice=\r\nFlash=main.hex\r\nEeprom=data.hex\r\nCRC=" + hex4(isp.GetCRC()) +
        "\r\nFlashCRC=" + hex4(isp.GetFlashCRC()) + "\r\nEepromCRC=" + hex4(isp.GetEepromCRC()) +
        "\r\nErase=1\r\nProgramFlash=1\r\nVerifyFlash=0\r\nProgramEeprom=0\r\nVerifyEeprom=0\r\nSecurity=0\r\n"
        "VerifySecurity=0\r\nVerifyCRC=1\r\nName=" + "Sterownik pompy ż"_ansi.str() + "\r\n"
        "[Lock]\r\nLock1=1\r\nLock2=1\r\nBootLock01=0\r\nBootLock02=0\r\nBootLock11=0\r\nBootLock12=0\r\n"
        "[Fuse]\r\nClockSource0=1\r\nClockSource1=1\r\nClockSource2=0\r\nClockSource3=1\r\nStart-UpTime0=1\r\n"
        "Start-UpTime1=0\r\nBODEnable=0\r\nBODLevel=0\r\n"
        "[HighFuse]\r\nBootReset=0\r\nBootSize0=1\r\nBootSize1=1\r\nEEPROMSave=0\r\nClockOption=1\r\nSPIEnable=1\r\n"
        "WDTAlwaysOn=0\r\nResetDisable=0\r\n";
    // The comparison is byte for byte, so the file must have no trailing or extra lines.
    EXPECT_EQ(ReadFile(dir.File("job.avr")), expected);
    ASSERT_FALSE(ScriptedPrompt().History().empty());
    EXPECT_EQ(ScriptedPrompt().History().back().caption, "Opis projektu...");
}

// A fresh TAvrIsp reading the saved project takes its processor, images, options, fuse buffers and
// file names from the file.
TEST_F(ProjectTest, LoadsWhatWasSaved) {
    ASSERT_EQ(isp.ReadFlashHex("main.hex"), 0);
    isp.SetProgramEepromOption(true);
    isp.PutHighFuseBuf(0xC9);
    ASSERT_EQ(isp.WriteProject("job.avr"), 0);  // the input box keeps the name when cancelled
    TAvrIsp again;
    // Starting on another device shows that the project's Procesor key replaces it.
    again.SetProcesor("AT90S2313");
    ASSERT_EQ(again.ReadProject(dir.File("job.avr").c_str()), 0) << again.GetErrorName().ToUtf8();
    EXPECT_EQ(again.Processor(), "ATMEGA8");
    EXPECT_EQ(again.GetFlash(), isp.GetFlash());
    EXPECT_TRUE(again.ProgramEepromOption());
    EXPECT_FALSE(again.EraseOption());
    EXPECT_EQ(again.GetHighFuseBuf(), 0xC9);  // SPI enable reads programmed
    EXPECT_EQ(again.ProjectFile(), "job.avr");
    // After a load, the stored CRC equals the CRC computed from the loaded images.
    EXPECT_EQ(again.StoredCRC(), again.GetCRC());
    // The project names main.hex without a folder, and the loader resolves it to the full path.
    EXPECT_EQ(again.CurrentName().ToUtf8(), dir.File("main.hex"));
}

// Through a saved project, every bit with a key keeps its value, bits without a key come back
// as 1 and SPI enable as programmed (0).
TEST_F(ProjectTest, BitsAndKeysRoundTripForEveryDevice) {
    // Keyed holds the bits each section saves; Spi holds the bit that always comes back
    // programmed.
    const struct {
        const char* Device;
        int Keyed[4];  // lock, fuse, high fuse, extended fuse; -1: no section
        int Spi[4];    // the bit that reads as programmed
    } cases[] = {
        {"ATMEGA8", {0x3F, 0xFF, 0xFF, -1}, {0, 0, 0x20, 0}},   {"ATMEGA16", {0x3F, 0xFF, 0xFF, -1}, {0, 0, 0x20, 0}},
        {"ATMEGA169", {0x3F, 0xFF, 0xFF, 0x0F}, {0, 0, 0x20, 0}}, {"ATMEGA323", {0x3F, 0xFF, 0xFF, -1}, {0, 0, 0x20, 0}},
        {"ATMEGA64", {0x3F, 0xFF, 0xFF, 0x03}, {0, 0, 0x20, 0}},  {"ATMEGA128", {0x3F, 0xFF, 0xFF, 0x03}, {0, 0, 0x20, 0}},
        {"AT90S2313", {0x06, -1, -1, -1}, {0, 0, 0, 0}},          {"AT90S4433", {0x06, 0x3F, -1, -1}, {0, 0x20, 0, 0}},
        {"AT90S8515", {0x06, -1, -1, -1}, {0, 0, 0, 0}},          {"AT90S8535", {0x06, -1, -1, -1}, {0, 0, 0, 0}},
    };
    std::mt19937 random(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Device);
        // One isp is reused for every device. SetProcesor blanks the images, so main.hex is loaded
        // again each time.
        isp.SetProcesor(c.Device);
        ASSERT_EQ(isp.ReadFlashHex("main.hex"), 0);
        int bytes[4];
        // The fixed seed makes the random buffer values repeatable.
        for (int& b : bytes) b = static_cast<int>(random() & 0xFF);
        isp.PutLockBuf(bytes[0]);
        isp.PutFuseBuf(bytes[1]);
        isp.PutHighFuseBuf(bytes[2]);
        isp.PutExtFuseBuf(bytes[3]);
        ASSERT_EQ(isp.WriteProject("keys.avr"), 0);
        // The reader starts as the default ATMEGA8, so the device has to come from the file.
        TAvrIsp again;
        ASSERT_EQ(again.ReadProject("keys.avr"), 0) << again.GetErrorName().ToUtf8();
        const int back[4] = {again.GetLockBuf(), again.GetFuseBuf(), again.GetHighFuseBuf(), again.GetExtFuseBuf()};
        for (int i = 0; i < 4; ++i) {
            // Keyed bits keep the written value, unkeyed bits read 1, and the SPI bit is then
            // cleared. For example, AT90S4433's fuse with the byte 0x80 gives (0x80&0x3F)|0xC0 =
            // 0xC0, and clearing 0x20 leaves 0xC0. A section with no keys reads 0xFF.
            const int expected = c.Keyed[i] < 0 ? 0xFF : ((bytes[i] & c.Keyed[i]) | (~c.Keyed[i] & 0xFF)) & ~c.Spi[i];
            EXPECT_EQ(back[i], expected) << i;
        }
    }
}

TEST_F(ProjectTest, RefusedLoads) {
    ASSERT_EQ(isp.ReadFlashHex("main.hex"), 0);
    ASSERT_EQ(isp.WriteProject("job.avr"), 0);
    const std::string good = ReadFile(dir.File("job.avr"));
    // Replaces the first occurrence of from in the good file, saves it as changed.avr and returns
    // the code a fresh TAvrIsp gets when reading it.
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        WriteFile(dir.File("changed.avr"), s);
        TAvrIsp other;
        return other.ReadProject("changed.avr");
    };
    const std::string crc = "CRC=" + IntToHex(isp.GetCRC(), 4).str();
    const std::string flashCrc = "FlashCRC=" + IntToHex(isp.GetFlashCRC(), 4).str();
    // CRC= comes before FlashCRC= in the file, so this replaces the general CRC line.
    EXPECT_EQ(with(crc, "CRC=0000"), eCrc);
    EXPECT_EQ(with(flashCrc, "FlashCRC=0000"), eFlashCrc);
    // Putting a 1 in front of the stored value changes the eeprom CRC without removing the key.
    EXPECT_EQ(with("EepromCRC=", "EepromCRC=1"), eEepromCrc);
    EXPECT_EQ(with("Flash=main.hex", "Flash=gone.hex"), eNoFile);
    EXPECT_EQ(with("Flash=main.hex", std::string("Flash=main.hex\0/x", 17)), eNoFile);  // a NUL names no file
    // A processor name that is not in the device table is refused with eUnknownChip.
    EXPECT_EQ(with("Procesor=ATMEGA8", "Procesor=ATTINY13"), eUnknownChip);
    TAvrIsp other;
    EXPECT_EQ(other.ReadProject("missing.avr"), eNoFile);
    // An empty name opens the dialog, and its caption is checked below.
    EXPECT_EQ(other.ReadProject(""), eNoFileName);
    EXPECT_EQ(ScriptedPrompt().History().back().caption, "Read AVR projekt file");
}

// The saved project names main.hex with no folder, so loading it from another current folder works
// only if the name is resolved against the project's own folder.
TEST_F(ProjectTest, HexNamesAreLookedForInTheProjectsFolder) {
    ASSERT_EQ(isp.ReadFlashHex("main.hex"), 0);
    ASSERT_EQ(isp.WriteProject("job.avr"), 0);
    QDir().mkdir("elsewhere");
    TTempCwd other;  // a different current folder
    TAvrIsp again;
    EXPECT_EQ(again.ReadProject((dir.File("job.avr")).c_str()), 0) << again.GetErrorName().ToUtf8();
}

// both.hex has two bytes at 0x1FFF, covering the last flash byte and the first eeprom byte.
TEST_F(ProjectTest, ADeviceProjectIsSavedWithItsDeviceFile) {
    WriteFile(dir.File("both.hex"), Rec(0, 0x1FFF, "\x0A\x0B") + "\r\n");
    WriteFile(dir.File("dev.avr"), "[General]\r\nProcesor=ATMEGA8\r\nDevice=both.hex\r\nFlash=stale.hex\r\n");
    // The load is reported as eCrc, yet the images and the device file name stay loaded, as the
    // rewrite below shows.
    EXPECT_EQ(isp.ReadProject("dev.avr"), eCrc);  // no CRC keys in the hand-made file
    ASSERT_EQ(isp.WriteProject("dev2.avr"), 0);
    TAvrIsp again;
    // dev2.avr loads cleanly even though stale.hex does not exist on disk.
    EXPECT_EQ(again.ReadProject("dev2.avr"), 0) << again.GetErrorName().ToUtf8();
    EXPECT_EQ(again.GetEeprom()[1], '\x0B');
    EXPECT_EQ(again.DeviceFile(), "both.hex");
}

// Reading a second project into the same object must not carry over the first project's eeprom
// file name.
TEST_F(ProjectTest, AProjectKeepsNoFileOfTheOneLoadedBefore) {
    ASSERT_EQ(isp.ReadFlashHex("main.hex"), 0);
    ASSERT_EQ(isp.ReadEepromHex("data.hex"), 0);
    ASSERT_EQ(isp.WriteProject("with.avr"), 0);
    // Clearing the eeprom name and reselecting the device blanks the images, so without.avr holds
    // flash only.
    isp.SetEepromFile("");
    isp.SetProcesor("ATMEGA8");
    ASSERT_EQ(isp.ReadFlashHex("main.hex"), 0);
    ASSERT_EQ(isp.WriteProject("without.avr"), 0);
    TAvrIsp other;
    ASSERT_EQ(other.ReadProject("with.avr"), 0);
    ASSERT_EQ(other.ReadProject("without.avr"), 0);
    EXPECT_EQ(other.EepromFile(), "");
    // The object built by the two loads must still write a project that reads back without error.
    ASSERT_EQ(other.WriteProject("again.avr"), 0);
    EXPECT_EQ(TAvrIsp().ReadProject("again.avr"), 0);
}

TEST_F(ProjectTest, AProjectThatCannotBeWrittenIsReported) {
    // A file that cannot be created reports eNoFile. An empty name opens a save dialog and gives
    // eNoFileName.
    EXPECT_EQ(isp.WriteProject(dir.File("no/such/folder/job.avr").c_str()), eNoFile);
    EXPECT_EQ(isp.WriteProject(""), eNoFileName);
    EXPECT_EQ(ScriptedPrompt().History().back().caption, "Write AVR projekt file");
}

}  // namespace
}  // namespace lumora::test
