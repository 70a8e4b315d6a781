// The start-up search of marker files over disk 0 of the machine, an image
// with two FAT16 partitions that mkfs.fat made: which partition becomes the
// element, where the backup set is named, and each way a search stops.
#include "program/marker/MarkerSearch.h"

#include <cstdio>
#include <string>

#include "imaging/io/IO_Wrapper.h"
#include "imaging/supports/HostDisks.h"
#include "imaging/supports/RawFiles.h"
#include "program/actions/DataActions.h"
#include "program/run/ActionDispatch.h"
#include "program/start/ModuleRegistration.h"
#include "support/FakeHostPaths.h"
#include "support/HostTablesGuard.h"
#include "tests/program/marker/MarkerDiskSetup.h"

namespace {

bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

// What the search left in the options, one line.
void report(OptionsFull& options)
{
    const OptionsFull::T_Settings& s = options.getSettings();
    const OptionsFull::T_SupportTarget& t = s.targets[kTargetPlain];
    printf("[element %s %s]\n",
           t.diskGiven ? std::to_string(t.disk).c_str() : "-",
           t.mainPartGiven ? std::to_string(t.mainPart).c_str() : "-");
    printf("[device %s]\n", t.deviceGiven ? t.device : "-");
    printf("[file %s]\n", s.fileNames.getSize() != 0 ? s.fileNames[0] : "-");
    printf("[mounts %zu]\n", IO_Wrapper::getMountCount());
    printf("[level %d]\n", s.compressionLevel);
    int type = -1;
    bool given = options.getFilesystem(&type);
    printf("[stream %d%s%s]\n", given ? type : -1, options.getWithoutSwap() ? " swap" : "",
           options.getOnItself() ? " mem" : "");
}

class MarkerSearchTest : public MarkerDiskTest
{
protected:
    ChildResult search(const std::vector<std::string>& words,
                       const std::function<void()>& before = nullptr)
    {
        return start(words, [&](OptionsFull& options) {
            if (before)
                before();
            searchMarkerFiles();
            report(options);
        });
    }
};

}  // namespace

TEST_F(MarkerSearchTest, PartitionMarkerSetsTheElementAndItsOptions)
{
    put(2, "MARK.PAR", "def_level=9\n");
    ChildResult run = search({ "-cui", "-s", "-fp", "MARK.PAR", "-fnc" });
    EXPECT_TRUE(run.exitedWith(0)) << describe(run);
    EXPECT_TRUE(contains(run.out, "[element 0 2]")) << run.out;
    EXPECT_TRUE(contains(run.out, "[level 9]")) << run.out;
    // Without a drive marker the backup files are asked for later.
    EXPECT_TRUE(contains(run.out, "[file -]")) << run.out;
}

TEST_F(MarkerSearchTest, MarkersThatStopTheRun)
{
    static const struct
    {
        const char* onFirst;
        const char* onSecond;
        std::vector<std::string> switches;
        const char* message;
    } cases[] = {
        { "MARK.PAR", "MARK.PAR", { "-fp", "MARK.PAR" },
          "Several supports have the marking file /MARK.PAR, at least:\n" },
        { nullptr, nullptr, { "-fp", "MARK.PAR" }, "No partition has the marking file /MARK.PAR." },
        { "MARK.PAR", nullptr, { "-fp", "MARK.PAR", "-ff", "MARK.FIL" },
          "No drive has the marking file /MARK.FIL." },
        { "MARK.PAR", nullptr, { "-fp", "MARK.PAR", "-ff", "MARK.PAR" },
          "The marking file /MARK.PAR is already open on\n" },
        { "MARK.PAR", "SAVE.001", { "-fp", "MARK.PAR", "-ff", "SAVE.001" },
          "File given with -ff option cannot have a number into extension." },
        { "MARK.PAR", "MARK.FIL", { "-fp", "MARK.PAR", "-ff", "MARK.FIL" },
          "Setting support options (disk=, ...) cannot be done when using -fp or -fd\noption." },
        { "MARK.PAR", nullptr, { "-fp", "MARK.PAR" }, "Value \"12\" is not allowed" },
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SetUp();
        if (c.onFirst != nullptr)
            put(1, c.onFirst, index == 5 ? "disk=0\n" : index == 6 ? "def_level=12\n" : "");
        if (c.onSecond != nullptr)
            put(2, c.onSecond);
        std::vector<std::string> words = { "-cui", "-s", "-fnc" };
        words.insert(words.end(), c.switches.begin(), c.switches.end());
        ChildResult run = search(words);
        EXPECT_TRUE(run.exitedWith(1)) << describe(run);
        EXPECT_TRUE(contains(run.out + run.err, c.message)) << run.out << run.err;
        EXPECT_FALSE(contains(run.out, "[element")) << run.out;
        ++index;
    }
}

// With the filesystem streams of the program, the element is saved by its
// FAT stream, swap files left out; a drive marker on the element itself
// asks for a save onto itself too. Without them, the whole partition.
TEST_F(MarkerSearchTest, FilesystemStreamPreferredToTheWholePartition)
{
    put(1, "MARK.PAR");
    ChildResult run = search({ "-cui", "-s", "-fp", "MARK.PAR", "-fnc" });
    EXPECT_TRUE(run.exitedWith(0)) << describe(run);
    EXPECT_TRUE(contains(run.out, "[stream 0]")) << run.out;

    run = search({ "-cui", "-s", "-fp", "MARK.PAR", "-fnc" }, [] { registerStreamCreators(); });
    EXPECT_TRUE(run.exitedWith(0)) << describe(run);
    EXPECT_TRUE(contains(run.out, "[stream 2 swap]")) << run.out;

    put(1, "MARK.FIL", "max_size=8 MB\n");
    run = search({ "-cui", "-s", "-fp", "MARK.PAR", "-ff", "MARK.FIL", "-fnc" },
                 [] { registerStreamCreators(); });
    EXPECT_TRUE(run.exitedWith(0)) << describe(run);
    EXPECT_TRUE(contains(run.out, "[stream 2 swap mem]")) << run.out;
}

// The duplicate message names both partitions.
TEST_F(MarkerSearchTest, DuplicateMessageNamesBothSupports)
{
    put(1, "MARK.PAR");
    put(2, "MARK.PAR");
    ChildResult run = search({ "-cui", "-s", "-fp", "MARK.PAR", "-fnc" });
    EXPECT_TRUE(run.exitedWith(1)) << describe(run);
    std::string all = run.out + run.err;
    EXPECT_TRUE(contains(all, "main number 1")) << all;
    EXPECT_TRUE(contains(all, "main number 2")) << all;
    EXPECT_TRUE(contains(all, "Please remove one of them or choose another marking file name."))
        << all;
}

// A drive marker on a partition the host has not mounted: the program
// mounts it and names the set after the marker there.
TEST_F(MarkerSearchTest, DriveMarkerOnAnUnmountedPartitionIsMountedByTheProgram)
{
    put(1, "MARK.PAR");
    put(2, "MARK.FIL", "max_size=100 MB\n");
    ChildResult run = search({ "-cui", "-s", "-fp", "MARK.PAR", "-ff", "MARK.FIL", "-fnc" });
    EXPECT_TRUE(run.exitedWith(0)) << describe(run);
    EXPECT_TRUE(contains(run.out, "[element 0 1]")) << run.out;
    EXPECT_TRUE(contains(run.out, "[file //0/MARK.F00]")) << run.out;
    EXPECT_TRUE(contains(run.out, "[mounts 1]")) << run.out;
    // The level a marker-named set gets when none is given.
    EXPECT_TRUE(contains(run.out, "[level 5]")) << run.out;
}

// The same partition mounted by the host: the host path is used; a second
// copy under another mount directory is a duplicate. The partitions have
// no device node here: the host names the disk's, which answers for its
// partitions while the program may only read it.
TEST_F(MarkerSearchTest, HostMountOfTheDrivePartitionKeepsTheHostPath)
{
    calls.readOnly = { "/dev/sdzz" };
    put(1, "MARK.PAR");
    put(2, "MARK.FIL");
    std::string mountA = scratch.file("a");
    std::string mountB = scratch.file("b");
    ASSERT_EQ(runCommand("mkdir -p '" + mountA + "' '" + mountB + "'"), 0);
    writeFile(mountA + "/MARK.FIL", "");
    ChildResult run = search({ "-cui", "-s", "-fp", "MARK.PAR", "-ff", "MARK.FIL", "-fnc" }, [&] {
        static FakeHostPaths host;
        host.addMount(mountA, "/dev/sdzz");
    });
    EXPECT_TRUE(run.exitedWith(0)) << describe(run);
    EXPECT_TRUE(contains(run.out, "[file " + mountA + "/MARK.F00]")) << run.out;
    EXPECT_TRUE(contains(run.out, "[mounts 0]")) << run.out;

    writeFile(mountB + "/MARK.FIL", "");
    run = search({ "-cui", "-s", "-fp", "MARK.PAR", "-ff", "MARK.FIL", "-fnc" }, [&] {
        static FakeHostPaths host;
        host.addMount(mountA, "/dev/sdzz");
        host.addMount(mountB, "/dev/other");
    });
    EXPECT_TRUE(run.exitedWith(1)) << describe(run);
    EXPECT_TRUE(contains(run.out + run.err, "Several supports have the marking file /MARK.FIL"))
        << run.out << run.err;
}

// When the element marker shares the host-mounted partition, the program
// mounts it itself: the save must reach that partition through its own
// mount, not behind it through the host.
TEST_F(MarkerSearchTest, HostMountOfTheElementPartitionIsMountedByTheProgram)
{
    calls.readOnly = { "/dev/sdzz" };
    put(2, "MARK.PAR");
    put(2, "MARK.FIL");
    std::string mountA = scratch.file("a");
    ASSERT_EQ(runCommand("mkdir -p '" + mountA + "'"), 0);
    writeFile(mountA + "/MARK.FIL", "");
    ChildResult run = search({ "-cui", "-s", "-fp", "MARK.PAR", "-ff", "MARK.FIL", "-fnc" }, [&] {
        static FakeHostPaths host;
        host.addMount(mountA, "/dev/sdzz");
    });
    EXPECT_TRUE(run.exitedWith(0)) << describe(run);
    EXPECT_TRUE(contains(run.out, "[element 0 2]")) << run.out;
    EXPECT_TRUE(contains(run.out, "[file //0/MARK.F00]")) << run.out;
    EXPECT_TRUE(contains(run.out, "[mounts 1]")) << run.out;
}

// A drive marker alone (a restore): no element marker is looked for.
TEST_F(MarkerSearchTest, DriveMarkerAloneNeedsNoElement)
{
    put(2, "MARK.FIL");
    ChildResult run = search({ "-cui", "-r", "-ff", "MARK.FIL", "-fnc" });
    EXPECT_TRUE(run.exitedWith(0)) << describe(run);
    EXPECT_FALSE(contains(run.out, "No partition has the marking file")) << run.out;
    EXPECT_TRUE(contains(run.out, "[file //0/MARK.F00]")) << run.out;
}

// -fd: the devices of the mountable-device list are the candidates.
TEST_F(MarkerSearchTest, DeviceMarkerOnADeviceOfTheList)
{
    HostTablesGuard tables;
    std::string device = tables.file("fatdev");
    ASSERT_TRUE(makeSparseImage(device, kImageBytes / 512));
    bool made = false;
    runTool("mkfs.fat -F 16 '" + device + "'", &made);
    ASSERT_TRUE(made);
    runTool("mcopy -i '" + device + "' /dev/null ::/MARK.DEV", &made);
    ASSERT_TRUE(made);
    tables.write("fstab", device + " /mnt/x vfat defaults 0 0\n");
    calls.setBlockDevice(device);
    calls.mapDevice(device, device);
    ChildResult run = search({ "-cui", "-s", "-fd", "MARK.DEV", "-fnc" });
    EXPECT_TRUE(run.exitedWith(0)) << describe(run);
    EXPECT_TRUE(contains(run.out, "[device " + device + "]")) << run.out;
}

// Without -fnc the user confirms what was found; "no" cancels the run.
TEST_F(MarkerSearchTest, ConfirmationNamesTheFindsAndNoCancels)
{
    put(1, "MARK.PAR");
    put(2, "MARK.FIL");
    ui.queueAnswer(false);
    ChildResult run = search({ "-cui", "-s", "-fp", "MARK.PAR", "-ff", "MARK.FIL" });
    EXPECT_TRUE(run.exitedWith(2)) << describe(run);
    EXPECT_TRUE(contains(run.out, "File /MARK.PAR has been found on support\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "File /MARK.FIL has been found on\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "Do you want to use these definitions?")) << run.out;
}

// The whole unattended save after the search: partition 1 is saved into
// the set named after the drive marker, on partition 2 that the program
// mounted itself. fsck.fat judges partition 2 afterwards and the set
// restores to partition 1's bytes.
TEST_F(MarkerSearchTest, UnattendedSaveWritesTheSetOnTheDriveMarkerPartition)
{
    ASSERT_TRUE(putFatFile(image + "@@" + std::to_string(kFirstSectors[0] * 512),
                           scratch.file("data"), "::/DATA.BIN", 300000, 3));
    put(1, "MARK.PAR", "quit=yes\n");
    // The drive is smaller than the 690 MiB files a marker set has by
    // default: its marker says so.
    put(2, "MARK.FIL", "max_size=8 MB\n");
    ChildResult run = start({ "-cui", "-s", "-fp", "MARK.PAR", "-ff", "MARK.FIL", "-fnc" },
                            [](OptionsFull& options) {
                                registerDiskKind();
                                registerDataActions();
                                searchMarkerFiles();
                                // The end of the run deletes the interface.
                                ScriptedUserInterface* fresh = new ScriptedUserInterface();
                                fresh->echoTo(1);
                                currentUserInterface = fresh;
                                dispatchAction(options.getAction());
                            });
    EXPECT_TRUE(run.exitedWith(0)) << describe(run);

    std::string drive = image + "@@" + std::to_string(kFirstSectors[1] * 512);
    std::string listing = mtoolsRun("mdir", drive, "-b ::/");
    EXPECT_TRUE(contains(listing, "MARK.F00")) << listing;
    EXPECT_FALSE(contains(listing, "MARK.F01")) << listing;
    std::string driveImage = scratch.file("drive.img");
    std::string partition = scratch.file("part1.img");
    ASSERT_EQ(runCommand("dd if='" + image + "' of='" + driveImage + "' bs=512 skip=34816 "
                         "count=32768 status=none && dd if='" + image + "' of='" + partition +
                         "' bs=512 skip=2048 count=32768 status=none"),
              0);
    std::string check;
    EXPECT_EQ(fsckFat(driveImage, &check), 0) << check;

    bool copied = false;
    std::string set = scratch.file("MARK.F00");
    mtoolsRun("mcopy", drive, "::/MARK.F00 '" + set + "'", &copied);
    ASSERT_TRUE(copied);
    std::string restored = scratch.file("restored.img");
    ChildResult back = start({ "-cui", "-r" }, [&](OptionsFull& options) {
        applyText(options, "file=" + set + "\nautomatic_naming=yes\nnew_raw_file=" + restored +
                               "\nquit=yes\n");
        registerDiskKind();
        registerRawFileKind();
        registerDataActions();
        ScriptedUserInterface* fresh = new ScriptedUserInterface();
        fresh->echoTo(1);
        currentUserInterface = fresh;
        dispatchAction(options.getAction());
    });
    EXPECT_TRUE(back.exitedWith(0)) << describe(back);
    EXPECT_EQ(runCommand("cmp -s '" + partition + "' '" + restored + "'"), 0);
}
