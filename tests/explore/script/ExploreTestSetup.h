// ExploreTestSetup.h -- a context of the explore language over an
// in-memory explored driver and an in-memory host, with the user's side
// recorded: what commands print and the errors they show.
#ifndef TARVELKIT_TESTS_EXPLORE_SCRIPT_EXPLORE_TEST_SETUP_H
#define TARVELKIT_TESTS_EXPLORE_SCRIPT_EXPLORE_TEST_SETUP_H

#include <string>
#include <vector>

#include "explore/script/ScriptContext.h"
#include "support/MountTableFixture.h"
#include "support/ScriptedUserInterface.h"

class ExploreScript : public MountTableFixture
{
protected:
    void SetUp() override
    {
        MountTableFixture::SetUp();
        host = makeHost();
        explored = makeDriver(3);
        currentUserInterface = &ui;
        context = new ScriptContext(explored);
    }
    void TearDown() override
    {
        delete context;
        currentUserInterface = nullptr;
        MountTableFixture::TearDown();
    }

    // Runs lines as typed at the prompt; the result of the last one.
    bool type(const std::vector<std::string>& lines)
    {
        bool result = true;
        for (const std::string& line : lines)
            result = context->executeLine(line.c_str());
        return result;
    }
    // What the commands printed, one entry per output, and the errors.
    std::vector<std::string> shown() const { return ui.textsOf("showText"); }
    std::vector<std::string> errors() const { return ui.textsOf("openErrorMessage"); }

    ScriptedUserInterface ui;
    MemoryDriver* host = nullptr;
    MemoryDriver* explored = nullptr;
    ScriptContext* context = nullptr;
};

#endif
