// Backup file header: python's struct and zlib build the headers that the
// checks must accept or refuse, so layout and CRC are judged independently.
#include "imaging/backup/EnTete.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/MessagePair.h"
#include "support/TestPaths.h"

namespace {

// A second file of a set saving a whole MBR partition: every field set,
// several at odd offsets, so a shifted field cannot go unseen.
const char kSecondFile[] =
    "lastFile=0 dataCrc=0x89ABCDEF compression=1 filesystemOption=4 filesystemType=0 "
    "supportType=0 previousDataCrc=0x12345678 dataOffset=0x123456789 dataSize=1000 "
    "diskNumber=0x81 lastHead=254 lastCylinder=1023 sectorsPerTrack=63 "
    "diskSectorCount=16450560 bytesPerSector=512 accessKind=1 auxiliaryByte=2 "
    "mainNumber=1 extendedNumber=0 partitionType=0x83 startSector=1 startCylinder=0 "
    "startHead=1 endSector=63 endCylinder=1023 endHead=254 firstSector=63 "
    "sectorCount=16450497";

// The same element as the first file of its set.
const std::string kFirstFile = std::string(kSecondFile) + " dataOffset=0 previousDataCrc=0";

// Builds headers with an external python script so the checks are judged against bytes the code
// under test did not make. buildAll writes one line per header, "headerN.bin fields", runs the
// script once, and reads each header back. The scratch directory holds both the list and the
// results.
class HeaderOracle : public ::testing::Test
{
protected:
    void SetUp() override
    {
#if defined(_WIN32)
        GTEST_SKIP() << "the python oracle is a Linux program, which Wine does not run";
#endif
    }

    // Builds headers with the python oracle, one per list of field
    // assignments, in a single run of the interpreter.
    std::vector<EnTete::T_Header> buildAll(const std::vector<std::string>& fieldLists)
    {
        std::string listName = scratch_.file("headers.list");
        {
            std::ofstream list(listName);
            for (size_t i = 0; i < fieldLists.size(); ++i)
                list << headerFile(i) << " " << fieldLists[i] << "\n";
        }
        std::string script = std::string(sourceDirectory()) + "/tests/imaging/backup/header_oracle.py";
        // A nonzero exit fails the test, but the headers are still read, so later failures may
        // follow from this one.
        EXPECT_EQ(runCommand("python3 '" + script + "' '" + listName + "'"), 0);
        std::vector<EnTete::T_Header> headers(fieldLists.size());
        for (size_t i = 0; i < fieldLists.size(); ++i) {
            // Bytes the script did not write stay 0xEE rather than zero, so a short file cannot
            // pass as a zero-filled header.
            memset(&headers[i], 0xEE, sizeof(headers[i]));
            readFile(headerFile(i), &headers[i], sizeof(headers[i]));
        }
        return headers;
    }

    EnTete::T_Header build(const std::string& fields)
    {
        return buildAll({ fields })[0];
    }

    // The "record=min,max" field makes the script also write a restore-limits record next to the
    // first header, with the suffix ".rec".
    EnTete::T_RestoreLimits buildRecord(uint64_t minimum, uint64_t maximum)
    {
        EnTete::T_RestoreLimits record;
        memset(&record, 0xEE, sizeof(record));
        build("record=" + std::to_string(minimum) + "," + std::to_string(maximum));
        readFile(headerFile(0) + ".rec", &record, sizeof(record));
        return record;
    }

private:
    std::string headerFile(size_t index) const
    {
        return scratch_.file("header" + std::to_string(index) + ".bin");
    }

    static void readFile(const std::string& name, void* buffer, size_t size)
    {
        std::ifstream file(name, std::ios::binary);
        file.read((char*)buffer, size);
        // A file shorter than the structure fails here, naming the file.
        EXPECT_EQ((size_t)file.gcount(), size) << name;
    }

    ScratchDirectory scratch_;
};

// A 104-byte header followed by the 1000 data bytes that the header fields declare.
const uint64_t kFileSize = 1000 + 104;

} // namespace

TEST_F(HeaderOracle, FinalizeGivesTheOracleBytes)
{
    // Zeroed, then given the same field values as kSecondFile. Everything else, including
    // headerCrc, must come from finalizeHeader to equal the script's bytes.
    EnTete::T_Header header;
    memset(&header, 0, sizeof(header));
    header.dataCrc = 0x89ABCDEF;
    header.compression = 1;
    header.filesystemOption = 4;
    header.previousDataCrc = 0x12345678;
    header.dataOffset = 0x123456789ull;
    header.dataSize = 1000;
    header.diskNumber = 0x81;
    header.diskDescription.lastHead = 254;
    header.diskDescription.lastCylinder = 1023;
    header.diskDescription.sectorsPerTrack = 63;
    header.diskDescription.diskSectorCount = 16450560;
    header.diskDescription.bytesPerSector = 512;
    header.diskDescription.accessKind = 1;
    header.auxiliaryByte = 2;
    header.partitionDescription.mainNumber = 1;
    header.partitionDescription.partitionType = 0x83;
    header.partitionDescription.startSector = 1;
    header.partitionDescription.startHead = 1;
    header.partitionDescription.endSector = 63;
    header.partitionDescription.endCylinder = 1023;
    header.partitionDescription.endHead = 254;
    header.partitionDescription.firstSector = 63;
    header.partitionDescription.sectorCount = 16450497;
    finalizeHeader(&header);

    EnTete::T_Header oracle = build(kSecondFile);
    EXPECT_EQ(memcmp(&header, &oracle, sizeof(header)), 0);
    // Checked separately so a failure shows the two CRC values, not just a memcmp difference.
    EXPECT_EQ(header.headerCrc, oracle.headerCrc);
}

TEST_F(HeaderOracle, FirstFileChecks)
{
    // No expected header: the checks of a set's first file.
    static const struct {
        const char* label;
        const char* fields;
        int64_t sizeDelta;
        int code;
    } cases[] = {
        { "valid", "", 0, 0 },
        { "start mark right, end mark 0", "endMark=0", 0, 2 },
        { "provisional header", "startMark=0 endMark=0 version=0", 0, 2 },
        { "version 1", "version=1", 0, 3 },
        { "data offset not 0", "dataOffset=1000", 0, 10 },
        { "previous CRC not 0, CRC bad too", "previousDataCrc=1 crcxor=1", 0, 10 },
        { "one byte too long", "", 1, 4 },
        { "one byte too short", "", -1, 4 },
        { "option 8", "filesystemOption=8", 0, 13 },
        { "option 7", "filesystemOption=7", 0, 0 },
        { "compression 2", "compression=2", 0, 6 },
        { "type 12", "filesystemType=12", 0, 8 },
        { "type 11", "filesystemType=11", 0, 0 },
        { "support 7", "supportType=7", 0, 9 },
        { "support 6", "supportType=6", 0, 0 },
        { "one bit of the CRC", "crcxor=0x80000000", 0, 5 },
        { "size is checked before the CRC", "crcxor=1", 1, 4 },
        { "option is checked before the type", "filesystemOption=9 filesystemType=12", 0, 13 },
    };
    std::vector<std::string> fields;
    for (const auto& c : cases)
        fields.push_back(kFirstFile + " " + c.fields);
    std::vector<EnTete::T_Header> headers = buildAll(fields);
    for (size_t i = 0; i < headers.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.label);
        bool recordPresent = true;
        // The flag starts true, so the check must clear it for type 0.
        EXPECT_EQ(checkHeader(kFileSize + c.sizeDelta, nullptr, headers[i], &recordPresent), c.code);
        EXPECT_FALSE(recordPresent);   // type 0 carries no record
    }
}

TEST_F(HeaderOracle, LaterFileChecksAgainstTheSetsHeader)
{
    // The same rows, against the set's header. A later file may differ in lastFile, its data CRC
    // and its data size. Compression, option, type, support, disk and partition must equal the
    // set's values. Ranges show disk bytes such as 40 and 71 giving 11, and partition bytes from
    // 73 giving 12. Comparisons run compression before disk, and disk before partition.
    static const struct {
        const char* label;
        const char* fields;
        int64_t sizeDelta;
        int code;
    } cases[] = {
        { "valid", "", 0, 0 },
        { "last file with its own data CRC", "lastFile=1 dataCrc=7", 0, 0 },
        { "data size of its own", "dataSize=999", -1, 0 },
        { "end mark 0", "endMark=0", 0, 2 },
        { "version 1", "version=1", 0, 3 },
        { "data offset off", "dataOffset=0x123456788", 0, 10 },
        { "previous CRC off, CRC bad too", "previousDataCrc=0x12345679 crcxor=4", 0, 10 },
        { "previous CRC off, size bad too", "previousDataCrc=0", 1, 10 },
        { "size off by one", "", 1, 4 },
        { "option 8 before comparisons", "filesystemOption=8 compression=0", 0, 13 },
        { "compression differs", "compression=0", 0, 6 },
        { "option differs", "filesystemOption=5", 0, 7 },
        { "type differs", "filesystemType=1", 0, 8 },
        { "support differs", "supportType=1", 0, 9 },
        { "disk number differs", "diskNumber=0x80", 0, 11 },
        { "disk description differs", "@40=1", 0, 11 },
        { "byte 71 differs", "@71=1", 0, 11 },
        { "extra cylinders differ", "auxiliaryByte=3", 0, 11 },
        { "disk before partition", "diskNumber=0x80 @80=9", 0, 11 },
        { "byte 73 differs", "@73=9", 0, 12 },   // the first byte compared
        { "byte 80 differs", "@80=9", 0, 12 },
        { "byte 101 differs", "@101=1", 0, 12 },
        { "compression before disk", "compression=0 diskNumber=0", 0, 6 },
        { "one bit of the CRC", "crcxor=0x00010000", 0, 5 },
    };
    // headers[0] is the set's header, so the case rows sit at index i, one past their place in
    // cases.
    std::vector<std::string> fields = { kSecondFile };   // the set's header
    for (const auto& c : cases)
        fields.push_back(std::string(kSecondFile) + " " + c.fields);
    std::vector<EnTete::T_Header> headers = buildAll(fields);
    const EnTete::T_Header& expected = headers[0];
    for (size_t i = 1; i < headers.size(); ++i) {
        const auto& c = cases[i - 1];
        SCOPED_TRACE(c.label);
        bool recordPresent = true;
        EXPECT_EQ(checkHeader(kFileSize + c.sizeDelta, &expected, headers[i], &recordPresent), c.code);
        EXPECT_FALSE(recordPresent);
    }
}

TEST_F(HeaderOracle, RecordFollowsOnlyTheFirstFileOfTypesOneToFive)
{
    // A FAT32 save with 1000 data bytes: 1124 bytes as a first file, 1104
    // as a later one.
    static const struct { int type; int code; bool record; } types[] = {
        { 0, 4, false }, { 1, 0, true }, { 4, 0, true }, { 5, 0, true },
        { 6, 4, false }, { 11, 4, false },
    };
    std::vector<std::string> fields = {
        kFirstFile + " filesystemType=3",
        std::string(kSecondFile) + " filesystemType=3",
        kFirstFile + " filesystemType=5 endMark=0",
    };
    for (const auto& t : types)
        fields.push_back(kFirstFile + " filesystemType=" + std::to_string(t.type));
    std::vector<EnTete::T_Header> headers = buildAll(fields);

    const EnTete::T_Header& first = headers[0];
    const EnTete::T_Header& second = headers[1];
    bool recordPresent = false;
    // A first file of type 3 carries the 20-byte record, so 1124 bytes pass and 1104 fail on size.
    EXPECT_EQ(checkHeader(1124, nullptr, first, &recordPresent), 0);
    EXPECT_TRUE(recordPresent);
    EXPECT_EQ(checkHeader(1104, nullptr, first, &recordPresent), 4);
    EXPECT_TRUE(recordPresent);
    // Passing an expected header makes this a later file, which carries no record: 1104 passes and
    // 1124 fails.
    EXPECT_EQ(checkHeader(1104, &second, second, &recordPresent), 0);
    EXPECT_FALSE(recordPresent);
    EXPECT_EQ(checkHeader(1124, &second, second, &recordPresent), 4);
    EXPECT_FALSE(recordPresent);

    // The flag is set before any test, so it holds whatever code follows.
    EXPECT_EQ(checkHeader(1124, nullptr, headers[2], &recordPresent), 2);
    EXPECT_TRUE(recordPresent);

    for (size_t i = 0; i < sizeof(types) / sizeof(types[0]); ++i) {
        const auto& t = types[i];
        SCOPED_TRACE(t.type);
        // headers[3 + i] skips the three headers built before the type rows. Types 0, 6 and 11
        // have no record, so 1124 bytes is the wrong size for them.
        EXPECT_EQ(checkHeader(1124, nullptr, headers[3 + i], &recordPresent), t.code);
        EXPECT_EQ(recordPresent, t.record);
        // typeHasRestoreLimits must agree with the flag that checkHeader reports.
        EXPECT_EQ(typeHasRestoreLimits(t.type), t.record);
    }
}

TEST_F(HeaderOracle, DataSizeNearFourGigabytesDoesNotWrap)
{
    // 0xFFFFFFA0 + 104 is 8 in 32 bits: an 8-byte file must not pass.
    std::vector<EnTete::T_Header> headers = buildAll({
        kFirstFile + " dataSize=0xFFFFFFA0",
        kFirstFile + " filesystemType=1 dataSize=0xFFFFFFF0" });
    const EnTete::T_Header& header = headers[0];
    const EnTete::T_Header& fat = headers[1];
    bool recordPresent;
    // An 8-byte file equals the wrapped 32-bit sum, so it must be refused.
    EXPECT_EQ(checkHeader(8, nullptr, header, &recordPresent), 4);
    EXPECT_EQ(checkHeader(0xFFFFFFA0ull + 104, nullptr, header, &recordPresent), 0);

    // 0xFFFFFFF0 + 124 is 0x10000006C; dropping 2^32 leaves 108 bytes, which must not pass as the
    // full size.
    EXPECT_EQ(checkHeader(0xFFFFFFF0ull + 124 - 0x100000000ull, nullptr, fat, &recordPresent), 4);
    EXPECT_EQ(checkHeader(0xFFFFFFF0ull + 124, nullptr, fat, &recordPresent), 0);
}

TEST_F(HeaderOracle, RecordCrc)
{
    // The record is checked in three ways: the script's record passes checkRecordCrc, setRecordCrc
    // must rebuild the script's bytes from a wrong CRC, and a flipped bit of maximumSize gives
    // code 5.
    EnTete::T_RestoreLimits oracle = buildRecord(0x123456789ull, 0xFEDCBA987654ull);
    EXPECT_EQ(checkRecordCrc(&oracle), 0);

    EnTete::T_RestoreLimits record = { 0x123456789ull, 0xFEDCBA987654ull, 0xDEADBEEF };
    setRecordCrc(&record);
    EXPECT_EQ(memcmp(&record, &oracle, sizeof(record)), 0);

    record.maximumSize ^= 1;
    EXPECT_EQ(checkRecordCrc(&record), 5);
    EXPECT_EQ(record.maximumSize, 0xFEDCBA987655ull);   // the check leaves it as it is
    // A null record gives code 10.
    EXPECT_EQ(checkRecordCrc(nullptr), 10);
}

TEST_F(HeaderOracle, PartitionTypeGuidSkipsByte72)
{
    // Raw bytes placed by the oracle at 69-71 and 73-85.
    std::string fields = std::string(kSecondFile) + " supportType=4 auxiliaryByte=0x77";
    for (int i = 0; i < 16; ++i)
        fields += " @" + std::to_string(i < 3 ? 69 + i : 70 + i) + "=" + std::to_string(0xA0 + i);
    std::vector<EnTete::T_Header> headers = buildAll({
        fields, std::string(kSecondFile) + " supportType=4 auxiliaryByte=0x77" });
    const EnTete::T_Header& header = headers[0];
    uint8_t guid[16];
    headerPartitionTypeGuid(header, guid);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(guid[i], 0xA0 + i) << i;

    EnTete::T_Header stored = headers[1];
    // Storing the GUID and finalizing must reproduce the raw bytes, while auxiliaryByte at 72
    // keeps 0x77.
    setHeaderPartitionTypeGuid(&stored, guid);
    finalizeHeader(&stored);
    EXPECT_EQ(memcmp(&stored, &header, sizeof(header)), 0);
    EXPECT_EQ(stored.auxiliaryByte, 0x77);
}

TEST(HeaderErrorText, OneTextPerCode)
{
    // Indexed by code, 0 to 13.
    static const char* const texts[] = {
        "no error", "accessing file error", "header not found", "bad header version",
        "bad file size", "bad header CRC", "bad compression format", "bad filesystem option",
        "bad filesystem type", "bad support type", "bad file number", "bad disk format",
        "bad partition format", "unknown filesystem option",
    };
    for (int code = 0; code < 14; ++code)
        EXPECT_STREQ(headerErrorText(code), texts[code]) << code;
    // Codes 14, 255 and -1 all fall outside the table and give the same fallback text.
    EXPECT_STREQ(headerErrorText(14), "unknown error code");
    EXPECT_STREQ(headerErrorText(255), "unknown error code");
    EXPECT_STREQ(headerErrorText(-1), "unknown error code");

    // languageIndex is global. EXPECT does not stop the test, so it is always set back to 0 for
    // later tests.
    languageIndex = 1;
    EXPECT_STREQ(headerErrorText(5), "mauvais CRC d'en-t\xeate");
    EXPECT_STREQ(headerErrorText(99), "code d'erreur inconnu");
    languageIndex = 0;
}

TEST(SavedSectorCount, ReadFromOffset58Or94)
{
    EnTete::T_Header header;
    memset(&header, 0, sizeof(header));
    header.diskDescription.diskSectorCount = 58;
    header.partitionDescription.sectorCount = 94;
    // The asserts pin the two counts to offsets 58 and 94. With every other byte zero, the
    // returned count, 58 or 94, shows which field was read.
    const uint8_t* bytes = (const uint8_t*)&header;
    ASSERT_EQ(bytes[58], 58);
    ASSERT_EQ(bytes[94], 94);

    // Each row gives a support type, a filesystem type, and the offset whose count is expected.
    // Support 1 reads 58 only for type 0, support 0 reads 94 for types 0 and 7, and support 7
    // gives 0.
    static const struct { int support; int type; uint64_t count; } cases[] = {
        { 1, 0, 58 }, { 1, 1, 94 }, { 1, 6, 94 }, { 1, 9, 94 }, { 1, 11, 94 },
        { 5, 0, 58 }, { 5, 8, 94 },
        { 2, 0, 58 }, { 2, 9, 94 }, { 2, 10, 94 }, { 2, 1, 58 }, { 2, 6, 58 },
        { 3, 10, 94 }, { 3, 7, 58 }, { 6, 9, 94 }, { 6, 0, 58 },
        { 0, 9, 58 }, { 0, 10, 58 }, { 0, 0, 94 }, { 0, 7, 94 },
        { 4, 9, 58 }, { 4, 3, 94 },
        { 7, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "support " << c.support << " type " << c.type);
        header.supportType = (uint8_t)c.support;
        header.filesystemType = (uint8_t)c.type;
        EXPECT_EQ(savedSectorCount(header), c.count);
    }
}
