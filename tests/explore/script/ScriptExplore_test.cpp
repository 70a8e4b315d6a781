// One whole exploration: the driver mounted for it and unmounted after,
// the start-up script in the exploration's own context, and when the
// interactive part is left out.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExploreTestSetup.h"
#include "explore/OptionsExplore.h"
#include "foundation/Options.h"
#include "imaging/io/IO_Wrapper.h"
#include "support/ChildProcess.h"
#include "support/FaultInjectingVolume.h"

namespace {

// The options as exploration reads them: the start-up script alone.
class ScriptOption : public Options, public OptionsExplore
{
public:
    void setOfferOptionsFile() override {}
    const char* getExploreScript() override { return script; }
    const char* script = nullptr;
};

class Exploration : public ExploreScript
{
protected:
    void SetUp() override
    {
        ExploreScript::SetUp();
        currentOptions = &options;
    }
    void TearDown() override
    {
        currentOptions = nullptr;
        ExploreScript::TearDown();
    }
    ScriptOption options;
};

TEST_F(Exploration, StartupScriptRunsInTheExplorationsContext)
{
    host->addFile("/start.txt", "set FROM_START=1\nfunc f\necho in f\nendfunc\necat /missing\n");
    options.script = "/start.txt";
    // The prompt ran, and its answer (the scripted one is 0) is the result.
    EXPECT_FALSE(context->runExplore());
    EXPECT_EQ(ui.count("explore"), 1u);
    EXPECT_EQ(IO_Wrapper::findMount(explored), IO_Wrapper::getMountCount());
    EXPECT_STREQ(context->variableValue("FROM_START"), "1");
    std::vector<std::string> texts = ui.textsOf("openErrorMessage");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("/start.txt:5:", 0), 0u) << texts[0];
    // Its functions stay, and what is typed next is numbered from 1.
    ui.clearCalls();
    context->printMode = ScriptContext::kPrintExec;
    EXPECT_TRUE(context->executeLine("fcall f"));
    EXPECT_EQ(ui.textsOf("showText"),
              (std::vector<std::string>{ "++-:1>fcall f", "++/start.txt:3>echo in f", "in f" }));
}

TEST_F(Exploration, InteractivePartLeftOutAfterExitOrWithoutWaiting)
{
    static const struct { const char* script; int quitMode; bool result; size_t prompts; } cases[] = {
        { "echo a\n", 1, true, 1 },
        { "echo a\nexit\n", 1, true, 0 },
        { "echo a\nexit 2\n", 1, false, 0 },
        { "echo a\n", 0, true, 0 },
        { "echo a\n", 2, true, 0 },
        { "bogus\n", 2, false, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        SCOPED_TRACE(c.quitMode);
        host->addFile("/case.txt", c.script);
        options.script = "/case.txt";
        ui.setRunSettings(false, false, c.quitMode);
        ui.clearCalls();
        ScriptContext fresh(explored);
        bool result = fresh.runExplore();
        if (c.prompts == 0) {
            EXPECT_EQ(result, c.result);
        }
        EXPECT_EQ(ui.count("explore"), c.prompts);
        EXPECT_EQ(IO_Wrapper::findMount(explored), IO_Wrapper::getMountCount());
    }
}

// The driver is written back when it is unmounted; a failure there is
// shown and makes the exploration's result false.
TEST_F(Exploration, AFailedWriteBackAtTheEndFailsTheExploration)
{
    host->addFile("/start.txt", "echo fine\n");
    options.script = "/start.txt";
    ui.setRunSettings(false, false, 0);
    // Exploration takes the filesystem driver itself, not a wrapper.
    FaultInjectingVolume* volume = new FaultInjectingVolume;
    volume->faults.failAlways(DriverOp::Flush, 5);
    delete context;
    context = new ScriptContext(volume);
    EXPECT_FALSE(context->runExplore());
    EXPECT_EQ(ui.textsOf("showText"), std::vector<std::string>{ "fine" });
    EXPECT_EQ(ui.textsOf("openErrorMessage").size(), 1u);
    EXPECT_EQ(IO_Wrapper::findMount(volume), IO_Wrapper::getMountCount());
    delete context;
    context = nullptr;
    volume->release();
}

// A support the host has mounted is not explored: the run stops with the
// reason, before anything is mounted or run.
TEST_F(Exploration, ABusySupportStopsTheRunWithItsReason)
{
    MemorySupport* support = makeSupport("/dev/sdz1");
    hostSystem.addMount("/mnt/z", "/dev/sdz1");
    MemoryDriver* driver = makeDriver(3, MemoryDriver::kDefaultCapabilities, support);
    host->addFile("/start.txt", "echo started\n");
    options.script = "/start.txt";
    ChildResult result = runInChild([&] {
        ui.echoTo(1);
        driver->acquire();   // the use that the stop gives back
        ScriptContext busy(driver);
        busy.runExplore();
        printf("returned\n");
    });
    EXPECT_TRUE(result.exitedWith(1)) << describe(result);
    EXPECT_NE(result.out.find("Chosen support cannot be mounted:\n"
                              "support modified with using Linux drive, use it instead."),
              std::string::npos)
        << describe(result);
    EXPECT_EQ(result.out.find("started"), std::string::npos) << describe(result);
    EXPECT_EQ(result.out.find("returned"), std::string::npos) << describe(result);
}

}  // namespace
