// The sample projects in examples/ load and run to their intended verdict against the simulated
// tester.
#include <gtest/gtest.h>

#include "StepFixture.h"
#include "TestSupport.h"
#include "platform/Palette.h"
#include "testing/TestBox.h"

using namespace lumora;
using namespace lumora::test;

namespace {

using ExamplesTest = TesterFixture;

TEST_F(ExamplesTest, BaseStepsProjectRunsAndPasses) {
    RegisterAll();
    TTestBox box;
    ASSERT_TRUE(box.Load(LUMORA_EXAMPLES "/base-steps.kvt"));
    EXPECT_EQ(box.ProjectName(), "Pierwszy projekt");
    ASSERT_EQ(box.Count(), 3);
    // Loaded, it shows the verdicts of its last run; the run starts from nothing.
    EXPECT_FALSE(box.OK());
    ASSERT_TRUE(box.Go(&port));
    EXPECT_TRUE(box.OK());
    // Base steps stand for entries of the report: they say nothing to the tester.
    EXPECT_EQ(host.Received(), "");
    EXPECT_TRUE(ScriptedPrompt().History().empty());
}

}  // namespace
