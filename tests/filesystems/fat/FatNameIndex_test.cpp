// The name index finds entries without case, as compareNames compares,
// through removals and growth.
#include "filesystems/fat/FatNameIndex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/io/IO_DirEntry.h"

namespace {

IO_DirEntry* entryNamed(const std::string& name)
{
    IO_FileRights rights;
    rights.initDos(false, false, false, false);
    return new IO_DirEntry(0, 0, 0, IO_DirEntry::kFileRegular, rights, name.c_str(), 0);
}

}  // namespace

TEST(FatNameIndex, FindsWithoutCaseThroughChanges)
{
    std::vector<std::unique_ptr<IO_DirEntry>> entries;
    FatNameIndex index;
    for (int i = 0; i < 1000; ++i) {
        entries.emplace_back(entryNamed("File number " + std::to_string(i) + ".txt"));
        index.add(entries.back().get());
    }
    IO_DirEntry* found[2] = {};
    EXPECT_EQ(index.find("FILE NUMBER 517.TXT", found, 2), 1u);
    EXPECT_EQ(found[0], entries[517].get());
    // Escaped and plain spellings of one character are one name.
    EXPECT_EQ(index.find("file<20>number 3.txt", found, 2), 1u);
    EXPECT_EQ(found[0], entries[3].get());
    EXPECT_EQ(index.find("File number 1000.txt", found, 2), 0u);

    // A twin that differs only by case: both are found.
    entries.emplace_back(entryNamed("FILE NUMBER 5.TXT"));
    index.add(entries.back().get());
    EXPECT_EQ(index.find("file number 5.txt", found, 2), 2u);

    for (int i = 0; i < 1000; i += 2)
        index.remove(entries[i].get());
    EXPECT_EQ(index.find("file number 4.txt", found, 2), 0u);
    EXPECT_EQ(index.find("file number 5.txt", found, 2), 2u);
    EXPECT_EQ(index.find("file number 999.txt", found, 2), 1u);
    // Removed cells are reused without losing the others.
    for (int i = 0; i < 1000; i += 2)
        index.add(entries[i].get());
    EXPECT_EQ(index.find("file number 998.txt", found, 2), 1u);
    EXPECT_EQ(index.find("file number 999.txt", found, 2), 1u);
    index.clear();
    EXPECT_EQ(index.find("file number 999.txt", found, 2), 0u);
}
