// The Windows forms of small services: a device option names one of 32
// drive slots, and the menu offers the NTFS files action only on the NT
// family.
#include <gtest/gtest.h>
#include <cstdlib>

#include "host/BlockDevicePath.h"
#include "host/HostFamily.h"
#include "windows/support/FakeDeviceCalls.h"

namespace {

TEST(WindowsDeviceOption, OneCharacterNamesADriveSlot)
{
    static const struct { const char* value; const char* slot; } cases[] = {
        { "c", "C" }, { "C", "C" }, { "z", "Z" }, { "[", "[" }, { "`", "`" }, { "A", "A" },
        { "c:", nullptr }, { "cd", nullptr }, { "@", nullptr }, { "{", nullptr }, { "", nullptr },
        { "\xe9", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        char* slot = canonicalBlockDevicePath(c.value);
        if (c.slot == nullptr)
            EXPECT_EQ(slot, nullptr);
        else if (slot == nullptr)
            ADD_FAILURE() << "refused";
        else
            EXPECT_STREQ(slot, c.slot);
        free(slot);
    }
}

TEST(WindowsMenu, NtfsFilesActionOnlyOnTheNtFamily)
{
    FakeDeviceCalls fake;
    HostDeviceCalls* previous = setHostDeviceCalls(&fake);
    fake.windowsNT = true;
    EXPECT_TRUE(ntfsFilesActionOffered());
    fake.windowsNT = false;
    EXPECT_FALSE(ntfsFilesActionOffered());
    setHostDeviceCalls(previous);
}

}  // namespace
