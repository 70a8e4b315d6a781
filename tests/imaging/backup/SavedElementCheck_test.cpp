// The judgement of a first header's element fields: each field at its
// boundary and one past, whatever its CRC says.
#include "imaging/backup/SavedElementCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Drives checkSavedElement over a table of single-field changes to one valid FAT16 raw-drive
// header and its restore-limits record, and expects a given result code from each change. Each
// case starts from a fresh fat16Drive setup, applies its damage, then reseals both CRCs so that
// only the field rules decide the outcome. kBytesLimit is the largest sector count whose byte
// offset, at 512 bytes per sector, still fits a signed 64-bit value: 18014398509481983 sectors
// times 512 is 2^63 - 512, while one more sector reaches 2^63. A second test checks the counts
// with no record at all.
const uint64_t kBytesLimit = 0x7FFFFFFFFFFFFFFFull / 512;   // sectors of 512 bytes

// The first header of a FAT16 save of a raw drive file of 40960 sectors,
// and its record.
void fat16Drive(EnTete::T_Header* header, EnTete::T_RestoreLimits* record)
{
    // Zeroing first leaves every field the cases don't set at 0, so each case changes one thing
    // against a known baseline.
    memset(header, 0, sizeof(*header));
    header->filesystemType = EnTete::kTypeFat16;
    header->filesystemOption = EnTete::kOptionBlockHeader;
    header->supportType = EnTete::kSupportDriveRawFile;
    header->diskDescription.lastHead = 255;
    header->diskDescription.sectorsPerTrack = 63;
    // The drive and the element both hold 40960 sectors, which lies between the record's minimum
    // 8200 and maximum 2097152 below, so the intact case passes.
    header->diskDescription.diskSectorCount = 40960;
    header->diskDescription.bytesPerSector = 512;
    header->partitionDescription.sectorCount = 40960;
    // The header is sealed only after all its fields are set, so a field changed later needs
    // finalizeHeader again, as the test loop does.
    finalizeHeader(header);
    record->minimumSize = 8200;
    record->maximumSize = 2097152;
    // The record is sealed the same way, after both sizes are set.
    setRecordCrc(record);
}

}  // namespace

// In the table, sector sizes 512, 4096 and 32768 are accepted, and 0, 511, 513, 32769 and 65535
// are refused with kHeaderBadDisk. FAT16 without the block-header option is refused, and so is
// kTypeWhole with it; each mismatch gives kHeaderBadOption. NTFS with the option passes, and so
// does FAT16 with option 5.
TEST(SavedElementCheck, EachFieldAtItsBoundaryAndOnePast)
{
    // Damage takes both objects by reference, so a row can change the header, the record or both
    // before the check.
    typedef std::function<void(EnTete::T_Header&, EnTete::T_RestoreLimits&)> Damage;
    static const struct {
        const char* what;
        Damage damage;
        // Each row pairs one kind of fault with one code. Disk counts, sector sizes and record
        // limits give BadDisk. Element and partition faults give BadPartition. Type and option
        // mismatches give BadOption.
        int code;
    } cases[] = {
        { "intact", [](EnTete::T_Header&, EnTete::T_RestoreLimits&) {}, EnTete::kHeaderOk },
        { "sector size 0", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.diskDescription.bytesPerSector = 0; }, EnTete::kHeaderBadDisk },
        { "sector size 511", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.diskDescription.bytesPerSector = 511; }, EnTete::kHeaderBadDisk },
        { "sector size 513", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.diskDescription.bytesPerSector = 513; }, EnTete::kHeaderBadDisk },
        { "sector size 4096", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.diskDescription.bytesPerSector = 4096; }, EnTete::kHeaderOk },
        { "sector size 32768", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.diskDescription.bytesPerSector = 32768; }, EnTete::kHeaderOk },
        { "sector size 32769", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.diskDescription.bytesPerSector = 32769; }, EnTete::kHeaderBadDisk },
        { "sector size 65535", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.diskDescription.bytesPerSector = 65535; }, EnTete::kHeaderBadDisk },
        // A filesystem stream always carries the block header, no other does.
        { "FAT16 without block header", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.filesystemOption = 0; }, EnTete::kHeaderBadOption },
        { "FAT16 saved onto itself", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.filesystemOption = 5; }, EnTete::kHeaderOk },
        { "all sectors with block header", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.filesystemType = EnTete::kTypeWhole; }, EnTete::kHeaderBadOption },
        { "all sectors", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.filesystemType = EnTete::kTypeWhole; h.filesystemOption = 0; }, EnTete::kHeaderOk },
        { "NTFS instead", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.filesystemType = EnTete::kTypeNtfs; }, EnTete::kHeaderOk },
        // The saved count (offset 58 for a drive file) against 0, the
        // record's minimum and 64-bit byte offsets.
        { "no sector", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.diskDescription.diskSectorCount = 0; }, EnTete::kHeaderBadDisk },
        { "one sector", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.diskDescription.diskSectorCount = 1; }, EnTete::kHeaderBadDisk },
        { "the minimum", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.diskDescription.diskSectorCount = 8200; }, EnTete::kHeaderOk },
        { "one below the minimum", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.diskDescription.diskSectorCount = 8199; }, EnTete::kHeaderBadDisk },
        { "largest byte offset", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.diskDescription.diskSectorCount = kBytesLimit; }, EnTete::kHeaderOk },
        { "one past the largest byte offset", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.diskDescription.diskSectorCount = kBytesLimit + 1; }, EnTete::kHeaderBadDisk },
        { "2^62 sectors", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.diskDescription.diskSectorCount = 1ull << 62; }, EnTete::kHeaderBadDisk },
        { "element count past byte offsets", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.partitionDescription.sectorCount = kBytesLimit + 1; }, EnTete::kHeaderBadPartition },
        // The record: the element held the filesystem, maximum not below it.
        { "minimum above maximum", [](EnTete::T_Header&, EnTete::T_RestoreLimits& r) { r.minimumSize = 30000; r.maximumSize = 29999; }, EnTete::kHeaderBadDisk },
        { "minimum equal to maximum", [](EnTete::T_Header&, EnTete::T_RestoreLimits& r) { r.minimumSize = 30000; r.maximumSize = 30000; }, EnTete::kHeaderOk },
        { "no maximum", [](EnTete::T_Header&, EnTete::T_RestoreLimits& r) { r.maximumSize = 0; }, EnTete::kHeaderOk },
        { "minimum one past the element", [](EnTete::T_Header&, EnTete::T_RestoreLimits& r) { r.minimumSize = 40961; }, EnTete::kHeaderBadDisk },
        { "maximum at the largest byte offset", [](EnTete::T_Header&, EnTete::T_RestoreLimits& r) { r.maximumSize = kBytesLimit; }, EnTete::kHeaderOk },
        { "maximum one past", [](EnTete::T_Header&, EnTete::T_RestoreLimits& r) { r.maximumSize = kBytesLimit + 1; }, EnTete::kHeaderBadDisk },
        // A partition: its count at 94, its first sector added to it.
        { "partition", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.supportType = EnTete::kSupportMbrPartition; h.partitionDescription.firstSector = 2048; }, EnTete::kHeaderOk },
        { "partition of no sector", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.supportType = EnTete::kSupportMbrPartition; h.partitionDescription.sectorCount = 0; }, EnTete::kHeaderBadPartition },
        { "partition ending past byte offsets", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.supportType = EnTete::kSupportGptPartition; h.partitionDescription.firstSector = kBytesLimit - 40959; }, EnTete::kHeaderBadPartition },
        { "partition ending at the largest byte offset", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.supportType = EnTete::kSupportGptPartition; h.partitionDescription.firstSector = kBytesLimit - 40960; }, EnTete::kHeaderOk },
        { "partition first sector wraps", [](EnTete::T_Header& h, EnTete::T_RestoreLimits&) { h.supportType = EnTete::kSupportMbrPartition; h.partitionDescription.firstSector = ~0ull - 100; }, EnTete::kHeaderBadPartition },
    };
    // For sector counts, 0 and 1 fail against the record's minimum of 8200, 8199 fails and 8200
    // passes. kBytesLimit passes, while kBytesLimit + 1 and 2^62 fail. The record fails when its
    // minimum exceeds its maximum (30000 against 29999) or the element's 40960 sectors (40961),
    // and when its maximum passes kBytesLimit. A maximum of 0 is accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EnTete::T_Header header;
        EnTete::T_RestoreLimits record;
        // Each row rebuilds both objects, so one row's damage never carries into the next.
        fat16Drive(&header, &record);
        c.damage(header, record);
        // The CRCs taken again: they prove nothing about the fields.
        finalizeHeader(&header);
        setRecordCrc(&record);
        // For partition supports, the end is firstSector plus sectorCount. 2048 + 40960 passes.
        // (kBytesLimit - 40959) + 40960 gives kBytesLimit + 1 and fails, while kBytesLimit - 40960
        // ends exactly at kBytesLimit and passes. A first sector of 2^64 - 101 would wrap when
        // 40960 is added and is refused, as is a partition of 0 sectors.
        EXPECT_EQ(checkSavedElement(header, &record), c.code);
    }
}

// With a null record, a count of 1 passes because there is no minimum to meet, yet 0 is still
// refused; the lower bound of 8200 comes only from the record.
TEST(SavedElementCheck, WithoutRecordTheCountsStillCount)
{
    EnTete::T_Header header;
    EnTete::T_RestoreLimits record;
    fat16Drive(&header, &record);
    header.diskDescription.diskSectorCount = 1;
    EXPECT_EQ(checkSavedElement(header, nullptr), EnTete::kHeaderOk);
    header.diskDescription.diskSectorCount = 0;
    EXPECT_EQ(checkSavedElement(header, nullptr), EnTete::kHeaderBadDisk);
}
