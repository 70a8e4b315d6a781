// The banner of the Windows builds names the system and the word size.
#include "foundation/FoundationMessages.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(WindowsBanner, NamesWindowsAndTheWordSize)
{
    EXPECT_EQ(std::string(programBanner()), sizeof(void*) == 8 ? "Tarvelkit V4.40 (Windows 64 bits)"
                                                               : "Tarvelkit V4.40 (Windows 32 bits)");
}

}  // namespace
