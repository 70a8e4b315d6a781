// Checks on a file about to be written, on real files of a scratch
// directory: new files, existing ones overwritten silently or after a
// question, a full drive, and a later file of the set being read; then
// files on the element being saved and filesystems that refuse writes.
#include "program/backupset/DestinationFileCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/Allocation.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/Flux_Bloc.h"
#include "program/backupset/BackupSetState.h"
#include "support/MemoryDriver.h"
#include "support/MemorySupport.h"
#include "support/MountTableFixture.h"
#include "support/ScratchHostDriver.h"
#include "support/ScriptedUserInterface.h"
#include "support/TestPaths.h"
#include "tests/program/options/OptionsTestSetup.h"

namespace {

// A host whose drive has no byte left.
class FullDriveDriver : public ScratchHostDriver
{
public:
    using ScratchHostDriver::ScratchHostDriver;
    // Reports no free byte, so any check of free space on this drive fails.
    uint64_t getFreeSize(const char*) override { return 0; }
};

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True only when the path can be opened for reading.
bool exists(const std::string& path)
{
    return std::ifstream(path).good();
}

}  // namespace

TEST(DestinationFileCheck, NewExistingFullAndProtectedFiles)
{
    // One row per situation of a file about to be written; each loop pass builds its own scratch
    // directory, driver, interface and options and releases them at its end, so no case sees
    // another's files or answers.
    struct Case {
        const char* what;
        bool existing;
        bool automatic;
        // 1 answers yes to the overwrite question, 0 answers no.
        int answer;          // -1: no question expected
        bool fullDrive;
        const char* options;
        bool laterSetFile;
        bool accepted;
        const char* error;   // the refusal shown, or null
    };
    // For example, "existing, chosen, kept": the name came from a dialog (not automatic), the file
    // exists, so the question is asked; the answer no refuses it with no error, and "old content"
    // stays.
    const Case cases[] = {
        { "new file", false, false, -1, false, "", false, true, nullptr },
        { "existing, from the options", true, true, -1, false, "", false, true, nullptr },
        { "existing, chosen, kept", true, false, 0, false, "", false, false, nullptr },
        { "existing, chosen, replaced", true, false, 1, false, "", false, true, nullptr },
        { "full drive", false, true, -1, true, "", false, false,
          "There was not enough free space on chosen disk." },
        { "full drive, not checked", false, true, -1, true, "verify_free_size=no\n", false, true,
          nullptr },
        { "later file of the set being read", true, true, -1, false, "", true, false,
          "You cannot choose this file because it is the same as the source\n"
          "file and you will loose it contents before it will be copied." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory scratch;
        resetMountTable();
        // Only the full drive cases use the host whose drive reports zero free bytes.
        ScratchHostDriver* driver = c.fullDrive ? new FullDriveDriver(scratch.path())
                                                  : new ScratchHostDriver(scratch.path());
        IO_Wrapper::setHostDriver(driver);
        ScriptedUserInterface ui;
        currentUserInterface = &ui;
        auto options = newTestOptions();
        // Action 1 is a save; "verify_free_size=no" skips the free space check, so even a full
        // drive accepts the file.
        options->setAction(1);
        ASSERT_EQ(applyText(*options, c.options), "");
        currentOptions = options.get();
        freeBackupSetGlobals();
        std::string root = driver->root();
        // In the last case the file is .002 while .000 is recorded as the source file read under
        // automatic naming, which makes it a later file of the set being read.
        std::string path = root + (c.laterSetFile ? "/bk.002" : "/out.img");
        if (c.existing)
            std::ofstream(path, std::ios::binary) << "old content";
        if (c.laterSetFile) {
            backupSetState.sourceAutomatic = true;
            replaceBackupSetName(&backupSetState.lastSourceName, (root + "/bk.000").c_str());
        }
        if (c.answer >= 0)
            ui.queueAnswer(c.answer == 1);

        char* name = duplicateString(path.c_str());
        IO_File* file = nullptr;
        // The name and file are passed by address: on acceptance the file is open and the name
        // kept, on refusal both come back null, as the next checks require.
        bool accepted = checkDestinationFile(c.automatic, nullptr, nullptr, &name, &file);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(name != nullptr, c.accepted);
        EXPECT_EQ(file != nullptr, c.accepted);
        if (file != nullptr)
            IO_Wrapper::closeFile(&file);
        free(name);

        EXPECT_EQ(ui.count("openQuestion"), c.answer >= 0 ? 1u : 0u);
        std::vector<std::string> errors = ui.textsOf("openErrorMessage");
        if (c.error == nullptr) {
            EXPECT_TRUE(errors.empty());
        } else {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.error);
            // Only a refusal of an automatic name rings the bell.
            EXPECT_EQ(ui.bells(), c.automatic ? 1 : 0);
        }
        // An accepted file is created, or emptied to zero bytes; a refused existing file keeps its
        // content; a refused new file on a full drive is removed again.
        if (c.accepted)
            EXPECT_EQ(readFile(path), "");          // created or emptied
        else if (c.existing)
            EXPECT_EQ(readFile(path), "old content");
        else
            EXPECT_FALSE(exists(path));   // a full drive takes away what it made

        freeBackupSetGlobals();
        currentOptions = nullptr;
        currentUserInterface = nullptr;
        resetMountTable();
        driver->release();
    }
}

// Files in a filesystem that lies on the element being saved, or on another
// one, or that refuses writes or new files. The stream saves disk; the
// filesystem lies on disk itself, on a partition of it, or on another disk.
TEST(DestinationFileCheck, TheElementBeingSavedIsNotOverwritten)
{
    // Where the filesystem holding "/out.img" lies relative to the disk being saved.
    enum Place { kOnDisk, kOnPartition, kOnOtherDisk };
    struct Case {
        const char* what;
        Place place;
        unsigned capabilities;
        bool existing;        // "/out.img" holds content before the check
        const char* content;
        uint8_t flags;        // of the save stream
        bool accepted;
        // A trailing '*' marks a prefix, used where the driver's own error text follows.
        const char* error;    // exact, or a prefix when it ends with '*'
    };
    // Cases that remove one capability start from all the default ones.
    const unsigned all = MemoryDriver::kDefaultCapabilities;
    // Traced from the rows: a non-empty file on the element, or on a partition of it, is always
    // refused; an empty or new file on the element is refused unless the stream has kFlagOnItself;
    // on another disk, only a missing capability refuses.
    const Case cases[] = {
        { "on the element, not empty", kOnDisk, all, true, "data", 0, false,
          "This file already exist and is on a drive for which you are\n"
          "not allowed overwriting a not empty file." },
        { "on the element, not empty, saved onto itself", kOnDisk, all, true, "data",
          Flux_Bloc::kFlagOnItself, false,
          "This file already exist and is on a drive for which you are\n"
          "not allowed overwriting a not empty file." },
        { "on the element, empty", kOnDisk, all, true, "", 0, false,
          "You cannot create a file/directory on this drive because it is on\nelement to save." },
        { "on the element, empty, saved onto itself", kOnDisk, all, true, "",
          Flux_Bloc::kFlagOnItself, true, nullptr },
        { "on the element, new", kOnDisk, all, false, "", 0, false,
          "You cannot create a file/directory on this drive because it is on\nelement to save." },
        { "on the element, new, saved onto itself", kOnDisk, all, false, "",
          Flux_Bloc::kFlagOnItself, true, nullptr },
        { "on a partition of the element, not empty", kOnPartition, all, true, "data", 0, false,
          "This file already exist and is on a drive for which you are\n"
          "not allowed overwriting a not empty file." },
        { "on a partition of the element, new", kOnPartition, all, false, "", 0, false,
          "You cannot create a file/directory on this drive because it is on\nelement to save." },
        { "on another disk, not empty", kOnOtherDisk, all, true, "data", 0, true, nullptr },
        { "on another disk, new", kOnOtherDisk, all, false, "", 0, true, nullptr },
        { "existing, not writable", kOnOtherDisk, all & ~(unsigned)kCapModify, true, "data", 0,
          false, "This file already exist and cannot be overwritten." },
        { "new, cannot be created", kOnOtherDisk, all & ~(unsigned)kCapCreate, false, "", 0, false,
          "Error opening/creating file*" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetMountTable();
        ScriptedUserInterface ui;
        currentUserInterface = &ui;
        auto options = newTestOptions();
        options->setAction(1);
        currentOptions = options.get();
        freeBackupSetGlobals();

        // The partition is a child of disk, so a filesystem on it counts as lying on the disk
        // being saved; other has no link to disk.
        MemorySupport* disk = new MemorySupport(64);
        MemorySupport* partition = new MemorySupport(32);
        partition->setParent(disk);
        MemorySupport* other = new MemorySupport(64);
        disk->ensureOpen();
        // The save stream always reads disk; only the support under the filesystem changes between
        // cases.
        Flux_Bloc* stream = new Flux_Bloc(disk, 0, true, false);
        stream->setFlags(c.flags);
        Support_Bloc* under = c.place == kOnDisk ? disk : c.place == kOnPartition ? partition : other;
        MemoryDriver* driver = new MemoryDriver(kDriverFat32, c.capabilities, under);
        if (c.existing)
            driver->addFile("/out.img", c.content);

        char* name = duplicateString("/out.img");
        IO_File* file = nullptr;
        // Automatic: no overwrite question, and every refusal rings.
        bool accepted = checkDestinationFile(true, stream, driver, &name, &file);
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(name != nullptr, c.accepted);
        EXPECT_EQ(file != nullptr, c.accepted);
        if (file != nullptr)
            driver->closeFile(&file);
        free(name);
        EXPECT_EQ(ui.count("openQuestion"), 0u);
        std::vector<std::string> errors = ui.textsOf("openErrorMessage");
        if (c.error == nullptr) {
            EXPECT_TRUE(errors.empty()) << errors[0];
            EXPECT_TRUE(driver->exists("/out.img"));
            EXPECT_EQ(driver->content("/out.img"), "");
        } else {
            ASSERT_EQ(errors.size(), 1u);
            std::string expected = c.error;
            if (expected.back() == '*')
                EXPECT_EQ(errors[0].substr(0, expected.size() - 1),
                          expected.substr(0, expected.size() - 1));
            else
                EXPECT_EQ(errors[0], expected);
            EXPECT_EQ(ui.bells(), 1);
            // Nothing written: an existing file keeps its data, none is made.
            EXPECT_EQ(driver->exists("/out.img"), c.existing);
            EXPECT_EQ(driver->content("/out.img"), c.content);
        }

        // The driver is released before the stream and supports it may refer to; the partition is
        // released before disk, its parent.
        driver->release();
        delete stream;
        disk->releaseOrClose();
        for (MemorySupport* s : { partition, other, disk })
            s->release(0);
        freeBackupSetGlobals();
        currentOptions = nullptr;
        currentUserInterface = nullptr;
        resetMountTable();
    }
}
