// The rights record: Unix values, DOS attributes and the read-only rule.
#include "imaging/io/IO_FileRights.h"

#include <gtest/gtest.h>

// initDos with read-only set turns off every write bit of the caller's mode and keeps the rest.
// For example, 0755 becomes 0555, and 04777 becomes 04555 with the setuid bit kept. Without
// read-only, the caller's mode comes back as given.
TEST(FileRights, UnixModeFromADosRecordOnlyLosesWriteBits)
{
    static const struct { bool readOnly; uint32_t callerMode; uint32_t expected; } cases[] = {
        { true, 0755, 0555 },
        { false, 0755, 0755 },
        { true, 0600, 0400 },
        { true, 04777, 04555 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.callerMode);
        IO_FileRights rights;
        rights.initDos(c.readOnly, true, false, true);
        // The caller's values go in first. A record built from DOS attributes has no Unix flags,
        // owner, group or author, so getUnix must leave those four alone.
        uint32_t mode = c.callerMode, flags = 7, owner = 8, group = 9, author = 10;
        rights.getUnix(&mode, &flags, &owner, &group, &author);
        EXPECT_EQ(mode, c.expected);
        // Values the record does not know stay the caller's.
        EXPECT_EQ(flags, 7u);
        EXPECT_EQ(owner, 8u);
        EXPECT_EQ(group, 9u);
        EXPECT_EQ(author, 10u);
    }
}

TEST(FileRights, UnixRecordGivesAllItsValues)
{
    IO_FileRights rights;
    // The mode keeps its file-type bits (0100000), and all five values come back exactly as
    // stored.
    rights.initUnix(0100640, 0x80000, 1000, 100, 5);
    EXPECT_EQ(rights.unixValuesPresent, 1);
    EXPECT_EQ(rights.hidden + rights.system + rights.archive, 0);
    uint32_t mode = 0777, flags = 0, owner = 0, group = 0, author = 0;
    rights.getUnix(&mode, &flags, &owner, &group, &author);
    EXPECT_EQ(mode, 0100640u);
    EXPECT_EQ(flags, 0x80000u);
    EXPECT_EQ(owner, 1000u);
    EXPECT_EQ(group, 100u);
    EXPECT_EQ(author, 5u);

    // The copy carries unixValuesPresent as well as the values themselves.
    IO_FileRights copy;
    copy.copy(rights);
    EXPECT_EQ(copy.unixMode, rights.unixMode);
    EXPECT_EQ(copy.author, rights.author);
    EXPECT_EQ(copy.unixValuesPresent, 1);
}

TEST(FileRights, DosAttributesAndTheOwnerWriteBit)
{
    // Setting read-only clears every write bit, so 0666 becomes 0444. Clearing it adds only the
    // owner write bit 0200: 0444 becomes 0644 and 0020 becomes 0220. A mode that already has owner
    // write, such as 0755, stays as it is.
    static const struct { uint32_t mode; bool readOnly; uint32_t after; } cases[] = {
        { 0444, false, 0644 },
        { 0644, true, 0444 },
        { 0666, true, 0444 },
        { 0400, false, 0600 },
        { 0755, false, 0755 },
        { 0020, false, 0220 },  // group write alone: still read-only before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        IO_FileRights rights;
        rights.initUnix(c.mode, 0, 0, 0, 0);
        rights.setDos(c.readOnly, true, true, false);
        EXPECT_EQ(rights.unixMode, c.after);
        EXPECT_EQ(rights.unixValuesPresent, 1);  // setDos leaves it
        bool readOnly, hidden, system, archive;
        rights.getDos(&readOnly, &hidden, &system, &archive);
        EXPECT_EQ(readOnly, c.readOnly);
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(system);
        EXPECT_FALSE(archive);
    }
}

TEST(FileRights, InitDosModes)
{
    IO_FileRights rights;
    // initDos sets mode 0444 when read-only and 0644 otherwise, and leaves unixValuesPresent at 0.
    rights.initDos(true, false, true, false);
    EXPECT_EQ(rights.unixMode, 0444u);
    EXPECT_EQ(rights.unixValuesPresent, 0);
    EXPECT_EQ(rights.system, 1);
    rights.initDos(false, false, false, false);
    EXPECT_EQ(rights.unixMode, 0644u);
    // setReadOnly(true) turns 0644 into 0444, and getDos then reports the file as read-only.
    rights.setReadOnly(true);
    EXPECT_EQ(rights.unixMode, 0444u);
    bool readOnly, hidden, system, archive;
    rights.getDos(&readOnly, &hidden, &system, &archive);
    EXPECT_TRUE(readOnly);
}
