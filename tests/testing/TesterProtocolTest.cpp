// The tester protocol: every command line as built by name, and every command driven through a
// line port against the simulated tester box.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "core/DeviceHost.h"
#include "core/Pty.h"
#include "platform/Application.h"
#include "serial/LineCom.h"
#include "tester/TesterModel.h"
#include "testing/TesterProtocol.h"

using namespace lumora;
using namespace lumora::sim;

namespace {

TEST(TesterProtocolTest, CommandsAreSpelledAsTheBoxExpects) {
    namespace t = tester;
    const struct { AnsiString built; const char* line; } cases[] = {
        {t::Route(3), "#R3"},           {t::Route(12), "#R9"},          {t::Route(-1), "#R0"},
        {t::Release(), "#R0"},          {t::DigitalQuery(), "#C?"},     {t::DigitalSet(true), "#C1"},
        {t::DigitalSet(false), "#C0"},  {t::PulseQuery(), "#P?"},       {t::PulseSet(12), "#PC"},
        {t::PulseSet(0), "#P0"},        {t::PulseSet(99), "#PF"},       {t::AnalogSet(2), "#A2"},
        {t::AnalogSet(3), "#A2"},       {t::VoltageSet(5), "#V5"},      {t::VoltageSet(-2), "#V0"},
        {t::ModuleSet(10, 1, 5), "#MA15"}, {t::ModuleSet(15, 0, 8), "#MF08"}, {t::Bus(0), "#B0"},
        {t::Bus(1), "#B1"},             {t::Bus(2), "#BZ"},             {t::Bus(7), "#BZ"},
        {t::Generator(1, 200), "#G1C8"}, {t::Generator(4, 0), "#G400"}, {t::Generator(2, 300), "#G2FF"},
        {t::Load(2, 10), "#I20A"},      {t::Supply(255), "#U1FF"},      {t::Supply(-5), "#U100"},
        {t::Power(0, 1), "#Z01"},       {t::Power(2, 0), "#Z20"},       {t::Power(9, 5), "#Z71"},
        {t::QBus("X"), "#QX"},          {t::QBusQuery(), "#Q?"},        {t::QBusReset(), "#QR0"},
        {t::QBusRadioMute(true), "#QAR1"}, {t::QBusSpeaker(false), "#QAS0"}, {t::QBusMicrophone(true), "#QAM1"},
        {t::QBusSpeakerLevel(-10), "#QAL-0A"}, {t::QBusSpeakerLevel(0), "#QAL+00"}, {t::QBusMicrophoneLevel(99), "#QAB+63"},
        {t::QBusMicrophoneLevel(-150), "#QAB-63"}, {t::QBusAudioFlags(0xF0), "#QANF0"}, {t::QBusBeep(7), "#QB07"},
        {t::QBusCradleID(200), "#QIC8"}, {t::QBusBoxID(), "#QNR?"},    {t::QBusSoftVersion(), "#QSV?"},
        {t::QBusDriverVersion(), "#QDV?"}, {t::DialStart(), "#DS"},    {t::DialQuery(), "#DD?"},
        {t::DialEnd(), "#DE"},          {t::Lock(), "#L1"},             {t::Unlock(), "#UNLOCK_TESTER"},
        {t::Reset(), "*RST"},           {t::Temperature(), "#TEMP?"},   {t::Version(), "#WER?"},
        {t::Identify(), "*IDN?"},
    };
    for (const auto& k : cases) EXPECT_EQ(k.built, k.line);
    EXPECT_TRUE(t::Accepted("xx#ROKyy", t::RouteOK));
    EXPECT_FALSE(t::Accepted("#RO", t::RouteOK));
    EXPECT_FALSE(t::Accepted("", t::ResetDone));
}

// The simulated tester on a pseudo-terminal, hosted on the test's event loop.
class TesterBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        pty.MapToCom(5);
        model.Attach(3, &meter);
        port.SetTimeOut(300);
        ASSERT_EQ(port.Open("COM5"), 1);
    }
    AnsiString Ask(const AnsiString& line) { return tester::Ask(&port, line); }

    TPty pty;
    TTesterModel model;
    TIdnInstrument meter{"SIMTRON,M45,123456,1.7", true};
    TDeviceHost host{model, pty};
    TLineCom port;
};

TEST_F(TesterBoxTest, EveryCommandOfTheTableIsAnsweredAsStated) {
    namespace t = tester;
    TTesterState& s = model.State();
    TQBusState& q = model.QBus().State();
    q.FixedDial = "0123456";
    s.DigitalIn = 1;
    s.PulsesIn = 12;
    using Check = std::function<bool()>;
    const struct {
        AnsiString line;
        const char* reply;  // the exact reply, or the acknowledgement it must contain
        Check state;
    } cases[] = {
        {t::Route(3), t::RouteOK, [&] { return s.Channel == 3; }},
        {t::Release(), t::RouteOK, [&] { return s.Channel == 0; }},
        {t::Route(4), t::RouteOK, [&] { return s.Channel == 4; }},
        {t::Route(0), t::RouteOK, [&] { return s.Channel == 0; }},
        {t::DigitalQuery(), "1", nullptr},
        {t::DigitalSet(true), t::DigitalOK, [&] { return s.DigitalOut == 1; }},
        {t::DigitalSet(false), t::DigitalOK, [&] { return s.DigitalOut == 0; }},
        {t::PulseQuery(), "12", nullptr},
        {t::PulseSet(12), t::PulseOK, [&] { return s.PulseOut == 12; }},
        {t::AnalogSet(2), t::AnalogOK, [&] { return s.Analog == 2; }},
        {t::VoltageSet(5), t::VoltageOK, [&] { return s.Voltage == 5; }},
        {t::ModuleSet(10, 1, 5), t::ModuleOK, [&] { return s.Module == 10 && s.Pin1 == 1 && s.Pin2 == 5; }},
        {t::Bus(2), t::BusOK, [&] { return s.Bus == 'Z'; }},
        {t::Bus(1), t::BusOK, [&] { return s.Bus == '1'; }},
        {t::Generator(1, 200), t::GeneratorOK, [&] { return s.Generator[1] == 200; }},
        {t::Load(2, 10), t::LoadOK, [&] { return s.Load[2] == 10; }},
        {t::Supply(255), t::SupplyOK, [&] { return s.Supply == 255; }},
        {t::Power(0, 1), t::PowerOK, [&] { return s.Power[0] == 1; }},
        {t::Power(7, 1), t::PowerOK, [&] { return s.Power[7] == 1; }},
        {t::QBusQuery(), "1", nullptr},
        {t::QBusReset(), t::QBusOK, [&] { return q.Resets == 1; }},
        {t::QBusRadioMute(true), t::QBusOK, [&] { return q.RadioMute == 1; }},
        {t::QBusSpeaker(true), t::QBusOK, [&] { return q.Speaker == 1; }},
        {t::QBusMicrophone(true), t::QBusOK, [&] { return q.Microphone == 1; }},
        {t::QBusSpeakerLevel(-10), t::QBusOK, [&] { return q.SpeakerLevel == -10; }},
        {t::QBusMicrophoneLevel(99), t::QBusOK, [&] { return q.MicrophoneLevel == 99; }},
        {t::QBusAudioFlags(0xF0), t::QBusOK, [&] { return q.AudioFlags == 0xF0; }},
        {t::QBusBeep(7), t::QBusOK, [&] { return q.Beep == 7; }},
        {t::QBusCradleID(200), t::QBusOK, [&] { return q.CradleID == 200; }},
        {t::QBusBoxID(), "17", nullptr},
        {t::QBusSoftVersion(), "QB-1.07", nullptr},
        {t::QBusDriverVersion(), "3", nullptr},
        {t::DialQuery(), "#", nullptr},  // no capture running: only the terminator
        {t::DialStart(), t::DialOK, [&] { return s.Capturing; }},
        {t::DialQuery(), "0123456#", nullptr},
        {t::DialEnd(), "#DOK", [&] { return !s.Capturing; }},
        {t::Temperature(), "T1 24.5 C", nullptr},
        {t::Version(), "TESTER-SIM 2.3", nullptr},
        {t::Identify(), "LUMORA,TESTER-SIM,0001,2.3", nullptr},
        {t::Reset(), "End Reset", [&] { return s.Power[0] == 0 && s.Generator[1] == 0 && s.DigitalIn == 1; }},
    };
    for (const auto& k : cases) {
        const AnsiString reply = Ask(k.line);
        if (std::string(k.reply).rfind("#", 0) == 0 && std::string(k.reply).size() == 4 && k.line != t::DialEnd()) {
            EXPECT_TRUE(t::Accepted(reply, k.reply)) << k.line.str() << " -> " << reply.str();
        } else {
            EXPECT_EQ(reply, k.reply) << k.line.str();
        }
        if (k.state) {
            EXPECT_TRUE(k.state()) << k.line.str();
        }
        EXPECT_EQ(port.GetLineToRead(), k.line == t::Temperature() ? 2 : (k.line == t::Version() ? 3 : 0)) << k.line.str();
    }
    // The multi-line replies, read as the service step reads them.
    EXPECT_EQ(tester::AskLines(&port, t::Temperature(), t::TemperatureLines), "T1 24.5 C\r\nT2 25.0 C\r\nT3 23.8 C");
    EXPECT_EQ(tester::AskLines(&port, t::Version(), t::VersionLines), "TESTER-SIM 2.3\r\nBOOT 1.1\r\nQBUS 1.07\r\n2026-01-15");
    // Lock and unlock: any non-empty reply.
    EXPECT_FALSE(Ask(t::Lock()).IsEmpty());
    EXPECT_TRUE(s.Locked);
    EXPECT_FALSE(Ask(t::Unlock()).IsEmpty());
    EXPECT_FALSE(s.Locked);
    EXPECT_EQ(Ask(t::DigitalQuery()), "1");
    // What the box does not know.
    EXPECT_EQ(Ask("#X"), "#ERR");
    EXPECT_EQ(Ask("#C7"), "#ERR");
    EXPECT_EQ(Ask("#QAL+64"), "#QERR");  // a level beyond 99
}

TEST_F(TesterBoxTest, ASelectedChannelReachesItsInstrument) {
    TIdnInstrument plain{"MAKER,MODEL,SN1,FW2", false};
    model.Attach(5, &plain);
    EXPECT_TRUE(tester::Accepted(Ask(tester::Route(3)), tester::RouteOK));
    EXPECT_EQ(Ask("*IDN?"), "SIMTRON,M45,123456,1.7");
    EXPECT_EQ(port.ReadLine(), "=>");  // the prompt after the answer
    EXPECT_EQ(Ask("FUNC1?"), "?>");
    // The tester's own commands still reach the tester.
    EXPECT_EQ(Ask(tester::DigitalQuery()), "0");
    EXPECT_TRUE(tester::Accepted(Ask(tester::Route(5)), tester::RouteOK));
    EXPECT_EQ(Ask("*IDN?"), "MAKER,MODEL,SN1,FW2");
    EXPECT_EQ(port.GetLineToRead(), 0);
    EXPECT_EQ(Ask("*RST"), "");  // the instrument's business: it says nothing
    // A channel with nothing on it is silent.
    Ask(tester::Route(7));
    EXPECT_EQ(Ask("*IDN?"), "");
    EXPECT_TRUE(tester::Accepted(Ask(tester::Release()), tester::RouteOK));
    EXPECT_EQ(Ask("*IDN?"), "LUMORA,TESTER-SIM,0001,2.3");
    EXPECT_EQ(meter.Heard(), (std::vector<std::string>{"*IDN?", "FUNC1?"}));
    EXPECT_EQ(plain.Heard(), (std::vector<std::string>{"*IDN?", "*RST"}));
}

TEST_F(TesterBoxTest, FaultsPerCommand) {
    const struct {
        TFaultKind kind;
        bool answered;      // a line comes within the port's time-out
        const char* reply;  // when answered and exact
    } cases[] = {
        {TFaultKind::NoReply, false, ""},
        {TFaultKind::WrongReply, true, "#ERR"},
        {TFaultKind::LateReply, false, ""},
        {TFaultKind::Garbage, true, nullptr},
        {TFaultKind::CutLine, false, ""},
    };
    for (const auto& k : cases) {
        model.SetFault("#G", TFault{k.kind, 500, 1});
        const AnsiString reply = Ask(tester::Generator(1, 200));
        EXPECT_FALSE(tester::Accepted(reply, tester::GeneratorOK)) << static_cast<int>(k.kind);
        EXPECT_EQ(!reply.IsEmpty(), k.answered) << static_cast<int>(k.kind);
        if (k.reply && k.answered) {
            EXPECT_EQ(reply, k.reply);
        }
        if (k.kind == TFaultKind::CutLine) {
            EXPECT_EQ(port.ReceiveBuffer(), "#G");
        }
        if (k.kind == TFaultKind::LateReply) {
            EXPECT_EQ(port.ReadLine(), "#GOK");  // it comes after all
        }
        // The fault was for one reply: the next is sound, and other commands never were spoiled.
        EXPECT_TRUE(tester::Accepted(Ask(tester::Generator(1, 100)), tester::GeneratorOK)) << static_cast<int>(k.kind);
        EXPECT_EQ(model.State().Generator[1], 100);
    }
    // A fault for every reply of one command leaves the others alone; the release is retried.
    model.SetFault("#R0", TFault{TFaultKind::WrongReply, 0, 0});
    EXPECT_EQ(Ask(tester::Release()), "#ERR");
    EXPECT_EQ(Ask(tester::Release()), "#ERR");
    EXPECT_EQ(Ask(tester::DigitalQuery()), "0");
    model.ClearFaults();
    EXPECT_EQ(Ask(tester::Release()), "#ROK");
}

TEST_F(TesterBoxTest, ASwitchedOffBoxHearsAndAnswersNothing) {
    EXPECT_EQ(Ask(tester::Route(3)), "#ROK");
    model.State().Silent = true;
    const auto t0 = TickCount64();
    EXPECT_EQ(Ask("*IDN?"), "");  // the instrument behind it is off too
    EXPECT_GE(TickCount64() - t0, port.TimeOut());
    for (const AnsiString& line : {tester::Release(), tester::DigitalSet(true), tester::Reset()}) EXPECT_EQ(Ask(line), "") << line.str();
    EXPECT_EQ(port.GetLineToRead(), 0);
    EXPECT_EQ(port.ReceiveBuffer(), "");
    // Nothing it was sent took effect, and a line half sent when it went off is lost.
    port.Write("#C");
    WaitFor(20);
    model.State().Silent = false;
    EXPECT_EQ(model.State().Channel, 3);
    EXPECT_EQ(model.State().DigitalOut, 0);
    EXPECT_TRUE(meter.Heard().empty());
    EXPECT_EQ(Ask("1"), "?>");  // "#C" was dropped: "1" alone goes to the instrument
    EXPECT_EQ(port.ReadLine(), "");
    EXPECT_EQ(Ask(tester::Release()), "#ROK");
    EXPECT_EQ(Ask(tester::DigitalQuery()), "0");
}

TEST_F(TesterBoxTest, InstrumentFaultsOnARoutedChannel) {
    // The meter on channel 3 answers "*IDN?" with its identity and a "=>" prompt line.
    const struct {
        const char* name;
        TFaultKind kind;
        std::vector<std::string> lines;  // what ReadLine gives within the port's time-out
        std::string pending;             // bytes left without a line end
        std::vector<std::string> after;  // lines that come later (a late reply)
    } cases[] = {
        {"silent", TFaultKind::NoReply, {""}, "", {}},
        {"late", TFaultKind::LateReply, {""}, "", {"SIMTRON,M45,123456,1.7", "=>"}},
        {"wrong", TFaultKind::WrongReply, {"#ERR", ""}, "", {}},
        {"unknown prompt", TFaultKind::UnknownPrompt, {"?>", ""}, "", {}},
        {"error prompt", TFaultKind::ErrorPrompt, {"!>", ""}, "", {}},
        {"cut identity", TFaultKind::ShortReply, {"SIMTRON,M45", "=>", ""}, "", {}},
        {"cut line", TFaultKind::CutLine, {""}, "SIMTRON,M45", {}},
    };
    ASSERT_EQ(Ask(tester::Route(3)), "#ROK");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        port.ClearBuffors();
        model.SetInstrumentFault(3, TFault{k.kind, 500, 1});
        EXPECT_EQ(Ask("*IDN?").str(), k.lines[0]);
        for (std::size_t i = 1; i < k.lines.size(); ++i) EXPECT_EQ(port.ReadLine().str(), k.lines[i]);
        EXPECT_EQ(port.ReceiveBuffer(), k.pending);
        for (const std::string& line : k.after) EXPECT_EQ(port.ReadLine().str(), line);
        // One reply was spoiled: the next is sound.
        port.ClearBuffors();
        EXPECT_EQ(Ask("*IDN?"), "SIMTRON,M45,123456,1.7");
        EXPECT_EQ(port.ReadLine(), "=>");
    }
    // Noise instead of the identity: a line, but not the identity.
    model.SetInstrumentFault(3, TFault{TFaultKind::Garbage, 0, 1});
    const AnsiString noise = Ask("*IDN?");
    EXPECT_EQ(noise.Length(), 8);
    EXPECT_EQ(port.ReadLine(), "");
}

TEST_F(TesterBoxTest, InstrumentFaultsCountRepliesOfTheirChannelOnly) {
    TIdnInstrument plain{"MAKER,MODEL,SN1,FW2", false};
    model.Attach(5, &plain);
    model.SetInstrumentFault(3, TFault{TFaultKind::NoReply, 0, 2});
    model.SetInstrumentFault(5, TFault{TFaultKind::WrongReply, 0, 1});
    model.SetFault("#R0", TFault{TFaultKind::NoReply, 0, 1});
    // The tester's own commands on a routed channel are not the instrument's to spoil.
    EXPECT_EQ(Ask(tester::Route(5)), "#ROK");
    EXPECT_EQ(Ask(tester::DigitalQuery()), "0");
    // A line the instrument does not answer spoils nothing, so the count is still whole.
    EXPECT_EQ(Ask("FUNC?"), "");
    EXPECT_EQ(Ask("*IDN?"), "#ERR");
    EXPECT_EQ(Ask("*IDN?"), "MAKER,MODEL,SN1,FW2");
    EXPECT_EQ(Ask(tester::Route(3)), "#ROK");
    EXPECT_EQ(Ask("*IDN?"), "");
    EXPECT_EQ(Ask("*IDN?"), "");
    EXPECT_EQ(Ask("*IDN?"), "SIMTRON,M45,123456,1.7");
    EXPECT_EQ(port.ReadLine(), "=>");
    // A count of 0 spoils every reply until the faults are cleared.
    model.SetInstrumentFault(3, TFault{TFaultKind::ErrorPrompt, 0, 0});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Ask("*IDN?"), "!>");
    EXPECT_EQ(Ask(tester::Release()), "");  // the command fault still holds
    model.ClearFaults();
    EXPECT_EQ(Ask(tester::Route(3)), "#ROK");
    EXPECT_EQ(Ask("*IDN?"), "SIMTRON,M45,123456,1.7");
    EXPECT_EQ(port.ReadLine(), "=>");
    EXPECT_EQ(Ask(tester::Release()), "#ROK");
    EXPECT_EQ(meter.Heard().size(), 7u);
}

TEST_F(TesterBoxTest, APacedLineTakesItsLineTimeAndLittleMore) {
    // Command and reply each way at 10 bits a character. The box answers at the command's CR
    // (its LF may still be on the way while the reply sets off): 6 characters of "*IDN?" CR LF,
    // then the reply's 50 with its CR LF.
    model.State().Identity = std::string(48, 'I');
    const struct { int baud; bool paced; } cases[] = {{9600, true}, {38400, true}, {9600, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.baud) + (k.paced ? " paced" : " unpaced"));
        model.State().Baud = k.baud;
        port.SetFBaudRate(k.baud);
        host.SetPaced(k.paced);
        const double floorMs = k.paced ? 56 * 10 * 1000.0 / k.baud : 0;
        std::vector<double> took;
        for (int i = 0; i < 7; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            ASSERT_EQ(Ask("*IDN?").Length(), 48);
            took.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(took.begin(), took.end());
        EXPECT_GE(took.front(), floorMs);  // no byte comes before the line could carry it
        // and pacing adds next to nothing of its own (the best run: a loaded machine can delay any
        // one of them; bench/pacing_bench has the figures).
        EXPECT_LT(took.front(), floorMs + 5.0);
        EXPECT_LT(took[3], floorMs + 25.0);
    }
}

// A stand-in programmer that answers each byte with its complement.
class EchoProgrammer : public TDeviceModel {
public:
    TOutputs OnBytes(std::string_view data) override {
        heard += data;
        std::string out(data);
        for (char& c : out) c = static_cast<char>(~c);
        return {TOutput{0, out}};
    }
    void OnLineSpeed(int baud) override { speeds.push_back(baud); }
    std::string heard;
    std::vector<int> speeds;
};

TEST_F(TesterBoxTest, LockHandsTheLineToTheProgrammerUntilUnlock) {
    // Paced, the bytes sent at 9600 baud still reach the box as such after the switch to 38400.
    for (bool paced : {false, true}) {
        SCOPED_TRACE(paced ? "paced" : "unpaced");
        host.SetPaced(paced);
        EchoProgrammer programmer;
        model.AttachProgrammer(&programmer);
        EXPECT_EQ(Ask(tester::Lock()), "#LOK");
        port.SetFBaudRate(38400);
        port.SetCharMode(true);
        const char probe[] = {'\x1b', 'S', '\x00'};
        EXPECT_TRUE(port.WriteChar(probe, 3));
        char back[3] = {};
        EXPECT_EQ(port.ReadChar(back, 3, true), 3);
        EXPECT_EQ(std::string(back, 3), std::string("\xe4\xac\xff", 3));
        EXPECT_EQ(port.WriteLine("#C?"), 1);  // the tester is not listening now
        EXPECT_EQ(port.Read(5, true), std::string("\xdc\xbc\xc0\xf2\xf5", 5));
        port.SetFBaudRate(9600);
        port.SetCharMode(false);
        // Paced, the release reaches the box a byte at a time, and the programmer hears (and
        // answers) what came of it before the box could know it for the release.
        const AnsiString unlocked = Ask(tester::Unlock());
        EXPECT_EQ(paced ? unlocked.SubString(unlocked.Length() - 8, 9) : unlocked, "#UNLOCKED");
        EXPECT_EQ(paced ? programmer.heard.substr(0, 8) : programmer.heard, std::string("\x1bS\x00#C?\r\n", 8));
        EXPECT_EQ(Ask(tester::DigitalQuery()), "0");
        EXPECT_NE(std::find(programmer.speeds.begin(), programmer.speeds.end(), 38400), programmer.speeds.end());
    }
}

TEST_F(TesterBoxTest, LinesAtAnotherSpeedAreNoiseToTheBox) {
    port.SetFBaudRate(19200);
    EXPECT_EQ(Ask(tester::DigitalQuery()), "");
    port.SetFBaudRate(9600);
    EXPECT_EQ(Ask(tester::DigitalQuery()), "0");
}

TEST_F(TesterBoxTest, AnAbsentQBusDeviceAcceptsNothing) {
    model.QBus().State().Present = false;
    EXPECT_EQ(Ask(tester::QBusQuery()), "0");
    EXPECT_FALSE(tester::Accepted(Ask(tester::QBusBeep(1)), tester::QBusOK));
    EXPECT_FALSE(tester::Accepted(Ask(tester::QBusReset()), tester::QBusOK));
}

// The host keeps the order of outputs and their delays.
class ScriptedModel : public TDeviceModel {
public:
    TOutputs OnBytes(std::string_view) override { return {TOutput{60, "late\r\n"}, TOutput{0, "next\r\n"}}; }
    int TickMs() const override { return 50; }
    TOutputs OnTick() override { return {TOutput{0, "tick\r\n"}}; }
};

TEST(DeviceHostTest, OutputsKeepTheirOrderAndDelays) {
    TPty pty;
    pty.MapToCom(6);
    ScriptedModel model;
    TDeviceHost host(model, pty);
    TLineCom port;
    port.SetTimeOut(500);
    ASSERT_EQ(port.Open("COM6"), 1);
    // The ticks (every 50 ms) are taken in the background, with nobody reading.
    WaitFor(1000, true, -1, [&] { return port.GetLineToRead() >= 2; });
    EXPECT_GE(port.GetLineToRead(), 2);
    port.ClearBuffors();
    port.WriteLine("go");
    std::vector<std::string> got;
    const auto t0 = TickCount64();
    while (got.size() < 4 && TickCount64() - t0 < 400) {
        const AnsiString l = port.ReadLine();
        if (!l.IsEmpty()) got.push_back(l.str());
    }
    // "late" comes no earlier than 60 ms, "next" right behind it; ticks in between keep going.
    const auto late = std::find(got.begin(), got.end(), "late");
    ASSERT_NE(late, got.end());
    ASSERT_NE(late + 1, got.end());
    EXPECT_EQ(*(late + 1), "next");
    EXPECT_NE(host.Received().find("go\r\n"), std::string::npos);
    EXPECT_EQ(host.LineSpeed(), 9600);
}

}  // namespace

namespace {

// The device logic alone, fed the way a line delivers bytes: in arbitrary pieces.
std::string Replies(const TOutputs& outputs) {
    std::string all;
    for (const TOutput& o : outputs) all += o.Bytes;
    return all;
}

TEST(TesterModelTest, LinesMayArriveInAnyPieces) {
    TTesterModel model;
    model.OnLineSpeed(9600);
    EXPECT_EQ(Replies(model.OnBytes("#C")), "");
    EXPECT_EQ(Replies(model.OnBytes("?\r")), "0\r\n");
    EXPECT_EQ(Replies(model.OnBytes("\n#P?\r\n#Z01\r\n")), "0\r\n#ZOK\r\n");
    EXPECT_EQ(Replies(model.OnBytes("#B1\n#BZ\r")), "#BOK\r\n#BOK\r\n");
    EXPECT_EQ(model.State().Bus, 'Z');
    EXPECT_EQ(model.Lines(), (std::vector<std::string>{"#C?", "#P?", "#Z01", "#B1", "#BZ"}));
}

TEST(TesterModelTest, TheReleaseMayBeSplitAcrossReads) {
    TTesterModel model;
    EchoProgrammer programmer;
    model.AttachProgrammer(&programmer);
    EXPECT_EQ(Replies(model.OnBytes("#L1\r\nAB")), "#LOK\r\n" + std::string("\xbe\xbd", 2));
    model.OnBytes("#UNLOCK_TE");
    EXPECT_TRUE(model.State().Locked);
    EXPECT_EQ(Replies(model.OnBytes("STER\r\n#C?\r\n")), "#UNLOCKED\r\n0\r\n");
    EXPECT_FALSE(model.State().Locked);
    EXPECT_EQ(programmer.heard.substr(0, 2), "AB");
    // The LF of "#L1" CR LF arriving in a read of its own is still the box's, not the programmer's.
    EchoProgrammer second;
    model.AttachProgrammer(&second);
    EXPECT_EQ(Replies(model.OnBytes("#L1\r")), "#LOK\r\n");
    model.OnBytes("\n");
    model.OnBytes("\nX");
    EXPECT_EQ(second.heard, "\nX");
    // Without a programmer the locked line is simply not the tester's.
    TTesterModel alone;
    EXPECT_EQ(Replies(alone.OnBytes("#L1\r\n#C?\r\n")), "#LOK\r\n");
    EXPECT_EQ(Replies(alone.OnBytes("#UNLOCK_TESTER\r\n")), "#UNLOCKED\r\n");
}

TEST(TesterModelTest, RepliesWaitTheirDelays) {
    TTesterModel model;
    model.State().ReplyDelayMs = 7;
    model.State().ResetMs = 40;
    TOutputs out = model.OnBytes("#C?\r\n");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].DelayMs, 7);
    out = model.OnBytes("*RST\r\n");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].DelayMs, 47);
    EXPECT_EQ(model.State().ReplyDelayMs, 7);  // the simulation's own settings survive a reset
    model.SetFault("#WER?", TFault{TFaultKind::LateReply, 900, 0});
    out = model.OnBytes("#WER?\r\n");
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].DelayMs, 907);
    EXPECT_EQ(out[3].DelayMs, 0);
}

}  // namespace
