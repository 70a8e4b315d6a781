// NtfsVolumeFixture.cpp -- NTFS images mounted by the driver in tests.
#include "support/NtfsVolumeFixture.h"

#include <fstream>
#include <iterator>
#include <random>

#include "filesystems/ntfs/NTFS_Driver.h"
#include "filesystems/ntfs/NtfsFixups.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/ImageFileSupport.h"
#include "support/NtfsImages.h"
#include "imaging/streams/LittleEndian.h"

NtfsMount::NtfsMount(const std::string& path, unsigned sectorSize, bool readOnly)
{
    support = new ImageFileSupport(path, uint16_t(sectorSize));
    support->ensureOpen();
    driver = new NTFS_Driver(support, &failed, readOnly);
    // This gives back the support's own use once the driver has been made over it; the destructor
    // then releases only the driver.
    support->release(0);
}

NtfsMount::~NtfsMount()
{
    driver->release();
}

int NtfsMount::code() const
{
    return driver->errorCode;
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file leaves the stream failed, so both iterators compare equal and the result is
    // empty.
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, uint64_t offset, const std::string& bytes)
{
    // in | out opens an existing file without truncating it, so only the bytes at offset change. A
    // missing file is not created, and nothing is written.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(std::streamoff(offset));
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string randomBytes(size_t n, unsigned seed)
{
    // The same seed always gives the same bytes; each char keeps the low 8 bits of one 32-bit
    // draw.
    std::mt19937 random(seed);
    std::string text(n, '\0');
    for (char& c : text)
        c = char(random());
    return text;
}

uint64_t recordOffset(const std::string& image, uint64_t record)
{
    std::string boot = readBytes(image, 0, 512);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(boot.data());
    // Bytes per sector at offset 11 times sectors per cluster at offset 13 gives the cluster size:
    // 512 * 8 = 4096.
    uint64_t cluster = uint64_t(readLe16(b + 11)) * b[13];
    int8_t perRecord = int8_t(b[64]);
    // A positive signed byte at offset 64 counts clusters per record; a negative n gives 2^-n
    // bytes, so -10 gives 1024.
    uint64_t recordSize = perRecord > 0 ? perRecord * cluster : uint64_t(1) << -perRecord;
    // $MFT's first cluster is at offset 48: with it at cluster 4, 4096-byte clusters and 1024-byte
    // records, record 5 lies at 16384 + 5120 = 21504.
    return readLe64(b + 48) * cluster + record * recordSize;
}

uint64_t attributeOffset(const std::string& image, uint64_t record, uint32_t type)
{
    uint64_t base = recordOffset(image, record);
    std::string bytes = readBytes(image, base, 1024);
    const unsigned char* r = reinterpret_cast<const unsigned char*>(bytes.data());
    // The offset of the first attribute is at byte 20 of the record. Only the first 1024 bytes
    // read above are scanned.
    size_t position = readLe16(r + 20);
    // The walk stops at the 0xFFFFFFFF end marker, at a zero length, which would never advance, or
    // at the end of the bytes read.
    while (position + 8 <= bytes.size() && readLe32(r + position) != 0xFFFFFFFF &&
           readLe32(r + position + 4) != 0) {
        if (readLe32(r + position) == type)
            return base + position;
        position += readLe32(r + position + 4);
    }
    // 0 stands for no attribute of that type.
    return 0;
}

void undoFixups(unsigned char* data, size_t size, size_t recordSize)
{
    // Only whole records are visited; a trailing partial record and records without a FILE or INDX
    // signature are left alone.
    for (size_t at = 0; at + recordSize <= size; at += recordSize) {
        unsigned char* record = data + at;
        if (memcmp(record, "FILE", 4) != 0 && memcmp(record, "INDX", 4) != 0)
            continue;
        uint16_t offset = readLe16(record + 4);
        // The update sequence offset is at byte 4. Its first value is passed, then the array after
        // it, with one entry per 512 bytes, so a 1024-byte record gives 2.
        applyFixups(record, readLe16(record + offset), record + offset + 2, recordSize / 512);
    }
}

void expectConsistent(const std::string& image)
{
    bool accounted = false;
    // runTool sets accounted and clean from the tools' results, and each tool's output is attached
    // to its failed expectation.
    std::string resize = runTool(findTool("ntfsresize") + " -i -f " + shellQuote(image), &accounted);
    EXPECT_TRUE(accounted) << resize;
    bool clean = false;
    std::string fix = runTool(findTool("ntfsfix") + " -n " + shellQuote(image), &clean);
    EXPECT_TRUE(clean) << fix;
}

std::string unpackNtfsImage(const ScratchDirectory& scratch, const std::string& name)
{
    std::string image = scratch.file(name);
    // xz writes through the shell redirection into the image, and a nonzero status gives "".
    int status = runCommand("xz -dc " + shellQuote(std::string(sourceDirectory()) +
                                                   "/tests/filesystems/ntfs/data/" + name +
                                                   ".xz") +
                            " > " + shellQuote(image));
    return status == 0 ? image : "";
}

std::string unpackCompressedImage(const ScratchDirectory& scratch)
{
    return unpackNtfsImage(scratch, "compressed.img");
}

void NtfsVolume::SetUp()
{
    // GTEST_SKIP returns from SetUp, so no image is made when the tools are missing.
    if (!haveNtfsTools())
        GTEST_SKIP() << "mkntfs and the ntfs-3g tools are not installed";
    image = scratch.file("volume.img");
    // 16 << 20 is 16777216 bytes, the 16 MiB volume.
    ASSERT_TRUE(makeNtfsImage(image, 16 << 20, 512, 4096));
}

void NtfsCompressedVolume::SetUp()
{
    if (!haveNtfsTools() || findTool("xz").empty())
        GTEST_SKIP() << "ntfs-3g tools or xz are not installed";
    image = unpackCompressedImage(scratch);
    ASSERT_FALSE(image.empty());
}

void NtfsDirectoriesVolume::SetUp()
{
    if (!haveNtfsTools() || findTool("xz").empty())
        GTEST_SKIP() << "ntfs-3g tools or xz are not installed";
    image = unpackNtfsImage(scratch, "directories.img");
    ASSERT_FALSE(image.empty());
}
