// Aligned blocks: the alignment, the refused requests and the release that
// a crash turns off.
#include "foundation/AlignedBuffer.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include "foundation/ExitFunctions.h"
#include "support/ChildProcess.h"

// Every alignment with every size, including 0, must give a non-null start that is a multiple of
// the alignment and can be written over its full size; release leaves data() null.
TEST(AlignedBuffer, StartIsAlignedAndTheWholeSizeUsable)
{
    static const size_t alignments[] = { 1, 2, 16, 512, 4096, 65536 };
    static const size_t sizes[] = { 0, 1, 511, 4097, 200000 };
    for (size_t alignment : alignments) {
        for (size_t size : sizes) {
            SCOPED_TRACE(std::to_string(size) + " aligned to " + std::to_string(alignment));
            AlignedBuffer buffer;
            void* data = buffer.allocate(size, alignment);
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data, buffer.data());
            EXPECT_EQ((uintptr_t)data % alignment, 0u);
            memset(data, 0x5A, size);
            buffer.release();
            EXPECT_EQ(buffer.data(), nullptr);
        }
    }
}

// Each request runs in a child because a refusal ends the process: it must exit with 1 and print
// the text checked below. The cases show the limit: size plus alignment may reach 0x7FFFFFBF, so
// 0x7FFFFFBE + 1 and 0x7FFFEFBF + 4096 pass, while one more byte in either is refused.
TEST(AlignedBuffer, RefusesBadRequests)
{
    static const struct { size_t size; size_t alignment; bool accepted; const char* why; } cases[] = {
        { 4096, 0, false, "alignment 0" },
        { 4096, 3, false, "alignment not a power of two" },
        { 4096, 4095, false, "alignment one below a power of two" },
        { 0x7FFFFFBE, 1, true, "largest size with alignment 1" },
        { 0x7FFFFFBE, 2, false, "size + alignment above 0x7fffffbf" },
        { 0x7FFFFFBF, 1, false, "size above 0x7fffffbe" },
        { 0x7FFFEFBF, 4096, true, "largest size with alignment 4096" },
        { 0x7FFFEFC0, 4096, false, "one more byte" },
        { (size_t)-1, 4096, false, "size that would wrap" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ChildResult result = runInChild([&] {
            AlignedBuffer buffer;
            buffer.allocate(c.size, c.alignment);
        });
        if (c.accepted) {
            EXPECT_TRUE(result.exitedWith(0)) << describe(result);
        } else {
            EXPECT_TRUE(result.exitedWith(1)) << describe(result);
            EXPECT_NE(result.out.find("function not implemented"), std::string::npos) << describe(result);
        }
    }
}

// Blocks this large are mapped on their own, so the mapped total shows
// whether one was given back.
static size_t mappedBytes() { return mallinfo2().hblkhd; }

// A 4 MiB block adds at least 4 MiB to the mapped total, and release takes exactly that back. In a
// child marked as inside a segmentation fault, release must clear data() yet leave the mapping in
// place, which the child reports as exit status 0 (otherwise 2).
TEST(AlignedBuffer, ReleaseFreesNothingDuringACrash)
{
    size_t before = mappedBytes();
    {
        AlignedBuffer buffer;
        buffer.allocate(4 << 20, 4096);
        EXPECT_GE(mappedBytes(), before + (4 << 20));
        buffer.release();
        EXPECT_EQ(mappedBytes(), before);
        buffer.release();   // a second release is harmless
    }
    ChildResult result = runInChild([] {
        AlignedBuffer buffer;
        buffer.allocate(4 << 20, 4096);
        size_t held = mappedBytes();
        setInSegmentationFault();
        buffer.release();
        _exit(mappedBytes() == held && buffer.data() == nullptr ? 0 : 2);
    });
    EXPECT_TRUE(result.exitedWith(0)) << describe(result);
}

// A second allocate on the same buffer must give the first block back, so the mapped total stays
// below two blocks (8 MiB) and returns to its starting value after release.
TEST(AlignedBuffer, NewAllocationGivesTheOldBlockBack)
{
    size_t before = mappedBytes();
    AlignedBuffer buffer;
    buffer.allocate(4 << 20, 4096);
    buffer.allocate(4 << 20, 4096);
    EXPECT_LT(mappedBytes(), before + (8 << 20));
    buffer.release();
    EXPECT_EQ(mappedBytes(), before);
}
