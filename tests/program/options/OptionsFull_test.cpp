// The options object: gates by action, the recording rule of the setters,
// the file-name and size lists of a backup set, and the save defaults.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "host/PathSeparator.h"
#include "imaging/io/IO_Wrapper.h"
#include "program/options/OptionsFull.h"
#include "tests/program/options/OptionsTestSetup.h"

namespace {

// Copies a string that the options getters allocate, then frees it, so a call site owns nothing
// afterwards. A null result becomes "(null)", so an absent name can be compared as text.
std::string taken(char* text)
{
    std::string copy = text != nullptr ? text : "(null)";
    free(text);
    return copy;
}

// A file name on a mount, written with the host's separator.
std::string onMount(uint32_t mountNumber, const char* name)
{
    // The mount path comes back allocated and is released with free once it is copied. The result
    // is that path, the host separator, then name.
    char* path = IO_Wrapper::makeMountPath(mountNumber);
    std::string result = std::string(path) + kHostPathSeparator + name;
    free(path);
    return result;
}

TEST(OptionsFull, DefaultsOfANewObject)
{
    auto options = newTestOptions();
    const OptionsFull::T_Settings& s = options->getSettings();
    EXPECT_TRUE(s.verifyFreeSize);
    EXPECT_TRUE(s.checkDrive);
    EXPECT_TRUE(s.askFirstMedia);
    EXPECT_TRUE(s.confirmFoundSupport);
    EXPECT_EQ(s.mouseMode, 1);
    EXPECT_EQ(s.quitMode, 1);
    // -1 means that no file is selected yet; the first nextFileName moves it to 0.
    EXPECT_EQ(s.currentFileIndex, -1);
    EXPECT_EQ(s.interfaceKind, kInterfaceText);
    EXPECT_EQ(options->getAction(), 0);
}

TEST(OptionsFull, GettersAnswerOnlyInsideTheirGate)
{
    // Each row names one action and says whether each gated getter answers once every gated value
    // is given. A true column shows that the gate opens; a false one shows that the given value
    // stays hidden.
    static const struct
    {
        int action;
        bool disk;        // support actions
        bool files;       // file actions
        bool filesystem;  // 1, 2, 3, 5
        bool level;       // 1
        bool letter;      // 6
    } cases[] = {
        { 1, true, true, true, true, false },   { 2, true, true, true, false, false },
        { 3, true, false, true, false, false }, { 4, false, true, false, false, false },
        { 5, false, false, true, false, false }, { 6, true, false, false, false, true },
        { 13, false, true, false, false, false }, { 14, true, false, false, false, false },
        { 16, false, false, false, false, false }, { 18, false, true, false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        auto options = newTestOptions();
        // Every gated value is given before the action is set, so any refusal below comes from the
        // gate and not from a missing value.
        ASSERT_EQ(applyText(*options, "disk=3\nfile=a.000\nfilesystem=fat16\ndef_level=4\n"
                                      "part_letter=e\nwindows_disk=1"),
                  "");
        options->setAction(c.action);
        // 99 is no disk that the text sets, so it shows that a refused getDisk leaves its output
        // untouched.
        uint8_t disk = 99;
        EXPECT_EQ(options->getDisk(&disk), c.disk);
        EXPECT_EQ(disk, c.disk ? 3 : 99);
        // Moves the index from -1 to 0, so getCurrentFileName has "a.000" to hand back.
        options->nextFileName();
        EXPECT_EQ(taken(options->getCurrentFileName()), c.files ? "a.000" : "(null)");
        int type = -1;
        EXPECT_EQ(options->getFilesystem(&type), c.filesystem);
        int level = -1;
        EXPECT_EQ(options->getCompressionLevel(&level), c.level);
        char letter = 0;
        EXPECT_EQ(options->getPartLetter(&letter), c.letter);
        // Unlike the disk, the letter comes back as 'A' when it is refused. A given letter is
        // upper-cased, so "e" gives 'E'.
        EXPECT_EQ(letter, c.letter ? 'E' : 'A');
        // The selected target decides which disk the support getters give.
        options->selectSupportTarget(kTargetWindows);
        EXPECT_EQ(options->getDisk(&disk), c.disk);
    }
}

TEST(OptionsFull, SettersRecordOnlyForASaveOrAMarkerDrivenRun)
{
    auto restore = newTestOptions();
    restore->setAction(2);
    restore->setDisk(4);
    restore->setFilesystem(5);
    restore->setCurrentFileName("x.000");
    // Under action 2 the setters store nothing to be recorded and raise no change flag.
    EXPECT_FALSE(restore->isChanged());
    EXPECT_FALSE(restore->getSettings().targets[0].diskGiven);
    EXPECT_FALSE(restore->getSettings().recordDisk);

    auto save = newTestOptions();
    save->setAction(1);
    save->setDisk(4);
    save->setFilesystem(5);
    EXPECT_TRUE(save->isChanged());
    // Under action 1 the setter stores the value, marks it to be recorded and flags a change.
    EXPECT_EQ(save->getSettings().targets[0].disk, 4);
    EXPECT_FALSE(save->getSettings().targets[0].diskGiven);   // given only when marker driven
    EXPECT_TRUE(save->getSettings().recordDisk);
    EXPECT_TRUE(save->getSettings().recordFilesystem);
}

TEST(OptionsFull, ASetterKeepsAGivenEqualValueUnchanged)
{
    auto options = newTestOptions();
    ASSERT_EQ(applyText(*options, "disk=2\nfile=/b/Save.000"), "");
    options->setAction(1);
    // Disk 2 was given in the text, so setting the same value counts as no change, yet recordDisk
    // still turns on.
    options->setDisk(2);
    EXPECT_FALSE(options->isChanged());
    EXPECT_TRUE(options->getSettings().recordDisk);
    options->nextFileName();
    // The same full name as the given one is also no change.
    options->setCurrentFileName("/b/Save.000");
    EXPECT_FALSE(options->isChanged());
    // Only the windows target: the plain target's record flag stays clear.
    options->selectSupportTarget(kTargetWindows);
    options->setFloppy(1);
    EXPECT_TRUE(options->isChanged());
    EXPECT_FALSE(options->getSettings().recordFloppy);
}

TEST(OptionsFull, MaxSizePastTheEndRepeatsTheLastAndKeepsIt)
{
    auto options = newTestOptions();
    ASSERT_EQ(applyText(*options, "file=a.000\nmax_size=640\nfile=b.001\nmax_size=100 kB"), "");
    options->setAction(1);
    // Index -1 reads the first size: 640 MiB is 640 × 1048576 bytes.
    EXPECT_EQ(options->getMaxSize(), 640u * 1048576u);   // before the first file
    // Over two names, four calls move the index -1, 0, 1, 2. The last call finds nothing and
    // leaves the index at 2.
    for (int i = 0; i < 4; ++i)
        options->nextFileName();
    // Index 3 is two past the end of the two sizes.
    EXPECT_EQ(options->getSettings().currentFileIndex, 2);
    // Past the end, getMaxSize repeats the last size and appends it, so the list grows from two
    // entries to three. "100 kB" is 100 × 1024 = 102400 bytes.
    EXPECT_EQ(options->getMaxSize(), 102400u);
    EXPECT_EQ(options->getSettings().maxSizes.getSize(), 3u);
    // The second read finds index 2 inside the list now, so nothing more is appended.
    EXPECT_EQ(options->getMaxSize(), 102400u);
    EXPECT_EQ(options->getSettings().maxSizes.getSize(), 3u);

    auto empty = newTestOptions();
    empty->setAction(1);
    // With no sizes at all there is nothing to repeat: the answer is 0 and the list stays empty.
    EXPECT_EQ(empty->getMaxSize(), 0u);
    EXPECT_EQ(empty->getSettings().maxSizes.getSize(), 0u);
}

TEST(OptionsFull, FileNameListWalk)
{
    auto options = newTestOptions();
    ASSERT_EQ(applyText(*options, "file=a.000\nfile=b.001"), "");
    // Action 4 opens the file gate, as the gate table shows, so the name list can be walked.
    options->setAction(4);
    EXPECT_TRUE(options->hasNextFileName());
    EXPECT_TRUE(options->nextFileName());
    EXPECT_TRUE(options->nextFileName());
    EXPECT_FALSE(options->hasNextFileName());
    // Once hasNextFileName is false, nextFileName fails and leaves the index one past the last
    // name, at 2, however often it is called.
    EXPECT_FALSE(options->nextFileName());
    EXPECT_EQ(options->getSettings().currentFileIndex, 2);
    EXPECT_FALSE(options->nextFileName());
    EXPECT_EQ(options->getSettings().currentFileIndex, 2);
    EXPECT_EQ(taken(options->getFileName(1)), "b.001");
    options->clearFileNames();
    // Clearing the names also resets the index to -1, and getFileName on the empty list gives
    // null.
    EXPECT_EQ(options->getSettings().currentFileIndex, -1);
    EXPECT_EQ(taken(options->getFileName(0)), "(null)");
}

TEST(OptionsFull, BackupFileNameOfAnInteractiveSave)
{
    auto options = newTestOptions();
    options->setAction(1);
    options->setDisk(1);
    // setDisk flags a change, which setBackupFileName below is expected to clear.
    ASSERT_TRUE(options->isChanged());
    options->setBackupFileName("/b/disk.000");
    const OptionsFull::T_Settings& s = options->getSettings();
    ASSERT_EQ(s.fileNames.getSize(), 1u);
    EXPECT_TRUE(s.automaticNaming);
    EXPECT_TRUE(s.given[kGivenAutomaticNaming]);
    ASSERT_EQ(s.maxSizes.getSize(), 1u);
    // With nothing given, the save gets one size of 690 MiB (690 × 1048576 bytes), level 5, and
    // automatic naming marked as given.
    EXPECT_EQ(s.maxSizes[0], 690u * 1048576u);
    EXPECT_EQ(s.compressionLevel, 5);
    EXPECT_FALSE(options->isChanged());

    // Given values stay.
    auto given = newTestOptions();
    // Each field that setBackupFileName fills is given here. "max_size=max" reads as 0xFFFFFFFF
    // bytes.
    ASSERT_EQ(applyText(*given, "automatic_naming=no\ndef_level=0\nfile=x.000\nmax_size=max"), "");
    given->setBackupFileName("/b/other.000");
    EXPECT_FALSE(given->getSettings().automaticNaming);
    EXPECT_EQ(given->getSettings().compressionLevel, 0);
    EXPECT_EQ(given->getSettings().fileNames.getSize(), 1u);
    EXPECT_EQ(given->getSettings().maxSizes[0], 0xFFFFFFFFu);
}

TEST(OptionsFull, RawFileAndDeviceCompareAsNames)
{
    auto options = newTestOptions();
    ASSERT_EQ(applyText(*options, "dest_raw_file=/img/a<2f>b"), "");
    options->setAction(1);
    options->selectSupportTarget(kTargetDest);
    // The same name in another escaping: nothing changes.
    options->setRawFile("/img/a/b", true);
    EXPECT_FALSE(options->isChanged());
    // The two spellings compare equal as names, so setting the same file leaves rawFileNew clear.
    EXPECT_FALSE(options->getSettings().targets[kTargetDest].rawFileNew);
    options->setRawFile("/img/c", true);
    EXPECT_TRUE(options->getSettings().targets[kTargetDest].rawFileNew);
    // Given, so the change is not counted as a choice.
    EXPECT_FALSE(options->isChanged());
    char* name = nullptr;
    bool isNew = false;
    // getRawFile hands back an allocated copy, which taken frees.
    EXPECT_TRUE(options->getRawFile(&name, &isNew));
    EXPECT_EQ(taken(name), "/img/c");
    EXPECT_TRUE(isNew);
}

TEST(OptionsFull, MountsFoundWithoutTheirDriveNumber)
{
    auto options = newTestOptions();
    ASSERT_EQ(applyText(*options, "mount=7:1/2\nmount=3:0/1,5"), "");
    // The match is on kind, disk, main and extended numbers. mountNumber only carries the answer.
    OptionsIowrap::T_DescriptionMount probe = {};
    probe.kind = 0;
    probe.diskNumber = 0;
    probe.mainNumber = 1;
    probe.extendedNumber = 5;
    probe.mountNumber = 99;
    EXPECT_TRUE(options->findMount(probe));
    // The probe gets the number of the entry "3:0/1,5", which overwrites 99.
    EXPECT_EQ(probe.mountNumber, 3);
    probe.extendedNumber = 4;
    EXPECT_FALSE(options->findMount(probe));
    // A failed search still writes its answer: the number becomes -1.
    EXPECT_EQ(probe.mountNumber, -1);
    // The same mount under another number is another entry.
    probe.mountNumber = 8;
    options->addMount(probe);
    options->addMount(probe);
    // Two mounts came from the text. The second, identical addMount adds nothing, so the count is
    // 3 and not 4.
    EXPECT_EQ(options->getMountList().getSize(), 3u);
}

TEST(OptionsFull, RemovingAMountDropsTheLaterFileNamesOnIt)
{
    auto options = newTestOptions();
    ASSERT_EQ(applyText(*options, "mount=2:0/1\nmount=2:0/3\nmount=5:1/1\nfile=" + onMount(2, "a.000") +
                                      "\nmax_size=640\nfile=" + onMount(2, "a.001") +
                                      "\nmax_size=650\nfile=" + onMount(2, "a.002") + "\nmax_size=700"),
              "");
    // Action 1 keeps the file gate open. The two nextFileName calls leave the index at 1.
    options->setAction(1);
    options->nextFileName();
    options->nextFileName();   // the second file is the current one
    // Another drive: nothing of the list goes.
    options->removeMountNumber(5);
    EXPECT_EQ(options->getSettings().fileNames.getSize(), 3u);
    EXPECT_EQ(options->getMountList().getSize(), 2u);
    // Both entries numbered 2 go, and so do the names on that mount after the current one. With
    // a.000, a.001 and a.002 and the index at 1, only a.002 is dropped, with its 700 MiB size.
    options->removeMountNumber(2);
    const OptionsFull::T_Settings& s = options->getSettings();
    EXPECT_EQ(s.mounts.getSize(), 0u);
    ASSERT_EQ(s.fileNames.getSize(), 2u);
    EXPECT_EQ(s.fileNames[1], onMount(2, "a.001"));
    ASSERT_EQ(s.maxSizes.getSize(), 2u);
    // The current file keeps its size, 650 MiB, paired with its name at index 1.
    EXPECT_EQ(s.maxSizes[1], 650u * 1048576u);

    // Mount 2's name is not a prefix of mount 23's names.
    auto other = newTestOptions();
    ASSERT_EQ(applyText(*other, "mount=23:0/1\nfile=" + onMount(23, "a.000") + "\nfile=" + onMount(23, "a.001")),
              "");
    other->setAction(4);
    other->nextFileName();
    other->removeMountNumber(2);
    EXPECT_EQ(other->getSettings().fileNames.getSize(), 2u);
    OptionsIowrap::T_DescriptionMount mount = {};
    mount.mountNumber = 23;
    mount.diskNumber = 0;
    mount.mainNumber = 1;
    // Removes the entry for mount 23. With index 0 current, the later name a.001 is dropped and
    // a.000 stays.
    other->removeMount(mount);
    EXPECT_EQ(other->getSettings().fileNames.getSize(), 1u);
    EXPECT_EQ(other->getMountList().getSize(), 0u);
}

TEST(OptionsFull, RebootOnlyForActionsThatWriteOrReadBackups)
{
    static const struct
    {
        int action;
        bool reboot;
    } cases[] = { { 1, true }, { 4, true }, { 5, true }, { 14, true }, { 13, false }, { 18, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        auto options = newTestOptions();
        ASSERT_EQ(applyText(*options, "reboot=yes"), "");
        options->setAction(c.action);
        EXPECT_EQ(options->rebootAfterAction(), c.reboot);
    }
    auto options = newTestOptions();
    options->setAction(1);
    // Without the reboot key, not even a save asks for a reboot.
    EXPECT_FALSE(options->rebootAfterAction());
}

}  // namespace
