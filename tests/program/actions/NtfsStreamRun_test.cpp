// NTFS volumes saved and restored by the program in batch mode: only the
// used clusters go into the backup, the image saved stays as it was, and
// the volume restored into a new file, a larger image or the smallest one
// the backup allows is clean for ntfsfix and ntfsresize and gives every
// file back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/NtfsImages.h"
#include "support/NtfsVolumeFixture.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"

namespace {

std::string sha256(const std::string& path)
{
    return commandOutput("sha256sum < " + shellQuote(path));
}

uint64_t fileSize(const std::string& path)
{
    return readWholeFile(path).size();
}

uint64_t le64(const std::string& bytes, size_t at)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | (unsigned char)bytes[at + i];
    return value;
}

bool isSwapName(const std::string& path)
{
    for (const char* name : { "/pagefile.sys", "/hiberfil.sys", "/swapfile.sys" })
        if (path == name)
            return true;
    return false;
}

// "path sha256" of every file ntfsls -R lists, through ntfscat; the swap
// files of the root are left out when asked, and a volume marked for a
// check is read only when forced.
std::string ntfsFileDigests(const std::string& image, bool withoutSwap, bool forced = false)
{
    std::string force = forced ? " -f" : "";
    std::string listing = commandOutput(findTool("ntfsls") + force + " -R -F -p / " + shellQuote(image) +
                                        " 2>/dev/null");
    std::istringstream lines(listing);
    std::string line;
    std::string directory = "/";
    std::string digests;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        if (line.back() == ':') {
            directory = line.substr(0, line.size() - 1);
            if (directory.back() != '/')
                directory += "/";
            continue;
        }
        if (line.back() == '/')
            continue;
        std::string path = directory + line;
        if (withoutSwap && isSwapName(path))
            continue;
        // A failed read changes the digest.
        digests += path + " " + commandOutput("{ " + findTool("ntfscat") + force + " " + shellQuote(image) +
                                              " " + shellQuote(path) +
                                              " 2>/dev/null || echo unreadable; } | sha256sum");
    }
    return digests;
}

// Files of several sizes, two of them fragmented by writing a file between
// their pieces, and the swap and hibernation files in the root.
void fillVolume(const std::string& image, const ScratchDirectory& scratch, uint64_t scale)
{
    for (int i = 0; i < 6; ++i) {
        std::string source = scratch.file("f" + std::to_string(i));
        std::ofstream(source) << randomBytes(size_t(scale * (i + 1) * 15 + i * 4099), 17 + i);
        ASSERT_TRUE(copyIntoNtfs(image, source, "file" + std::to_string(i) + ".bin"));
    }
    std::string text = scratch.file("text");
    {
        std::ofstream out(text);
        for (int i = 0; i < 3000; ++i)
            out << "line " << i << " of a text file that compresses\n";
    }
    ASSERT_TRUE(copyIntoNtfs(image, text, "notes.txt"));
    std::string swap = scratch.file("swap");
    std::ofstream(swap) << randomBytes(size_t(scale * 60), 99);
    ASSERT_TRUE(copyIntoNtfs(image, swap, "pagefile.sys"));
    ASSERT_TRUE(copyIntoNtfs(image, swap, "hiberfil.sys"));
}

std::string writeSaveOptions(const ScratchDirectory& scratch, const std::string& image,
                             const std::string& filesystem, int level, const std::string& base)
{
    std::string options = scratch.file("save.opt");
    std::ofstream(options) << "raw_file=" << image << "\nfilesystem=" << filesystem << "\nfile="
                           << base << ".000\nautomatic_naming=yes\ndef_level=" << level
                           << "\nswap_dir=/\nquit=yes\n";
    return options;
}

std::string writeRestoreOptions(const ScratchDirectory& scratch, const std::string& base,
                                const std::string& key, const std::string& target)
{
    std::string options = scratch.file("restore.opt");
    std::ofstream(options) << "file=" << base << ".000\nautomatic_naming=yes\n" << key << "="
                           << target << "\nquit=yes\n";
    return options;
}

// The backup set checked by the independent reader, its data stream
// written to a scratch file whose path is returned.
std::string checkedBackupData(const ScratchDirectory& scratch, const std::string& base)
{
    std::string data = scratch.file("data.bin");
    std::string check = commandOutput(
        "python3 " + shellQuote(std::string(sourceDirectory()) + "/tests/imaging/backup/backup_set.py") +
        " check " + shellQuote(base) + " - --data-out " + shellQuote(data) + " 2>&1");
    EXPECT_EQ(check.substr(check.rfind('\n', check.size() - 2) + 1), "ok\n") << check;
    return data;
}

// Output (with errors) of one of the NTFS test scripts run over arguments.
std::string ntfsScript(const std::string& script, const std::string& arguments)
{
    return commandOutput("python3 " +
                         shellQuote(std::string(sourceDirectory()) + "/tests/filesystems/ntfs/" + script) +
                         " " + arguments + " 2>&1");
}

enum Target { kNewFile, kLarger, kSmallest, kFewClustersMore };

}  // namespace

TEST(NtfsStreamRun, SavedWithUsedClustersAndRestoredIntoOtherSizes)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (!haveNtfsTools() || findTool("ntfsresize").empty() || findTool("ntfsfix").empty())
        GTEST_SKIP() << "ntfs-3g tools missing";
    static const struct {
        unsigned clusterSize;
        uint64_t sizeMiB;
        const char* filesystem;
        int level;
        Target target;
    } cases[] = {
        { 4096, 40, "ntfs", 0, kNewFile },
        { 4096, 40, "ntfs", 6, kLarger },
        { 4096, 40, "ntfsswap", 0, kSmallest },
        { 512, 24, "ntfs", 0, kLarger },
        { 512, 24, "ntfsswap", 6, kSmallest },
        { 65536, 64, "ntfs", 0, kSmallest },
        { 65536, 64, "ntfs", 6, kLarger },
        { 4096, 40, "ntfs", 0, kFewClustersMore },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filesystem) + " cluster " + std::to_string(c.clusterSize) +
                     " level " + std::to_string(c.level) + " target " + std::to_string(c.target));
        ScratchDirectory scratch;
        std::string image = scratch.file("ntfs.img");
        ASSERT_TRUE(makeNtfsImage(image, c.sizeMiB << 20, 512, c.clusterSize));
        ASSERT_NO_FATAL_FAILURE(fillVolume(image, scratch, c.sizeMiB * 1024));
        bool swap = std::string(c.filesystem).find("swap") != std::string::npos;
        std::string digests = ntfsFileDigests(image, swap);
        ASSERT_NE(digests.find("/file5.bin"), std::string::npos) << digests;
        std::string before = sha256(image);
        std::string base = scratch.file("b");

        ProgramRun saved = runBatch({ "-s", "-f", writeSaveOptions(scratch, image, c.filesystem,
                                                                   c.level, base) });
        ASSERT_EQ(saved.status, 0) << saved.output;
        EXPECT_EQ(sha256(image), before);
        // Free clusters are not in the backup.
        EXPECT_LT(fileSize(base + ".000") + (4u << 20), fileSize(image));
        if (c.level == 0 && !swap) {
            std::string data = checkedBackupData(scratch, base);
            std::string bitmap = scratch.file("bitmap.bin");
            ASSERT_EQ(runCommand(findTool("ntfscat") + " -i 6 " + shellQuote(image) + " > " +
                                 shellQuote(bitmap) + " 2>/dev/null"),
                      0);
            std::string oracle = ntfsScript("ntfs_stream_oracle.py", shellQuote(data) + " " +
                                                                     shellQuote(image) + " " +
                                                                     shellQuote(bitmap));
            EXPECT_EQ(oracle, "ok\n");
        }

        std::string restored = scratch.file("restored.img");
        std::string header = readBytes(base + ".000", 0, 124);
        uint64_t minimum = le64(header, 104);
        uint64_t maximum = le64(header, 112);
        uint64_t imageSectors = (c.sizeMiB << 20) / 512;
        uint64_t sectors = imageSectors;
        ProgramRun back;
        if (c.target == kNewFile) {
            back = runBatch({ "-r", "-f", writeRestoreOptions(scratch, base, "new_raw_file",
                                                              restored) });
        } else {
            if (c.target == kLarger)
                sectors = imageSectors * 3 / 2;
            else if (c.target == kSmallest)
                sectors = minimum;
            else
                sectors = imageSectors + 3 * c.clusterSize / 512;
            if (sectors > maximum)
                sectors = maximum;
            ASSERT_TRUE(makeSparseImage(restored, sectors));
            back = runBatch({ "-r", "-f", writeRestoreOptions(scratch, base, "raw_file",
                                                              restored) });
        }
        ASSERT_EQ(back.status, 0) << back.output;
        expectConsistent(restored);
        EXPECT_EQ(ntfsFileDigests(restored, swap), digests);
        // The boot sector's copy is in the sector after the volume.
        std::string first = readBytes(restored, 0, 512);
        EXPECT_EQ(readBytes(restored, (sectors - 1) * 512, 512), first);
        EXPECT_EQ(le64(first, 40), sectors - 1);
        if (swap) {
            std::string start = commandOutput(findTool("ntfscat") + " " + shellQuote(restored) +
                                              " /pagefile.sys 2>/dev/null");
            EXPECT_EQ(start.substr(0, 8192), std::string(8192, '\0'));
            EXPECT_GT(start.size(), 8192u);
        }
    }
}

// One sector below the recorded minimum no element agrees: the run ends
// with status 1 and the image is not touched.
TEST(NtfsStreamRun, OneSectorBelowTheMinimumIsRefused)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (!haveNtfsTools())
        GTEST_SKIP() << "ntfs-3g tools missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("ntfs.img");
    ASSERT_TRUE(makeNtfsImage(image, 32 << 20, 512, 4096));
    ASSERT_NO_FATAL_FAILURE(fillVolume(image, scratch, 32 * 1024));
    std::string base = scratch.file("b");
    ProgramRun saved = runBatch({ "-s", "-f", writeSaveOptions(scratch, image, "ntfs", 6, base) });
    ASSERT_EQ(saved.status, 0) << saved.output;

    uint64_t minimum = le64(readBytes(base + ".000", 0, 124), 104);
    std::string small = scratch.file("small.img");
    ASSERT_TRUE(makeSparseImage(small, minimum - 1));
    std::string before = sha256(small);
    ProgramRun back = runBatch({ "-r", "-f", writeRestoreOptions(scratch, base, "raw_file", small) });
    EXPECT_EQ(back.status, 1) << back.output;
    EXPECT_NE(back.output.find("No element agrees with given options"), std::string::npos)
        << back.output;
    EXPECT_EQ(sha256(small), before);
}

// Clusters a disk check listed in $BadClus:$Bad (and marked used in
// $Bitmap) hold nothing worth keeping: the backup leaves them out, and a
// volume restored elsewhere starts with an empty list of the new size, so
// that ntfsresize, which refuses volumes with bad clusters, accepts it.
TEST(NtfsStreamRun, BadClustersAreLeftOutAndTheirListIsResetElsewhere)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (!haveNtfsTools() || findTool("ntfsresize").empty() || findTool("ntfsfix").empty())
        GTEST_SKIP() << "ntfs-3g tools missing";
    const unsigned kClusterSize = 4096;
    const uint64_t kBadCount = 64;
    const std::string kPattern = "BAD CLUSTER BAD CLUSTER ";
    static const struct {
        int level;
        Target target;
    } cases[] = {
        { 0, kFewClustersMore },
        { 0, kLarger },
        { 6, kSmallest },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " target " + std::to_string(c.target));
        ScratchDirectory scratch;
        std::string image = scratch.file("ntfs.img");
        const uint64_t imageSectors = (40u << 20) / 512;
        ASSERT_TRUE(makeNtfsImage(image, imageSectors * 512, 512, kClusterSize));
        ASSERT_NO_FATAL_FAILURE(fillVolume(image, scratch, 40 * 1024));
        std::string marked =
            ntfsScript("ntfs_mark_bad.py", shellQuote(image) + " " + std::to_string(kBadCount));
        uint64_t firstBad = std::strtoull(marked.c_str(), nullptr, 10);
        ASSERT_GT(firstBad, 0u) << marked;
        ASSERT_NE(readBytes(image, firstBad * kClusterSize, 4096).find(kPattern), std::string::npos);
        // The list is really there: ntfsresize sees it and refuses.
        ASSERT_NE(runCommand(findTool("ntfsresize") + " -i -f " + shellQuote(image) +
                             " >/dev/null 2>&1"),
                  0);
        std::string digests = ntfsFileDigests(image, false);
        std::string base = scratch.file("b");

        ProgramRun saved =
            runBatch({ "-s", "-f", writeSaveOptions(scratch, image, "ntfs", c.level, base) });
        ASSERT_EQ(saved.status, 0) << saved.output;
        if (c.level == 0) {
            std::string data = readWholeFile(checkedBackupData(scratch, base));
            EXPECT_EQ(data.find(kPattern), std::string::npos);
        }

        std::string restored = scratch.file("restored.img");
        std::string header = readBytes(base + ".000", 0, 124);
        uint64_t sectors = 0;
        if (c.target == kLarger)
            sectors = std::min<uint64_t>(imageSectors * 3 / 2, le64(header, 112));
        else if (c.target == kSmallest)
            sectors = le64(header, 104);
        else
            sectors = imageSectors + 3 * kClusterSize / 512;
        ASSERT_TRUE(makeSparseImage(restored, sectors));
        ProgramRun back =
            runBatch({ "-r", "-f", writeRestoreOptions(scratch, base, "raw_file", restored) });
        ASSERT_EQ(back.status, 0) << back.output;
        expectConsistent(restored);
        EXPECT_EQ(ntfsFileDigests(restored, false), digests);
        bool read = false;
        std::string bad = ntfsCat(restored, "-i 8 -n '$Bad'", &read);
        EXPECT_TRUE(read);
        uint64_t clusters = (sectors - 1) * 512 / kClusterSize;
        EXPECT_EQ(bad.size(), clusters * kClusterSize);
        EXPECT_EQ(bad.find_first_not_of('\0'), std::string::npos);
        if (firstBad + kBadCount <= clusters) {
            std::string where = readBytes(restored, firstBad * kClusterSize, kBadCount * kClusterSize);
            EXPECT_EQ(where.find(kPattern), std::string::npos);
        }
    }
}

// A volume whose boot sector copy is nowhere is still saved, with a warning;
// restored into another size the copy cannot be placed, which the user is
// told and which leaves the volume marked for a check, as the copy is
// still missing.
TEST(NtfsStreamRun, MissingBootCopyIsReportedAndTheVolumeRestoredForChecking)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (!haveNtfsTools() || findTool("ntfsinfo").empty())
        GTEST_SKIP() << "ntfs-3g tools missing";
    static const struct {
        int level;
        Target target;
    } cases[] = {
        { 0, kLarger },
        { 6, kFewClustersMore },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " target " + std::to_string(c.target));
        ScratchDirectory scratch;
        std::string image = scratch.file("ntfs.img");
        const uint64_t imageSectors = (24u << 20) / 512;
        ASSERT_TRUE(makeNtfsImage(image, imageSectors * 512, 512, 4096));
        ASSERT_NO_FATAL_FAILURE(fillVolume(image, scratch, 24 * 1024));
        // With no sector after the volume and none in $Boot, no copy is left.
        ASSERT_EQ(runCommand("truncate -s " + std::to_string((imageSectors - 1) * 512) + " " +
                             shellQuote(image)),
                  0);
        std::string digests = ntfsFileDigests(image, false);
        std::string before = sha256(image);
        std::string base = scratch.file("b");

        ProgramRun saved =
            runBatch({ "-s", "-f", writeSaveOptions(scratch, image, "ntfs", c.level, base) });
        // A run that ended with a warning.
        ASSERT_EQ(saved.status, 3) << saved.output;
        EXPECT_NE(saved.output.find("Boot sector copy has not been found."), std::string::npos)
            << saved.output;
        EXPECT_EQ(sha256(image), before);

        std::string restored = scratch.file("restored.img");
        uint64_t sectors = c.target == kLarger ? imageSectors * 3 / 2 : imageSectors + 24;
        sectors = std::min<uint64_t>(sectors, le64(readBytes(base + ".000", 0, 124), 112));
        ASSERT_TRUE(makeSparseImage(restored, sectors));
        ProgramRun back =
            runBatch({ "-r", "-f", writeRestoreOptions(scratch, base, "raw_file", restored) });
        ASSERT_EQ(back.status, 3) << back.output;
        EXPECT_NE(back.output.find("Boot sector copy cannot be written."), std::string::npos)
            << back.output;
        EXPECT_EQ(ntfsFileDigests(restored, false, true), digests);
        // No copy to keep room for: the volume takes the whole element.
        EXPECT_EQ(le64(readBytes(restored, 0, 512), 40), sectors);
        EXPECT_EQ(readBytes(restored, (sectors - 1) * 512, 512), std::string(512, '\0'));
        std::string flags = commandOutput(findTool("ntfsinfo") + " -f -m " + shellQuote(restored) +
                                          " 2>&1");
        EXPECT_NE(flags.find("Volume Flags: 0x0001 DIRTY\n"), std::string::npos) << flags;
    }
}

namespace {

// The digest list without the line of one file.
std::string withoutFile(std::string digests, const std::string& path)
{
    size_t at = digests.find(path + " ");
    if (at != std::string::npos && (at == 0 || digests[at - 1] == '\n'))
        digests.erase(at, digests.find('\n', at) + 1 - at);
    return digests;
}

}  // namespace

// Saved onto itself: the driver creates no file on NTFS, so the backup goes
// into a file made there beforehand. The volume restored from it is marked
// for a check and gives every other file back; without that file the run
// is refused before anything is written.
TEST(NtfsStreamRun, SavedOntoItselfIntoAnExistingFileAndRestored)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (!haveNtfsTools() || findTool("ntfsinfo").empty())
        GTEST_SKIP() << "ntfs-3g tools missing";
    static const struct {
        const char* filesystem;
        int level;
    } cases[] = {
        { "ntfsmem", 6 },
        { "ntfsmemswap", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filesystem) + " level " + std::to_string(c.level));
        bool swap = std::string(c.filesystem).find("swap") != std::string::npos;
        ScratchDirectory scratch;
        std::string image = scratch.file("ntfs.img");
        ASSERT_TRUE(makeNtfsImage(image, 40u << 20, 512, 4096));
        ASSERT_NO_FATAL_FAILURE(fillVolume(image, scratch, 24 * 1024));
        std::string saveOptions = scratch.file("save.opt");
        std::ofstream(saveOptions) << "raw_file=" << image << "\nfilesystem=" << c.filesystem
                                   << "\nfile=//0/BK.000\nautomatic_naming=yes\nmax_size=20\ndef_level="
                                   << c.level << "\nswap_dir=/\nquit=yes\n";

        std::string before = sha256(image);
        ProgramRun refused = runBatch({ "-s", "-f", saveOptions });
        // Unattended: the refused file ends the run as an error, no dialog.
        EXPECT_EQ(refused.status, 1) << refused.output;
        EXPECT_NE(refused.output.find("Error opening/creating file"), std::string::npos)
            << refused.output;
        EXPECT_EQ(sha256(image), before);

        std::string empty = scratch.file("empty");
        std::ofstream{ empty };
        ASSERT_TRUE(copyIntoNtfs(image, empty, "BK.000"));
        std::string digests = withoutFile(ntfsFileDigests(image, swap), "/BK.000");
        ProgramRun saved = runBatch({ "-s", "-f", saveOptions });
        ASSERT_EQ(saved.status, 0) << saved.output;
        // Saving is reading: the volume is not marked.
        std::string flags = commandOutput(findTool("ntfsinfo") + " -m " + shellQuote(image) + " 2>&1");
        EXPECT_NE(flags.find("Volume Flags: 0x0000"), std::string::npos) << flags;
        std::string bk = scratch.file("bk.000");
        ASSERT_EQ(runCommand(findTool("ntfscat") + " " + shellQuote(image) + " /BK.000 > " +
                             shellQuote(bk) + " 2>/dev/null"),
                  0);
        ASSERT_GT(fileSize(bk), 124u);

        std::string restored = scratch.file("restored.img");
        std::string restoreOptions = scratch.file("restore.opt");
        std::ofstream(restoreOptions) << "file=" << bk << "\nautomatic_naming=yes\nnew_raw_file="
                                      << restored << "\nquit=yes\n";
        ProgramRun back = runBatch({ "-r", "-f", restoreOptions });
        ASSERT_EQ(back.status, 0) << back.output;
        flags = commandOutput(findTool("ntfsinfo") + " -f -m " + shellQuote(restored) + " 2>&1");
        EXPECT_NE(flags.find("Volume Flags: 0x0001 DIRTY\n"), std::string::npos) << flags;
        // The backup file was being written while the volume was read.
        EXPECT_EQ(withoutFile(ntfsFileDigests(restored, swap, true), "/BK.000"), digests);
        if (swap) {
            std::string start = commandOutput(findTool("ntfscat") + " -f " + shellQuote(restored) +
                                              " /pagefile.sys 2>/dev/null");
            EXPECT_EQ(start.substr(0, 8192), std::string(8192, '\0'));
        }
    }
}

// A boot sector copy kept in the middle of the volume, in a cluster of
// $Boot, moves to the middle of the volume restored: into its old cluster
// when the new middle falls there (the old sector then zeroed), else into
// a cluster appended to $Boot; shrunk past the old cluster, that one
// cluster is consumed from the backup and its run leaves $Boot.
TEST(NtfsStreamRun, MiddleBootCopyMovesToTheNewMiddle)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (!haveNtfsTools() || findTool("ntfsresize").empty() || findTool("ntfsinfo").empty())
        GTEST_SKIP() << "ntfs-3g tools missing";
    enum MiddleTarget { kGrown, kShrunk, kSameCluster };
    static const struct {
        int level;
        MiddleTarget target;
        uint64_t bootClusters;
    } cases[] = {
        { 0, kGrown, 4 },
        { 6, kShrunk, 3 },
        { 0, kSameCluster, 3 },
    };
    const unsigned kClusterSize = 4096;
    const uint64_t kSectorsPerCluster = kClusterSize / 512;
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " target " + std::to_string(c.target));
        ScratchDirectory scratch;
        std::string image = scratch.file("ntfs.img");
        const uint64_t imageSectors = (24u << 20) / 512;
        ASSERT_TRUE(makeNtfsImage(image, imageSectors * 512, 512, kClusterSize));
        ASSERT_NO_FATAL_FAILURE(fillVolume(image, scratch, 12 * 1024));
        // The volume ends the image: the middle copy is the only one.
        ASSERT_EQ(runCommand("truncate -s " + std::to_string((imageSectors - 1) * 512) + " " +
                             shellQuote(image)),
                  0);
        std::string placed = ntfsScript("ntfs_middle_boot_copy.py", shellQuote(image));
        uint64_t copySector = std::strtoull(placed.c_str(), nullptr, 10);
        ASSERT_GT(copySector, 0u) << placed;
        ASSERT_EQ(readBytes(image, copySector * 512, 512), readBytes(image, 0, 512));
        std::string digests = ntfsFileDigests(image, false);
        std::string before = sha256(image);
        std::string base = scratch.file("b");

        ProgramRun saved =
            runBatch({ "-s", "-f", writeSaveOptions(scratch, image, "ntfs", c.level, base) });
        ASSERT_EQ(saved.status, 0) << saved.output;
        EXPECT_EQ(saved.output.find("Boot sector copy has not been found."), std::string::npos);
        EXPECT_EQ(sha256(image), before);
        std::string header = readBytes(base + ".000", 0, 124);
        uint64_t minimum = le64(header, 104);
        // The copy's own cluster does not hold the volume up.
        EXPECT_LE(minimum, copySector);

        uint64_t sectors = 0;
        if (c.target == kGrown)
            sectors = (imageSectors - 1) * 3 / 2;
        else if (c.target == kShrunk)
            sectors = minimum;
        else
            sectors = 2 * copySector + 2;
        ASSERT_LE(sectors, le64(header, 112));
        std::string restored = scratch.file("restored.img");
        ASSERT_TRUE(makeSparseImage(restored, sectors));
        ProgramRun back =
            runBatch({ "-r", "-f", writeRestoreOptions(scratch, base, "raw_file", restored) });
        ASSERT_EQ(back.status, 0) << back.output;
        EXPECT_EQ(runCommand(findTool("ntfsresize") + " -i -f " + shellQuote(restored) +
                             " >/dev/null 2>&1"),
                  0);
        std::string flags = commandOutput(findTool("ntfsinfo") + " -m " + shellQuote(restored) + " 2>&1");
        EXPECT_NE(flags.find("Volume Flags: 0x0000"), std::string::npos) << flags;
        EXPECT_EQ(ntfsFileDigests(restored, false), digests);

        // No sector is kept after the volume for a copy.
        std::string first = readBytes(restored, 0, 512);
        EXPECT_EQ(le64(first, 40), sectors);
        uint64_t middle = sectors / 2;
        EXPECT_EQ(readBytes(restored, middle * 512, 512), first);
        bool read = false;
        std::string boot = ntfsCat(restored, "-i 7", &read);
        ASSERT_TRUE(read);
        ASSERT_EQ(boot.size(), c.bootClusters * kClusterSize);
        EXPECT_EQ(boot.substr(boot.size() - kClusterSize + (middle % kSectorsPerCluster) * 512, 512),
                  first);
        if (c.target == kSameCluster) {
            EXPECT_EQ(readBytes(restored, copySector * 512, 512), std::string(512, '\0'));
        }
    }
}

// A save writes only what a restore takes back. A boot sector that claims
// more clusters than $Bitmap covers, or a $Bitmap that marks the boot
// cluster free, would give a backup that every restore refuses (or that
// writes another cluster over the boot sector): the save stops before its
// first byte, saying why, and the image stays as it was.
TEST(NtfsStreamRun, VolumesNoRestoreWouldTakeAreRefusedAtSave)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    if (!haveNtfsTools())
        GTEST_SKIP() << "ntfs-3g tools missing";
    enum Damage { kClustersPastBitmap, kBootClusterFree };
    static const struct {
        Damage damage;
        const char* reason;
    } cases[] = {
        { kClustersPastBitmap, "wrong MFT $Bitmap size" },
        { kBootClusterFree, "invalid MFT content" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ScratchDirectory scratch;
        std::string image = scratch.file("ntfs.img");
        ASSERT_TRUE(makeNtfsImage(image, 32 << 20, 512, 4096));
        ASSERT_NO_FATAL_FAILURE(fillVolume(image, scratch, 32 * 1024));
        std::string boot = readBytes(image, 0, 512);
        uint64_t total = le64(boot, 40);
        std::string bitmap =
            commandOutput(findTool("ntfscat") + " -i 6 " + shellQuote(image) + " 2>/dev/null");
        ASSERT_GE(bitmap.size(), (total / 8 + 7) / 8);
        if (c.damage == kClustersPastBitmap) {
            // 65 clusters more than the bitmap's bytes hold, on an image
            // grown to carry them.
            uint64_t larger = (bitmap.size() * 8 + 65) * 8;
            std::string field;
            for (int i = 0; i < 8; ++i)
                field += char((larger >> (8 * i)) & 0xFF);
            writeBytes(image, 40, field);
            ASSERT_EQ(runCommand("truncate -s " + std::to_string((larger + 1) * 512) + " " +
                                 shellQuote(image)),
                      0);
        } else {
            std::string whole = readWholeFile(image);
            size_t at = whole.find(bitmap);
            ASSERT_NE(at, std::string::npos);
            ASSERT_EQ(at % 4096, 0u);
            ASSERT_EQ((unsigned char)bitmap[0] & 1, 1);
            writeBytes(image, at, std::string(1, char((unsigned char)bitmap[0] & 0xFE)));
        }
        std::string before = sha256(image);
        std::string base = scratch.file("b");
        ProgramRun saved = runBatch({ "-s", "-f", writeSaveOptions(scratch, image, "ntfs", 0, base) });
        EXPECT_NE(saved.status, 0) << saved.output;
        EXPECT_NE(saved.output.find(std::string("An error occurred when reading bitmap:\n") +
                                    c.reason + "."),
                  std::string::npos)
            << saved.output;
        EXPECT_EQ(sha256(image), before);
        // Nothing of a backup was written.
        EXPECT_EQ(commandOutput("ls " + shellQuote(scratch.path()) + " | grep -c '^b\\.'"), "0\n");
    }
}
