// Checked allocation: never null, a stop with the size when memory is
// refused, nothing touched after a segmentation fault.
#include "foundation/Allocation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <new>
#include <unistd.h>
#include <vector>

#include "foundation/ExitFunctions.h"
#include "support/AddressSpaceLimit.h"
#include "support/ChildProcess.h"

namespace {

const std::string kPromptAlone = "-- Press Return to continue --\n";

// Where new puts its blocks, so that the compiler cannot leave a new and
// delete pair out.
void* volatile kept;

TEST(Allocation, ZeroBytesGiveAUsableBlock)
{
    char* block = (char*)allocMemory(0);
    ASSERT_NE(block, nullptr);
    block[0] = 'x';
    block = (char*)reallocMemory(block, 0);
    ASSERT_NE(block, nullptr);
    block = (char*)reallocMemory(block, 5000);
    memset(block, 1, 5000);
    free(block);
    char* fresh = (char*)reallocMemory(nullptr, 16);
    ASSERT_NE(fresh, nullptr);
    free(fresh);
}

// The library's spare buffers (a stable sort's) come from the nothrow forms
// and go back through the sized delete: one heap for both, which the
// sanitizer build checks; a refused nothrow request answers null.
TEST(Allocation, NothrowFormsShareTheHeapAndAnswerNull)
{
    std::vector<int*> values;
    for (int i = 0; i < 1000; ++i)
        values.push_back(reinterpret_cast<int*>((uintptr_t)((i * 7919) % 1000)));
    std::stable_sort(values.begin(), values.end());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));

    void* block = ::operator new(100, std::nothrow);
    ASSERT_NE(block, nullptr);
    ::operator delete(block, (size_t)100);
    char* text = new (std::nothrow) char[10];
    ASSERT_NE(text, nullptr);
    delete[] text;
    EXPECT_EQ(::operator new(SIZE_MAX / 2, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](SIZE_MAX / 2, std::nothrow), nullptr);
}

TEST(Allocation, DuplicateString)
{
    EXPECT_EQ(duplicateString(nullptr), nullptr);
    const char* text = "partition 1";
    char* copy = duplicateString(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    free(copy);
}

// 2147483584 bytes would be granted by the C library on a 64-bit machine:
// the stop shows that it was never asked.
TEST(Allocation, LargeRequestsStopWithTheSize)
{
    static volatile size_t tooLarge = 0x7FFFFFC0;
    static const struct {
        const char* name;
        void (*allocate)();
        const char* size;
    } cases[] = {
        { "allocMemory", [] { allocMemory(tooLarge); }, "2147483584" },
        { "reallocMemory", [] { reallocMemory(allocMemory(8), tooLarge); }, "2147483584" },
        { "operator new[]", [] { kept = new char[tooLarge]; }, "2147483584" },
        { "largest size", [] { allocMemory((size_t)-1); }, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = runInChild([&] {
            registerExitFunction([] { printf("[closed]\n"); });
            c.allocate();
            printf("[allocated]\n");
        });
        std::string size = c.size ? c.size : std::to_string((unsigned long)-1);
        EXPECT_TRUE(r.exitedWith(1)) << describe(r);
        EXPECT_EQ(r.out, "[closed]\nNot enough memory to allocate " + size + " bytes.\n" +
                             kPromptAlone);
    }
}

// A refused copy names the text's length without its NUL.
TEST(Allocation, RefusedCopyNamesTheTextLength)
{
    if (!addressSpaceLimitHolds())
        GTEST_SKIP() << "an address-space limit does not hold here";
    ChildResult r = runInChild([] {
        const size_t length = 64 << 20;
        char* text = (char*)malloc(length + 1);
        memset(text, 'x', length);
        text[length] = '\0';
        // Room for small blocks, none for a second copy of the text.
        if (!limitAddressSpace(16 << 20))
            _exit(101);
        duplicateString(text);
        printf("[copied]\n");
    });
    EXPECT_TRUE(r.exitedWith(1)) << describe(r);
    EXPECT_EQ(r.out, "Not enough memory to allocate 67108864 bytes.\n" + kPromptAlone);
}

TEST(Allocation, SilentExitAfterSegmentationFault)
{
    static const struct {
        const char* name;
        void (*allocate)();
    } cases[] = {
        { "allocMemory", [] { allocMemory(16); } },
        { "reallocMemory", [] { reallocMemory(nullptr, 16); } },
        { "duplicateString", [] { duplicateString("text"); } },
        { "operator new", [] { kept = new int(3); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = runInChild([&] {
            setInSegmentationFault();
            c.allocate();
            printf("[allocated]\n");
        });
        EXPECT_TRUE(r.exitedWith(255)) << describe(r);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
