// What the program does with the resident driver in this build, where none
// is present: the information it shows and the simulation it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imaging/backup/EnTete.h"
#include "program/actions/DriverInformation.h"
#include "program/elements/SimulatedElement.h"
#include "support/ChildProcess.h"
#include "support/ScriptedUserInterface.h"

TEST(ResidentDriver, InformationTellsThatNothingIsSimulated)
{
    ScriptedUserInterface ui;
    currentUserInterface = &ui;
    showDriverInformation();
    currentUserInterface = nullptr;
    EXPECT_EQ(ui.count("openDriverInformation"), 0u);
    // Shown as an information the user has to acknowledge.
    ASSERT_EQ(ui.count("openInformation(wait)"), 1u);
    for (const auto& call : ui.calls()) {
        if (call.operation != "openInformation(wait)")
            continue;
        EXPECT_EQ(call.title, "Information on driver");
        EXPECT_EQ(call.text, "Driver simulates drive  : and use 0 bytes sectors.\n"
                             "Driver does not simulate an element.");
    }
}

// The driver's sector size is 0 here: every backup differs from it, and
// the check comes before the backup is even read.
TEST(ResidentDriver, SimulationRefusesEveryBackup)
{
    for (uint16_t sectorSize : { 512, 4096 }) {
        SCOPED_TRACE(sectorSize);
        EnTete::T_Header header;
        memset(&header, 0, sizeof(header));
        header.diskDescription.bytesPerSector = sectorSize;
        EnTete::T_RestoreLimits record = {};
        ScriptedUserInterface ui;
        ChildResult result = runInChild([&] {
            currentUserInterface = &ui;
            ui.echoTo(1);
            Simul::T_ElementSimule* element = nullptr;
            prepareSimulatedElement(nullptr, &header, &record, true, &element);
            printf("returned\n");
        });
        EXPECT_TRUE(result.exitedWith(1)) << describe(result);
        EXPECT_NE((result.out + result.err)
                      .find("Driver is set with a sector size different from element saved into\n"
                            "this file."),
                  std::string::npos)
            << result.out << result.err;
        EXPECT_EQ(result.out.find("returned"), std::string::npos);
    }
}
