// Floppy drives: the format the driver reports against the drive's type.
#include "imaging/supports/HostFloppies.h"

#include <gtest/gtest.h>

#include "support/FakeDeviceCalls.h"

namespace {

class FloppyTest : public ::testing::Test
{
protected:
    // Runs before each test body, so the fake disk lists are in place before the first
    // readFloppyFormat call.
    void SetUp() override { installFakeDiskLists(); }

    FakeDeviceCalls calls;
};

}  // namespace

TEST_F(FloppyTest, FormatAgainstTheDriveType)
{
    // Each row gives the geometry and rate the fake reports, whether the parameter query succeeds,
    // and the expected result, format code and sector size; all rows share one fixture, so each
    // row must set every reported value again.
    static const struct {
        const char* what;
        const char* driveType;
        unsigned sectors, heads, tracks, total;
        unsigned char rate;
        bool parametersOk;
        bool accepted;
        int format;
        uint32_t sectorSize;
    } cases[] = {
        { "1.44M drive, 1.44M disk", "H1440", 18, 2, 80, 2880, 0, true, true, 3, 512 },
        { "1.44M drive, 720K disk", "H1440", 9, 2, 80, 1440, 0, true, false, 3, 512 },
        { "1.2M drive", "h1200", 15, 2, 80, 2400, 0, true, true, 1, 512 },
        { "360K drive", "d360", 9, 2, 40, 720, 0, true, true, 0, 512 },
        { "2.88M drive", "E2880", 36, 2, 80, 5760, 0, true, true, 4, 512 },
        { "name with a longer tail", "H1440x", 18, 2, 80, 2880, 0, true, true, 8, 512 },
        { "no drive type", nullptr, 18, 2, 80, 2880, 0, true, true, 8, 512 },
        { "unknown drive, 21 sectors", "u1722", 21, 2, 82, 3444, 0, true, true, 8, 512 },
        { "64 sectors per track", "u1722", 64, 2, 80, 10240, 0, true, false, 8, 512 },
        { "257 heads", "u1722", 9, 257, 80, 185040, 0, true, false, 8, 512 },
        { "1025 tracks", "u1722", 9, 2, 1025, 18450, 0, true, false, 8, 512 },
        { "total not the product", "u1722", 21, 2, 82, 3443, 0, true, false, 8, 512 },
        { "total 0", "u1722", 21, 2, 82, 0, 0, true, false, 8, 512 },
        { "1024-byte sectors", "u1722", 9, 2, 80, 1440, 0x08, true, true, 8, 1024 },
        { "128-byte sectors", "u1722", 9, 2, 80, 1440, 0x30, true, false, 8, 128 },
        { "2M bit: 512 bytes", "u1722", 9, 2, 80, 1440, 0x34, true, true, 8, 512 },
        { "no parameters", "H1440", 18, 2, 80, 2880, 0, false, false, 3, 512 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls.reportFloppy(c.driveType, c.sectors, c.heads, c.tracks, c.total, c.rate);
        // The answer is set on every row as well, since calls keeps what the previous row left.
        calls.answers.floppyParametersOk = c.parametersOk;
        T_FloppyParameters parameters = {};
        // Every expected format is 0 or more, so the starting -1 fails the check if the call never
        // writes a format.
        int format = -1;
        EXPECT_EQ(readFloppyFormat(noDeviceHandle(), &parameters, &format), c.accepted);
        EXPECT_EQ(format, c.format);
        // The sector size is compared only when the parameter query succeeded; otherwise the
        // parameters struct is not checked.
        if (c.parametersOk) {
            EXPECT_EQ(parameters.sectorSize, c.sectorSize);
        }
        // A refused disk leaves no total behind.
        if (c.parametersOk && !c.accepted && c.total != 0 &&
            (uint64_t)c.total == (uint64_t)c.sectors * c.heads * c.tracks) {
            // Only geometries that agree with their total but are refused reach this. For example,
            // the 720K row gives 9 * 2 * 80 = 1440, equal to its total, and is refused. The row
            // whose total is 3443 against 21 * 2 * 82 = 3444 is skipped, and so is the row whose
            // total is 0.
            EXPECT_EQ(parameters.size, 0u);
        }
    }
}

// Floppy 0 of the machine's list, listed over an image in its place.
