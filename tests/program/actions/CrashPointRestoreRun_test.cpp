// Restores of the real program killed just before one of its writes or
// syncs of the destination (the preloaded write-fault library's kill
// mode), into a new raw file and into an existing one, for the used
// blocks of FAT32, NTFS and ext4 images made by their mkfs tools: what is
// left is refused by the filesystem's own checker unless it is the
// finished image byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "imaging/backup/EnTete.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/FilledElements.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"

namespace {

// Small images: every crash point is a whole run of the program.
const ElementKind kKinds[] = {
    { "fat32", EnTete::kTypeFat32, 40960, "fsck.fat -n" },
    { "ntfs", EnTete::kTypeNtfs, 12288, "ntfsfix -n" },
    { "ext4", EnTete::kTypeExt2, 20480, "e2fsck -fn" },
};

// The filesystem= of a save of each kind's used blocks.
std::string filesystemOption(const ElementKind& kind)
{
    std::string name = kind.name;
    return name == "ext4" ? "ext2" : name;
}

// Points spread over calls 1 to count, and the last ten.
std::set<long> crashPoints(long count)
{
    std::set<long> points;
    const long kSpread = 6;
    for (long k = 1; k <= kSpread; ++k)
        points.insert(1 + (count - 1) * (k - 1) / kSpread);
    for (long n = count - 9; n <= count; ++n)
        if (n >= 1)
            points.insert(n);
    return points;
}

// The counts the library wrote at the end of a run: "write 12" lines.
long countIn(const std::string& counts, const std::string& kind)
{
    size_t at = counts.find(kind + " ");
    return at == std::string::npos ? -1 : atol(counts.c_str() + at + kind.size() + 1);
}

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

class CrashPointRestoreRun : public ::testing::TestWithParam<ElementKind>
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_PROGRAM_FENCED();
        if (!filledElementToolsPresent())
            GTEST_SKIP() << "filesystem tools missing";
        ASSERT_TRUE(makeFilledElement(GetParam(), scratch.file("tree"), source));
        std::string options = scratch.file("save.opt");
        std::ofstream(options) << "raw_file=" << source << "\nfilesystem=" << filesystemOption(GetParam())
                               << "\nfile=" << base << ".000\nautomatic_naming=yes\nquit=yes\n";
        ProgramRun saved = runBatch({ "-s", "-f", options }, 300);
        ASSERT_EQ(0, saved.status) << saved.output;
    }

    // Restores the set into target (made here as zeros when existing, else
    // removed first) with the library set by settings ("WFS_..." words).
    ProgramRun restore(bool existing, const std::vector<std::string>& settings)
    {
        unlink(target.c_str());
        if (existing)
            EXPECT_TRUE(makeSparseImage(target, GetParam().sizeKiB * 2));
        std::string options = scratch.file("restore.opt");
        std::ofstream(options) << "file=" << base << ".000\nautomatic_naming=yes\n"
                               << (existing ? "raw_file=" : "new_raw_file=") << target
                               << "\nquit=yes\n";
        // The library goes to the program alone, not to the fence's tools.
        std::vector<std::string> command = { "/usr/bin/env",
                                             std::string("LD_PRELOAD=") + TARVELKIT_WRITE_FAULT_SHIM,
                                             "WFS_PATH=" + target };
        command.insert(command.end(), settings.begin(), settings.end());
        std::vector<std::string> program = batchCommand({ "-r", "-f", options });
        command.insert(command.end(), program.begin(), program.end());
        return runCommandLine(command, 300);
    }

    // Empty when what a killed run left cannot pass for a volume: no file,
    // the finished image, or one the checker refuses.
    std::string judge()
    {
        if (!exists(target) || runCommand("cmp -s " + shellQuote(finished) + " " + shellQuote(target)) == 0)
            return "";
        int status = -1;
        std::string output =
            commandOutput(std::string("PATH=$PATH:/sbin:/usr/sbin ") + GetParam().fsck + " " +
                              shellQuote(target) + " 2>&1",
                          &status);
        return status == 0 ? "the checker passes a leftover that differs:\n" + output : "";
    }

    ScratchDirectory scratch;
    std::string source = scratch.file("source.img");
    std::string base = scratch.file("bk");
    std::string target = scratch.file("target.img");
    std::string finished = scratch.file("finished.img");
};

}  // namespace

TEST_P(CrashPointRestoreRun, LeavesNoVolumeOrTheFinishedImage)
{
    int runs = 0, points = 0, wrong = 0;
    for (bool existing : { false, true }) {
        SCOPED_TRACE(existing ? "into an existing file" : "into a new raw file");
        std::string counts = scratch.file("counts");
        ProgramRun whole = restore(existing, { "WFS_COUNTS=" + counts });
        ++runs;
        ASSERT_EQ(0, whole.status) << whole.output;
        ASSERT_EQ(0, runCommand("cp " + shellQuote(target) + " " + shellQuote(finished)));
        int status = -1;
        std::string check = commandOutput(std::string("PATH=$PATH:/sbin:/usr/sbin ") + GetParam().fsck +
                                              " " + shellQuote(finished) + " 2>&1",
                                          &status);
        ASSERT_EQ(0, status) << check;
        std::string seen = readWholeFile(counts);
        long writes = countIn(seen, "write") + countIn(seen, "pwrite");
        long syncs = countIn(seen, "fsync") + countIn(seen, "fdatasync");
        ASSERT_GT(writes, 10) << seen;
        ASSERT_GT(syncs, 2) << seen;
        static const struct {
            const char* call;
            bool writes;
        } kinds[] = { { "anywrite", true }, { "sync", false } };
        for (const auto& kind : kinds) {
            for (long n : crashPoints(kind.writes ? writes : syncs)) {
                SCOPED_TRACE(std::string("killed before ") + kind.call + " " + std::to_string(n) +
                             " of " + std::to_string(kind.writes ? writes : syncs));
                ProgramRun cut = restore(existing, { std::string("WFS_CALL=") + kind.call,
                                                     "WFS_NTH=" + std::to_string(n), "WFS_KILL=1" });
                ++runs;
                ++points;
                EXPECT_EQ(-1, cut.status) << cut.output;
                std::string verdict = judge();
                EXPECT_EQ("", verdict);
                if (!verdict.empty())
                    ++wrong;
            }
        }
    }
    printf("%s: %d runs, %d crash points, %d wrong outcomes\n", GetParam().name, runs, points, wrong);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CrashPointRestoreRun, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<ElementKind>& info) {
                             return std::string(info.param.name);
                         });
