// Which of a tester step's failures is the unit's and which the station's: a missing or wrong
// acknowledgement of the tester's own setting, silence and garbage are station errors with a
// reason naming the line and what was expected; a level read off the unit that differs from the
// expected one is a unit failure. The steps come from the factory by their codes.
#include <gtest/gtest.h>

#include <memory>

#include "StepFixture.h"
#include "testing/Test.h"
#include "testing/TestBox.h"

using namespace lumora;
using namespace lumora::test;

namespace {

class StepOutcomeTest : public TesterFixture {};

sim::TFault Fault(sim::TFaultKind kind) {
    sim::TFault f;
    f.Kind = kind;
    return f;
}

TEST_F(StepOutcomeTest, TheTestersOwnAnswersDecideStationErrorsAndTheUnitsDecideFailures) {
    using K = sim::TFaultKind;
    const struct {
        const char* name;
        int code;
        const char* head;  // the command whose reply is spoiled ("" for none)
        K kind;
        int digitalIn, pulsesIn;  // what the tester reads off the unit
        TOutcome outcome;
        const char* reason;  // the start of the step's reason
    } cases[] = {
        {"DigitalOut acknowledged", 113, "", K::None, 0, 0, TOutcome::Passed, ""},
        {"DigitalOut: the tester silent", 113, "#C", K::NoReply, 0, 0, TOutcome::StationError,
         R"(tester did not answer "#C0" with "#COK" on COM6 within 300 ms)"},
        {"DigitalOut: a wrong acknowledgement", 113, "#C", K::WrongReply, 0, 0, TOutcome::StationError,
         R"(tester answered "#ERR" to "#C0" on COM6, expected "#COK")"},
        {"ASet: garbage", 118, "#A", K::Garbage, 0, 0, TOutcome::StationError, R"(tester answered ")"},
        {"VSet: silent", 117, "#V", K::NoReply, 0, 0, TOutcome::StationError, R"(tester did not answer "#V)"},
        {"Bus: wrong", 125, "#B", K::WrongReply, 0, 0, TOutcome::StationError, R"(tester answered "#ERR" to "#B)"},
        {"Generator: silent", 112, "#G", K::NoReply, 0, 0, TOutcome::StationError, R"(tester did not answer "#G)"},
        {"PulseOut: wrong three times", 120, "#P", K::WrongReply, 0, 0, TOutcome::StationError,
         R"(tester answered "#ERR" to "#P0" on COM6, expected "#POK" (3 attempts))"},
        {"DigitalIn: the level expected", 114, "", K::None, 0, 0, TOutcome::Passed, ""},
        {"DigitalIn: the unit at the other level", 114, "", K::None, 1, 0, TOutcome::Failed,
         R"(the unit gave "Wynik=1", expected "Wynik=0")"},
        {"DigitalIn: the tester silent", 114, "#C?", K::NoReply, 0, 0, TOutcome::StationError,
         R"(tester did not answer "#C?" with "0" or "1" on COM6 within 300 ms)"},
        {"DigitalIn: garbage", 114, "#C?", K::Garbage, 0, 0, TOutcome::StationError, R"(tester answered ")"},
        {"PulseIn: the unit off by two", 121, "", K::None, 0, 2, TOutcome::Failed,
         R"(the unit gave "Wynik=2", expected "Wynik=0")"},
        {"PulseIn: the tester silent", 121, "#P?", K::NoReply, 0, 0, TOutcome::StationError,
         R"(tester did not answer "#P?" with a level 0..15 on COM6 within 300 ms)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.ClearFaults();
        if (*c.head) model.SetFault(c.head, Fault(c.kind));
        model.State().DigitalIn = c.digitalIn;
        model.State().PulsesIn = c.pulsesIn;
        TTestBox box;
        std::unique_ptr<TTest> step(box.Create(c.code));
        step->Clear();
        EXPECT_EQ(step->Outcome(), TOutcome::NotRun);
        EXPECT_EQ(step->Read(&port), c.outcome == TOutcome::Passed);
        EXPECT_EQ(step->Outcome(), c.outcome);
        EXPECT_EQ(step->Reason().str().rfind(c.reason, 0), 0u) << step->Reason().str();
        if (c.outcome == TOutcome::Passed) {
            EXPECT_TRUE(step->Reason().IsEmpty());
        }
        // The next run starts from nothing.
        step->Clear();
        EXPECT_EQ(step->Outcome(), TOutcome::NotRun);
        EXPECT_TRUE(step->Reason().IsEmpty());
    }
}

TEST_F(StepOutcomeTest, ALineThatWentAwayIsSaidAsSuch) {
    TTestBox box;
    std::unique_ptr<TTest> step(box.Create(113));
    pty.CloseFar();  // the tester unplugged
    EXPECT_FALSE(step->Read(&port));
    EXPECT_EQ(step->Outcome(), TOutcome::StationError);
    EXPECT_EQ(step->Reason().str().rfind("tester line COM6 lost", 0), 0u) << step->Reason().str();
}

}  // namespace
