// FatVolumeContents.cpp -- the FAT stream tests' volumes.
#include "support/FatVolumeContents.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "filesystems/fat/FatBootSector.h"
#include "support/CommandOutput.h"
#include "support/DiskImages.h"
#include "support/FatImages.h"
#include "support/TestPaths.h"

const char* const kFatSwapFiles[4] = { "::/PAGEFILE.SYS", "::/HIBERFIL.SYS",
                                       "::/SUB/PAGEFILE.SYS", "::/SUB/HIBERFIL.SYS" };

namespace {

T_FatLayout layoutOf(const std::string& image)
{
    // A short read leaves boot under 512 bytes, which is then taken as not FAT32.
    std::string boot = readBytes(image, 0, 512);
    // The 16-bit sectors-per-FAT field at offset 22 is zero in FAT32 boot sectors.
    bool fat32 = boot.size() == 512 && boot[22] == 0 && boot[23] == 0;
    return readFatLayout((const unsigned char*)boot.data(), fat32);
}

int widthOf(const T_FatLayout& layout)
{
    return fatWidthOfClusterCount(layout.clusterCount);
}

uint64_t freeBytes(const std::string& image)
{
    // The digits between the line start and " bytes free" are kept and any separators dropped, so
    // "  1 234 567 bytes free" gives 1234567; 0 when the line is missing.
    std::string listing = mtoolsRun("mdir", image, "::/");
    size_t at = listing.find(" bytes free");
    if (at == std::string::npos)
        return 0;
    size_t start = listing.rfind('\n', at);
    std::string number;
    for (size_t i = start == std::string::npos ? 0 : start + 1; i < at; ++i)
        if (listing[i] >= '0' && listing[i] <= '9')
            number += listing[i];
    return strtoull(number.c_str(), nullptr, 10);
}

}  // namespace

bool fillFatVolume(const std::string& image, const std::string& scratch, bool atEnd)
{
    // One host scratch file is rewritten for every copy and removed at the end.
    std::string host = scratch + "/fill.bin";
    bool ok = true;
    // Once ok is false, later putFatFile calls are skipped by short-circuiting, while the mdel and
    // mmd commands still run.
    ok = ok && putFatFile(image, host, "::/A.TXT", 3000, 1);
    ok = ok && putFatFile(image, host, "::/B.BIN", 20000, 2);
    ok = ok && putFatFile(image, host, "::/C.BIN", 5000, 3);
    bool done = false;
    // Deleting B after C is written leaves a 20000-byte gap between A and C, smaller than the
    // 60000 bytes of FRAG.BIN written next.
    mtoolsRun("mdel", image, "::/B.BIN", &done);
    ok = ok && done;
    ok = ok && putFatFile(image, host, "::/FRAG.BIN", 60000, 4);
    mtoolsRun("mmd", image, "::/SUB", &done);
    ok = ok && done;
    ok = ok && putFatFile(image, host, "::/SUB/A_rather_long_file_name.data", 70000, 5);
    // The swap files get 25000, 28000, 31000 and 34000 bytes from seeds 10 to 13.
    for (unsigned i = 0; i < 4; ++i)
        ok = ok && putFatFile(image, host, kFatSwapFiles[i], 25000 + 3000 * i, 10 + i);
    ok = ok && putFatFile(image, host, "::/SUB/EMPTY.TXT", 0, 6);
    if (atEnd && ok) {
        uint32_t cluster = fatImageClusterBytes(image);
        uint64_t room = freeBytes(image);
        // More than four clusters must be free. With 2048-byte clusters and 100000 bytes free,
        // FILLER.BIN takes 95904 bytes and END.BIN 4096; deleting FILLER.BIN frees the space
        // before END.BIN again.
        ok = room > 4 * (uint64_t)cluster;
        ok = ok && putFatFile(image, host, "::/FILLER.BIN", room - 2 * cluster, 7);
        ok = ok && putFatFile(image, host, "::/END.BIN", 2 * cluster, 8);
        mtoolsRun("mdel", image, "::/FILLER.BIN", &done);
        ok = ok && done;
    }
    // Runs whatever the outcome, so no scratch file is left behind.
    runCommand("rm -f " + shellQuote(host));
    return ok;
}

std::string fatFileDigests(const std::string& image, const std::string& scratch)
{
    std::string out = scratch + "/digests";
    int status = -1;
    std::string copied = commandOutput("rm -rf " + shellQuote(out) + " && mkdir " + shellQuote(out) +
                      " && MTOOLS_SKIP_CHECK=1 mcopy -s -n -i " + shellQuote(image) + " '::/*' " +
                      shellQuote(out) + " 2>&1",
                  &status);
    // Empty digests mean the copy failed.
    if (status != 0) {
        // What mcopy said, for the test's failure.
        fprintf(stderr, "%s\n", copied.c_str());
        return "";
    }
    std::string digests = commandOutput("(cd " + shellQuote(out) +
                                        " && find . -type f | LC_ALL=C sort | xargs -r sha256sum)");
    runCommand("rm -rf " + shellQuote(out));
    return digests;
}

std::string fatFileContent(const std::string& image, const std::string& name)
{
    return fatFileBytes(image, name);
}

namespace {

// Entry n of a FAT of that width, from the four bytes at its offset.
uint32_t entryAt(const unsigned char* p, int width, uint32_t n)
{
    // Four bytes are read little-endian; a FAT12 entry takes a byte and a half, so for n 3 the
    // read starts at byte 4 and the entry is the upper 12 bits, for n 2 at byte 3 and the lower
    // 12; FAT32 drops the top four bits.
    uint32_t value = p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
    if (width == 12)
        return (n & 1) != 0 ? (value >> 4) & 0xFFF : value & 0xFFF;
    if (width == 16)
        return value & 0xFFFF;
    return value & 0x0FFFFFFF;
}

}  // namespace

uint32_t fatEntry(const std::string& image, uint32_t n)
{
    T_FatLayout layout = layoutOf(image);
    int width = widthOf(layout);
    // Only the first FAT is read; the byte offset is n times width over 8, rounded down.
    uint64_t at = (uint64_t)layout.reservedSectors * layout.bytesPerSector + (uint64_t)n * width / 8;
    std::string bytes = readBytes(image, at, 4);
    // Padding with zeros keeps entryAt from reading past a short read.
    bytes.resize(4);
    return entryAt((const unsigned char*)bytes.data(), width, n);
}

std::vector<uint32_t> fatEntries(const std::string& image)
{
    T_FatLayout layout = layoutOf(image);
    int width = widthOf(layout);
    // Entries 0 and 1 are reserved, so a FAT has two more entries than clusters.
    uint64_t count = layout.clusterCount + 2;
    std::string bytes = readBytes(image, (uint64_t)layout.reservedSectors * layout.bytesPerSector,
                                  (size_t)(count * width / 8 + 4));
    // The last entries' four-byte reads may pass the end of the FAT.
    bytes.resize(count * width / 8 + 4);
    std::vector<uint32_t> entries(count);
    for (uint32_t n = 0; n < count; ++n)
        entries[n] = entryAt((const unsigned char*)bytes.data() + (uint64_t)n * width / 8, width, n);
    return entries;
}

void markBadClusters(const std::string& image, const std::vector<uint32_t>& clusters)
{
    T_FatLayout layout = layoutOf(image);
    int width = widthOf(layout);
    // Every FAT copy is marked, not just the first.
    for (uint32_t fat = 0; fat < layout.numberOfFats; ++fat) {
        uint64_t start = ((uint64_t)layout.reservedSectors + (uint64_t)fat * layout.sectorsPerFat) *
                         layout.bytesPerSector;
        for (uint32_t n : clusters) {
            uint64_t at = start + (uint64_t)n * width / 8;
            std::string bytes = readBytes(image, at, 4);
            unsigned char* p = (unsigned char*)&bytes[0];
            // The bad-cluster value (0xFF7, 0xFFF7 or 0x0FFFFFF7) is written while the nibbles of
            // neighbouring FAT12 entries and the top four FAT32 bits are kept as read.
            if (width == 12) {
                if ((n & 1) != 0) {
                    p[0] = (unsigned char)((p[0] & 0x0F) | 0x70);
                    p[1] = 0xFF;
                } else {
                    p[0] = 0xF7;
                    p[1] = (unsigned char)((p[1] & 0xF0) | 0x0F);
                }
            } else if (width == 16) {
                p[0] = 0xF7;
                p[1] = 0xFF;
            } else {
                p[0] = 0xF7;
                p[1] = 0xFF;
                p[2] = 0xFF;
                p[3] = (unsigned char)((p[3] & 0xF0) | 0x0F);
            }
            // The image is reopened for each entry and only the four bytes read are written back;
            // if it cannot be opened, entries already written stay marked.
            FILE* file = fopen(image.c_str(), "r+b");
            if (file == nullptr)
                return;
            fseek(file, (long)at, SEEK_SET);
            fwrite(p, 1, 4, file);
            fclose(file);
        }
    }
}

uint64_t fatImageFirstDataSector(const std::string& image)
{
    // Each of these re-reads the boot sector; nothing is cached between calls.
    return layoutOf(image).firstDataSector;
}

uint64_t fatImageClusterCount(const std::string& image)
{
    return layoutOf(image).clusterCount;
}

uint32_t fatImageClusterBytes(const std::string& image)
{
    return layoutOf(image).clusterSize;
}
