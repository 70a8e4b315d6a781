// Ext2DirHash_test.cpp -- the directory name hashes against debugfs's
// dx_hash, signed and unsigned, with and without a seed.
#include "filesystems/ext2/Ext2DirHash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/Ext2Images.h"
#include "support/TestPaths.h"

namespace {

const char* const kSeedText = "01234567-89ab-cdef-0fed-cba987654321";
// The same sixteen bytes as little-endian words.
const uint32_t kSeedWords[4] = {0x67452301, 0xEFCDAB89, 0xA9CBED0F, 0x21436587};

// debugfs's hash of name; 0 with its output in *text when unreadable.
uint32_t debugfsHash(const std::string& image, const std::string& algorithm, const std::string& name,
                     bool seeded, std::string* text)
{
    std::string request = "dx_hash -h " + algorithm + (seeded ? std::string(" -s ") + kSeedText : "") +
                          " " + name;
    *text = debugfsRequest(image, request);
    // " is 0x" starts with a space, so at + 4 points at "0x", a prefix strtoul accepts in base 16.
    size_t at = text->find(" is 0x");
    return at == std::string::npos ? 0 : (uint32_t)strtoul(text->c_str() + at + 4, nullptr, 16);
}

} // namespace

// Each version indexes the algorithm name handed to debugfs -h. Every name is hashed with and
// without the seed. Some names hold bytes above 0x7F, and the lengths include 1, 16, 31, 42 and 70
// bytes.
TEST(Ext2DirHash, EveryVariantEqualsDebugfs)
{
    ScratchDirectory scratch;
    std::string image = scratch.file("image");
    ASSERT_TRUE(makeExt2Image(image, 1024, "-b 1024 -O none,dir_index"));
    const char* algorithms[] = {"legacy", "half_md4", "tea", "3", "4", "5"};
    const std::string names[] = {"a", "hello", "h\xE9llo-\xFF\x80", std::string(40, 'x') + "\xC3\xA9",
                                 "name-with-thirty-one-characters", std::string(70, '\xF0'),
                                 "exactly16bytes!!"};
    for (uint32_t version = 0; version < 6; ++version) {
        for (const std::string& name : names) {
            for (bool seeded : {false, true}) {
                std::string text;
                uint32_t expected = debugfsHash(image, algorithms[version], name, seeded, &text);
                // A 0 means no hash was found in the debugfs output, so that output is printed.
                ASSERT_NE(0u, expected) << text;
                static const uint32_t zero[4] = {0, 0, 0, 0};
                // Both sides receive the same name bytes. The seeded run passes kSeedWords, the
                // same bytes debugfs receives as text.
                EXPECT_EQ(expected, ext2NameHash(version, seeded ? kSeedWords : zero,
                                                 reinterpret_cast<const unsigned char*>(name.data()),
                                                 name.size()))
                    << algorithms[version] << " " << name << " " << seeded;
            }
        }
    }
}

TEST(Ext2DirHash, LegacyOfTheEmptyName)
{
    // A null pointer with length 0 checks that the empty name is hashed without reading any byte.
    EXPECT_EQ(0x2547FC5Au, legacyHash(nullptr, 0, false));
}
