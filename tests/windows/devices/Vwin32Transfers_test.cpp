// Vwin32Transfers_test.cpp -- the Windows 9x extended disk and DOS drive
// transfers through the fake BIOS: the modes they move between, their
// retries, and (in the 32-bit build) the sectors of an image they reach.
#include "windows/devices/Vwin32Transfers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/TestPaths.h"
#include "windows/devices/SystemHandle.h"
#include "windows/support/Win9xChannel.h"

namespace {

// Fixture on Win9xChannel, whose fake answers and journals each interrupt and whose pauses member
// records each wait; every test checks the journal's "int " lines.
class Win9xTransfers : public Win9xChannel
{
protected:
    // BIOS drive 80h, which shows as edx=80 in the int 13 lines.
    DeviceHandle disk = deviceOfHandle(INVALID_HANDLE_VALUE, 0x80);
    // Drive letter C, which shows as eax=2 for int 25 and 26 and as edx=3 for int 21 function
    // 7305.
    DeviceHandle driveC = deviceOfHandle(INVALID_HANDLE_VALUE, 'C');
    // Four sectors of 0xA5, so zeroed bytes and untouched bytes are easy to tell apart.
    std::vector<unsigned char> buffer = std::vector<unsigned char>(4 * 512, 0xA5);
};

TEST_F(Win9xTransfers, SectorsBeyondTheRegisterFormMoveTheDriveToThePacketFormFirst)
{
    int mode = kDosRegisters;
    // Sector 70000 is above FFFFh, so the register form cannot carry it: the call goes out as int
    // 25 with ecx=FFFF and the mode becomes kDosPacket.
    EXPECT_TRUE(dosDriveReadSectors(driveC, 70000, 4, 512, buffer.data(), &mode));
    EXPECT_EQ(kDosPacket, mode);
    EXPECT_EQ(std::vector<std::string>{ "int 25 eax=2 ecx=FFFF edx=0" }, fake.lines("int "));
}

TEST_F(Win9xTransfers, LowSectorsStayInTheRegisterForm)
{
    int mode = kDosRegisters;
    // Sectors 65531 to 65534 all fit in 16 bits, so the write stays in the register form, with the
    // count in ecx and the first sector, FFFBh, in edx.
    EXPECT_TRUE(dosDriveWriteSectors(driveC, 65531, 4, 512, buffer.data(), &mode));
    EXPECT_EQ(kDosRegisters, mode);
    EXPECT_EQ(std::vector<std::string>{ "int 26 eax=2 ecx=4 edx=FFFB" }, fake.lines("int "));
}

TEST_F(Win9xTransfers, ADriveAnsweringThatTheFormDoesNotFitMovesOnAndStays)
{
    int mode = kDosPacket;
    // Carry set with AX=0207 answers the packet read; the code retries with int 21 function 7305
    // (esi=0 for a read) and keeps kDosFat32, so the following write goes there directly (esi=1).
    fake.answerInterrupt(true, 0x0207);
    EXPECT_TRUE(dosDriveReadSectors(driveC, 70000, 4, 512, buffer.data(), &mode));
    EXPECT_EQ(kDosFat32, mode);
    EXPECT_TRUE(dosDriveWriteSectors(driveC, 12, 1, 512, buffer.data(), &mode));
    EXPECT_EQ(kDosFat32, mode);
    std::vector<std::string> expected = {
        "int 25 eax=2 ecx=FFFF edx=0",
        "int 21 eax=7305 ecx=FFFF edx=3 esi=0",
        "int 21 eax=7305 ecx=FFFF edx=3 esi=1",
    };
    EXPECT_EQ(expected, fake.lines("int "));
}

TEST_F(Win9xTransfers, OtherDosFailuresEndTheTransferAndAFailedSectorReadsAsZeros)
{
    static const struct
    {
        int mode;
        uint16_t ax;
    } cases[] = { { kDosRegisters, 0x0408 }, { kDosFat32, 0x0207 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        int mode = c.mode;
        fake.answerInterrupt(true, c.ax);
        std::vector<unsigned char> sector(512, 0xA5);
        EXPECT_FALSE(dosDriveReadSectors(driveC, 100, 1, 512, sector.data(), &mode));
        EXPECT_EQ(c.mode, mode);
        // The failed one-sector read leaves its buffer all zeros rather than the 0xA5 fill.
        EXPECT_EQ(std::vector<unsigned char>(512, 0), sector);
    }
}

TEST_F(Win9xTransfers, DriveSectorsBeyondThirtyTwoBitsAreRefusedWithoutACall)
{
    static const struct
    {
        uint64_t first;
        uint32_t count;
    } cases[] = { { 0xFFFFFFFFull, 1 }, { 0xFFFFFFFDull, 3 }, { 0, 200 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        int mode = kDosFat32;
        std::vector<unsigned char> big(200 * 512, 0xA5);
        EXPECT_FALSE(dosDriveReadSectors(driveC, c.first, c.count, 512, big.data(), &mode));
        // Only the one-sector case checks that the refused read zeroed its buffer.
        if (c.count == 1) {
            EXPECT_EQ(0, big[0]);
        }
    }
    EXPECT_TRUE(fake.lines("int ").empty());
}

TEST_F(Win9xTransfers, AReadFailingTwiceResetsTwiceAndThenSucceeds)
{
    // Answers are used in order: the read fails, reset, the read fails, reset, the read succeeds.
    fake.answerInterrupt(true, 0x0400);
    fake.answerInterrupt(false, 0);
    fake.answerInterrupt(true, 0x0400);
    fake.answerInterrupt(false, 0);
    fake.answerInterrupt(false, 0);
    EXPECT_TRUE(biosDiskReadSectors(disk, 5000, 4, 512, buffer.data()));
    std::vector<std::string> expected = {
        "int 13 eax=4200 ecx=0 edx=80", "int 13 eax=0 ecx=0 edx=80",
        "int 13 eax=4200 ecx=0 edx=80", "int 13 eax=0 ecx=0 edx=80",
        "int 13 eax=4200 ecx=0 edx=80",
    };
    EXPECT_EQ(expected, fake.lines("int "));
    // Each failed try is followed by a reset and a 500 ms pause before the next try.
    EXPECT_EQ((std::vector<unsigned>{ 500, 500 }), pauses.pauses);
}

TEST_F(Win9xTransfers, AWriteWithVerifyRefusedFallsBackToAPlainWriteWithoutLosingATry)
{
    uint8_t mode = 1;
    // Mode 1 puts AL=1 into the write (eax=4301); its refusal with AH=01 drops the mode to 0 for
    // plain writes, and this does not count as one of the three tries.
    fake.answerInterrupt(true, 0x0100);       // AH=43h AL=1: not supported
    fake.answerInterrupt(false, 0);           // reset
    fake.answerInterrupt(true, 0x0400);       // AL=0: failed (try 1)
    fake.answerInterrupt(false, 0);
    fake.answerInterrupt(true, 0x0400);       // try 2
    fake.answerInterrupt(false, 0);
    fake.answerInterrupt(false, 0);           // try 3 written
    fake.answerInterrupt(false, 0);           // and verified
    EXPECT_TRUE(biosDiskWriteSectors(disk, 7, 1, 512, buffer.data(), true, &mode));
    EXPECT_EQ(0, mode);
    std::vector<std::string> lines = fake.lines("int ");
    // Eight lines: the refused 4301 and its reset, then three plain 4300 writes with a reset after
    // each of the first two, and finally the verify 4400 once the third write succeeds.
    ASSERT_EQ(8u, lines.size());
    EXPECT_EQ("int 13 eax=4301 ecx=0 edx=80", lines[0]);
    EXPECT_EQ("int 13 eax=4300 ecx=0 edx=80", lines[6]);
    EXPECT_EQ("int 13 eax=4400 ecx=0 edx=80", lines[7]);
}

TEST_F(Win9xTransfers, AMissingVerifySwitchesVerificationOffAndUsesATry)
{
    uint8_t mode = kWriteThenVerify;
    // Here the write succeeds but the verify 4400 is refused; that switches the mode to
    // kVerifyUnavailable and counts as the first try, so two more failures end the write with
    // false.
    fake.answerInterrupt(false, 0);           // written
    fake.answerInterrupt(true, 0x0100);       // AH=44h not supported
    fake.answerInterrupt(false, 0);           // reset
    fake.answerInterrupt(true, 0x0400);       // try 2
    fake.answerInterrupt(false, 0);
    fake.answerInterrupt(true, 0x0400);       // try 3
    fake.answerInterrupt(false, 0);
    EXPECT_FALSE(biosDiskWriteSectors(disk, 7, 1, 512, buffer.data(), true, &mode));
    EXPECT_EQ(kVerifyUnavailable, mode);
    std::vector<std::string> lines = fake.lines("int ");
    ASSERT_EQ(7u, lines.size());
    EXPECT_EQ("int 13 eax=4400 ecx=0 edx=80", lines[1]);
    EXPECT_EQ("int 13 eax=4300 ecx=0 edx=80", lines[3]);

    // With verification unavailable, the next write issues only the plain 4300 and no verify: one
    // more line, eight in all.
    EXPECT_TRUE(biosDiskWriteSectors(disk, 7, 1, 512, buffer.data(), true, &mode));
    EXPECT_EQ(8u, fake.lines("int ").size());
}

TEST_F(Win9xTransfers, TheWriteWithVerifyValueIsUsedOnlyWhenVerificationIsWanted)
{
    // Mode 2 reaches AL only when verify is true (4302); with verify false, both this mode and
    // kWriteThenVerify write with 4300 and never add 4400.
    uint8_t mode = 2;
    EXPECT_TRUE(biosDiskWriteSectors(disk, 7, 1, 512, buffer.data(), true, &mode));
    EXPECT_TRUE(biosDiskWriteSectors(disk, 7, 1, 512, buffer.data(), false, &mode));
    uint8_t plain = kWriteThenVerify;
    EXPECT_TRUE(biosDiskWriteSectors(disk, 7, 1, 512, buffer.data(), false, &plain));
    std::vector<std::string> expected = {
        "int 13 eax=4302 ecx=0 edx=80",
        "int 13 eax=4300 ecx=0 edx=80",
        "int 13 eax=4300 ecx=0 edx=80",
    };
    EXPECT_EQ(expected, fake.lines("int "));
}

// The registers carry 32-bit addresses: only the 32-bit build, the one that
// runs on Windows 9x, can let the fake BIOS reach the buffers.
TEST_F(Win9xTransfers, TransfersReachTheSectorsOfTheDisk)
{
    if (sizeof(void*) != 4)
        GTEST_SKIP() << "32-bit addresses only";
    ScratchDirectory scratch;
    std::string image = scratch.file("disk.img");
    FILE* file = fopen(image.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    // 80000 sectors, enough to reach sector 70001; each byte mixes its sector number with its
    // offset, so a sector read from the wrong place differs from the expected one.
    std::vector<unsigned char> content(80000 * 512);
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = (unsigned char)(i / 512 * 7 + i);
    fwrite(content.data(), 1, content.size(), file);
    fclose(file);
    // The same image serves both the BIOS disk and drive C, with sector n at byte n*512 for each.
    fake.setSectorImage(image, 512);

    EXPECT_TRUE(biosDiskReadSectors(disk, 1000, 4, 512, buffer.data()));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), content.begin() + 1000 * 512));
    int mode = kDosRegisters;
    // Starts in the register form and, because sector 70000 needs it, moves to the packet form
    // before reading.
    EXPECT_TRUE(dosDriveReadSectors(driveC, 70000, 4, 512, buffer.data(), &mode));
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), content.begin() + 70000 * 512));

    std::vector<unsigned char> data(512, 0x3C);
    uint8_t verifyMode = kWriteThenVerify;
    EXPECT_TRUE(biosDiskWriteSectors(disk, 9, 1, 512, data.data(), true, &verifyMode));
    mode = kDosFat32;
    EXPECT_TRUE(dosDriveWriteSectors(driveC, 70001, 1, 512, data.data(), &mode));
    // The file must keep its size, with sector 9 from the BIOS write and sector 70001 from the
    // drive write both holding 0x3C.
    std::string written = readWholeFile(image);
    ASSERT_EQ(content.size(), written.size());
    EXPECT_EQ(std::string(512, '\x3C'), written.substr(9 * 512, 512));
    EXPECT_EQ(std::string(512, '\x3C'), written.substr(70001 * 512, 512));
}

}  // namespace
