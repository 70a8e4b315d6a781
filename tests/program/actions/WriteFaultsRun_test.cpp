// Whole-program runs under a preloaded library that fails the writes,
// flushes and closes of the backup files or of the destination image
// (tests/tools/WriteFaultShim.c), over images made by mkfs.fat, mkntfs and
// mke2fs: a save, a restore into a new raw file and one into an existing
// file. Every failure, at the first calls and at calls spread over the
// run, ends the run with status 1 and a text that tells it (the system's
// cause, or the text of the sector that could not be written), never
// one that blames the options, and a save that failed
// leaves nothing that -t accepts. A destination that takes no write ends
// the run at once, in a few lines.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/Ext2Images.h"
#include "support/FatImages.h"
#include "support/NtfsImages.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"

namespace {

enum Action { kSave, kRestoreNew, kRestoreExisting };
const char* const kActionNames[] = { "save", "restore into a new raw file",
                                     "restore into an existing file" };

struct T_Kind
{
    const char* name;
    const char* filesystem;   // the value of "filesystem=" of the save
};
const T_Kind kKinds[] = { { "FAT32", "fat32" }, { "NTFS", "ntfs" }, { "ext4", "ext2" } };

// A fault of the library: the calls it counts together, and the errno.
struct T_Fault
{
    const char* call;
    const char* code;
};
const T_Fault kFaults[] = {
    { "anywrite", "EIO" }, { "anywrite", "ENOSPC" }, { "sync", "EIO" },
    { "sync", "ENOSPC" },  { "close", "EIO" },       { "close", "ENOSPC" },
};

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// A new file of size bytes of a seeded sequence.
void randomFile(const std::string& path, size_t size, unsigned seed)
{
    writeFile(path, "");
    fillBytes(path, 0, size, 0, true, seed);
}

bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

// The counts the library wrote at the end of a run ("write 12" a line).
std::map<std::string, long> readCounts(const std::string& path)
{
    std::map<std::string, long> counts;
    std::ifstream in(path);
    std::string name;
    long value;
    while (in >> name >> value)
        counts[name] = value;
    return counts;
}

// The call numbers tried out of count calls: the first three, the middle
// and the last two.
std::vector<long> callNumbers(long count)
{
    std::set<long> numbers;
    for (long n : { 1L, 2L, 3L, count / 2, count - 1, count })
        if (n >= 1 && n <= count)
            numbers.insert(n);
    return std::vector<long>(numbers.begin(), numbers.end());
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, int>>& info)
{
    static const char* const actions[] = { "Save", "RestoreNew", "RestoreExisting" };
    return std::string(kKinds[std::get<0>(info.param)].name) + "_" + actions[std::get<1>(info.param)];
}

class WriteFaultsRun : public ::testing::TestWithParam<std::tuple<int, int>>
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_PROGRAM_FENCED();
        kind = kKinds[std::get<0>(GetParam())];
        action = static_cast<Action>(std::get<1>(GetParam()));
        std::string missing = missingTools();
        if (!missing.empty())
            GTEST_SKIP() << missing << " missing";
        ASSERT_TRUE(makeImage()) << "no " << kind.name << " image could be made";
        if (action != kSave) {
            ProgramRun saved = runBatch({ "-s", "-f", saveOptions(scratch.file("src.000")) });
            ASSERT_EQ(saved.status, 0) << saved.output;
        }
    }

    // The tools the kind's image needs, when one is missing.
    std::string missingTools()
    {
        if (std::string(kind.name) == "FAT32")
            return haveFatTools() ? "" : "dosfstools or mtools";
        if (std::string(kind.name) == "NTFS")
            return haveNtfsTools() ? "" : "ntfs-3g tools";
        return findTool("mke2fs").empty() ? "e2fsprogs" : "";
    }

    // A small volume of the kind with a few files, by the kind's own tool.
    bool makeImage()
    {
        std::string made;
        if (std::string(kind.name) == "FAT32") {
            return makeFatImage(image, 32, 34 * 1024, "-s 1")
                   && putFatFile(image, scratch.file("a.bin"), "::/A.BIN", 300000, 1)
                   && putFatFile(image, scratch.file("b.bin"), "::/B.BIN", 70000, 2);
        }
        if (std::string(kind.name) == "NTFS") {
            randomFile(scratch.file("a.bin"), 300000, 1);
            return makeNtfsImage(image, 8 << 20, 512, 4096)
                   && copyIntoNtfs(image, scratch.file("a.bin"), "A.BIN");
        }
        std::string tree = scratch.file("tree");
        runCommand("mkdir -p " + shellQuote(tree));
        randomFile(tree + "/A.BIN", 300000, 1);
        randomFile(tree + "/B.BIN", 70000, 2);
        return makeExt2Image(image, 8192,
                             "-t ext4 -b 1024 -O none,has_journal,extent,64bit,flex_bg,"
                             "metadata_csum,sparse_super,filetype,dir_index,large_file",
                             "", tree, &made);
    }

    std::string options(const std::string& name, const std::string& lines)
    {
        std::string path = scratch.file(name);
        writeFile(path, lines + "quit=yes\n");
        return path;
    }

    std::string saveOptions(const std::string& first)
    {
        return options("save.opt", "raw_file=" + image + "\nfilesystem=" + kind.filesystem +
                                       "\nfile=" + first + "\nautomatic_naming=yes\ndef_level=0\n");
    }

    // The run of the action, its files as they were before it, and the
    // part of the path that the library watches.
    std::vector<std::string> prepareRun(std::string* watched)
    {
        runCommand("rm -f " + shellQuote(scratch.file("bk")) + ".* " + shellQuote(target));
        switch (action) {
        case kSave:
            *watched = scratch.file("bk.");
            return { "-s", "-f", saveOptions(scratch.file("bk.000")) };
        case kRestoreNew:
            *watched = target;
            return { "-r", "-f", options("restore.opt", "file=" + scratch.file("src.000") +
                                                            "\nautomatic_naming=yes\nnew_raw_file=" +
                                                            target + "\n") };
        case kRestoreExisting:
            writeFile(target, readWholeFile(image));
            *watched = target;
            return { "-r", "-f", options("restore.opt", "file=" + scratch.file("src.000") +
                                                            "\nautomatic_naming=yes\nraw_file=" +
                                                            target + "\n") };
        }
        return {};
    }

    // Runs the program with the library before the C library, given its
    // settings ("NAME=value").
    ProgramRun runWithShim(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& settings)
    {
        std::vector<std::string> command = { "/usr/bin/env",
                                             std::string("LD_PRELOAD=") + TARVELKIT_WRITE_FAULT_SHIM };
        command.insert(command.end(), settings.begin(), settings.end());
        std::vector<std::string> program = batchCommand(arguments);
        command.insert(command.end(), program.begin(), program.end());
        return runCommandLine(command, 120);
    }

    // -t of what a failed save left: never a set checked whole.
    bool checkAccepts()
    {
        ProgramRun checked = runBatch(
            { "-t", "-f", options("check.opt", "file=" + scratch.file("bk.000") +
                                                   "\nautomatic_naming=yes\n") });
        return checked.status == 0;
    }

    ScratchDirectory scratch;
    std::string image = scratch.file("volume.img");
    std::string target = scratch.file("target.img");
    std::string countsFile = scratch.file("counts");
    T_Kind kind = {};
    Action action = kSave;
};

}  // namespace

TEST_P(WriteFaultsRun, EveryFailedWriteFlushOrCloseEndsTheRunAsAnError)
{
    std::string watched;
    std::vector<std::string> arguments = prepareRun(&watched);
    ProgramRun clean = runWithShim(arguments, { "WFS_PATH=" + watched, "WFS_COUNTS=" + countsFile });
    ASSERT_EQ(clean.status, 0) << clean.output;
    std::map<std::string, long> counts = readCounts(countsFile);
    ASSERT_GT(counts["write"] + counts["pwrite"], 0) << "the library saw no write of " << watched;
    const std::map<std::string, long> perCall = {
        { "anywrite", counts["write"] + counts["pwrite"] },
        { "sync", counts["fsync"] + counts["fdatasync"] },
        { "close", counts["close"] },
    };

    int runs = 0, injected = 0, wrong = 0;
    for (const T_Fault& fault : kFaults) {
        for (long n : callNumbers(perCall.at(fault.call))) {
            SCOPED_TRACE(std::string(fault.call) + " #" + std::to_string(n) + " fails with " + fault.code);
            prepareRun(&watched);
            remove(countsFile.c_str());
            ProgramRun run = runWithShim(arguments, { "WFS_PATH=" + watched, "WFS_CALL=" + std::string(fault.call),
                                                      "WFS_NTH=" + std::to_string(n),
                                                      "WFS_ERRNO=" + std::string(fault.code),
                                                      "WFS_COUNTS=" + countsFile });
            ++runs;
            bool faultMade = readCounts(countsFile)["failed"] > 0;
            injected += faultMade ? 1 : 0;
            // The cause, or the restore stream's own text for a sector
            // it could not write.
            bool told = contains(run.output, "output error") || contains(run.output, "space left")
                        || contains(run.output, "cannot be written") || contains(run.output, "Error when writing");
            bool refused = action != kSave || !checkAccepts();
            bool right = run.status == 1 && told && refused;
            wrong += right ? 0 : 1;
            EXPECT_TRUE(faultMade);
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_TRUE(told) << run.output;
            EXPECT_TRUE(refused) << "-t accepts the set a failed save left";
        }
    }
    printf("%s, %s: %d runs, %d faults injected, %d wrong outcomes\n", kind.name, kActionNames[action],
           runs, injected, wrong);
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(KindsAndActions, WriteFaultsRun,
                         ::testing::Combine(::testing::Range(0, 3), ::testing::Range(0, 3)), caseName);

// A destination whose every write fails, as a pulled disk: the run stops
// with the write error, and says so in a few lines rather than one per
// sector of the element.
TEST(DeadDestinationRun, ARestoreOntoADestinationThatTakesNoWriteStopsAtOnce)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ScratchDirectory scratch;
    std::string image = scratch.file("disk.img");
    randomFile(image, 24 << 20, 3);
    std::string set = scratch.file("bk.000");
    std::string saveOptions = scratch.file("save.opt");
    writeFile(saveOptions, "raw_file=" + image + "\nfilesystem=no\nfile=" + set +
                               "\ndef_level=0\nquit=yes\n");
    ProgramRun saved = runBatch({ "-s", "-f", saveOptions });
    ASSERT_EQ(saved.status, 0) << saved.output;
    static const struct { const char* what; const char* line; } cases[] = {
        { "a new raw file", "new_raw_file=" },
        { "an existing file", "raw_file=" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string target = scratch.file("target.img");
        remove(target.c_str());
        if (std::string(c.line) == "raw_file=")
            writeFile(target, readWholeFile(image));
        std::string restoreOptions = scratch.file("restore.opt");
        writeFile(restoreOptions, "file=" + set + "\n" + c.line + target + "\nquit=yes\n");
        std::vector<std::string> command = { "/usr/bin/env",
                                             std::string("LD_PRELOAD=") + TARVELKIT_WRITE_FAULT_SHIM,
                                             "WFS_PATH=" + target, "WFS_CALL=anywrite", "WFS_NTH=1",
                                             "WFS_STICKY=1", "WFS_ERRNO=EIO" };
        std::vector<std::string> program = batchCommand({ "-r", "-f", restoreOptions });
        command.insert(command.end(), program.begin(), program.end());
        ProgramRun run = runCommandLine(command, 120);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(contains(run.output, "output error")) << run.output;
        size_t lines = 0;
        for (char ch : run.output)
            lines += ch == '\n' ? 1 : 0;
        EXPECT_LE(lines, 25u) << run.output;
    }
}
