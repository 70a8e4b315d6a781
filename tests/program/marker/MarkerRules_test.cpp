// The small rules of marker files: how many backup files are pre-created on
// an NTFS drive, the size line of a drive marker, the backup name a drive
// marker gives, and the rows that loading from the menu offers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "program/marker/MarkerFiles.h"
#include "program/marker/MarkerSearch.h"
#include "program/run/OptionsOrMarkerLoad.h"

namespace {

std::string take(char* text)
{
    std::string copy = text != nullptr ? text : "(null)";
    free(text);
    return copy;
}

const uint64_t kMiB = 1024 * 1024;
const uint64_t kGiB = 1024 * kMiB;

}  // namespace

TEST(MarkerRules, NtfsPreCreationCount)
{
    static const struct
    {
        uint64_t used;
        uint64_t maxSize;
        uint32_t count;
    } cases[] = {
        { 100 * kGiB, 0, 78 },             // 149 files of 690 MiB, 75 once halved, + 3
        { 0, 0, 3 },
        { 1, 0, 4 },                       // one file started
        { 690 * kMiB, 0, 4 },              // exactly one file
        { 690 * kMiB + 1, 0, 4 },          // two files, halved up to one
        { 3 * 690 * kMiB, 0, 5 },          // three files, halved up to two
        { 100 * kGiB, 100 * kMiB, 515 },   // 1024 files, 512 + 3
        { 10000 * kGiB, 0, 1000 },         // the cap of automatic naming
        { 100 * kGiB, 1, 1000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.used) + " / " + std::to_string(c.maxSize));
        EXPECT_EQ(ntfsPreCreationCount(c.used, c.maxSize), c.count);
    }
}

TEST(MarkerRules, SizeLineInKilobytesBelowTenMegabytesElseMegabytes)
{
    static const struct
    {
        uint64_t bytes;
        const char* line;
    } cases[] = {
        { 1440 * 1024, "max_size=1440 kB\n" },
        { 10 * kMiB - 1, "max_size=10239 kB\n" },   // rounded down
        { 10 * kMiB, "max_size=10 MB\n" },
        { 690 * kMiB + 500 * 1024, "max_size=690 MB\n" },
        { 2047 * kMiB, "max_size=2047 MB\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(take(markerSizeLine("max_size=", c.bytes)), c.line);
    }
}

TEST(MarkerRules, BackupNameFromTheDriveMarker)
{
    static const struct
    {
        const char* path;
        bool isBackup;
        bool furtherNames;
        const char* name;   // "(null)": refused
    } cases[] = {
        { "/mnt/TARVELKT/MARKER.FIL", false, false, "/mnt/TARVELKT/MARKER.F00" },
        { "//3/save.pbf", false, false, "//3/save.p00" },
        { "/mnt/save", false, false, "/mnt/save.000" },
        { "/mnt/save.001", false, false, "(null)" },
        { "/mnt/save.000", false, false, "(null)" },   // would name itself as a file number
        { "/mnt/save.F00", false, false, "(null)" },
        { "/mnt/bk.000", true, false, "/mnt/bk.000" },  // a backup names its own set
        { "/mnt/bk.001", true, false, "(null)" },       // not the first file of a set
        // The options name the files: only what automatic naming cannot
        // number is refused.
        { "/mnt/bk.001", true, true, "/mnt/bk.001" },
        { "/mnt/save.001", false, true, "(null)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(take(markerBackupFileName(c.path, c.isBackup, c.furtherNames)), c.name);
    }
}

TEST(MarkerRules, LoadRowsOfferWhatIsMissing)
{
    static const struct
    {
        const char* optionsFile;
        const char* partition;
        const char* device;
        const char* drive;
        std::string rows;
    } cases[] = {
        { nullptr, nullptr, nullptr, nullptr, "0123" },
        { "o.opt", nullptr, nullptr, nullptr, "123" },
        { nullptr, "/p", nullptr, nullptr, "03" },
        { nullptr, nullptr, "/d", "/f", "0" },
        { "o.opt", "/p", nullptr, nullptr, "3" },
        { "o.opt", nullptr, nullptr, "/f", "12" },
        { "o.opt", nullptr, "/d", "/f", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        LoadRow rows[kLoadRowCount];
        size_t count = missingLoadRows(c.optionsFile, c.partition, c.device, c.drive, rows);
        std::string found;
        for (size_t i = 0; i < count; ++i)
            found += (char)('0' + rows[i]);
        EXPECT_EQ(found, c.rows);
    }
}
