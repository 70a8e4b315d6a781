// Drive letters on the test's prefix, with letters mapped to scratch
// directories for the time of a test (never to a device).
#include "windows/devices/DriveLetters.h"

#include <windows.h>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "foundation/StringArray.h"
#include "support/TestPaths.h"

namespace {

// A letter that names the scratch directory while the object lives; a
// letter already in use is left as it is.
class MappedLetter
{
public:
    MappedLetter(char letter, const ScratchDirectory& scratch) : name_{ letter, ':', '\0' }
    {
        // Bit n of GetLogicalDrives is letter 'A'+n, so D is bit 3. The letter is defined only
        // when that bit is clear.
        mapped_ = (GetLogicalDrives() & (1u << (letter - 'A'))) == 0
            && DefineDosDeviceA(0, name_, scratch.path().c_str());
    }
    ~MappedLetter()
    {
        // Removes only a definition this object made, so a letter that was already in use stays as
        // it was.
        if (mapped_)
            DefineDosDeviceA(DDD_REMOVE_DEFINITION, name_, nullptr);
    }

private:
    char name_[3];
    bool mapped_;
};

// Expects an uppercase letter A..Z, which is what every caller passes.
bool letterInUse(char letter) { return (GetLogicalDrives() & (1u << (letter - 'A'))) != 0; }

}  // namespace

TEST(DriveLetters, MountDirectoriesAreTheLogicalDrivesInLetterOrder)
{
    ScratchDirectory scratch;
    MappedLetter d('D', scratch);
    MappedLetter z('Z', scratch);
    // D or Z may have been left unmapped because they were already in use. Either way all three
    // must be present.
    ASSERT_TRUE(letterInUse('C') && letterInUse('D') && letterInUse('Z'));

    StringArray directories;
    listMountDirectories(directories);
    std::string names;
    for (size_t i = 0; i < directories.getSize(); ++i)
        names += std::string(directories[i]) + " ";
    std::string expected;
    // The expected list is built from the same mask in A..Z order, one "X: " per letter.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (letterInUse(letter))
            expected += std::string(1, letter) + ": ";
    EXPECT_EQ(names, expected);
    size_t c = names.find("C: "), dd = names.find("D: "), zz = names.find("Z: ");
    EXPECT_TRUE(c != std::string::npos && c < dd && dd < zz && zz != std::string::npos) << names;
}

TEST(DriveLetters, ExistingLettersInAnyCase)
{
    if (letterInUse('Q'))
        GTEST_SKIP() << "Q: is mapped on this prefix";
    static const struct { char letter; bool exists; int error; } cases[] = {
        { 'q', false, ENOENT },
        { 'Q', false, ENOENT },
        { 'c', true, 0 },
        { 'C', true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        // Seeded with -1 so the check sees that driveLetterExists always sets errno: ENOENT when
        // the drive is absent, 0 when it is present.
        errno = -1;
        EXPECT_EQ(driveLetterExists(c.letter), c.exists);
        EXPECT_EQ(errno, c.error);
    }
    // Outside the 32 letters nothing exists, and nothing is asked.
    EXPECT_FALSE(driveLetterExists('0'));
    EXPECT_FALSE(isCdromDrive('c'));
    EXPECT_FALSE(isCdromDrive('\x7f'));
    // Seeded with true so the probe must write false for C:.
    bool removable = true;
    EXPECT_TRUE(probeDriveLetter('c', &removable));
    EXPECT_FALSE(removable);
    // Only Windows 9x has aliases.
    EXPECT_FALSE(isAliasDriveLetter('c'));
}

TEST(DriveLetters, SpaceOfADriveAndOfNoDrive)
{
    uint64_t total = 0, available = 0;
    ASSERT_TRUE(driveTotalBytes('c', &total));
    ASSERT_TRUE(driveFreeBytes('C', &available));
    EXPECT_GT(total, 0u);
    EXPECT_LE(available, total);
    EXPECT_GT(driveClusterBytes('c'), 0u);
    EXPECT_GT(driveClusterCount('c'), 0u);

    // The no-drive checks need Q: to be absent.
    if (letterInUse('Q'))
        return;
    EXPECT_FALSE(driveTotalBytes('q', &total));
    EXPECT_FALSE(driveFreeBytes('q', &available));
    EXPECT_EQ(driveClusterBytes('q'), 0u);
    EXPECT_EQ(driveClusterCount('q'), 0u);
    // An absent drive has no label, so the result is null rather than an empty string.
    EXPECT_EQ(driveVolumeLabel('q'), nullptr);
}
