// ExploreCopyIntoExt4Run_test.cpp -- many host files copied one by one
// into directories of an ext4 image by the exploration's scp, as a user
// runs it: more files in one directory than its first block and its
// leaves hold, and more directories than the driver keeps loaded; judged
// by e2fsck and debugfs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/DiskImages.h"
#include "support/Ext2Images.h"
#include "support/ProgramRunner.h"
#include "support/TestPaths.h"

namespace {

typedef std::multiset<std::string> Names;

// The names debugfs ls prints: each follows its "(record length)".
Names listed(const std::string& image, const std::string& directory)
{
    Names names;
    std::istringstream words(debugfsRequest(image, "ls " + directory));
    std::string word;
    bool nameNext = false;
    while (words >> word) {
        if (nameNext && word != "." && word != "..")
            names.insert(word);
        nameNext = word.size() > 2 && word.front() == '(' && word.back() == ')';
    }
    return names;
}

std::string numbered(const char* stem, int k)
{
    return stem + std::to_string(k);
}

} // namespace

TEST(ExploreCopyIntoExt4Run, EveryFileCopiedInIsListedOnceAndTheVolumeIsClean)
{
    SKIP_UNLESS_PROGRAM_FENCED();
    std::string mke2fs = findTool("mke2fs");
    if (mke2fs.empty() || findTool("debugfs").empty())
        GTEST_SKIP() << "mke2fs or debugfs missing";
    ScratchDirectory scratch;
    // The image holds the empty directories; the host tree their files.
    std::string tree = scratch.file("tree");
    std::string empty = scratch.file("empty");
    for (const std::string& top : {tree, empty})
        for (const std::string& directory : {top, top + "/many"})
            ASSERT_EQ(mkdir(directory.c_str(), 0755), 0) << directory;
    std::ostringstream script;
    script << "scp " << tree << "/many/* /many\n";
    Names many;
    for (int k = 0; k < 400; ++k) {
        std::string name = numbered("a-fairly-long-file-name-", k);
        std::ofstream(tree + "/many/" + name) << k << "\n";
        many.insert(name);
    }
    // Twelve directories side by side, each walked again for every file.
    Names small = {"f0", "f1", "f2"};
    for (int d = 0; d < 12; ++d) {
        std::string name = numbered("d", d);
        for (const std::string& top : {tree, empty})
            ASSERT_EQ(mkdir((top + "/" + name).c_str(), 0755), 0) << name;
        for (const std::string& file : small)
            std::ofstream(tree + "/" + name + "/" + file) << d << file << "\n";
        script << "scp " << tree << "/" << name << "/* /" << name << "\n";
    }
    std::string image = scratch.file("ext4.img");
    bool made = false;
    runTool(mke2fs + " -q -F -t ext4 -b 1024 -O dir_index,metadata_csum -d " + empty + " " + image + " 32M",
            &made);
    ASSERT_TRUE(made);

    std::string commands = scratch.file("copy.script");
    std::ofstream(commands) << script.str();
    std::string options = scratch.file("e.opt");
    std::ofstream(options) << "raw_file=" << image << "\nexplore_script=" << commands << "\nquit=yes\n";
    ProgramRun run = runBatch({ "-e", "-f", options });
    EXPECT_EQ(run.status, 0) << run.output;

    bool clean = false;
    std::string check = runTool(findTool("e2fsck") + " -fn " + image, &clean);
    EXPECT_TRUE(clean) << check;
    EXPECT_TRUE(listed(image, "/many") == many);
    EXPECT_NE(std::string::npos, debugfsRequest(image, "htree /many").find("Root node dump"));
    EXPECT_EQ("399\n", debugfsRequest(image, "cat /many/a-fairly-long-file-name-399"));
    for (int d = 0; d < 12; ++d) {
        SCOPED_TRACE(d);
        EXPECT_TRUE(listed(image, "/" + numbered("d", d)) == small);
        EXPECT_EQ(std::to_string(d) + "f2\n", debugfsRequest(image, "cat /" + numbered("d", d) + "/f2"));
    }
}
