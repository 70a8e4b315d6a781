// Saves that cannot go where they were told, through the real program: an
// unattended run whose file= cannot be used ends as an error at once, and
// a save stopped before it wrote a header leaves none of the files it
// made. The file system judges what is left.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "support/CommandOutput.h"
#include "support/ProgramRunner.h"
#include "support/PtySession.h"
#include "support/TestMount.h"
#include "support/TestPaths.h"

namespace {

bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The names in a directory, "." and ".." left out.
std::set<std::string> entries(const std::string& directory)
{
    std::set<std::string> names;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr)
        return { "(not a directory)" };
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.insert(name);
    }
    closedir(dir);
    return names;
}

class RefusedSaveRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_PROGRAM_FENCED();
        image = scratch.file("disk.img");
        ASSERT_EQ(runCommand("dd if=/dev/urandom of='" + image + "' bs=1M count=1 status=none"), 0);
        original = readWholeFile(image);
    }

    ScratchDirectory scratch;
    std::string image;
    std::string original;
};

}  // namespace

// No one will answer a dialog: the reason is printed and the run ends as
// an error, without asking for another file and without leaving one.
TEST_F(RefusedSaveRun, UnusableFileOfAnUnattendedRunEndsAsAnError)
{
    std::string directory = scratch.file("a directory");
    ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    // Read-only for root too: a read-only bind mount of a directory.
    std::string readOnly = scratch.file("read-only");
    ASSERT_EQ(mkdir(readOnly.c_str(), 0755), 0);
    TestMount mount(readOnly);
    bool readOnlyMade = mount.mount("--bind " + shellQuote(readOnly)) && mount.mount("-o remount,ro,bind");

    static const struct
    {
        const char* what;
        std::string file;
        const char* message;
        std::string directoryLeft;   // must hold exactly what it held
    } cases[] = {
        { "missing directory", scratch.file("missing/bk.000"), "no such file or directory", "" },
        { "existing directory", directory, "not same type of file", directory },
        { "read-only directory", readOnly + "/bk.000", "read-only filesystem", readOnly },
        { "the source image", image, "because it is the same as the source", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.directoryLeft == readOnly && !readOnlyMade) {
            // Without the right to mount, root's read-only directory cannot be made here.
            printf("row skipped: no read-only bind mount could be made\n");
            continue;
        }
        std::string options = scratch.file("save.opt");
        std::ofstream(options) << "raw_file=" << image << "\nfilesystem=no\nfile=" << c.file
                               << "\ndef_level=0\nquit=yes\n";
        ProgramRun run = runBatch({ "-s", "-f", options });
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(contains(run.output, c.message)) << run.output;
        EXPECT_FALSE(contains(run.output, "Destination file number 1")) << run.output;
        EXPECT_FALSE(exists(scratch.file("missing")));
        if (!c.directoryLeft.empty()) {
            EXPECT_TRUE(entries(c.directoryLeft).empty());
        }
        EXPECT_EQ(readWholeFile(image), original);
    }
}

// A drive marker names the set beside it. Escape, typed before the copy
// begins, is found after the first read and before anything is written:
// the cancel confirmed, the file the save made goes, the marker stays.
TEST_F(RefusedSaveRun, CancelledSaveRemovesTheFileItMade)
{
    std::string marker = scratch.file("MARK.FIL");
    std::string markerText = "raw_file=" + image + "\nfilesystem=no\n";
    std::ofstream(marker) << markerText;
    PtySession session([&] { execBatch({ "-s", "-ff", marker.substr(1), "-fnc" }); });
    session.send("\x1b");
    ASSERT_TRUE(session.expect("Do you confirm cancel of execution?", 60000)) << session.lines();
    session.send("y\r");
    ASSERT_TRUE(session.finish(60000)) << session.lines();
    EXPECT_TRUE(session.exited());
    EXPECT_EQ(session.status(), 2) << session.lines();
    EXPECT_FALSE(exists(scratch.file("MARK.F00"))) << session.lines();
    EXPECT_EQ(readWholeFile(marker), markerText);
    EXPECT_EQ(entries(scratch.path()), (std::set<std::string>{ "disk.img", "MARK.FIL" }));
}

// A save that finds no room on the drive of its files ends as an error,
// whether the free space was measured first, the drive filled during a
// write or while the bytes after the last whole mebibyte were written at
// the end, or the next file of a split set had no room. A file the run
// could not finish is not left behind.
TEST_F(RefusedSaveRun, SaveOutOfSpaceEndsAsAnError)
{
    std::string full = scratch.file("full");
    ASSERT_EQ(mkdir(full.c_str(), 0700), 0);
    TestMount mount(full);
    if (!mount.mount("-t tmpfs -o size=1536k tmpfs"))
        GTEST_SKIP() << "no small tmpfs could be mounted";
    // Twice the drive's free space, and two files of a split set.
    std::string big = scratch.file("big.img");
    ASSERT_EQ(runCommand("dd if=/dev/urandom of='" + big + "' bs=1M count=2 status=none"), 0);
    std::string bigBytes = readWholeFile(big);
    // 1.75 MiB: a whole mebibyte fits, the rest waits for the end.
    std::string lastPiece = scratch.file("last.img");
    ASSERT_EQ(runCommand("dd if=/dev/urandom of='" + lastPiece + "' bs=256K count=7 status=none"), 0);
    static const struct {
        const char* what;
        const char* switches;
        const char* lines;
        const char* message;
        bool lastPiece;
        bool setGone;
    } cases[] = {
        { "free space checked first", "", "def_level=0\n",
          "There was not enough free space on chosen disk.", false, true },
        { "free space not checked", "-ncs", "def_level=0\n", "no space left on drive.", false, true },
        { "no room in the last mebibyte", "-ncs", "def_level=0\n", "no space left on drive.", true,
          true },
        { "second file of a split set", "", "automatic_naming=yes\nmax_size=1\ndef_level=0\n",
          "There was not enough free space on chosen disk.", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string options = scratch.file("full.opt");
        std::ofstream(options) << "raw_file=" << (c.lastPiece ? lastPiece : big) << "\nfilesystem=no\nfile=" << full
                               << "/set.000\n" << c.lines << "quit=yes\n";
        std::vector<std::string> arguments;
        if (c.switches[0] != '\0')
            arguments.push_back(c.switches);
        arguments.insert(arguments.end(), { "-s", "-f", options });
        ProgramRun run = runBatch(arguments);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(contains(run.output, c.message)) << run.output;
        EXPECT_TRUE(readWholeFile(big) == bigBytes);
        if (c.setGone) {
            EXPECT_FALSE(exists(full + "/set.000"));
        }
        runCommand("rm -f '" + full + "'/*");
    }
}
