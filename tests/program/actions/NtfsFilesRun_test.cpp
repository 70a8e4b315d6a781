// Pre-creating backup files for a later run from DOS, as a batch user
// runs it: the automatic names, the count and the log file, on a host
// directory (not NTFS, so the files stay empty).
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "support/ProgramRunner.h"
#include "support/TestPaths.h"

namespace {

// The size of path, or -1 when it does not exist.
long long fileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? (long long)info.st_size : -1;
}

void writeText(const std::string& path, const std::string& text)
{
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs(text.c_str(), file);
    fclose(file);
}

}  // namespace

TEST(NtfsFilesRun, AutomaticNamesUpToTheCountAndTheLog)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ScratchDirectory scratch;
    std::string options = scratch.file("n.opt");
    writeText(options, "file=" + scratch.file("bk.000") + "\nautomatic_naming=yes\nnb_files=5\n"
                       "log_file=" + scratch.file("run.log") + "\n");
    ProgramRun run = runBatch({ "-n", "-f", options });
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("you have to boot back to DOS"), std::string::npos) << run.output;
    for (const char* name : { "bk.000", "bk.001", "bk.002", "bk.003", "bk.004", "run.log" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fileSize(scratch.file(name)), 0);
    }
    EXPECT_EQ(fileSize(scratch.file("bk.005")), -1);
}

// Without "nb_files=" the count is asked; no answer at the end of input
// ends the run with status 2 after the first file only.
TEST(NtfsFilesRun, CountAskedWhenNotGiven)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    ScratchDirectory scratch;
    std::string options = scratch.file("n.opt");
    writeText(options, "file=" + scratch.file("bk.000") + "\nautomatic_naming=yes\n");
    ProgramRun run = runBatch({ "-n", "-f", options });
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("Please give number of files you want to be automatically\n"
                              "created with automatic naming."),
              std::string::npos)
        << run.output;
    EXPECT_EQ(fileSize(scratch.file("bk.000")), 0);
    EXPECT_EQ(fileSize(scratch.file("bk.001")), -1);
}
