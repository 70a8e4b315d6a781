// Win9xChannel.h -- a fixture for tests of the Windows 9x paths: the fake
// device calls answer as that family with the vwin32 channel open, and the
// pauses asked are kept, not waited.
#ifndef TARVELKIT_TESTS_WINDOWS_SUPPORT_WIN9X_CHANNEL_H
#define TARVELKIT_TESTS_WINDOWS_SUPPORT_WIN9X_CHANNEL_H

#include <gtest/gtest.h>

#include "windows/support/FakeDeviceCalls.h"
#include "windows/support/RecordedPauses.h"

class Win9xChannel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake.windowsNT = false;
        fake.openChannel();
    }

    FakeDeviceCalls fake;
    RecordedPauses pauses;
};

#endif
