// The print commands on a FAT image made by mkfs.fat and mtools and on a
// host fenced into a scratch directory: text whole, other content dumped.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../files/FatExploreSetup.h"

namespace {

class FilePrinting : public FatExplore
{
protected:
    void makeHostFile(const std::string& relative, const std::string& content)
    {
        std::ofstream(hostRoot + "/" + relative, std::ios::binary) << content;
    }
    std::vector<std::string> shown() const { return ui.textsOf("showText"); }
    std::string lastError() const
    {
        std::vector<std::string> texts = ui.textsOf("openErrorMessage");
        return texts.empty() ? std::string("<none>") : texts.back();
    }
};

TEST_F(FilePrinting, TextIsPrintedAsItIs)
{
    // A text file is shown whole in one output, and a host file without a final newline gets none
    // added.
    ASSERT_TRUE(run("ecat /README.TXT"));
    EXPECT_EQ(shown(), (std::vector<std::string>{ "readme\n" }));
    makeHostFile("notes", "no line end");
    ASSERT_TRUE(run("smore notes"));
    EXPECT_EQ(shown().back(), "no line end");
}

TEST_F(FilePrinting, BinaryContentIsDumped)
{
    // The NUL byte makes the content count as binary, so it is dumped: address "000", then the
    // bytes in hex.
    put("::/BIN.DAT", std::string("ab\0cd", 5));
    ASSERT_TRUE(run("ecat /BIN.DAT"));
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].substr(0, 20), "000  61 62 00 63 64 ");
}

TEST_F(FilePrinting, PatternsPrintTheRegularFilesTheyMatch)
{
    ASSERT_TRUE(run("ecat TREE/*.TXT"));
    // With -c, only RO.TXT matches the upper-case pattern.
    EXPECT_EQ(shown().size(), 2u);   // FAT ignores case: "Long file name.txt" too
    ui.clearCalls();
    ASSERT_TRUE(run("ecat -c TREE/*.TXT"));
    EXPECT_EQ(shown(), (std::vector<std::string>{ "read-only text\n" }));
    ui.clearCalls();
    // The command still succeeds when its only match is a directory.
    ASSERT_TRUE(run("ecat TREE/D*"));   // a directory matches, and is left out
    EXPECT_TRUE(shown().empty());
}

TEST_F(FilePrinting, FailuresEndTheCommand)
{
    EXPECT_FALSE(run("ecat"));
    EXPECT_EQ(lastError(), "\"ecat\", \"emore\", \"scat\" and \"smore\" shall be followed by files to\ndisplay.");
    // The missing second file ends the command: the first README.TXT was already shown, and the
    // third is never reached.
    EXPECT_FALSE(run("ecat /README.TXT /NOPE.TXT /README.TXT"));
    EXPECT_EQ(lastError().rfind("Error opening/creating file /NOPE.TXT:", 0), 0u) << lastError();
    EXPECT_EQ(shown().size(), 1u);
    EXPECT_FALSE(run("ecat TREE/*/"));
    EXPECT_EQ(lastError(), "Error opening/creating file TREE/*/: is a directory.");
    EXPECT_FALSE(run("scat nowhere/*"));
    EXPECT_EQ(lastError().rfind("Error opening/creating file nowhere/*:", 0), 0u) << lastError();
}

}  // namespace
