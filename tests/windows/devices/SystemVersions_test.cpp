// The Windows family and version flags, under each version Wine can
// present (one copy of this program per version).
#include "windows/devices/SystemVersions.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>

#include "ChildPrograms.h"
#include "host/TransferLimits.h"

// Runs in the copies only: TARVELKIT_EXPECTED_FLAGS holds the NT, 2000, XP
// and Vista answers expected, as four '0' or '1'.
TEST(WindowsVersionProbe, FlagsMatchThePresentedVersion)
{
    const char* expected = getenv("TARVELKIT_EXPECTED_FLAGS");
    if (expected == nullptr || strlen(expected) != 4)
        GTEST_SKIP() << "run by the version copies only";
    EXPECT_EQ(isWindowsNT(), expected[0] == '1');
    EXPECT_EQ(isWindows2000OrLater(), expected[1] == '1');
    EXPECT_EQ(isWindowsXpOrLater(), expected[2] == '1');
    EXPECT_EQ(isWindowsVistaOrLater(), expected[3] == '1');
    // The transfer limits follow the family.
    initIoLimits();
    EXPECT_EQ(sectorsPerTransfer(512), isWindowsNT() ? 128u : 127u);
    EXPECT_EQ(maxTransferBytes(), isWindowsNT() ? 65536u : 65024u);
}

TEST(SystemVersions, EachPresentedVersionGivesItsFlags)
{
    static const struct { const char* version; const char* flags; bool only32; } cases[] = {
        { "win98", "0000", true },   // Wine presents Windows 9x to 32-bit programs only
        { "win2k", "1100", false },
        { "winxp", "1110", false },
        { "vista", "1111", false },
        { "win10", "1111", false },
    };
    ScratchDirectory scratch;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
#if defined(_WIN64)
        if (c.only32)
            continue;
#endif
        VersionedCopy copy(scratch, std::string("tk_version_") + c.version, c.version);
        ASSERT_TRUE(copy.ready());
        setChildVariable("TARVELKIT_EXPECTED_FLAGS", c.flags);
        EXPECT_EQ(copy.run("WindowsVersionProbe.*"), 0);
        setChildVariable("TARVELKIT_EXPECTED_FLAGS", nullptr);
    }
}

TEST(SystemVersions, AtLeastComparesMajorThenMinor)
{
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExA(&info));
    ASSERT_EQ(info.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
    unsigned major = info.dwMajorVersion, minor = info.dwMinorVersion;
    EXPECT_TRUE(isWindowsNtAtLeast(major, minor));
    EXPECT_TRUE(isWindowsNtAtLeast(major - 1, minor + 5));
    EXPECT_FALSE(isWindowsNtAtLeast(major, minor + 1));
    EXPECT_FALSE(isWindowsNtAtLeast(major + 1, 0));
}
