// Floppies: the listing by number, the format read again at open, texts,
// the header description and the restore checks.
#include "imaging/supports/Disquette.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <linux/fd.h>
#include <string>
#include <vector>

#include "imaging/supports/LockManager.h"
#include "imaging/streams/FluxCreators.h"
#include "imaging/supports/HostFloppies.h"
#include "imaging/supports/SupportMessages.h"
#include "linux/LinuxMessages.h"
#include "support/FakeDeviceCalls.h"
#include "support/FakeSupportOptions.h"
#include "support/TestPaths.h"

namespace {

// Turns a heap text into a std::string and frees it; a null text becomes "(null)".
std::string take(char* text)
{
    std::string copy = text != nullptr ? text : "(null)";
    free(text);
    return copy;
}

// Counts the entries of /proc/self/fd. The count also holds ".", ".." and the directory's own
// descriptor, which cancel when two counts are compared.
int openDescriptors()
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dir != nullptr && readdir(dir) != nullptr)
        ++count;
    // Closes the directory only when opendir succeeded; a failed open gives a count of 0.
    if (dir != nullptr)
        closedir(dir);
    return count;
}

class FloppyTest : public ::testing::Test
{
protected:
    // Runs before every test, so each test starts from the lists installed here.
    void SetUp() override { installFakeDiskLists(); }

    // Every call sizes the same floppy.img with truncate, so a later call in one test resizes that
    // file.
    std::string image(const std::string& size)
    {
        std::string path = scratch.file("floppy.img");
        EXPECT_EQ(runCommand("truncate -s " + size + " '" + path + "'"), 0);
        return path;
    }

    FakeDeviceCalls calls;
    ScratchDirectory scratch;
};

}  // namespace

TEST_F(FloppyTest, ListedByNumberAndClosed)
{
    // Opening /dev/fdzz opens a 1440 KiB image instead.
    calls.mapDevice("/dev/fdzz", image("1440K"));
    static const struct {
        const char* driveType;
        unsigned sectors, heads, tracks, total;
        int format;
        uint8_t media;
        const char* line;
    } cases[] = {
        { "H1440", 18, 2, 80, 2880, 3, 0xF0, "Floppy drive number 0 (fdzz) (3\"1/2)" },
        { "h1200", 15, 2, 80, 2400, 1, 0xF9, "Floppy drive number 0 (fdzz) (5\"1/4)" },
        { "u1722", 21, 2, 82, 3444, 8, 0xF0, "Floppy drive number 0 (fdzz)" },
        { "H1440", 9, 2, 80, 1440, -1, 0, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Sets the drive type and the geometry reported for the disk in the drive; total is
        // sectors * heads * tracks, for example 18 * 2 * 80 = 2880.
        calls.reportFloppy(c.driveType, c.sectors, c.heads, c.tracks, c.total);
        // Taken before the open, so the next check shows that the listing left no descriptor open.
        int descriptors = openDescriptors();
        Disquette* floppy = openFloppyByIndex(0);
        EXPECT_EQ(openDescriptors(), descriptors);   // the listing closed it
        // 9 sectors per track in an H1440 drive match no format, so nothing is listed.
        if (c.format < 0) {
            EXPECT_EQ(floppy, nullptr);
            continue;
        }
        ASSERT_NE(floppy, nullptr);
        // 18 sectors give format 3 with 0xF0 and 15 sectors give 1 with 0xF9. 21 sectors over 82
        // tracks give 8 with 0xF0 and no size in the text.
        EXPECT_EQ(floppy->getFormatIndex(), c.format);
        EXPECT_EQ(floppy->getSectorCount(), c.total);
        EXPECT_EQ(floppy->getMediaDescriptor(), c.media);
        EXPECT_EQ(floppy->getBiosDriveNumber(), 0);
        EXPECT_EQ(floppy->getChsAccess(), 1u);
        // A handle of -1 means the floppy is listed without being left open.
        EXPECT_EQ(floppy->getDescriptor().handle, -1);
        EXPECT_EQ(take(floppy->getText(1)), c.line);
        EXPECT_STREQ(floppy->getNames()[0], "/dev/fdzz");
        // A second open returns the live object with one more use, so two releases follow.
        EXPECT_EQ(openFloppyByIndex(0), floppy);   // the live one
        floppy->release(0);
        floppy->release(0);
    }
    // No device is mapped for drive 1.
    EXPECT_EQ(openFloppyByIndex(1), nullptr);   // no such drive
}

// At open the format is read again: another disk may be in the drive.
TEST_F(FloppyTest, OpenTakesTheFormatOfTheDiskInTheDrive)
{
    // 1722 KiB is 3444 sectors of 512 bytes.
    std::string path = image("1722K");
    // Built for 18 sectors, 2 heads and 80 cylinders: 2880 sectors before any format is read.
    Disquette* floppy = new Disquette(0, 512, 18, 2, 80, 8);
    EXPECT_EQ(floppy->getGeometry().diskSectorCount, 2880u);

    DeviceHandle fd = noDeviceHandle();
    bool flag = false, readOnly = false;
    // lockDevice opens and locks the image into fd; nullptr means no error.
    ASSERT_EQ(LockManager::lockDevice(path.c_str(), &fd, &flag, &readOnly), nullptr);
    calls.reportFloppy("u1722", 21, 2, 82, 3444);
    calls.requests.clear();
    // adoptFormat takes the locked handle and reads the format again; the first request it sends
    // is FDFLUSH.
    EXPECT_EQ(floppy->adoptFormat(fd, true), nullptr);
    EXPECT_EQ(calls.requests.front(), (unsigned long)FDFLUSH);
    // 21 sectors * 2 heads * 82 cylinders = 3444 sectors, with lastCylinder 81; both the getters
    // and the geometry take the new values.
    EXPECT_EQ(floppy->getSectorsPerTrack(), 21u);
    EXPECT_EQ(floppy->getCylinders(), 82u);
    EXPECT_EQ(floppy->getSectorCount(), 3444u);
    EXPECT_EQ(floppy->getGeometry().lastCylinder, 81u);
    EXPECT_EQ(floppy->getGeometry().sectorsPerTrack, 21u);
    EXPECT_EQ(floppy->getGeometry().diskSectorCount, 3444u);
    EXPECT_EQ(floppy->getDescriptor().handle, fd.handle);
    EXPECT_FALSE(floppy->isWritable());
    std::vector<unsigned char> sector(512);
    // The last sector, 3443, lies beyond the 2880 of the old format and is read under the new one.
    EXPECT_TRUE(floppy->readSectorsChecked(3443, 1, sector.data(), nullptr));
    // close gives back both the handle and the logical lock.
    floppy->close();
    EXPECT_EQ(floppy->getDescriptor().handle, -1);
    EXPECT_EQ(LockManager::logicalLockHandle(path.c_str()).handle, -1);

    // A disk that does not match the drive's type: refused, lock given back.
    ASSERT_EQ(LockManager::lockDevice(path.c_str(), &fd, &flag, &readOnly), nullptr);
    calls.reportFloppy("H1440", 9, 2, 80, 1440);
    // The 9-sector report matches no format of this drive, so adoptFormat returns the no-format
    // message and frees the lock and the handle.
    EXPECT_EQ(floppy->adoptFormat(fd, false), messageText(msgFloppyNoFormat));
    EXPECT_EQ(LockManager::logicalLockHandle(path.c_str()).handle, -1);
    EXPECT_EQ(floppy->getDescriptor().handle, -1);
    floppy->release(0);
}

TEST_F(FloppyTest, TextsAndHeaderDescription)
{
    // 9 * 2 * 40 = 720 sectors, or 360.00 kB; format 0 shows as 5"1/4 in kind 1.
    Disquette* floppy = new Disquette(0, 512, 9, 2, 40, 0);
    EXPECT_EQ(take(floppy->getText(0)), "Floppy 0");
    EXPECT_EQ(take(floppy->getText(1)), "Floppy drive number 0 (fdzz) (5\"1/4)");
    EXPECT_EQ(take(floppy->getText(4)), "  0 | floppy                 | fdzz    ");
    EXPECT_EQ(take(floppy->getText(5)), "Floppy number:   0.");
    EXPECT_EQ(take(floppy->getText(8)), "Floppy size: 360.00 kB.\n\nWhat do you want to save?");
    EXPECT_EQ(take(floppy->getText(14)), "Options file for a 360.00 kB floppy disk.\n");
    EXPECT_EQ(take(floppy->getText(7)), "Part to save");
    EXPECT_EQ(take(floppy->getText(16)).rfind("This window requests what to save on element:", 0), 0u);

    EnTete::T_Header header = {};
    // For a floppy the call returns 2, the same value it writes as supportType.
    EXPECT_EQ(floppy->fillHeaderDescription(&header), 2);
    EXPECT_EQ(header.supportType, 2);
    EXPECT_EQ(header.diskNumber, 0);
    // Heads and cylinders count from 0: 2 heads give 1 and 40 cylinders give 39. The partition
    // description spans all 720 sectors from 0.
    EXPECT_EQ(header.diskDescription.lastHead, 1u);
    EXPECT_EQ(header.diskDescription.lastCylinder, 39u);
    EXPECT_EQ(header.diskDescription.sectorsPerTrack, 9u);
    EXPECT_EQ(header.diskDescription.diskSectorCount, 720u);
    EXPECT_EQ(header.diskDescription.bytesPerSector, 512);
    EXPECT_EQ(header.diskDescription.accessKind, 1);
    EXPECT_EQ(header.diskDescription.reserved1, 0);
    EXPECT_EQ(header.diskDescription.reserved2, 0);
    EXPECT_EQ(header.partitionDescription.firstSector, 0u);
    EXPECT_EQ(header.partitionDescription.sectorCount, 720u);
    // The header written by this floppy matches its own description.
    EXPECT_TRUE(floppy->hasSavedDescription(&header));

    // A backup of another floppy format passes the checks when the sector
    // sizes agree; the streams' size limits decide.
    Disquette* other = new Disquette(5, 512, 18, 2, 80, 3);
    EXPECT_FALSE(other->hasSavedDescription(&header));
    // Floppy 5 has another geometry and another description, yet a floppy header of type 2 passes;
    // type 6 also passes, while type 0 and a 1024-byte sector size are refused.
    EXPECT_EQ(other->restoreRefusal(&header), nullptr);
    header.supportType = 6;
    EXPECT_EQ(other->restoreRefusal(&header), nullptr);
    header.supportType = 0;
    EXPECT_EQ(other->restoreRefusal(&header), messageText(msgSupportNotSameType));
    header.supportType = 2;
    header.diskDescription.bytesPerSector = 1024;
    EXPECT_EQ(other->restoreRefusal(&header), messageText(msgRestoreSectorSize));
    other->release(0);
    floppy->release(0);
}

TEST_F(FloppyTest, TheFloppyTheOptionsName)
{
    calls.mapDevice("/dev/fdzz", image("1440K"));
    calls.reportFloppy("H1440", 18, 2, 80, 2880);
    FakeSupportOptions options;
    static const struct { int floppy; bool selected; size_t count; } cases[] = {
        { -1, false, 0 }, { 0, true, 1 }, { 3, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.floppy);
        // options.floppy -1 selects nothing; 0 selects drive 0; 3 counts as selected though no
        // such drive exists.
        options.floppy = c.floppy;
        Support_Bloc::T_SupportList chosen;
        bool selected = false;
        enumerateFloppies(chosen, &selected);
        EXPECT_EQ(selected, c.selected);
        ASSERT_EQ(chosen.getSize(), c.count);
        for (size_t i = 0; i < chosen.getSize(); ++i) {
            // Only floppy 0 is ever chosen, so the options record a single setFloppy call with 0.
            chosen[i]->applyOptions();
            chosen[i]->release(0);
        }
    }
    EXPECT_EQ(options.setFloppyCalls, std::vector<int>{ 0 });

    Support_Bloc::T_SupportList all;
    // With a null flag every floppy is listed: here the one mapped drive.
    enumerateFloppies(all, nullptr);
    EXPECT_EQ(all.getSize(), 1u);
    for (size_t i = 0; i < all.getSize(); ++i)
        all[i]->release(0);
}

// A floppy whose drive cannot be locked offers no stream that needs it
// open; a restore reports the refusal, after the checks of the saved kind.
TEST_F(FloppyTest, StreamsOfAFloppyThatCannotBeOpened)
{
    // Registers the creators of three streams, so the empty lists below come from the floppy and
    // not from missing creators.
    registerFluxBlocComplet();
    registerFluxPremiersSecteurs();
    registerFluxTablePartitions();
    Disquette* floppy = new Disquette(0, 512, 18, 2, 80, 3);   // "/dev/fdzz" does not exist
    // No lock can be taken on the missing node, so no save stream is built.
    EXPECT_EQ(floppy->buildSaveStreams(nullptr).getSize(), 0u);

    EnTete::T_Header header = {};
    // The header of this same floppy passes the type check, so the refusal is the lock message.
    // With supportType 3 the type message comes instead, since the type is checked before the
    // device.
    floppy->fillHeaderDescription(&header);
    const char* error = nullptr;
    EXPECT_EQ(floppy->buildRestoreStreams(&header, nullptr, nullptr, &error).getSize(), 0u);
    EXPECT_EQ(error, messageText(msgLockCannotReadDevice));
    header.supportType = 3;
    EXPECT_EQ(floppy->buildRestoreStreams(&header, nullptr, nullptr, &error).getSize(), 0u);
    EXPECT_EQ(error, messageText(msgSupportNotSameType));
    floppy->release(0);
}
