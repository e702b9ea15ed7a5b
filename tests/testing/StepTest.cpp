// The step base: the standard exchange against the simulated tester, its failure paths and debug
// entries, the chain, keys, records, the report entry and the edit dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>
#include <unistd.h>
#include <sys/wait.h>

#include "StepFixture.h"
#include "TestSupport.h"
#include "database/Common.h"
#include "database/DBTestMeasurement.h"
#include "database/DBTestTemplateMeasurement.h"
#include "inifile/Inifilesa.h"
#include "platform/Forms.h"
#include "platform/Palette.h"
#include "testing/TesterProtocol.h"
#include "util/Unitid.h"

using namespace lumora;
using namespace lumora::test;

namespace {

// ---- the standard exchange -----------------------------------------------------------------

using StepTest = TesterFixture;

// Every case asks "#C?" once in its own exchange, and the fixture's meter answers "*IDN?" on
// channel 3. With channel 0 there is no "#R" selection and no release. With channel 3, "#R3" comes
// first and "#R0" comes last. The commands go out between the selection and the step's own query.
TEST_F(StepTest, ExchangeSendsExactlyTheLinesOfEachVariant) {
    // Each variant runs a step whose own exchange asks "#C?" once.
    const struct {
        const char* name;
        int channel;
        const char* cmd1;
        const char* cmd3;
        TExchange how;
        std::string sent;
        // For "channel 3, two commands", the first 100 is the default Opoznienie1 of Komenda1 and
        // the second is the Opoznienie3 set below. The closing 0 is the default Wait. When only
        // Komenda1 is sent, the list shrinks to {100, 0}.
        std::vector<int> delays;  // the commands' delays, then Wait
    } cases[] = {
        {"no channel, no commands", 0, "", "", {}, "#C?|*IDN?|", {0}},
        {"channel 3, two commands", 3, "#B1", "#P5", {}, "#R3|#B1|#P5|#C?|*IDN?|#R0|", {100, 100, 0}},
        {"commands not awaited", 3, "#B1", "", TExchange{true, false, true, 2, true, {}}, "#R3|#B1|#C?|*IDN?|#R0|",
         {100, 0}},
        {"no selection", 3, "", "", TExchange{false, true, true, 0, false, {}}, "#C?|*IDN?|", {0}},
        {"no identification", 3, "", "", TExchange{true, true, false, 3, true, {}}, "#R3|#C?|#R0|", {0}},
    };
    // The fixture is shared across iterations, so the tester keeps everything it received and only
    // the tail added by each case is compared.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TProbe step;
        step.SetRSNumer(k.channel);
        step.SetKomenda1(k.cmd1);
        step.SetKomenda3(k.cmd3);
        step.SetOpoznienie3(100);
        step.How = k.how;
        std::string reply;
        // The lambda captures `reply` by reference so the answer to the step's own query can be
        // checked after Read returns.
        step.Own = [&](TTest&, TLineCom* p) {
            reply = step.AskLine(p, tester::DigitalQuery()).str();
            return true;
        };
        // Sent() returns every line received since SetUp. Taking its length first keeps earlier
        // cases' lines out of the comparison.
        const std::size_t before = Sent().size();
        EXPECT_TRUE(step.Read(&port));
        EXPECT_TRUE(step.Result());
        EXPECT_EQ(Sent().substr(before), k.sent);
        EXPECT_EQ(reply, "0");  // the step's own reply, never a command's late acknowledgement
        EXPECT_EQ(step.Delays, k.delays);
        // Whether the step released its channel or never selected one, the tester ends each case
        // on channel 0. Otherwise the next case would start with a stale selection.
        EXPECT_EQ(model.State().Channel, 0);
    }
}

// The fixture attaches the meter to channel 3. Its comma-joined answer reappears in FID with a
// space after each comma.
TEST_F(StepTest, IdentificationComesFromTheInstrumentOnTheChannel) {
    TProbe step;
    step.SetRSNumer(3);
    ASSERT_TRUE(step.Read(&port));
    EXPECT_EQ(step.Identification()->FID(), "SIMTRON, M45, 123456, 1.7");
    // A new run starts from an empty identity: a silent instrument leaves it empty.
    TProbe other;
    other.SetRSNumer(5);  // nobody on channel 5
    // The name is preset so that the empty result proves Read resets the identity rather than just
    // leaving it unset.
    other.Identification()->SetNazwa("stale");
    ASSERT_TRUE(other.Read(&port));
    EXPECT_EQ(other.Identification()->Nazwa(), "");
}

// Each case arms a fresh WrongReply fault on "#R0". For {1, 2}, the first release is answered
// wrongly and the second succeeds, so two "#R0" lines are sent and the step passes. For {0, 2},
// every reply is wrong, both attempts are used up and the step fails.
TEST_F(StepTest, ReleaseIsRetriedThenFailsWithBladRok) {
    const struct {
        int spoiled;   // wrong "#R0" replies (0: every one)
        int attempts;
        bool passes;
        int releases;  // "#R0" lines sent
    } cases[] = {{1, 2, true, 2}, {0, 2, false, 2}, {2, 3, true, 3}, {0, 3, false, 3}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.spoiled << " spoiled, " << k.attempts << " attempts");
        // This overwrites any fault from the previous case. ClearFaults at the end of the loop
        // also resets its count of spoiled replies.
        model.SetFault("#R0", sim::TFault{sim::TFaultKind::WrongReply, 0, k.spoiled});
        TProbe step;
        step.SetDebug(true);
        step.SetRSNumer(3);
        step.SetWait(250);
        step.How.ReleaseAttempts = k.attempts;
        const std::size_t before = Sent().size();
        EXPECT_EQ(step.Read(&port), k.passes);
        EXPECT_EQ(step.Result(), k.passes);
        const std::string sent = Sent().substr(before);
        int releases = 0;
        // The loop counts non-overlapping "#R0|" occurrences by moving past each match, which is
        // its four characters.
        for (std::size_t at = 0; (at = sent.find("#R0|", at)) != std::string::npos; at += 4) ++releases;
        EXPECT_EQ(releases, k.releases);
        // The final wait only follows a completed exchange.
        EXPECT_EQ(!step.Delays.empty() && step.Delays.back() == 250, k.passes);
        EXPECT_EQ(DebugLog().find("Blad ROK") != std::string::npos, !k.passes);
        model.ClearFaults();
        // The log is removed so the next case's "Blad ROK" check sees only its own entries.
        QFile::remove(logDir.path() + "/Debug.log");
    }
}

// The own exchange reads the tester's "0", records it as a debug entry and reports failure.
TEST_F(StepTest, AFailedOwnExchangeReleasesTheChannelOnceAndLogsItsEntry) {
    TProbe step;
    step.SetDebug(true);
    step.SetRSNumer(3);
    step.Own = [&](TTest&, TLineCom* p) {
        const AnsiString r = step.AskLine(p, tester::DigitalQuery());
        step.Note("Blad C?", r);
        return false;
    };
    EXPECT_FALSE(step.Read(&port));
    EXPECT_FALSE(step.Result());
    // After the failed own exchange, no "*IDN?" follows. The channel is still released with
    // exactly one "#R0".
    EXPECT_EQ(Sent(), "#R3|#C?|#R0|");
    EXPECT_EQ(model.State().Channel, 0);
    // An entry is a 37-character separator, the step's type text, then "text - reply". With the
    // second pair empty, it ends with an empty line.
    EXPECT_EQ(DebugLog(), std::string(37, '=') + "\r\n" + TTest::Typ(TProbe::Code).str() + "\r\nBlad C? - 0\r\n\r\n");
}

// The thrown exception stops the exchange before "#C?" is sent, yet "#R4" is still followed by a
// release.
TEST_F(StepTest, ExceptionsAndAMissingPortEndInBladCatch) {
    TProbe step;
    step.SetDebug(true);
    step.SetRSNumer(4);
    // CatchTexts fills the reply and the error pair that the "Blad catch" entry prints as "Blad
    // catch - last" and "Nazwa bledu - x".
    step.How.CatchTexts = [](AnsiString& reply, AnsiString& e1, AnsiString& e2) {
        reply = "last";
        e1 = "Nazwa bledu";
        e2 = "x";
    };
    step.Own = [](TTest&, TLineCom*) -> bool { throw std::runtime_error("conversion"); };
    EXPECT_FALSE(step.Read(&port));
    EXPECT_FALSE(step.Result());
    EXPECT_EQ(Sent(), "#R4|#R0|");
    EXPECT_NE(DebugLog().find("Blad catch - last\r\nNazwa bledu - x\r\n"), std::string::npos);

    TProbe orphan;
    orphan.SetDebug(true);
    orphan.SetRSNumer(2);
    // Without a port, the probe fails instead of throwing, even though a channel is set.
    EXPECT_FALSE(orphan.Read(nullptr));
    EXPECT_FALSE(orphan.Result());
}

// The message box needs both a text and a caption. The first Read has text only and shows nothing.
TEST_F(StepTest, OperatorMessageGatesTheStep) {
    TProbe step;
    step.SetDebug(true);
    step.SetRSNumer(3);
    // The _ansi suffix builds an AnsiString from the UTF-8 literal, so the Polish letters compare
    // equal to what the prompt recorded.
    step.SetKomunikat("Podłącz wtyk"_ansi);
    // Without a caption there is no box.
    EXPECT_TRUE(step.Read(&port));
    EXPECT_TRUE(ScriptedPrompt().History().empty());

    step.SetTytulKomunikatu("Uwaga");
    ScriptedPrompt().QueueMessageAnswer(mrCancel);
    // Cancelling must stop the step before any line reaches the tester, so the received byte count
    // is taken here.
    const std::size_t before = host.Received().size();
    EXPECT_FALSE(step.Read(&port));
    ASSERT_EQ(ScriptedPrompt().History().size(), 1u);
    const auto& shown = ScriptedPrompt().History()[0];
    EXPECT_EQ(shown.text, "Podłącz wtyk"_ansi);
    EXPECT_EQ(shown.caption, "Uwaga");
    EXPECT_EQ(shown.flags, mbOKCancel | mbIconInformation | mbSystemModal);
    EXPECT_EQ(host.Received().size(), before);  // nothing sent
    // Debug is on, yet the cancelled step writes no log entry at all.
    EXPECT_FALSE(DebugLogExists());              // nothing logged

    // Answering Ok lets the same step run its exchange normally.
    ScriptedPrompt().QueueMessageAnswer(mrOk);
    EXPECT_TRUE(step.Read(&port));
}

// "#B1" is answered 150 ms late under a LateReply fault, while the port waits up to 300 ms.
// Whether the step awaits command replies or not, the own "#C?" must still read the tester's "0".
TEST_F(StepTest, ALateCommandReplyIsNeverTakenForTheStepsOwn) {
    for (bool await : {true, false}) {
        SCOPED_TRACE(await ? "awaited" : "not awaited");
        model.SetFault("#B", sim::TFault{sim::TFaultKind::LateReply, 150, 0});
        TProbe step;
        step.SetKomenda1("#B1");
        step.How.AwaitCommandReplies = await;
        AnsiString own;
        step.Own = [&](TTest&, TLineCom* p) {
            own = step.AskLine(p, tester::DigitalQuery());
            return true;
        };
        EXPECT_TRUE(step.Read(&port));
        EXPECT_EQ(own, "0");
        // Faults are cleared per iteration so the second pass arms a fresh late reply.
        model.ClearFaults();
    }
}

// ---- the debug log -------------------------------------------------------------------------

TEST_F(StepTest, DebugEntriesAreAppendedWholeAndOnlyWhenAsked) {
    // No debug flag is set yet, so Note writes nothing and no file is created.
    TProbe step;
    step.Note("Blad X", "r");
    EXPECT_FALSE(DebugLogExists());
    step.SetDebug(true);
    TTest base;
    base.SetDebug(true);
    // Entry format, traced: an empty reply leaves just "Blad catch", and empty e1/e2 leave an
    // empty second line. With all four given, the lines become "Tekst - odp" and "a - b".
    base.WriteDebug("Blad catch", "", "", "");
    base.WriteDebug("Tekst", "odp", "a", "b");
    const std::string sep(37, '=');
    EXPECT_EQ(DebugLog(), sep + "\r\nKomponent podstawowy (none) 100\r\nBlad catch\r\n\r\n" + sep +
                              "\r\nKomponent podstawowy (none) 100\r\nTekst - odp\r\na - b\r\n");

    // Two processes writing at once: every entry arrives whole.
    QFile::remove(logDir.path() + "/Debug.log");
    // The child writes its 300 entries and leaves with _exit. This skips the test framework's exit
    // handlers and buffered output it inherited from the parent.
    const pid_t child = fork();
    if (child == 0) {
        for (int i = 0; i < 300; ++i) base.WriteDebug("child", "", "", "");
        _exit(0);
    }
    for (int i = 0; i < 300; ++i) base.WriteDebug("parent", "", "", "");
    int status = 0;
    waitpid(child, &status, 0);
    const std::string log = DebugLog();
    const std::string entry = sep + "\r\nKomponent podstawowy (none) 100\r\n";
    int parents = 0, children = 0;
    // The parser walks the log entry by entry. Each entry must start with the separator and type
    // line, then be exactly "parent" (10 bytes with its line ends) or "child" (9 bytes). Any
    // interleaving of the two writers breaks a match.
    for (std::size_t at = 0; at < log.size();) {
        ASSERT_EQ(log.compare(at, entry.size(), entry), 0) << "entry broken at " << at;
        at += entry.size();
        if (log.compare(at, 10, "parent\r\n\r\n") == 0) {
            ++parents;
            at += 10;
        } else {
            ASSERT_EQ(log.compare(at, 9, "child\r\n\r\n"), 0) << "entry broken at " << at;
            ++children;
            at += 9;
        }
    }
    // Exact counts show no entry was lost or merged.
    EXPECT_EQ(parents, 300);
    EXPECT_EQ(children, 300);
}

// ---- properties, type codes, the chain -------------------------------------------------------

TEST(StepBaseTest, DefaultsClampsAndTypeTexts) {
    TTest t;
    EXPECT_EQ(t.Identyfikator(), 100);
    EXPECT_EQ(t.Opoznienie1(), 100);
    EXPECT_TRUE(t.NieDrukowac());
    EXPECT_TRUE(t.SaveToOracle());
    EXPECT_EQ(t.Description(), "-Komponent podstawowy");
    EXPECT_EQ(t.IndicatorName(), "-Brak testera");
    // RSNumer is clamped to 0..9 and priority to 0..2. For example, 12 gives 9 and 2, -1 gives 0
    // and 0, and 5 gives 5 and 2.
    const struct { int in, rs, prio; } clamps[] = {{12, 9, 2}, {-1, 0, 0}, {5, 5, 2}, {1, 1, 1}};
    for (const auto& c : clamps) {
        t.SetRSNumer(c.in);
        t.SetPriority(c.in);
        EXPECT_EQ(t.RSNumer(), c.rs);
        EXPECT_EQ(t.Priorytet(), c.prio);
    }
    EXPECT_EQ(TTest::Typ(110), "Obciążenie (I) 110"_ansi);
    EXPECT_EQ(TTest::Typ(125), "Bus (B) 125");
    // Codes below and above the type table fall back to the unknown text. The literal is split so
    // the two question marks and the parenthesis are not read as a trigraph.
    EXPECT_EQ(TTest::Typ(99), "Nieznany moduł (?" "?)"_ansi);
    EXPECT_EQ(TTest::Typ(126), "Nieznany moduł (?" "?)"_ansi);
    // Published properties are reachable by name, texts as QString.
    EXPECT_TRUE(t.setProperty("NazwaPolska1", QString::fromUtf8("Żółw")));
    EXPECT_EQ(t.NazwaPolska1(), "Żółw"_ansi);
    // Setting through the property system goes through the same clamp, so 42 is stored as 9.
    EXPECT_TRUE(t.setProperty("RSNumer", 42));
    EXPECT_EQ(t.RSNumer(), 9);
    EXPECT_EQ(t.property("Description").value<AnsiString>(), "-Komponent podstawowy");
}

// Every code keeps its number and type text, including 999, which is outside the table, and codes
// whose classes are not built.
TEST(StepBaseTest, FactoryKeepsTheCodeOfClassesNotBuilt) {
    RegisterAll();
    for (int code : {100, 101, 105, 108, 999}) {  // 101: the meter class is not built yet
        std::unique_ptr<TTest> t(TTest::CreateStep(code));
        EXPECT_EQ(t->Identyfikator(), code);
        EXPECT_EQ(t->Typ(), TTest::Typ(code));
    }
    // After RegisterAll, both the base step and the step box are listed on that palette page.
    const auto classes = TPalette::Instance().ClassesOn("Vantrel");
    EXPECT_NE(std::find(classes.begin(), classes.end(), AnsiString("TTest")), classes.end());
    EXPECT_NE(std::find(classes.begin(), classes.end(), AnsiString("TTestBox")), classes.end());
}

// A chain of steps numbered by their Wait, for reading its order back.
std::string Order(TTest* first) {
    std::string s;
    for (TTest* t = first; t; t = t->Nastepny()) s += std::to_string(t->Wait());
    return s;
}
// Step returns a raw step. Once added to a chain, it belongs to that chain's head.
TTest* Step(int n) {
    auto* t = new TTest;
    t->SetWait(n);
    return t;
}

// Get counts from 1, so Get(0) and Get(4) are null on three steps. Count counts from the given
// step to the end, so the second step reports 2.
TEST(StepChainTest, ListOperations) {
    std::unique_ptr<TTest> first(Step(1));
    first->Add(Step(2));
    first->Add(Step(3));
    EXPECT_EQ(first->Count(), 3);
    EXPECT_EQ(first->Get(0), nullptr);
    EXPECT_EQ(first->Get(4), nullptr);
    EXPECT_EQ(first->Get(3)->Wait(), 3);
    EXPECT_EQ(first->Get(2)->Count(), 2);

    // Insert(x, n) places x after the step n positions beyond this one. On "1423", Insert(5, 1)
    // therefore lands after 4.
    first->Insert(Step(4), 0);  // right after the first
    EXPECT_EQ(Order(first.get()), "1423");
    first->Insert(Step(5), 1);  // one further on
    EXPECT_EQ(Order(first.get()), "14523");
    first->Insert(Step(6), 99);  // past the end: appended
    first->Insert(Step(7), -1);  // negative: appended
    EXPECT_EQ(Order(first.get()), "1452367");

    // Delete(n) destroys the step n positions after this one. On "152367", Delete(3) removes the
    // 3.
    first->Delete(1);  // the second goes
    EXPECT_EQ(Order(first.get()), "152367");
    first->Delete(3);  // the fourth goes
    EXPECT_EQ(Order(first.get()), "15267");
    first->Delete(40);  // past the end: nothing
    EXPECT_EQ(Order(first.get()), "15267");

    // A step with steps behind it is spliced in whole.
    TTest* pair = Step(8);
    pair->Add(Step(9));
    first->Insert(pair, 0);
    EXPECT_EQ(Order(first.get()), "1895267");

    // Delete(0) cuts without destroying: the tail is the caller's.
    std::unique_ptr<TTest> tail(first->Get(5));
    first->Get(4)->Delete(0);
    EXPECT_EQ(Order(first.get()), "1895");
    EXPECT_EQ(Order(tail.get()), "267");
}

// Each refused call leaves both chains unchanged: null, the head itself, a step already linked,
// the head inserted under its own follower, and a step owned by another chain.
TEST(StepChainTest, LoopsAndDoubleOwnersAreRefused) {
    std::unique_ptr<TTest> first(Step(1));
    TTest* second = Step(2);
    first->Add(second);
    first->Add(Step(3));
    first->Add(nullptr);
    first->Add(first.get());   // itself
    first->Add(second);        // already in the chain
    second->Insert(first.get(), 0);  // its own head
    std::unique_ptr<TTest> other(Step(7));
    other->Add(second);        // hangs in another chain
    EXPECT_EQ(Order(first.get()), "123");
    EXPECT_EQ(Order(other.get()), "7");
}

// Insert(t, 0) on the last step appends, building a chain of 200001 steps for Count to walk.
TEST(StepChainTest, LongChainsAreDestroyedWithoutDeepRecursion) {
    auto* first = new TTest;
    TTest* last = first;
    for (int i = 0; i < 200000; ++i) {
        auto* t = new TTest;
        last->Insert(t, 0);
        last = t;
    }
    EXPECT_EQ(first->Count(), 200001);
    delete first;  // would overflow the stack one destructor inside the next
}

// ---- keys and copies -------------------------------------------------------------------------

TEST(StepKeysTest, SaveLoadRoundTripAndTheLoadDefaults) {
    // Each saved section holds 26 keys from ID to Unit_ID.
    QTemporaryDir dir;
    TIniFileSA ini(AnsiString(dir.filePath("p.kvt").toStdString()));
    TTest a;
    a.SetKomenda2("#B1");
    a.SetOpoznienie2(40);
    a.SetNazwaPolska1("Próba"_ansi);
    // The message's line break is written as a single space, so "linia 1\r\nlinia 2" becomes
    // "linia 1 linia 2" in the file.
    a.SetKomunikat("linia 1\r\nlinia 2");  // one line in the file
    a.SetRSNumer(4);
    a.SetNieDrukowac(false);
    a.Identification()->SetNazwa("SIMTRON");
    a.Save(&ini, "Measurement1");
    std::vector<AnsiString> keys;
    ini.ReadSection("Measurement1", keys);
    ASSERT_EQ(keys.size(), 26u);
    EXPECT_EQ(keys.front(), "ID");
    EXPECT_EQ(keys.back(), "Unit_ID");
    EXPECT_EQ(ini.ReadString("Measurement1", "Message", ""), "linia 1 linia 2");

    TTest b;
    b.Load(&ini, "Measurement1");
    EXPECT_EQ(b.Komenda2(), "#B1");
    EXPECT_EQ(b.Opoznienie2(), 40);
    EXPECT_EQ(b.NazwaPolska1(), "Próba"_ansi);
    EXPECT_EQ(b.RSNumer(), 4);
    EXPECT_FALSE(b.NieDrukowac());
    EXPECT_EQ(b.Identification()->Nazwa(), "SIMTRON");

    // Absent keys take the load defaults, which differ from the constructor's in places.
    ini.SetText("[M]\r\nRSNumber=12\r\nPriority=5\r\nResult=1\r\n");
    TTest c;
    c.Load(&ini, "M");
    EXPECT_EQ(c.Identyfikator(), 100);
    EXPECT_EQ(c.Opoznienie1(), 100);
    EXPECT_TRUE(c.SaveToOracle());
    EXPECT_FALSE(c.NieDrukowac());
    EXPECT_EQ(c.RSNumer(), 9);
    EXPECT_EQ(c.Priorytet(), 2);
    EXPECT_TRUE(c.Result());
    EXPECT_EQ(c.Description(), "");
    EXPECT_EQ(c.Identification()->FID(), TUnitID::DefaultID);
    TTest d;
    // LoadTemplate ignores the stored Result=1, so the step stays not passed.
    d.LoadTemplate(&ini, "M");
    EXPECT_FALSE(d.Result());

    // A template entry has no results.
    ini.SetText("");
    // The template section has 25 keys because Unit_ID is left out. Result is still written, here
    // as "0".
    a.SaveTemplate(&ini, "T");
    ini.ReadSection("T", keys);
    EXPECT_EQ(keys.size(), 25u);
    EXPECT_EQ(ini.ReadString("T", "Result", "?"), "0");
    EXPECT_EQ(ini.ReadString("T", "Unit_ID", "absent"), "absent");
}

// Wartosc and Level are not keys of the base step, yet loading and saving code 108 reproduces the
// section byte for byte, in the same key order.
TEST(StepKeysTest, AStepWhoseClassIsNotBuiltKeepsItsOwnKeys) {
    TIniFileSA ini("");
    const std::string section =
        "[Measurement1]\r\nID=108\r\nModuleName=Tektronix (OSC) 108\r\nWait=0\r\nCommand1=\r\nCommand2=\r\nCommand3=\r\n"
        "Wait1=100\r\nWait2=100\r\nWait3=100\r\nGermanText1=\r\nGermanText2=\r\nEnglishText1=Out\r\nEnglishText2=\r\n"
        "PolishText1=\r\nPolishText2=\r\nTitleMessage=\r\nMessage=\r\nDisplayTitle=Out\r\nRSNumber=0\r\nPriority=0\r\n"
        "Result=1\r\nNoPrintMeasurement=1\r\nDescription=D\r\nIndicatorName=Tester\r\nSaveToOracle=1\r\n"
        "Unit_ID=noname, notyp, noS/N, noSoftware\r\nWartosc=1\r\nLevel=3\r\n";
    ini.SetText(section);
    std::unique_ptr<TTest> t(TTest::CreateStep(108));
    t->Load(&ini, "Measurement1");
    TIniFileSA out("");
    t->Save(&out, "Measurement1");
    EXPECT_EQ(out.GetText(), section);
    // A copy carries them too.
    TTest copy;
    // Assignment also carries the keys that only the loaded step knew.
    copy = *t;
    TIniFileSA again("");
    copy.Save(&again, "Measurement1");
    EXPECT_EQ(again.GetText(), section);
}

// Settings, Debug and the identity are copied, but the chain link and the OnError handler are not.
// b therefore neither shares a's follower nor gets its handler.
TEST(StepKeysTest, AssignmentCopiesSettingsResultAndIdentityOnly) {
    TTest a, b;
    a.SetKomenda1("#C1");
    a.SetWait(77);
    a.SetRSNumer(3);
    a.SetDescription("opis");
    a.SetDebug(true);
    a.Identification()->SetSoftware("2.1");
    a.Add(new TTest);
    a.OnError = [](TObject*) {};
    b = a;
    EXPECT_EQ(b.Komenda1(), "#C1");
    EXPECT_EQ(b.Wait(), 77);
    EXPECT_EQ(b.RSNumer(), 3);
    EXPECT_EQ(b.Description(), "opis");
    EXPECT_TRUE(b.Debug());
    EXPECT_EQ(b.Identification()->Software(), "2.1");
    EXPECT_EQ(b.Nastepny(), nullptr);
    EXPECT_FALSE(b.OnError);
    TTest c;
    // Assign copies the same way as the assignment operator.
    c.Assign(&a);
    EXPECT_EQ(c.Wait(), 77);
}

TEST(StepKeysTest, DatabaseRecordsSayWhetherTheStepPassed) {
    TTest t;
    t.Identification()->SetNazwa("M");
    // Before any run, the record says "Błędny". IndicatorId joins the identity's four fields with
    // ", ", so only the name gives "M, , , ".
    auto failed = t.CreateOracleTest();
    EXPECT_EQ(failed->ValueType(), rvtString);
    EXPECT_EQ(failed->ValueString(), "Błędny"_ansi);
    EXPECT_EQ(failed->IndicatorId(), "M, , , ");
    // The base Read ignores its port. It passes even with null, unlike the probe at the null-port
    // check above.
    t.Read(nullptr);  // the base step passes without talking to anyone
    EXPECT_EQ(t.CreateOracleTest()->ValueString(), "Poprawny");
    t.SetDescription("Napięcie"_ansi);
    t.SetIndicatorName("Tester");
    auto def = t.CreateOracleTemplate();
    EXPECT_EQ(def->Description(), "Napięcie"_ansi);
    EXPECT_EQ(def->IndicatorName(), "Tester");
    EXPECT_EQ(def->ValueString(), "Poprawny");
    EXPECT_EQ(def->ValueType(), rvtString);
}

// ---- the report entry ------------------------------------------------------------------------

TEST(StepPaintTest, EntryTakesSixLinesAndSpacingAndSizeMatchesIt) {
    // A 2400 by 1200 image at about 600 dpi gives the canvas a printer-like resolution.
    QImage image(2400, 1200, QImage::Format_RGB32);
    image.setDotsPerMeterX(23622);  // 600 dpi
    image.setDotsPerMeterY(23622);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    TFont font;
    font.SetName("DejaVu Sans");
    font.SetSize(10);
    TTest t;
    // A Bottom of 0 is only an input. Paint overwrites it with the entry's end.
    TRect r{100, 50, 2200, 0};
    ASSERT_TRUE(t.Paint(&canvas, r, &font, &font));
    // With every name empty: "Testy" once per language plus the empty second lines.
    TCanvas measure(&image);
    measure.Font()->Assign(&font);
    int expected = 0;
    // One line pair is expected per language, drawn plain, bold and italic. Each pair is the
    // height of "Testy" plus the height of the empty second line.
    for (TFontStyles s : {TFontStyles{}, TFontStyles{fsBold}, TFontStyles{fsItalic}}) {
        measure.Font()->SetStyle(s);
        expected += measure.TextHeight("Testy") + measure.TextHeight("");
    }
    // Paint leaves 100 units of spacing below the entry's own height.
    EXPECT_EQ(r.Bottom, 50 + expected + 100);
    const TSize size = t.SizePaint(&canvas, r, &font, &font);
    // The width equals Right minus Left, which is 2200 - 100.
    EXPECT_EQ(size.cx, 2100);
    EXPECT_EQ(size.cy, expected);
    // Release ends the canvas's hold on the image before its pixels are scanned.
    canvas.Release();
    // The mark sits at the right edge (a cross: the step has not passed), half-way down.
    bool marked = false;
    // The scan starts at x = 100 + 6 * 350 = 2200, the right edge of the entry, and covers the
    // entry's rows only.
    for (int x = 100 + 6 * 350; x < 2400 && !marked; ++x)
        for (int y = 50; y < 50 + expected && !marked; ++y) marked = image.pixelColor(x, y) != Qt::white;
    EXPECT_TRUE(marked);
}

// ---- the edit dialog -----------------------------------------------------------------------

TEST(StepEditTest, OkStoresTheFieldsAndFillsPlaceholders) {
    TTest t;
    t.SetNazwaPolska1("stare");
    t.SetWait(5);
    ScriptedPrompt().QueueModal([](QDialog& form) {
        EXPECT_EQ(form.windowTitle(), "TestEdit");
        // The coded size, wider only as far as the page tabs need.
        EXPECT_EQ(form.height(), 373);
        EXPECT_GE(form.width(), 392);
        // The form shows the Wait of 5 that was set before the dialog opened.
        EXPECT_EQ(Field<QLineEdit>(form, "Wait")->text(), "5");  // filled when shown
        EXPECT_EQ(Field<QLabel>(form, "TypeLabel")->text(), "Komponent podstawowy (none) 100");
        // The type label is red because this step has not passed. The passed step below shows it
        // in green (0, 128, 0).
        EXPECT_EQ(Field<QLabel>(form, "TypeLabel")->palette().color(QPalette::WindowText), QColor(Qt::red));
        for (const char* name : {"NazwaNiemiecka1", "NazwaNiemiecka2", "NazwaAngielska1", "NazwaAngielska2", "NazwaPolska1",
                                 "NazwaPolska2", "TytulWyswietlany", "Description", "IndicatorName"})
            Field<QLineEdit>(form, name)->clear();
        // The invalid inputs below test the conversions on Ok. "12" is clamped to 9, "x" and "abc"
        // become 0, and an empty Opoznienie2 becomes 100.
        Field<QLineEdit>(form, "RSNumer")->setText("12");
        Field<QLineEdit>(form, "Priorytet")->setText("x");
        Field<QLineEdit>(form, "Wait")->setText("abc");
        Field<QLineEdit>(form, "Opoznienie2")->setText("");
        Field<QLineEdit>(form, "Komenda2")->setText("#B0");
        Field<QCheckBox>(form, "NieDrukowac")->setChecked(false);
        Field<QPushButton>(form, "Ok")->click();
    });
    EXPECT_TRUE(t.DisplayEdit());
    // Names left blank are filled with "-none", and the description and indicator get the
    // constructor's placeholder texts.
    EXPECT_EQ(t.TytulWyswietlany(), "-none");
    EXPECT_EQ(t.NazwaAngielska1(), "-none");
    EXPECT_EQ(t.Description(), "-Komponent podstawowy");
    EXPECT_EQ(t.IndicatorName(), "-Brak testera");
    EXPECT_EQ(t.RSNumer(), 9);
    EXPECT_EQ(t.Priorytet(), 0);
    EXPECT_EQ(t.Wait(), 0);
    EXPECT_EQ(t.Opoznienie2(), 100);
    EXPECT_EQ(t.Komenda2(), "#B0");
    EXPECT_FALSE(t.NieDrukowac());
    // After Ok, the step keeps no reference to the form or its panel.
    EXPECT_EQ(t.EditForm(), nullptr);
    EXPECT_EQ(t.ComponentPanel(), nullptr);
}

TEST(StepEditTest, CancelChangesNothingAndAPassedStepShowsGreen) {
    TTest t;
    // A passed step makes the type label green in the dialog that follows.
    t.Read(nullptr);
    t.SetKomenda1("#C1");
    ScriptedPrompt().QueueModal([](QDialog& form) {
        EXPECT_EQ(Field<QLabel>(form, "TypeLabel")->palette().color(QPalette::WindowText), QColor(0, 128, 0));
        Field<QLineEdit>(form, "Komenda1")->setText("#C0");
        Field<QPushButton>(form, "Cancel")->click();
    });
    t.DisplayEdit();
    // Cancel discards the "#C0" typed into the field.
    EXPECT_EQ(t.Komenda1(), "#C1");
    // With nobody to answer, the dialog is cancelled.
    t.DisplayEdit();
    EXPECT_EQ(t.Komenda1(), "#C1");
}

TEST(StepEditTest, DoubleClickAsksBeforePrintingTheDialog) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("form.pdf");
    TTest t;
    // Answers are consumed in order. No goes to the first double-click and Yes to the second. The
    // queued print target then receives the dialog as a PDF.
    ScriptedPrompt().QueueMessageAnswer(mrNo);
    ScriptedPrompt().QueueMessageAnswer(mrYes);
    ScriptedPrompt().QueuePrint(AnsiString(pdf.toStdString()));
    ScriptedPrompt().QueueModal([&](QDialog& form) {
        t.FFormDblClick(&form);  // No: nothing printed
        EXPECT_FALSE(QFile::exists(pdf));
        t.FFormDblClick(&form);  // Yes: printed
        Field<QPushButton>(form, "Cancel")->click();
    });
    t.DisplayEdit();
    // Only the two confirmations are message boxes. The second one carries the "Drukuj..."
    // caption.
    const auto messages = ScriptedPrompt().Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Czy jesteś pewien?"_ansi);
    EXPECT_EQ(ScriptedPrompt().History()[1].caption, "Drukuj...");
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A PDF file begins with "%PDF", which shows the print really wrote the dialog.
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
}

}  // namespace
