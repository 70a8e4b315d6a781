// NtfsImages.h -- NTFS image files made by mkntfs and filled and judged by
// the ntfs-3g tools (ntfscp, ntfscat, ntfsls, ntfsinfo, ntfsfix).
#ifndef TARVELKIT_TESTS_SUPPORT_NTFS_IMAGES_H
#define TARVELKIT_TESTS_SUPPORT_NTFS_IMAGES_H

#include <cstdint>
#include <string>
#include <vector>

// True when mkntfs and the ntfs-3g tools are installed.
bool haveNtfsTools();

// Formats a new sparse image of bytes with mkntfs -F -f -Q; the volume
// leaves the image's last sector for the boot-sector copy, as mkntfs does.
bool makeNtfsImage(const std::string& path, uint64_t bytes, unsigned sectorSize,
                   unsigned clusterSize, const char* label = "TestVol");

// Copies a host file into the image's root directory as name (ntfscp).
bool copyIntoNtfs(const std::string& image, const std::string& source, const std::string& name);

// The MFT record of a name in the root directory (ntfsls -i), or
// UINT64_MAX.
uint64_t ntfsRecordOf(const std::string& image, const std::string& name);

// What ntfscat prints for the arguments (for example "-i 4"); succeeded
// tells whether it exited with 0.
std::string ntfsCat(const std::string& image, const std::string& arguments,
                    bool* succeeded = nullptr);

// One part of what ntfsinfo prints: an attribute ("$FILE_NAME", ...) or,
// with kind "entry", an index entry; fields it does not show stay unset.
struct NtfsInfoSection
{
    std::string kind;
    std::string name;
    uint64_t dataSize = UINT64_MAX;        // "Data Size:" of names and entries
    uint64_t allocatedSize = UINT64_MAX;
    uint32_t attributes = 0;               // "File attributes:"
    std::string alteredTime;               // "File Altered Time:"
};

// ntfsinfo's view of path (-F), with the index entries too when verbose
// (-v -F of a directory).
std::vector<NtfsInfoSection> ntfsInfo(const std::string& image, const std::string& path,
                                      bool verbose);

// The names ntfsls -a lists in a directory, "." and ".." left out.
std::vector<std::string> ntfsList(const std::string& image, const std::string& directory);

// ntfsfix -n over the image, which also compares the boot sector with its
// copy: true when it exits with 0; its output in *output.
bool ntfsfixClean(const std::string& image, std::string* output = nullptr);

// The image's last 512-byte sector, where mkntfs keeps the boot-sector
// copy.
std::string ntfsLastSector(const std::string& image);

#endif
