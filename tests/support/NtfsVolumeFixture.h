// NtfsVolumeFixture.h -- NTFS images mounted by the driver in tests: a
// scratch mkntfs volume, the packed image of compressed files, and the
// byte-level helpers that damage images and judge them.
#ifndef TARVELKIT_TESTS_SUPPORT_NTFS_VOLUME_FIXTURE_H
#define TARVELKIT_TESTS_SUPPORT_NTFS_VOLUME_FIXTURE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <gtest/gtest.h>

#include "support/TestPaths.h"

class ImageFileSupport;
class NTFS_Driver;

// A mounted image: the support and driver live until the object goes.
struct NtfsMount
{
    NtfsMount(const std::string& path, unsigned sectorSize, bool readOnly = false);
    ~NtfsMount();
    int code() const;

    ImageFileSupport* support = nullptr;
    NTFS_Driver* driver = nullptr;
    bool failed = true;
};

std::string fileBytes(const std::string& path);
void writeBytes(const std::string& path, uint64_t offset, const std::string& bytes);
std::string randomBytes(size_t n, unsigned seed);

// Where a system record (0-15, in the first run of $MFT) lies in the
// image, and the first attribute of type in it (0 when absent).
uint64_t recordOffset(const std::string& image, uint64_t record);
uint64_t attributeOffset(const std::string& image, uint64_t record, uint32_t type);

// Undoes the update sequence of every FILE or INDX record of a copy of
// $MFT's data or of an index allocation.
void undoFixups(unsigned char* data, size_t size, size_t recordSize);

// The volume after a change: ntfsresize finds the clusters accounted for,
// ntfsfix finds nothing to fix.
void expectConsistent(const std::string& image);

// Unpacks tests/filesystems/ntfs/data/<name>.xz into the directory as
// name; its path, or "" when xz failed.
std::string unpackNtfsImage(const ScratchDirectory& scratch, const std::string& name);

// Unpacks the image of compressed files into the directory; its path, or
// "" when xz failed.
std::string unpackCompressedImage(const ScratchDirectory& scratch);

// A fresh 16 MiB volume (512-byte sectors, 4 KiB clusters) per test;
// skipped without mkntfs and the ntfs-3g tools.
class NtfsVolume : public ::testing::Test
{
protected:
    void SetUp() override;
    ScratchDirectory scratch;
    std::string image;
};

// The image of compressed files, unpacked per test; skipped without the
// tools or xz.
class NtfsCompressedVolume : public ::testing::Test
{
protected:
    void SetUp() override;
    ScratchDirectory scratch;
    std::string image;
};

// The image of directories and links that ntfs-3g filled (see
// make_directories_image.sh beside it), unpacked per test; skipped without
// the tools or xz.
class NtfsDirectoriesVolume : public ::testing::Test
{
protected:
    void SetUp() override;
    ScratchDirectory scratch;
    std::string image;
};

#endif
