// Damaged backups of real filesystems (made by Debian's tools, saved by the
// program) through the check, a restore into a new raw file and into an
// existing larger one, and the exploration of the backup: no run dies of a
// signal, trips a sanitizer or hangs, the check passes only sets that the
// restore accepts, and the sets of one verdict get the same status from
// all four. The damages come from tests/tools/hostile_backups.py.
//
// The suite runs a fixed selection of damages per set. With
// TARVELKIT_HOSTILE_CORPUS=all every damage runs (an hour of program runs
// spread over the sets); TARVELKIT_HOSTILE_PROGRAM names another build of
// the program to run, such as the sanitizer build's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/CommandOutput.h"
#include "support/Ext2Images.h"
#include "support/FatImages.h"
#include "support/NtfsImages.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"

namespace {

enum Maker { kFat12, kFat16, kFat32, kNtfs, kExt2, kExt4 };

struct SetCase
{
    const char* name;
    Maker maker;
    const char* filesystem;   // the save's filesystem= setting
    int level;
    bool split;               // files of 1 MB
};

const SetCase kSets[] = {
    { "fat12_level0", kFat12, "fat12", 0, false },
    { "fat16_level0_split", kFat16, "fat16", 0, true },
    { "fat32_level6", kFat32, "fat32", 6, false },
    { "ntfs_level0_split", kNtfs, "ntfs", 0, true },
    { "ext2_level6_split", kExt2, "ext2", 6, true },
    { "ext4_level0", kExt4, "ext2", 0, false },
};

// The damages the suite runs: those the check once let through, and one of
// each other kind of damage.
const char* const kSelection =
    "bytesPerSector=0,bytesPerSector=513,diskSectorCount=0,diskSectorCount=1,"
    "diskSectorCount=4611686018427387904,type=0,type=5,option=0,block-version=2,block-size=1,"
    "maximumSize=1,cut-half,file0-to-110,verdict-";

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

bool makeImage(const SetCase& set, const ScratchDirectory& scratch, const std::string& image)
{
    std::string hello = scratch.file("HELLO.TXT");
    writeFile(hello, "hello from a damaged backup\n");
    std::string big = scratch.file("BIG.BIN");
    if (runCommand("head -c 1600000 /dev/urandom > " + shellQuote(big)) != 0)
        return false;
    switch (set.maker) {
    case kFat12:
        return makeFatImage(image, 12, 1440) && putFatText(image, hello, "::/HELLO.TXT",
                                                           "hello from a damaged backup\n");
    case kFat16:
    case kFat32:
        return makeFatImage(image, set.maker == kFat16 ? 16 : 32, set.maker == kFat16 ? 20480 : 40960) &&
               putFatText(image, hello, "::/HELLO.TXT", "hello from a damaged backup\n") &&
               putFatFile(image, scratch.file("FATBIG.BIN"), "::/BIG.BIN", 1600000, 7);
    case kNtfs:
        return makeNtfsImage(image, 16 << 20, 512, 4096) && copyIntoNtfs(image, hello, "HELLO.TXT") &&
               copyIntoNtfs(image, big, "BIG.BIN");
    case kExt2:
    case kExt4: {
        std::string tree = scratch.file("tree");
        if (runCommand("mkdir " + shellQuote(tree) + " && cp " + shellQuote(hello) + " " +
                       shellQuote(big) + " " + shellQuote(tree)) != 0)
            return false;
        const char* features = set.maker == kExt2
            ? "-b 1024 -O none,filetype,sparse_super"
            : "-b 4096 -O none,filetype,sparse_super,extent,huge_file,flex_bg,dir_nlink,extra_isize,64bit";
        return makeExt2Image(image, 8192, features, "", tree);
    }
    }
    return false;
}

bool haveTools(Maker maker)
{
    if (maker == kNtfs)
        return haveNtfsTools();
    if (maker == kExt2 || maker == kExt4)
        return !commandOutput("command -v mke2fs").empty();
    return haveFatTools();
}

ProgramRun runOnce(const std::vector<std::string>& arguments)
{
    const char* other = getenv("TARVELKIT_HOSTILE_PROGRAM");
    if (other == nullptr || *other == '\0')
        return runBatch(arguments, 90);
    std::vector<std::string> command = { other, "-term", "no", "-cui" };
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runCommandLine(command, 90);
}

// What a run must never show, whatever the damage: a signal, a hang, a
// sanitizer report. Empty when the run ended as a program run ends.
std::string crashOf(const ProgramRun& run)
{
    if (run.timedOut)
        return "hung";
    if (run.status < 0)
        return "killed by a signal";
    for (const char* mark : { "AddressSanitizer", "runtime error:", "LeakSanitizer" })
        if (run.output.find(mark) != std::string::npos)
            return std::string("sanitizer report (") + mark + ")";
    return "";
}

struct Figures
{
    int sets = 0;
    int checkRefused = 0;
    int restoreRefused = 0;
    int existingRefused = 0;
    int exploreRefused = 0;
};

// A raw file of zeros, larger than the saved volume: a restore into it
// adapts the filesystem to its size.
bool makeExistingFile(const std::string& path, const std::string& image)
{
    return runCommand("truncate -s $(( $(stat -c %s " + shellQuote(image) + ") + 524288 )) " +
                      shellQuote(path)) == 0;
}

class HostileBackupRun : public ::testing::TestWithParam<SetCase>
{
};

TEST_P(HostileBackupRun, NoDamageCrashesAndTheCheckPassesOnlyWhatRestores)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    const SetCase& set = GetParam();
    if (!haveTools(set.maker))
        GTEST_SKIP() << "the filesystem tools are missing";
    ScratchDirectory scratch;
    std::string image = scratch.file("volume.img");
    ASSERT_TRUE(makeImage(set, scratch, image));
    std::string base = scratch.file("saved");
    std::string saveOptions = scratch.file("save.opt");
    writeFile(saveOptions, "raw_file=" + image + "\nfilesystem=" + set.filesystem + "\nfile=" + base +
                               ".000\nautomatic_naming=yes\ndef_level=" + std::to_string(set.level) +
                               (set.split ? "\nmax_size=1" : "") + "\nquit=yes\n");
    ProgramRun saved = runBatch({ "-s", "-f", saveOptions });
    ASSERT_EQ(saved.status, 0) << saved.output;
    ASSERT_EQ(access((base + ".001").c_str(), F_OK) == 0, set.split);

    const char* corpus = getenv("TARVELKIT_HOSTILE_CORPUS");
    bool whole = corpus != nullptr && std::string(corpus) == "all";
    std::string damaged = scratch.file("damaged");
    int status = 0;
    std::string manifest = commandOutput(
        "python3 " + shellQuote(std::string(sourceDirectory()) + "/tests/tools/hostile_backups.py") +
            " " + shellQuote(base) + " " + shellQuote(damaged) +
            (whole ? std::string() : std::string(" --only ") + kSelection),
        &status);
    ASSERT_EQ(status, 0) << manifest;

    // The intact set first: every action must accept it, or the damages
    // prove nothing.
    std::vector<std::pair<std::string, std::string>> sets = { { "intact", base } };
    std::istringstream lines(manifest);
    std::string line;
    while (std::getline(lines, line)) {
        size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        sets.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }

    Figures figures;
    int run = 0;
    for (const auto& entry : sets) {
        const std::string& name = entry.first;
        const std::string& setBase = entry.second;
        SCOPED_TRACE(name);
        std::string prefix = scratch.file("run" + std::to_string(run++));
        std::string checkOptions = prefix + ".t.opt";
        writeFile(checkOptions, "file=" + setBase + ".000\nautomatic_naming=yes\nquit=yes\n");
        std::string restored = prefix + ".img";
        std::string restoreOptions = prefix + ".r.opt";
        writeFile(restoreOptions, "file=" + setBase + ".000\nautomatic_naming=yes\nnew_raw_file=" +
                                      restored + "\nquit=yes\n");
        std::string existing = prefix + ".existing.img";
        ASSERT_TRUE(makeExistingFile(existing, image));
        std::string existingOptions = prefix + ".re.opt";
        writeFile(existingOptions, "file=" + setBase + ".000\nautomatic_naming=yes\nraw_file=" +
                                       existing + "\nquit=yes\n");
        std::string script = prefix + ".script";
        writeFile(script, "edir /\necp -asc /HELLO.TXT " + prefix + ".hello\n");
        std::string exploreOptions = prefix + ".v.opt";
        writeFile(exploreOptions, "file=" + setBase + ".000\nautomatic_naming=yes\nexplore_script=" +
                                      script + "\nquit=yes\n");

        ProgramRun check = runOnce({ "-t", "-f", checkOptions });
        ProgramRun restore = runOnce({ "-r", "-f", restoreOptions });
        ProgramRun intoExisting = runOnce({ "-r", "-f", existingOptions });
        ProgramRun explore = runOnce({ "-v", "-f", exploreOptions });
        EXPECT_EQ(crashOf(check), "") << "-t\n" << check.output;
        EXPECT_EQ(crashOf(restore), "") << "-r\n" << restore.output;
        EXPECT_EQ(crashOf(intoExisting), "") << "-r existing\n" << intoExisting.output;
        EXPECT_EQ(crashOf(explore), "") << "-v\n" << explore.output;
        if (name.compare(0, 8, "verdict-") == 0) {
            // Refused by all (status 1), or accepted with a warning (3).
            EXPECT_TRUE(check.status == 1 || check.status == 3) << check.output;
            EXPECT_EQ(restore.status, check.status) << "-r\n" << restore.output;
            EXPECT_EQ(intoExisting.status, check.status) << "-r existing\n" << intoExisting.output;
            EXPECT_EQ(explore.status, check.status) << "-v\n" << explore.output;
        }
        if (check.status == 0) {
            EXPECT_EQ(restore.status, 0) << "the check passed a set the restore refuses:\n"
                                         << restore.output;
        }
        if (name == "intact") {
            EXPECT_EQ(check.status, 0) << check.output;
            EXPECT_EQ(restore.status, 0) << restore.output;
            EXPECT_EQ(intoExisting.status, 0) << intoExisting.output;
            EXPECT_EQ(explore.status, 0) << explore.output;
            EXPECT_EQ(readWholeFile(prefix + ".hello"), "hello from a damaged backup\n");
            continue;
        }
        ++figures.sets;
        figures.checkRefused += check.status != 0;
        figures.restoreRefused += restore.status != 0;
        figures.existingRefused += intoExisting.status != 0;
        figures.exploreRefused += explore.status != 0;
        unlink(restored.c_str());
        unlink(existing.c_str());
    }
    printf("%s: %d damaged sets; refused by -t %d, by -r %d (existing file %d), by -v %d\n",
           set.name, figures.sets, figures.checkRefused, figures.restoreRefused,
           figures.existingRefused, figures.exploreRefused);
}

INSTANTIATE_TEST_SUITE_P(Sets, HostileBackupRun, ::testing::ValuesIn(kSets),
                         [](const ::testing::TestParamInfo<SetCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
