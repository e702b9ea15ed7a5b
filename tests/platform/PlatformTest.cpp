// The platform layer: text, components, the wait, timers, prompts, settings, port names.
#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QTimer>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/Application.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/Palette.h"
#include "platform/Prompt.h"
#include "platform/SerialDevice.h"
#include "platform/Settings.h"

using namespace lumora;

namespace {

// All 255 nonzero byte values go through QString and through UTF-8 and come back equal. So each
// byte must map to its own character.
TEST(AnsiStringTest, EveryByteSurvivesARoundTripThroughUnicode) {
    std::string all;
    for (int i = 1; i < 256; ++i) all += static_cast<char>(i);
    const AnsiString a(all);
    EXPECT_EQ(AnsiString::FromQString(a.ToQString()), a);
    EXPECT_EQ(AnsiString::FromUtf8(a.ToUtf8()), a);
}

// An _ansi literal turns UTF-8 source text into single-byte text, and a character the code page
// lacks becomes '?'.
TEST(AnsiStringTest, PolishLiteralsAreWindows1250) {
    const struct { AnsiString text; const char* bytes; } cases[] = {
        {"ł"_ansi, "\xB3"}, {"Ł"_ansi, "\xA3"}, {"ś"_ansi, "\x9C"}, {"ź"_ansi, "\x9F"}, {"ż"_ansi, "\xBF"},
        {"ą"_ansi, "\xB9"}, {"ć"_ansi, "\xE6"}, {"ę"_ansi, "\xEA"}, {"ń"_ansi, "\xF1"}, {"ó"_ansi, "\xF3"},
        {"Ż"_ansi, "\xAF"}, {"€"_ansi, "\x80"}, {"日"_ansi, "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, AnsiString(c.bytes)) << c.text.ToUtf8();
    // The text has 15 characters, so Length counts one byte for the Polish letter, not its two
    // UTF-8 bytes.
    EXPECT_EQ("Bląd transmisji"_ansi.Length(), 15);
}

TEST(AnsiStringTest, CaseMappingKnowsPolishLetters) {
    EXPECT_EQ("ŻÓŁĆ ĄĘŚŹŃ abc"_ansi.LowerCase(), "żółć ąęśźń abc"_ansi);
    EXPECT_EQ("żółć ąęśźń abc"_ansi.UpperCase(), "ŻÓŁĆ ĄĘŚŹŃ ABC"_ansi);
    // AnsiCompareIC gives 0 for texts that differ only in case, Polish letters included.
    EXPECT_EQ("Łódź"_ansi.AnsiCompareIC("łÓDŹ"_ansi), 0);
}

TEST(AnsiStringTest, OneBasedOperationsClipLikeTheOriginal) {
    AnsiString s = "Hello world";
    // Positions are 1-based: "world" is found at 7, and a missing or empty needle gives 0.
    EXPECT_EQ(s.Pos("world"), 7);
    EXPECT_EQ(s.Pos("xyz"), 0);
    EXPECT_EQ(s.Pos(""), 0);
    EXPECT_EQ(s.SubString(7, 100), "world");
    // A start of 0 is clipped to 1, and a start past the end gives empty text.
    EXPECT_EQ(s.SubString(0, 5), "Hello");
    EXPECT_EQ(s.SubString(20, 5), "");
    EXPECT_EQ(s[1], 'H');
    s.Delete(6, 6);
    EXPECT_EQ(s, "Hello");
    // Deleting from past the end of the 5-character text changes nothing, and inserting past the
    // end appends.
    s.Delete(10, 1);
    EXPECT_EQ(s, "Hello");
    s.Insert("!", 99);
    EXPECT_EQ(s, "Hello!");
    s.Insert(">", 1);
    EXPECT_EQ(s, ">Hello!");
    EXPECT_EQ(AnsiString("  \t x y \r\n").Trim(), "x y");
}

TEST(AnsiStringTest, ControlCharactersAreWrittenOutOnOneLine) {
    const struct { const char16_t* text; const char* shown; } cases[] = {
        {u"plain ł", "plain ł"},
        {u"a\r\nb\tc", "a\\r\\nb\\tc"},
        {u"\x1b[2J\x01\x7f", "\\e[2J\\x01\\x7f"},
        {u"\x85\x9f\u2028", "\\x85\\x9f\\x2028"},
        {u"back\\slash", "back\\\\slash"},
        {u"<h1>big</h1>", "<h1>big</h1>"},  // markup is text here; labels show it as plain text
    };
    // CR, LF, tab and ESC come out as \r, \n, \t and \e. Other control characters come out as \x
    // with hex digits, a backslash is doubled, and printable text, Polish letters included, is
    // kept.
    for (const auto& c : cases) EXPECT_EQ(EscapeControls(QString::fromUtf16(c.text)), QString::fromUtf8(c.shown)) << c.shown;
    // NUL is built apart because inside a char16_t literal it would end the text.
    EXPECT_EQ(EscapeControls(QString(QChar(0))), "\\x00");
}

TEST(AnsiStringTest, NumbersParseAndFormat) {
    const struct { const char* text; int value; bool ok; } ints[] = {
        {"42", 42, true}, {" -7 ", -7, true}, {"$1F", 31, true}, {"0x10", 16, true}, {"$FFFFFFFF", -1, true},
        {"2147483647", 2147483647, true}, {"2147483648", 0, false}, {"12a", 0, false}, {"", 0, false}, {"$", 0, false},
    };
    for (const auto& c : ints) {
        // For bad text ToIntDef gives the default -99 and ToInt throws EConvertError. A leading $
        // or 0x means hex, surrounding blanks are taken, $FFFFFFFF wraps to -1, and 2147483648 is
        // refused.
        EXPECT_EQ(AnsiString(c.text).ToIntDef(-99), c.ok ? c.value : -99) << c.text;
        if (!c.ok) {
            EXPECT_THROW(AnsiString(c.text).ToInt(), EConvertError) << c.text;
        }
    }
    EXPECT_EQ(FloatToStr(12.5), "12.5");
    // 0.1 + 0.2 prints as "0.3", so fewer digits are shown than the exact binary value holds.
    EXPECT_EQ(FloatToStr(0.1 + 0.2), "0.3");
    EXPECT_EQ(FloatToStr(-3), "-3");
    EXPECT_DOUBLE_EQ(StrToFloat("1.25"), 1.25);
    // Only a dot is taken as the decimal mark, and "nan" is refused.
    EXPECT_THROW(StrToFloat("1,25"), EConvertError);
    EXPECT_THROW(StrToFloat("nan"), EConvertError);
    EXPECT_EQ(IntToHex(255, 4), "00FF");
}

TEST(DateTimeTest, DaysSince1899) {
    // Day 0 is 1899-12-30 and 2000-01-01 is 36526. Milliseconds survive decoding and the QDateTime
    // round trip.
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_DOUBLE_EQ(EncodeDate(2000, 1, 1), 36526);
    const TDateTime t = EncodeDate(2026, 12, 13) + EncodeTime(14, 30, 15, 250);
    int y, m, d, h, mi, s, ms;
    DecodeDate(t, y, m, d);
    DecodeTime(t, h, mi, s, ms);
    EXPECT_EQ((std::vector<int>{y, m, d, h, mi, s, ms}), (std::vector<int>{2026, 12, 13, 14, 30, 15, 250}));
    EXPECT_DOUBLE_EQ(FromQDateTime(ToQDateTime(t)), t);
}

class Probe : public TComponent {
public:
    using TComponent::TComponent;
    std::vector<std::pair<TComponent*, TOperation>> notes;
    // Each notification is recorded with its component and operation, so the test sees what was
    // reported.
    void Notification(TComponent* c, TOperation op) override { notes.emplace_back(c, op); }
};

TEST(ComponentTest, OwnerOwnsAndReferencesAreToldOfRemoval) {
    auto* owner = new Probe;
    auto* a = new Probe(owner);
    auto* b = new Probe(owner);
    a->SetName("First");
    EXPECT_EQ(owner->ComponentCount(), 2);
    // Names match regardless of case: "first" finds "First".
    EXPECT_EQ(owner->FindComponent("first"), a);
    EXPECT_EQ(a->Owner(), owner);

    auto* watcher = new Probe;
    // Deleting b then tells watcher with opRemove and also takes b off its owner, leaving one
    // component.
    watcher->FreeNotification(b);
    delete b;
    ASSERT_EQ(watcher->notes.size(), 1u);
    EXPECT_EQ(watcher->notes[0].second, opRemove);
    EXPECT_EQ(owner->ComponentCount(), 1);

    // The QPointer becomes null once a is destroyed, which shows that deleting owner deletes what
    // it owns.
    QPointer<Probe> child = a;
    delete owner;
    EXPECT_TRUE(child.isNull());
    delete watcher;
}

TEST(PaletteTest, RegisterAllFillsThePages) {
    RegisterAll();
    const auto pages = TPalette::Instance().Pages();
    // Exactly these three page names are expected, in this order.
    EXPECT_EQ(pages, (std::vector<AnsiString>{"Pelvane", "Quorvel", "Vantrel"}));
    const auto pelvane = TPalette::Instance().ClassesOn("Pelvane");
    for (const char* cls : {"TCom", "TLineCom", "TGps_NMEA", "TCRC", "TUnitID"})
        EXPECT_NE(std::find(pelvane.begin(), pelvane.end(), AnsiString(cls)), pelvane.end()) << cls;
    EXPECT_EQ(TPalette::Instance().ClassesOn("Quorvel").size(), 4u);
    const auto vantrel = TPalette::Instance().ClassesOn("Vantrel");
    for (const char* cls : {"TTest", "TTestBox"})
        EXPECT_NE(std::find(vantrel.begin(), vantrel.end(), AnsiString(cls)), vantrel.end()) << cls;
    const TComponentClass* com = TPalette::Instance().Find("TCom");
    ASSERT_NE(com, nullptr);
    TComponent owner;
    // The registry entry builds a TCom owned by owner.
    TComponent* made = com->Create(&owner);
    EXPECT_STREQ(made->metaObject()->className(), "lumora::TCom");
    EXPECT_EQ(made->property("TimeOut").toInt(), 50);  // published properties are reachable by name
}

// User and system CPU time of the process are added in seconds, to show whether a wait sleeps or
// spins.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST(WaitTest, KeepsEventsFlowingWithoutSpinning) {
    int fired = 0;
    QTimer::singleShot(30, Qt::PreciseTimer, [&] { ++fired; });
    const double cpu0 = CpuSeconds();
    const auto t0 = TickCount64();
    // During the 300 ms wait the 30 ms timer must fire. The wait must last 300 to 329 ms and use
    // under 50 ms of CPU.
    WaitFor(300);
    const auto wall = TickCount64() - t0;
    EXPECT_EQ(fired, 1);
    EXPECT_GE(wall, 300);
    EXPECT_LT(wall, 330);
    EXPECT_LT(CpuSeconds() - cpu0, 0.05);
}

TEST(WaitTest, EndsEarlyWhenTheWatchedDeviceHasData) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Both passes watch the pipe's read end, one with message processing and one without.
    for (const bool messages : {true, false}) {
        // Silent: the whole wait, and no readiness reported.
        auto t0 = TickCount64();
        // With nothing written, the full 50 ms passes and false is returned.
        EXPECT_FALSE(WaitFor(50, messages, fds[0]));
        EXPECT_GE(TickCount64() - t0, 50);
        // Data while waiting (written from another thread so that it also works without messages).
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(write(fds[1], "x", 1), 1);
        });
        t0 = TickCount64();
        // Data after about 20 ms ends the 2000 ms wait early with true. The byte is read back so
        // the next pass starts with an empty pipe.
        EXPECT_TRUE(WaitFor(2000, messages, fds[0])) << messages;
        EXPECT_LT(TickCount64() - t0, 500) << messages;
        writer.join();
        char c;
        EXPECT_EQ(read(fds[0], &c, 1), 1);
    }
    close(fds[0]);
    close(fds[1]);
}

TEST(WaitTest, WithoutMessagesNothingRuns) {
    int fired = 0;
    QTimer::singleShot(0, [&] { ++fired; });
    // With messages off, the zero-delay timer stays queued through the wait and fires only at
    // ProcessMessages.
    WaitFor(20, false);
    EXPECT_EQ(fired, 0);
    Application->ProcessMessages();
    EXPECT_EQ(fired, 1);
}

TEST(TimerTest, FiresWhileEnabledOnly) {
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&](TObject*) { ++ticks; };
    timer.SetInterval(10);
    // A 10 ms interval over 105 ms gives about 10 ticks, and 8 to 11 allows for jitter. No
    // SetEnabled(true) call comes before the ticks are counted.
    WaitFor(105);
    EXPECT_GE(ticks, 8);
    EXPECT_LE(ticks, 11);
    timer.SetEnabled(false);
    const int seen = ticks;
    WaitFor(50);
    EXPECT_EQ(ticks, seen);
}

TEST(PromptTest, ScriptedAnswersAndHistory) {
    auto& p = test::ScriptedPrompt();
    // Queued answers are used in order. The first MessageDlg gets mrNo, the second finds none left
    // and gets mrYes, and the queued nullopt makes the second InputBox return its default "x".
    p.QueueMessageAnswer(mrNo);
    p.QueueInput(AnsiString("Kowalski"));
    p.QueueInput(std::nullopt);
    EXPECT_EQ(MessageDlg("Kontynuować?"_ansi, "", mbYesNo), mrNo);
    EXPECT_EQ(MessageDlg("Drugi"_ansi, "", mbYesNo), mrYes);  // nothing queued: first button
    EXPECT_EQ(InputBox("Kontrola", "Nazwisko", "x"), "Kowalski");
    EXPECT_EQ(InputBox("Kontrola", "Nazwisko", "x"), "x");
    // With nothing queued, the file dialog returns no value.
    EXPECT_FALSE(Prompt().OpenFileName({}).has_value());
    ASSERT_EQ(p.Messages().size(), 2u);
    EXPECT_EQ(p.Messages()[0], "Kontynuować?"_ansi);
    // History keeps all five prompts, while Messages keeps only the two message dialogs.
    EXPECT_EQ(p.History().size(), 5u);
}

TEST(SettingsTest, ValuesPersistUnderTheKeysLastComponent) {
    TSettings w("SOFTWARE\\Maker\\AvrIsp");
    w.WriteInteger("RSTimeOut", 1500);
    w.WriteString("Name", "Zażółć"_ansi);
    // The writer names a full key path and the reader only its last component, yet both reach the
    // same values. A missing name gives the default 7.
    TSettings r("AvrIsp");
    EXPECT_TRUE(r.ValueExists("RSTimeOut"));
    EXPECT_EQ(r.ReadInteger("RSTimeOut", 0), 1500);
    EXPECT_EQ(r.ReadString("Name", ""), "Zażółć"_ansi);
    EXPECT_EQ(r.ReadInteger("Missing", 7), 7);
}

TEST(PortNameTest, ComNamesMapThroughEnvironmentPortsFileOrDefault) {
    QFile ports(ConfigDir().ToQString() + "/ports");
    ASSERT_TRUE(ports.open(QIODevice::WriteOnly));
    // Either '=' or blanks may stand between name and path, blanks around both are taken, and #
    // starts a comment line.
    ports.write("# station ports\nCOM2=/dev/ttyUSB0\nCOM4 /dev/ttyACM1\n  COM5 =  /dev/ttyUSB5 \nCOM7\t=/dev/ttyACM7\n");
    ports.close();
    setenv("LUMORA_COM6", "/tmp/sim-port", 1);
    const struct { const char* name; const char* path; } cases[] = {
        {"COM1", "/dev/ttyS0"},    {"com3", "/dev/ttyS2"},        {"Com2", "/dev/ttyUSB0"},        {"COM4", "/dev/ttyACM1"},
        {"COM5", "/dev/ttyUSB5"},  {"COM7", "/dev/ttyACM7"},      {"COM6", "/tmp/sim-port"},       {"\\\\.\\COM6", "/tmp/sim-port"},
        {"/dev/ttyX9", "/dev/ttyX9"}, {"COM256", "/dev/ttyS255"}, {"ttyUSB3", "/dev/ttyUSB3"},
    };
    for (const auto& c : cases) EXPECT_EQ(ComPortPath(c.name), c.path) << c.name;
    unsetenv("LUMORA_COM6");
    QFile::remove(ports.fileName());
}

// A name that does not map cleanly opens nothing: before, the number overflowed to COM0 and
// the name "COM3X" opened COM3.
TEST(PortNameTest, NamesThatDoNotMapOpenNothing) {
    // A number of 0, over 256, with a leading zero or trailing text, a prefix, another device
    // kind, or blank text maps to "". Opening such a name fails with NoDevice and an error text
    // that holds the phrase checked for.
    for (const char* name : {"COM0", "COM257", "COM99999999999", "COM01", "COM3X", "MYCOM1", "\\\\.\\LPT1", "", "  "}) {
        EXPECT_EQ(ComPortPath(name), "") << name;
        TSerialDevice device;
        EXPECT_FALSE(device.OpenPort(name)) << name;
        EXPECT_EQ(device.LastOpenFailure(), TSerialDevice::OpenFailure::NoDevice) << name;
        EXPECT_NE(device.ErrorText().Pos("nie wskazuje"_ansi), 0) << name;
    }
}

}  // namespace
