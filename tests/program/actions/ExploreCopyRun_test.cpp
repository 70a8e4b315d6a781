// Copies and removals in exploration as a user runs them: the program in
// batch over a FAT image made by mkfs.fat and filled by mcopy, or an ext4
// image made by mke2fs from a host tree, with a start-up script; judged by
// the bytes, mtools, fsck.fat and diff.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/FatImages.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"

namespace {

bool contains(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class ExploreCopyRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_PROGRAM_FENCED();
        if (!haveFatTools())
            GTEST_SKIP() << "mkfs.fat or mtools missing";
        image = scratch.file("fat.img");
        ASSERT_TRUE(makeFatImage(image, 16, 16384, "-r 32"));
        ASSERT_TRUE(putFatFile(image, scratch.file("data.bin"), "::/DATA.BIN", 300000, 3));
        bool ok = false;
        mtoolsRun("mmd", image, "::/FULL ::/OLD ::/OLD/SUB", &ok);
        ASSERT_TRUE(ok);
        ASSERT_TRUE(putFatFile(image, scratch.file("x.bin"), "::/FULL/X.BIN", 10, 4));
        ASSERT_TRUE(putFatFile(image, scratch.file("y.bin"), "::/OLD/SUB/Y.BIN", 5000, 5));
        out = scratch.file("out");
        ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
    }

    ProgramRun explore(const std::string& action, const std::string& source,
                       const std::string& script)
    {
        std::string scriptPath = scratch.file(action.substr(1) + ".script");
        writeFile(scriptPath, script);
        std::string options = scratch.file(action.substr(1) + ".opt");
        writeFile(options, source + "\nexplore_script=" + scriptPath + "\nquit=yes\n");
        return runBatch({ action, "-f", options });
    }

    ScratchDirectory scratch;
    std::string image;
    std::string out;
};

TEST_F(ExploreCopyRun, CopiesOutAndInAndRemovesOnTheImage)
{
    writeFile(out + "/in.txt", "from the host\n");
    ProgramRun run = explore("-e", "raw_file=" + image,
                             "erm -f /FULL\n"
                             "ecp -asc /DATA.BIN " + out + "/data.bin\n"
                             "scp " + out + "/in.txt /IN.TXT\n"
                             "erm -r -f /OLD\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(contains(run.output, "Error on removing directory FULL:")) << run.output;
    EXPECT_TRUE(readFile(out + "/data.bin") == readFile(scratch.file("data.bin")));
    EXPECT_EQ(fatFileBytes(image, "::/IN.TXT"), "from the host\n");
    EXPECT_EQ(fatFileBytes(image, "::/FULL/X.BIN"), readFile(scratch.file("x.bin")));
    bool found = true;
    mtoolsRun("mdir", image, "::/OLD", &found);
    EXPECT_FALSE(found);
    std::string fsck;
    EXPECT_EQ(fsckFat(image, &fsck), 0) << fsck;
}

// Names that mcopy stored as lower-case short entries (case flags, no long
// name) are listed and copied out as mdir shows them; a file copied in
// beside them leaves the volume clean.
TEST_F(ExploreCopyRun, LowerCaseShortNamesAreListedAndCopiedAsStored)
{
    bool ok = false;
    mtoolsRun("mmd", image, "::/docs", &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(putFatText(image, scratch.file("t"), "::/readme.txt", "readme\n"));
    ASSERT_TRUE(putFatText(image, scratch.file("t"), "::/docs/notes.md", "notes\n"));
    ASSERT_TRUE(putFatText(image, scratch.file("t"), "::/docs/LOWEXT.txt", "lowext\n"));
    std::string shown = mtoolsRun("mdir", image, "-b ::/docs");
    ASSERT_TRUE(contains(shown, "::/docs/notes.md") && contains(shown, "::/docs/LOWEXT.txt"))
        << shown;
    writeFile(out + "/in.txt", "in\n");
    ProgramRun run = explore("-e", "raw_file=" + image,
                             "edir -s /\n"
                             "edir -s /docs\n"
                             "ecp -r -asc /docs " + out + "\n"
                             "ecp -asc /readme.txt " + out + "\n"
                             "scp " + out + "/in.txt /docs/in.txt\n");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* name : { "readme.txt", "docs", "notes.md", "LOWEXT.txt" }) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(contains(run.output, name)) << run.output;
    }
    EXPECT_FALSE(contains(run.output, "NOTES.MD")) << run.output;
    EXPECT_EQ(readFile(out + "/docs/notes.md"), "notes\n");
    EXPECT_EQ(readFile(out + "/docs/LOWEXT.txt"), "lowext\n");
    EXPECT_EQ(readFile(out + "/readme.txt"), "readme\n");
    struct stat upper;
    EXPECT_NE(stat((out + "/DOCS").c_str(), &upper), 0);
    EXPECT_EQ(fatFileBytes(image, "::/docs/in.txt"), "in\n");
    EXPECT_TRUE(contains(mtoolsRun("mdir", image, "-b ::/docs"), "::/docs/notes.md"));
    std::string fsck;
    EXPECT_EQ(fsckFat(image, &fsck), 0) << fsck;
}

// -v: the file is copied out of the backup's simulated element.
TEST_F(ExploreCopyRun, CopiesOutOfABackup)
{
    std::string set = scratch.file("fat.000");
    std::string saveOptions = scratch.file("save.opt");
    writeFile(saveOptions, "raw_file=" + image + "\nfilesystem=no\nfile=" + set +
                               "\ndef_level=6\nquit=yes\n");
    ProgramRun saved = runBatch({ "-s", "-f", saveOptions });
    ASSERT_EQ(saved.status, 0) << saved.output;
    ProgramRun run = explore("-v", "file=" + set, "ecp -asc /DATA.BIN " + out + "\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(readFile(out + "/DATA.BIN") == readFile(scratch.file("data.bin")));
}

// Entries copied to a host name that does not exist yet: one entry takes
// the name; several go into a new directory of that name, each under its
// own, so that no source file replaces another.
TEST_F(ExploreCopyRun, SeveralEntriesGoIntoANewDirectoryEachUnderItsOwnName)
{
    std::string tree = scratch.file("tree.img");
    ASSERT_TRUE(makeFatImage(tree, 16, 16384, ""));
    bool ok = false;
    mtoolsRun("mmd", tree, "::/A ::/B", &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(putFatFile(tree, scratch.file("ax.txt"), "::/A/X.TXT", 700, 11));
    ASSERT_TRUE(putFatFile(tree, scratch.file("ay.txt"), "::/A/Y.TXT", 900, 12));
    ASSERT_TRUE(putFatFile(tree, scratch.file("bx.txt"), "::/B/X.TXT", 800, 13));
    ASSERT_EQ(mkdir((out + "/exists").c_str(), 0700), 0);

    static const struct {
        const char* command;          // the destination is out + "/" + target
        const char* target;
        const char* files[3][2];      // host file under the target, source copy
    } cases[] = {
        { "ecp -r -asc /", "new", { { "A/X.TXT", "ax.txt" }, { "A/Y.TXT", "ay.txt" },
                                    { "B/X.TXT", "bx.txt" } } },
        { "ecp -r -f -asc /", "forced", { { "A/X.TXT", "ax.txt" }, { "A/Y.TXT", "ay.txt" },
                                          { "B/X.TXT", "bx.txt" } } },
        { "ecp -r -asc /", "exists", { { "A/X.TXT", "ax.txt" }, { "A/Y.TXT", "ay.txt" },
                                       { "B/X.TXT", "bx.txt" } } },
        { "ecp -asc /A/*.TXT", "matched", { { "X.TXT", "ax.txt" }, { "Y.TXT", "ay.txt" },
                                            { nullptr, nullptr } } },
        { "ecp -r -asc /B", "renamed", { { "X.TXT", "bx.txt" }, { nullptr, nullptr },
                                         { nullptr, nullptr } } },
    };
    std::string script;
    for (const auto& c : cases)
        script += std::string(c.command) + " " + out + "/" + c.target + "\n";
    ProgramRun run = explore("-e", "raw_file=" + tree, script);
    EXPECT_EQ(run.status, 0) << run.output;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.target);
        for (const auto& file : c.files) {
            if (file[0] == nullptr)
                continue;
            std::string copied = out + "/" + c.target + "/" + file[0];
            EXPECT_TRUE(readFile(copied) == readFile(scratch.file(file[1]))) << copied;
        }
    }
    struct stat status;
    EXPECT_NE(stat((out + "/renamed/B").c_str(), &status), 0) << "a single directory takes the new name";
}

// The new directory of a wildcard copy is removed again when every entry
// it was made for was refused (a name with Unicode characters, -asc);
// one that received a file, and one that existed before, stay.
TEST_F(ExploreCopyRun, DirectoryMadeForRefusedEntriesIsRemoved)
{
    bool ok = false;
    mtoolsRun("LC_ALL=C.UTF-8 mcopy", image,
              "-o " + shellQuote(scratch.file("data.bin")) + " '::/\xce\xa9mega file.txt'", &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(mkdir((out + "/existing").c_str(), 0700), 0);
    ProgramRun run = explore("-e", "raw_file=" + image,
                             "ecp -asc /*.txt " + out + "/refused\n"
                             "ecp -asc /*.BIN /*.txt " + out + "/mixed\n"
                             "ecp -asc /*.txt " + out + "/existing\n");
    EXPECT_TRUE(contains(run.output, "name with Unicode characters")) << run.output;
    struct stat status;
    EXPECT_NE(stat((out + "/refused").c_str(), &status), 0) << run.output;
    EXPECT_TRUE(readFile(out + "/mixed/DATA.BIN") == readFile(scratch.file("data.bin")))
        << run.output;
    EXPECT_EQ(stat((out + "/existing").c_str(), &status), 0) << run.output;
}

// A tree of the ext4 image copied out whole equals the host tree mke2fs
// made it from: names, bytes, subdirectories, an empty file.
TEST(ExploreCopyRunExt4, TreeCopiedOutEqualsTheTreeTheImageWasMadeFrom)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string mke2fs = findTool("mke2fs");
    if (mke2fs.empty())
        GTEST_SKIP() << "mke2fs missing";
    ScratchDirectory scratch;
    std::string source = scratch.file("src");
    std::string tree = source + "/tree";
    std::string out = scratch.file("out");
    for (const std::string& directory : { source, tree, tree + "/sub", tree + "/sub/deeper", out })
        ASSERT_EQ(mkdir(directory.c_str(), 0755), 0) << directory;
    std::string big;
    for (int i = 0; i < 300000; ++i)
        big += (char)(i * 7 + i / 251);
    writeFile(tree + "/big.bin", big);
    writeFile(tree + "/A long name with spaces.txt", "text\n");
    writeFile(tree + "/empty", "");
    writeFile(tree + "/sub/deeper/leaf.txt", "leaf\n");
    std::string image = scratch.file("ext4.img");
    bool made = false;
    runTool(mke2fs + " -q -F -t ext4 -d " + source + " " + image + " 16M", &made);
    ASSERT_TRUE(made);

    std::string script = scratch.file("copy.script");
    writeFile(script, "ecp -r /tree " + out + "\n");
    std::string options = scratch.file("e.opt");
    writeFile(options, "raw_file=" + image + "\nexplore_script=" + script + "\nquit=yes\n");
    ProgramRun run = runBatch({ "-e", "-f", options });
    EXPECT_EQ(run.status, 0) << run.output;
    bool same = false;
    std::string difference = runTool("diff -r " + tree + " " + out + "/tree", &same);
    EXPECT_TRUE(same) << difference << run.output;
    bool clean = false;
    std::string check = runTool(findTool("e2fsck") + " -fn " + image, &clean);
    EXPECT_TRUE(clean) << check;
}

// Copied out of an ext4 image, files keep their modes, the set-user bit
// too; their owners follow only when the process may give files away. An ordinary user gets them as its own without an error for each,
// and a file it may not change still reports its error.
TEST(ExploreCopyRunExt4, RightsCopiedOutByRootAndByAnOrdinaryUser)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string mke2fs = findTool("mke2fs");
    std::string setpriv = findTool("setpriv");
    if (mke2fs.empty() || setpriv.empty())
        GTEST_SKIP() << "mke2fs or setpriv missing";
    const uid_t kSourceOwner = 1234, kSourceGroup = 5678, kNobody = 65534;
    ScratchDirectory scratch;
    // The ordinary user reaches the image, the options and the script.
    ASSERT_EQ(chmod(scratch.path().c_str(), 0755), 0);
    std::string source = scratch.file("src");
    std::string tree = source + "/tree";
    for (const std::string& directory : { source, tree, tree + "/sub" })
        ASSERT_EQ(mkdir(directory.c_str(), 0755), 0) << directory;
    static const struct { const char* path; mode_t mode; } entries[] = {
        { "plain.txt", 0640 }, { "run.sh", 0755 }, { "setuid", 04755 }, { "sub", 0750 },
        { "sub/leaf.txt", 0600 },
    };
    time_t when = 1000000000;
    for (const auto& e : entries) {
        std::string path = tree + "/" + e.path;
        if (e.mode != 0750)
            writeFile(path, std::string("bytes of ") + e.path + "\n");
        ASSERT_EQ(lchown(path.c_str(), kSourceOwner, kSourceGroup), 0) << path;
        ASSERT_EQ(chmod(path.c_str(), e.mode), 0) << path;
        struct timespec times[2] = { { when, 0 }, { when, 0 } };
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
        when += 86400;
    }
    std::string image = scratch.file("ext4.img");
    bool made = false;
    runTool(mke2fs + " -q -F -t ext4 -d " + source + " " + image + " 16M", &made);
    ASSERT_TRUE(made);
    ASSERT_EQ(chmod(image.c_str(), 0644), 0);

    static const struct { const char* name; bool ordinary; } cases[] = {
        { "root", false },
        { "ordinary", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = scratch.file(std::string("out-") + c.name);
        ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
        // A file of root's that anyone may write but only root may re-mode.
        std::string theirs = out + "/theirs.txt";
        writeFile(theirs, "root's\n");
        ASSERT_EQ(chmod(theirs.c_str(), 0666), 0);
        if (c.ordinary) {
            ASSERT_EQ(chown(out.c_str(), kNobody, kNobody), 0);
        }
        std::string script = scratch.file(std::string(c.name) + ".script");
        writeFile(script, "ecp -f /tree/plain.txt " + theirs + "\necp -r /tree " + out + "\n");
        std::string options = scratch.file(std::string(c.name) + ".opt");
        writeFile(options, "raw_file=" + image + "\nexplore_script=" + script + "\nquit=yes\n");
        std::vector<std::string> command = batchCommand({ "-e", "-f", options });
        if (c.ordinary) {
            command.insert(command.begin(),
                           { setpriv, "--reuid=65534", "--regid=65534", "--clear-groups" });
        }
        ProgramRun run = runCommandLine(command, 120);
        EXPECT_EQ(run.status, 0) << run.output;
        // Only the file the user may not re-mode fails, and says so.
        size_t first = run.output.find("Error modifying mode of file");
        EXPECT_EQ(first != std::string::npos, c.ordinary) << run.output;
        if (c.ordinary) {
            EXPECT_NE(run.output.find("theirs.txt", first), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("operation not permitted", first), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("Error modifying mode of file", first + 1), std::string::npos)
                << run.output;
        }
        EXPECT_EQ(readFile(theirs), "bytes of plain.txt\n");

        for (const auto& e : entries) {
            SCOPED_TRACE(e.path);
            struct stat from, to;
            ASSERT_EQ(lstat((tree + "/" + e.path).c_str(), &from), 0);
            ASSERT_EQ(lstat((out + "/tree/" + e.path).c_str(), &to), 0);
            EXPECT_EQ(to.st_mode & 07777, e.mode);
            EXPECT_EQ(to.st_uid, c.ordinary ? kNobody : kSourceOwner);
            EXPECT_EQ(to.st_gid, c.ordinary ? kNobody : kSourceGroup);
            if (!S_ISDIR(from.st_mode)) {
                EXPECT_EQ(readFile(out + "/tree/" + e.path), readFile(tree + "/" + e.path));
            }
        }
    }
}

}  // namespace
