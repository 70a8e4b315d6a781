// Vwin32_test.cpp -- the vwin32 channel through the fake: which control code
// runs which interrupt, the disk reset and the retried CHS transfers.
#include "windows/devices/Vwin32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/devices/SystemHandle.h"
#include "windows/support/FakeDeviceCalls.h"
#include "windows/support/RecordedPauses.h"
#include "windows/support/Win9xChannel.h"

namespace {

// vwin32ControlCode maps an interrupt and its full eax to a control code, or 0 where none applies:
// int 21 takes 1 for 4400h to 4411h but not 4412h, and 6 for 7300h to 730Fh but not 7310h.
TEST(Vwin32, EachInterruptFamilyHasItsControlCode)
{
    static const struct
    {
        unsigned interrupt;
        // eax is compared whole: 10440Dh gives 0 while 440Dh gives 1.
        uint32_t eax;
        DWORD code;
    } cases[] = {
        { 0x13, 0x4200, 4 }, { 0x25, 0, 2 },      { 0x26, 0, 3 },      { 0x21, 0x4400, 1 },
        { 0x21, 0x440D, 1 }, { 0x21, 0x4411, 1 }, { 0x21, 0x4412, 0 }, { 0x21, 0x7300, 6 },
        { 0x21, 0x7305, 6 }, { 0x21, 0x730F, 6 }, { 0x21, 0x7310, 0 }, { 0x21, 0x10440D, 0 },
        { 0x10, 0, 0 },
    };
    for (const auto& c : cases) {
        // The trace shows the interrupt and eax in hex, as the table writes them.
        SCOPED_TRACE(::testing::Message() << std::hex << c.interrupt << " " << c.eax);
        EXPECT_EQ(c.code, vwin32ControlCode(c.interrupt, c.eax));
    }
}

class BiosChannel : public Win9xChannel
{
protected:
    // Floppy drive 0, which is the DL of every int 13 line.
    DeviceHandle floppy = deviceOfHandle(INVALID_HANDLE_VALUE, 0x00);
    // Head 1 lands in DH, hence edx=100 in the lines.
    Support_Bloc::T_Chs position = { 1, 3, 300 };
};

TEST_F(BiosChannel, AReadFailingTwiceResetsTheDriveTwiceAndThenSucceeds)
{
    fake.answerInterrupt(true, 0x0400);       // sector not found
    fake.answerInterrupt(false, 0);           // reset
    fake.answerInterrupt(true, 0x8000);       // time-out
    fake.answerInterrupt(false, 0);
    // Carry clear ends the retries even with a nonzero AX.
    fake.answerInterrupt(false, 0x0001);
    std::vector<unsigned char> buffer(512, 0xA5);
    EXPECT_TRUE(readSectorsChs(floppy, position, 1, 512, buffer.data()));
    // CX: cylinder 300 = 12Ch, its bits 8-9 in bits 6-7 of CL with sector 3.
    std::vector<std::string> expected = {
        "int 13 eax=201 ecx=2C43 edx=100", "int 13 eax=0 ecx=0 edx=0",
        "int 13 eax=201 ecx=2C43 edx=100", "int 13 eax=0 ecx=0 edx=0",
        "int 13 eax=201 ecx=2C43 edx=100",
    };
    EXPECT_EQ(expected, fake.lines("int "));
    EXPECT_EQ((std::vector<unsigned>{ 500, 500 }), pauses.pauses);
    // A successful read does not zero the buffer: it still holds 0xA5.
    EXPECT_EQ(0xA5, buffer[0]);
}

TEST_F(BiosChannel, AOneSectorReadFailingThreeTimesGivesZeros)
{
    for (int i = 0; i < 3; ++i) {
        fake.answerInterrupt(true, 0x1000);
        fake.answerInterrupt(false, 0);
    }
    std::vector<unsigned char> buffer(512, 0xA5);
    EXPECT_FALSE(readSectorsChs(floppy, position, 1, 512, buffer.data()));
    // Three tries, each a failed read and a reset, make six lines, and then the buffer is zeroed.
    EXPECT_EQ(6u, fake.lines("int ").size());
    EXPECT_EQ(std::vector<unsigned char>(512, 0), buffer);
}

TEST_F(BiosChannel, AWriteIsVerifiedWhenAsked)
{
    std::vector<unsigned char> data(1024, 0x5A);
    EXPECT_TRUE(writeSectorsChs(floppy, position, 2, 512, data.data(), true));
    EXPECT_TRUE(writeSectorsChs(floppy, position, 2, 512, data.data(), false));
    // AH=03 writes and AH=04 verifies the same two sectors at the same position; the verify only
    // follows the write that asked to verify.
    std::vector<std::string> expected = {
        "int 13 eax=302 ecx=2C43 edx=100",
        "int 13 eax=402 ecx=2C43 edx=100",
        "int 13 eax=302 ecx=2C43 edx=100",
    };
    EXPECT_EQ(expected, fake.lines("int "));
}

TEST_F(BiosChannel, AFailedVerifyCostsATry)
{
    for (int i = 0; i < 3; ++i) {
        fake.answerInterrupt(false, 0);       // written
        fake.answerInterrupt(true, 0x1000);   // not verified
        fake.answerInterrupt(false, 0);       // reset
    }
    std::vector<unsigned char> data(512, 0x5A);
    EXPECT_FALSE(writeSectorsChs(floppy, position, 1, 512, data.data(), true));
    // Each of the three tries is a write, a failed verify and a reset: nine lines and no fourth
    // try.
    EXPECT_EQ(9u, fake.lines("int ").size());
}

TEST_F(BiosChannel, MoreSectorsThanATransferHoldsReachNoInterrupt)
{
    std::vector<unsigned char> buffer(255 * 512);
    // Both calls refuse 255 sectors before any interrupt.
    EXPECT_FALSE(readSectorsChs(floppy, position, 255, 512, buffer.data()));
    EXPECT_FALSE(writeSectorsChs(floppy, position, 255, 512, buffer.data(), true));
    EXPECT_TRUE(fake.lines("int ").empty());
}

TEST(Vwin32OnNt, NeitherResetsNorTransfersAndTheFailedReadGivesZeros)
{
    // Only the fake and the pause recorder are set up here, not Win9xChannel; the empty journal
    // and pause list show that reset, read and write reach no device call and no wait, yet the
    // failed read still zeroes its buffer.
    FakeDeviceCalls fake;
    RecordedPauses pauses;
    DeviceHandle floppy = deviceOfHandle(INVALID_HANDLE_VALUE, 0x00);
    Support_Bloc::T_Chs position = { 0, 1, 0 };
    std::vector<unsigned char> buffer(512, 0xA5);
    resetDiskDrive(floppy);
    EXPECT_FALSE(readSectorsChs(floppy, position, 1, 512, buffer.data()));
    EXPECT_FALSE(writeSectorsChs(floppy, position, 1, 512, buffer.data(), false));
    EXPECT_EQ(std::vector<unsigned char>(512, 0), buffer);
    EXPECT_TRUE(fake.journal.empty());
    EXPECT_TRUE(pauses.pauses.empty());
}

TEST(Vwin32OnNt, TheChannelIsNotOpened)
{
    FakeDeviceCalls fake;
    openVwin32();
    // Opening leaves vwin32Handle at INVALID_HANDLE_VALUE without any journaled call.
    EXPECT_EQ(INVALID_HANDLE_VALUE, vwin32Handle);
    EXPECT_TRUE(fake.journal.empty());
}

}  // namespace
