// The judgement of a backup's first file that every action reading a
// backup makes: the header's own checks, then the element's fields, which
// a CRC taken again does not vouch for, and which "-nocrc" cannot let
// through.
#include "program/backupset/SourceFileHeaderCheck.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <zlib.h>

#include "imaging/backup/Fichier.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "tests/program/backupset/BackupSetTestSetup.h"

namespace {

class SourceFileHeaderCheck : public BackupSetTest
{
protected:
    // A set of one file, all sectors of a disk of 64 sectors.
    void writeSet()
    {
        std::string data = scratch.file("data.bin");
        ASSERT_EQ(runCommand("head -c 32768 /dev/urandom > " + data), 0);
        ASSERT_EQ(runCommand(std::string("python3 ") + sourceDirectory() +
                             "/tests/imaging/backup/backup_set.py write " + scratch.file("bk") +
                             " " + data + " --max 1048576 --type 0 --sectors 64 >/dev/null"),
                  0);
    }

    // Writes the set's file again with value (size bytes, little-endian)
    // at offset of its header, taking the header CRC again when asked.
    void patch(const std::string& original, size_t offset, size_t size, uint64_t value,
               bool crcAgain)
    {
        std::string path = scratch.file("bk.000");
        std::string bytes = original;
        for (size_t i = 0; i < size; ++i)
            bytes[offset + i] = (char)(value >> (8 * i));
        if (crcAgain) {
            memset(&bytes[9], 0, 4);
            uint32_t crc = (uint32_t)crc32(0L, (const Bytef*)bytes.data(), 104);
            memcpy(&bytes[9], &crc, 4);
        }
        std::ofstream(path, std::ios::binary) << bytes;
    }

    int judge()
    {
        std::string name = root + "/bk.000";
        IO_File* file = IO_Wrapper::openFile(name.c_str(), 0, nullptr, nullptr);
        EXPECT_NE(file, nullptr);
        if (file == nullptr)
            return -1;
        Fichier set(0, name.c_str(), file, nullptr, nullptr, nullptr);
        EnTete::T_Header header;
        EnTete::T_RestoreLimits record;
        return sourceFileHeaderCode(&set, nullptr, &header, &record);
    }
};

}  // namespace

TEST_F(SourceFileHeaderCheck, FieldsAreJudgedWhateverTheirCrc)
{
    static const struct {
        const char* what;
        size_t offset;
        size_t size;
        uint64_t value;
        bool crcAgain;
        int code;
    } cases[] = {
        { "intact", 66, 2, 512, true, EnTete::kHeaderOk },
        { "disk number changed, CRC not taken again", 33, 1, 0x81, false, EnTete::kHeaderBadCrc },
        { "sector size 0", 66, 2, 0, true, EnTete::kHeaderBadDisk },
        // Not "bad header CRC", which "-nocrc" lets a user accept.
        { "sector size 0, CRC not taken again", 66, 2, 0, false, EnTete::kHeaderBadDisk },
        { "sector size 32769", 66, 2, 32769, true, EnTete::kHeaderBadDisk },
        { "no sector", 58, 8, 0, true, EnTete::kHeaderBadDisk },
        { "2^62 sectors", 58, 8, 1ull << 62, true, EnTete::kHeaderBadDisk },
        { "block header on all sectors", 14, 1, 4, true, EnTete::kHeaderBadOption },
        { "filesystem type 12", 15, 1, 12, true, EnTete::kHeaderBadType },
    };
    writeSet();
    const std::string original = readWholeFile(scratch.file("bk.000"));
    ASSERT_GT(original.size(), 104u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        patch(original, c.offset, c.size, c.value, c.crcAgain);
        EXPECT_EQ(judge(), c.code);
    }
}
