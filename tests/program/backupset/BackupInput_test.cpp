// Finding every file of a backup set being read: automatic names, what a
// refused one leaves to the dialog, and a file missing from a removable
// medium. Sets are written by an independent python writer.
#include "program/backupset/BackupInput.h"

#include <gtest/gtest.h>

#include <string>

#include "imaging/streams/Flux_Octet.h"
#include "support/StreamPump.h"
#include "tests/program/backupset/BackupSetTestSetup.h"

namespace {

class BackupInput : public BackupSetTest
{
protected:
    // Writes base.000... holding bytes of data in files of maxSize bytes.
    void writeSet(const std::string& base, size_t bytes, uint32_t maxSize)
    {
        std::string data = scratch.file("data.bin");
        ASSERT_EQ(runCommand("head -c " + std::to_string(bytes) + " /dev/urandom > " + data), 0);
        ASSERT_EQ(runCommand(std::string("python3 ") + sourceDirectory() +
                             "/tests/imaging/backup/backup_set.py write " + base + " " + data +
                             " --max " + std::to_string(maxSize) + " --type 0 >/dev/null"),
                  0);
    }

    // Opens the set as the program does and reads it to its end.
    PumpResult readSet()
    {
        EnTete::T_Header header;
        EnTete::T_RestoreLimits record;
        Flux_Octet* stream = openBackupInput(&header, &record);
        PumpResult result = pumpStreams(stream, nullptr);
        delete stream;
        return result;
    }

    size_t countFileChoices(const std::string& title)
    {
        size_t found = 0;
        for (const auto& call : ui.calls())
            found += call.operation == "openFileChoice" && call.title == title;
        return found;
    }
};

}  // namespace

TEST_F(BackupInput, ARefusedAutomaticNameIsOnlyASuggestion)
{
    std::string base = root + "/bk";
    writeSet(base, 15000, 4096);
    // A first file renamed so that its extension already counts files.
    ASSERT_EQ(runCommand("mv " + base + ".000 " + base + ".b05"), 0);
    settle(4, "file=" + base + ".b05\nautomatic_naming=yes\n");
    EXPECT_FALSE(options->isOfferOptionsFile());

    ui.queueAnswer(false);   // no partition to mount
    ui.queueText((base + ".001").c_str());
    PumpResult result = readSet();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.bytesRead, 15000u);
    // File 2 was asked for, file 3 followed its name.
    EXPECT_EQ(countFileChoices("Source file number 2"), 1u);
    EXPECT_EQ(countFileChoices("Source file number 3"), 0u);
    // The options no longer repeat the run.
    EXPECT_TRUE(options->isOfferOptionsFile());
}

TEST_F(BackupInput, AMissingFileOnARemovableMediumIsAskedFor)
{
    std::string base = root + "/bk";
    writeSet(base, 15000, 4096);
    ASSERT_EQ(runCommand("mkdir " + root + "/other && mv " + base + ".002 " + base + ".003 " +
                         root + "/other/"),
              0);
    hostSystem.setMedium(root, true);
    settle(4, "file=" + base + ".000\nautomatic_naming=yes\n");

    ui.queueAnswer(false);   // no partition to mount
    ui.queueText((root + "/other/bk.002").c_str());
    PumpResult result = readSet();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.bytesRead, 15000u);

    std::vector<std::string> prompts = ui.textsOf("openInformation(wait)");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "Please insert disk containing file number 3\n(" + base +
                              ".002).\nDo not insert it and press Ok if you want to select "
                              "another file.");
    std::vector<std::string> errors = ui.textsOf("openErrorMessage");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Error opening/creating file"), std::string::npos) << errors[0];
    // The dialog suggests the name that failed; the next file follows the
    // name chosen there.
    std::vector<std::string> suggestions = ui.textsOf("openFileChoice");
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_EQ(suggestions[0], base + ".002");
    EXPECT_EQ(countFileChoices("Source file number 3"), 1u);
}
