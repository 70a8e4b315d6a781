// The mount help a file choice adds to its own: how the system in use names
// a mounted partition, in both languages.
#include "interface/MountHelp.h"

#include <gtest/gtest.h>
#include <string>

#include "foundation/Language.h"

namespace {

class MountHelpTest : public ::testing::Test
{
protected:
    void TearDown() override { setLanguage(kLanguageEnglish); }
};

TEST_F(MountHelpTest, NamesTheMountedPartitionAsTheSystemDoes)
{
    std::string english = mountHelpText();
#ifdef _WIN32
    EXPECT_EQ(0u, english.find("To access filesystems OS is not able to manage (NTFS, ext2/ext3/ext4), you\n"));
    EXPECT_NE(std::string::npos, english.find("\"<number>:\" (example: 0:)\nfor you to access it as other DOS drives."));
#else
    EXPECT_EQ(0u, english.find("If you do not want to use Linux functions to access a partition, you\n"));
    EXPECT_EQ(std::string::npos, english.find("<number>:"));
#endif
    setLanguage(kLanguageFrench);
    std::string french = mountHelpText();
    EXPECT_NE(english, french);
    EXPECT_FALSE(french.empty());
}

}  // namespace
