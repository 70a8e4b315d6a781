// Tests of the byte support's own rules: the record kept only with a
// header that carries one, parked copies, the fatal path.
#include "imaging/backup/Support_Octet.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/ChildProcess.h"
#include "support/MemoryByteSupport.h"

namespace {

// Exercises Support_Octet through MemoryByteSupport. Whether a restore-limits record is held
// depends on the header's filesystem type, and setHeader copies the header and either copies or
// drops the record. One position can be parked and returned to, and the fatal-error call ends the
// process whatever its callback does. The helpers build a zeroed header of a given type, with a
// nonzero dataSize so the byte comparison checks more than the type, and a record whose third
// field is 0. The fatal-path cases run in a child process so the exit does not end the test run.
EnTete::T_Header headerOfType(uint8_t type)
{
    EnTete::T_Header header;
    memset(&header, 0, sizeof(header));
    header.filesystemType = type;
    header.dataSize = 4242;
    return header;
}

EnTete::T_RestoreLimits limits(uint64_t minimum, uint64_t maximum)
{
    EnTete::T_RestoreLimits record = { minimum, maximum, 0 };
    return record;
}

// A callback that returns normally, used to show that callFonctionErreur still exits with status 1
// after calling it.
void returnQuietly(const char*, uint32_t) {}

}  // namespace

// hasRestoreLimits reads the type already in the support's header, so it answers before any
// setHeader: the default header has no record, while type 3 has one.
TEST(Support_Octet, FilesystemTypeAnswersBeforeAnyHeader)
{
    MemoryByteSupport plain;
    EXPECT_FALSE(plain.hasRestoreLimits());

    class TypedSupport : public MemoryByteSupport
    {
    public:
        // Setting the protected header directly, without setHeader, reaches the state of a typed
        // header before any header has been set.
        TypedSupport() { header.filesystemType = 3; }
    } fat32;
    EXPECT_TRUE(fat32.hasRestoreLimits());
}

TEST(Support_Octet, SetHeaderKeepsRecordOnlyForTypesThatCarryOne)
{
    // Only types 3 and 5 keep a record, and only when one is passed; types 6 and 0 drop it even
    // when one is given.
    static const struct { uint8_t type; bool withRecord; bool kept; } cases[] = {
        { 3, true, true },     // FAT32: the record follows the header
        { 5, true, true },     // NTFS
        { 6, true, false },    // MBR: no record, whatever is given
        { 0, true, false },
        { 3, false, false },   // no record given
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " record " << c.withRecord);
        MemoryByteSupport support;
        EnTete::T_Header header = headerOfType(c.type);
        EnTete::T_RestoreLimits record = limits(100, 200);
        support.setHeader(&header, c.withRecord ? &record : nullptr);
        // The header is copied whole, whatever becomes of the record.
        EXPECT_EQ(0, memcmp(&header, &support.getHeader(), sizeof(header)));
        ASSERT_EQ(c.kept, support.getRestoreLimits() != nullptr);
        if (c.kept) {
            EXPECT_NE(&record, support.getRestoreLimits());   // a copy
            EXPECT_EQ(100u, support.getRestoreLimits()->minimumSize);
            EXPECT_EQ(200u, support.getRestoreLimits()->maximumSize);
        }
    }
}

// A pointer to the held record, given back to setHeader, must survive being copied onto itself. A
// header of a type that carries no record then clears it, even though the held record is passed
// again.
TEST(Support_Octet, LaterHeaderWithoutRecordDropsTheHeldOne)
{
    MemoryByteSupport support;
    EnTete::T_Header first = headerOfType(3);
    EnTete::T_RestoreLimits record = limits(1, 2);
    support.setHeader(&first, &record);
    ASSERT_NE(nullptr, support.getRestoreLimits());

    // The same record handed again stays.
    support.setHeader(&first, support.getRestoreLimits());
    ASSERT_NE(nullptr, support.getRestoreLimits());
    EXPECT_EQ(2u, support.getRestoreLimits()->maximumSize);

    EnTete::T_Header mbr = headerOfType(6);
    support.setHeader(&mbr, support.getRestoreLimits());
    EXPECT_EQ(nullptr, support.getRestoreLimits());
}

// One copy is parked at a time. keepCopy fails while one is held, and returnToCopy restores the
// parked position 10 and clears it. With nothing parked, returnToCopy fails and changes nothing.
TEST(Support_Octet, ParkedCopies)
{
    MemoryByteSupport support(std::vector<uint8_t>(100, 1));
    support.position = 10;

    EXPECT_FALSE(support.returnToCopy());   // nothing parked: nothing changes
    EXPECT_EQ(10u, support.position);

    ASSERT_TRUE(support.keepCopy());
    support.position = 50;
    EXPECT_FALSE(support.keepCopy());       // the first copy stays
    support.position = 70;
    ASSERT_TRUE(support.returnToCopy());
    EXPECT_EQ(10u, support.position);
    EXPECT_FALSE(support.hasKeptCopy());
    EXPECT_FALSE(support.returnToCopy());
}

// callFonctionErreur runs in a child because it ends the process. With a returning callback or
// with none, the child must exit with 1 and print the function's full signature.
TEST(Support_Octet, ErrorNeverReturns)
{
    static const struct { const char* name; FatalErrorCallback callback; } cases[] = {
        { "returning callback", returnQuietly },
        { "no callback", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FatalErrorCallback callback = c.callback;
        ChildResult result = runInChild([callback] {
            MemoryByteSupport support;
            support.setFatalErrorCallback(callback);
            support.callFonctionErreur("short write", 0);
        });
        EXPECT_TRUE(result.exitedWith(1)) << describe(result);
        EXPECT_NE(std::string::npos,
                  result.out.find("void Support_Octet::callFonctionErreur(const char*, uint32_t) const"))
            << result.out;
    }
}
