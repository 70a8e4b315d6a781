// Choosing the files of a backup set being written from the options: the
// maximum size of each "file=" entry, "max" asking for the free space.
#include "program/backupset/BackupOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/io/IO_Wrapper.h"
#include "program/backupset/MaximumFileSize.h"
#include "tests/program/backupset/BackupSetTestSetup.h"

namespace {

const int64_t MiB = 1024 * 1024;

class BackupOutput : public BackupSetTest
{
protected:
    // Chooses file number as the writing set does; returns its name.
    std::string nextFile(uint32_t number, int64_t* size)
    {
        bool automatic = false;
        IO_File* file = nullptr;
        char* name = askNextDestinationFile(number, true, nullptr, "Destination file number %u",
                                            nullptr, number > 0,
                                            number == 0 ? &automatic : nullptr, nullptr, size,
                                            &file);
        std::string result = name != nullptr ? name : "";
        free(name);
        IO_Wrapper::closeFile(&file);
        return result;
    }
};

}  // namespace

TEST_F(BackupOutput, EachNamedFileTakesTheSizeOfItsEntry)
{
    static const struct {
        const char* first;
        const char* second;
        int64_t firstBytes;
        int64_t secondBytes;
    } cases[] = {
        { "4", "max", 4 * MiB, 2047 * MiB },    // "max": the free space, here 2047 MiB
        { "max", "3", 2047 * MiB, 3 * MiB },
        { "5", "700kB", 5 * MiB, 700 * 1024 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        freeBackupSetGlobals();
        options = newTestOptions();
        currentOptions = options.get();
        settle(1, "verify_free_size=no\nfile=" + root + "/out.000\nmax_size=" + c.first +
                      "\nfile=" + root + "/out.001\nmax_size=" + c.second + "\n");
        int64_t size = kSizeNotGiven;
        EXPECT_EQ(nextFile(0, &size), root + "/out.000");
        EXPECT_EQ(size, c.firstBytes);
        EXPECT_EQ(nextFile(1, &size), root + "/out.001");
        EXPECT_EQ(size, c.secondBytes);
        EXPECT_EQ(ui.count("openFileChoice"), 0u);
    }
}

TEST_F(BackupOutput, AThousandthAutomaticNameLeadsToARingingDialog)
{
    settle(1, "verify_free_size=no\n");
    backupSetState.destinationAutomatic = true;
    backupSetState.lastDestinationNumber = 999;
    replaceBackupSetName(&backupSetState.lastDestinationName, (root + "/many.999").c_str());
    backupSetState.lastMaximumSize = (uint32_t)(4 * MiB);

    ui.queueAnswer(false);   // no partition to mount
    ui.queueText((root + "/more.000").c_str());
    ui.queueNumber(3);
    int64_t size = 4 * MiB;
    EXPECT_EQ(nextFile(1000, &size), root + "/more.000");
    EXPECT_EQ(size, 3 * MiB);

    std::vector<std::string> errors = ui.textsOf("openErrorMessage");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "More than 1000 files cannot be used with automatic naming.");
    // The dialog rings, titled with the file's number, and suggests the
    // refused name's base.
    std::vector<std::string> operations = ui.operations();
    auto dialog = std::find(operations.begin(), operations.end(), "openFileChoice");
    ASSERT_NE(dialog, operations.end());
    EXPECT_NE(std::find(operations.begin(), dialog, "ringBell"), dialog);
    EXPECT_EQ(ui.textsOf("openFileChoice")[0], root + "/many.*");
    EXPECT_EQ(ui.calls()[(size_t)(dialog - operations.begin())].title,
              "Destination file number 1001");
    EXPECT_TRUE(options->isOfferOptionsFile());
    // The free space is not read: the drive counts as 2 GiB free, sizes in MB.
    std::vector<std::string> questions = ui.textsOf("openNumberInput");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("This size is in MB."), std::string::npos) << questions[0];
}
