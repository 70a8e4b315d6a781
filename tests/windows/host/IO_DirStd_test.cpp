// Windows host directories: listings, lookups by name, and the searches
// that fail or find nothing.
#include "windows/host/IO_DirStd.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <map>
#include <string>

#include "StandardDriverFixture.h"
#include "imaging/io/IO_DirEntry.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IoCodes.h"

namespace {

// One entry's record as listAll keeps it: size in bytes, time in seconds since 1970 as the tests
// read it, the driver's file type, and longName, 0 for an 8.3 name such as SHORT.TXT and 1 for "a
// long name.text".
struct Listed
{
    uint64_t size;
    uint64_t time;
    IO_DirEntry::T_FileType type;
    int longName;
};

// Every entry of a listing by name; *error takes the driver's code at
// the end.
std::map<std::string, Listed> listAll(IO_Driver* driver, IO_Dir* directory, int* error)
{
    // Keyed by name, so "." and ".." arrive like any other entry and the caller erases them; a
    // name listed twice would keep only its last record.
    std::map<std::string, Listed> entries;
    IO_DirIterator* iterator = directory->openIterator();
    while (IO_DirEntry* entry = iterator->next()) {
        entries[entry->name] = { entry->size, entry->modificationTime, entry->type,
                                 entry->longName };
        delete entry;
    }
    *error = driver->errorCode;
    delete iterator;
    return entries;
}

// Sets only the last-write time, since creation and access are passed as null; fileTime counts
// 100-nanosecond ticks since 1601, the FILETIME unit.
void setWriteTime(const std::string& name, uint64_t fileTime)
{
    HANDLE handle = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    FILETIME time;
    time.dwLowDateTime = (DWORD)fileTime;
    time.dwHighDateTime = (DWORD)(fileTime >> 32);
    EXPECT_TRUE(SetFileTime(handle, nullptr, nullptr, &time));
    CloseHandle(handle);
}

// 11644473600 seconds from 1601 to 1970, times 10^7 ticks per second.
const uint64_t kEpoch = 116444736000000000ULL;   // 1970 as a FILETIME

}  // namespace

TEST_F(StandardDriverTest, AListingGivesEveryEntryWithItsRecord)
{
    makeHostFile("SHORT.TXT", "12345");
    makeHostFile("a long name.text", "");
    makeHostFile("old", "x");
    makeHostDirectory("sub");
    // 10^9 seconds past 1970, given in ticks; the listing must give it back as 1000000000.
    setWriteTime(path("SHORT.TXT"), kEpoch + 1000000000ULL * 10000000ULL);
    // One second before 1970, which the listing gives as 0 rather than as a wrapped value.
    setWriteTime(path("old"), kEpoch - 10000000ULL);   // 1969
    for (bool wide : { true, false }) {
        SCOPED_TRACE(wide ? "wide" : "ansi");
        // Only the driver's construction runs while a Windows9xFamily exists, which gives a driver
        // on the 8-bit calls (wideCalls false, as the code-page test shows); both passes must list
        // the same records.
        Windows9xFamily* family = wide ? nullptr : new Windows9xFamily;
        IO_Standard* host = new IO_Standard();
        delete family;
        IO_Dir* directory = host->openDirectory((base + "\\").c_str());
        ASSERT_NE(directory, nullptr);
        int error = -1;
        std::map<std::string, Listed> entries = listAll(host, directory, &error);
        EXPECT_EQ(error, 0);
        entries.erase(".");
        entries.erase("..");
        // Four entries: the three files and sub.
        ASSERT_EQ(entries.size(), 4u);
        EXPECT_EQ(entries["SHORT.TXT"].size, 5u);
        EXPECT_EQ(entries["SHORT.TXT"].time, 1000000000u);
        EXPECT_EQ(entries["SHORT.TXT"].type, IO_DirEntry::kFileRegular);
        EXPECT_EQ(entries["SHORT.TXT"].longName, 0);
        EXPECT_EQ(entries["a long name.text"].longName, 1);
        EXPECT_EQ(entries["old"].time, 0u);
        EXPECT_EQ(entries["sub"].type, IO_DirEntry::kFileDirectory);
        EXPECT_TRUE(host->closeDirectory(&directory));
        host->release();
    }
}

TEST_F(StandardDriverTest, FindEntryAnswersTheNameAsTheSystemSpellsIt)
{
    makeHostFile("README.TXT", "abc");
    makeHostFile("other", "");
    IO_Dir* directory = driver->openDirectory(base.c_str());
    ASSERT_NE(directory, nullptr);
    // Looked up in lower case; the entry carries the name as the directory stores it, README.TXT,
    // with its size.
    IO_DirEntry* entry = directory->findEntry("readme.txt");
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name, "README.TXT");
    EXPECT_EQ(entry->size, 3u);
    delete entry;
    EXPECT_EQ(directory->findEntry("missing"), nullptr);
    // A pattern names no entry, even where one would match it.
    EXPECT_EQ(directory->findEntry("READ*"), nullptr);
    EXPECT_EQ(directory->findEntry("othe?"), nullptr);
    // The escaped separator stays part of a single name and is not taken as a step to the parent,
    // so nothing is found.
    EXPECT_EQ(directory->findEntry("..<5c>other"), nullptr);
    driver->closeDirectory(&directory);
}

TEST_F(StandardDriverTest, ADirectoryGoneBeforeItsListingReportsItOnTheFirstNext)
{
    makeHostDirectory("gone");
    IO_Dir* directory = driver->openDirectory(path("gone").c_str());
    ASSERT_NE(directory, nullptr);
    // Removed through the system after openDirectory succeeded, so the failure can only show once
    // the listing starts.
    ASSERT_TRUE(RemoveDirectoryA(path("gone").c_str()));
    IO_DirIterator* iterator = directory->openIterator();
    EXPECT_EQ(iterator->next(), nullptr);
    EXPECT_EQ(driver->errorCode, ENOENT);
    // The second next is null again with the same code, so a caller looping until null stops.
    EXPECT_EQ(iterator->next(), nullptr);
    EXPECT_EQ(driver->errorCode, ENOENT);
    delete iterator;
    driver->closeDirectory(&directory);
}

TEST_F(StandardDriverTest, OpeningADirectoryNeedsOne)
{
    makeHostFile("f", "");
    // An existing file opened as a directory gives null with ENOTDIR, a missing name null with
    // ENOENT.
    EXPECT_EQ(driver->openDirectory(path("f").c_str()), nullptr);
    EXPECT_EQ(driver->errorCode, ENOTDIR);
    EXPECT_EQ(driver->openDirectory(path("none").c_str()), nullptr);
    EXPECT_EQ(driver->errorCode, ENOENT);
}
