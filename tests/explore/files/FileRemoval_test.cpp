// Removals on a FAT image made by mkfs.fat (erm) and in a scratch host
// directory (srm), judged by mtools, fsck.fat and the host itself.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "FatExploreSetup.h"

namespace {

// True when any text holds piece as a substring.
bool contains(const std::vector<std::string>& texts, const std::string& piece)
{
    for (const std::string& text : texts)
        if (text.find(piece) != std::string::npos)
            return true;
    return false;
}

// Only mdir's success flag is used, as "name exists". Its output is ignored.
bool fatHas(const std::string& image, const std::string& name)
{
    bool found = false;
    mtoolsRun("mdir", image, "-b \"" + name + "\"", &found);
    return found;
}

void checkClean(const std::string& image)
{
    std::string fsck;
    // A non-fatal check: a dirty image fails the test but lets it continue.
    EXPECT_EQ(fsckFat(image, &fsck), 0) << fsck;
}

TEST_F(FatExplore, RecursiveForcedRemovalTakesReadOnlyFilesToo)
{
    // -r with -f removes TREE, including the read-only RO.TXT, without any question.
    ASSERT_TRUE(run("erm -r -f /TREE")) << ::testing::PrintToString(reportLines());
    flush();
    EXPECT_FALSE(fatHas(image, "::/TREE"));
    EXPECT_TRUE(fatHas(image, "::/README.TXT"));
    EXPECT_EQ(ui.count("askYesNoAll"), 0u);
    // Files before sub-directories, each directory after its content.
    std::vector<std::string> reported;
    for (const ScriptedUserInterface::Call& call : ui.calls())
        if (call.operation == "reportFile")
            reported.push_back(call.title);
    ASSERT_FALSE(reported.empty());
    // TREE is reported last, after everything inside it.
    EXPECT_EQ(reported.back(), "TREE");
    checkClean(image);
}

TEST_F(FatExplore, KeptReadOnlyFileMakesItsDirectoryFail)
{
    // With -k the read-only RO.TXT stays, so removing TREE fails. The deep directory and its
    // content still go.
    EXPECT_FALSE(run("erm -r -f -k /TREE"));
    flush();
    EXPECT_EQ(ui.count("askYesNoAll"), 0u);
    EXPECT_TRUE(fatHas(image, "::/TREE/RO.TXT"));
    EXPECT_FALSE(fatHas(image, "::/TREE/Deep directory name"));
    EXPECT_TRUE(contains(reportLines(), "Error on removing directory TREE:"))
        << ::testing::PrintToString(reportLines());
    checkClean(image);
}

TEST_F(FatExplore, WithoutRecursionANonEmptyDirectoryIsRefused)
{
    // Without -r, the non-empty TREE is refused and its content stays.
    EXPECT_FALSE(run("erm -f /TREE"));
    EXPECT_TRUE(contains(reportLines(), "Error on removing directory TREE:"))
        << ::testing::PrintToString(reportLines());
    flush();
    EXPECT_TRUE(fatHas(image, "::/TREE/Long file name.txt"));
}

TEST_F(FatExplore, AnsweringNoStillSucceedsOnTheDriver)
{
    // Choice 1 (No) leaves the file, yet erm still returns true. Choice 0 (Yes) then removes it,
    // even under the lowercase name.
    ui.queueChoice(1);
    EXPECT_TRUE(run("erm /README.TXT"));
    EXPECT_TRUE(contains(ui.textsOf("askYesNoAll"), "Do you want to remove file or directory\nREADME.TXT?"));
    ui.queueChoice(0);
    EXPECT_TRUE(run("erm /readme.txt"));
    flush();
    EXPECT_FALSE(fatHas(image, "::/README.TXT"));
    // A missing file fails with a report, but -f makes the same removal succeed.
    EXPECT_FALSE(run("erm /README.TXT"));
    EXPECT_TRUE(contains(reportLines(), "The file /README.TXT does not exist."));
    EXPECT_TRUE(run("erm -f /README.TXT"));
    checkClean(image);
}

TEST_F(FatExplore, CurrentDirectoryIsNeverRemoved)
{
    // With the current directory inside TREE, that directory and its content stay and are reported
    // as a recursive link. Everything else, such as RO.TXT, is removed, and the current directory
    // is unchanged.
    ASSERT_TRUE(fat->get()->changeDirectory("/TREE/Deep<20>directory<20>name"));
    EXPECT_FALSE(run("erm -r -f /TREE"));
    EXPECT_TRUE(contains(reportLines(), "Directory is already being treated (recursive link): TREE/Deep directory name."))
        << ::testing::PrintToString(reportLines());
    flush();
    EXPECT_TRUE(fatHas(image, "::/TREE/Deep directory name/Level two/BIG.BIN"));
    EXPECT_FALSE(fatHas(image, "::/TREE/RO.TXT"));
    char* current = fat->get()->getCurrentDirectory();
    EXPECT_STREQ(current, "/TREE/Deep<20>directory<20>name");
    free(current);
    checkClean(image);
}

// srm works in the scratch host directory only.
TEST_F(FatExplore, HostRemovalAsksAndNoFails)
{
    for (const char* name : { "a.log", "b.log", "keep.txt" })
        std::ofstream(hostRoot + "/" + name) << name;
    mkdir((hostRoot + "/d.log").c_str(), 0700);
    // Three questions are answered Yes, No, Yes. One of the three .log entries stays, and the No
    // makes srm return false.
    ui.queueChoice(0);
    ui.queueChoice(1);
    ui.queueChoice(0);
    EXPECT_FALSE(run("srm " + hostRoot + "/*.log"));
    EXPECT_EQ(ui.count("askYesNoAll"), 3u);
    int left = (hostExists("a.log") ? 1 : 0) + (hostExists("b.log") ? 1 : 0) +
               (hostExists("d.log") ? 1 : 0);
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(hostExists("keep.txt"));
    // -f with a pattern that matches nothing returns true and reports nothing.
    EXPECT_TRUE(run("srm -f " + hostRoot + "/*.none"));
    EXPECT_TRUE(reportLines().empty()) << ::testing::PrintToString(reportLines());
    // srm has no -r: the option is taken as the first word.
    ui.queueChoice(1);
    // "-r" is taken as a file name and reported as missing. The queued No keeps keep.txt.
    EXPECT_FALSE(run("srm -r " + hostRoot + "/keep.txt"));
    EXPECT_TRUE(hostExists("keep.txt"));
    EXPECT_TRUE(contains(reportLines(), "The file -r does not exist."));
}

TEST_F(FatExplore, HostRemovalKeepsOrTakesReadOnlyFiles)
{
    std::ofstream(hostRoot + "/ro.txt") << "x";
    chmod((hostRoot + "/ro.txt").c_str(), 0444);
    // Kept without a question, which counts as a No.
    EXPECT_FALSE(run("srm -f -k " + hostRoot + "/ro.txt"));
    EXPECT_TRUE(hostExists("ro.txt"));
    EXPECT_TRUE(run("srm -f " + hostRoot + "/ro.txt"));
    EXPECT_FALSE(hostExists("ro.txt"));
    EXPECT_EQ(ui.count("askYesNoAll"), 0u);
}

}  // namespace
