// DiskImages.h -- sparse image files for tests, partitioned by Debian's
// own tools (sfdisk, sgdisk) and judged by them and by python3 oracles.
#ifndef TARVELKIT_TESTS_SUPPORT_DISK_IMAGES_H
#define TARVELKIT_TESTS_SUPPORT_DISK_IMAGES_H

#include <cstdint>
#include <string>

// Creates (or resets to zeros) a sparse file of sectors × 512 bytes with
// truncate; false when the filesystem refuses the size.
bool makeSparseImage(const std::string& path, uint64_t sectors);

// Runs a tool over an image; its standard output and error, and whether it
// exited with 0.
std::string runTool(const std::string& command, bool* succeeded = nullptr);

// The path of a system tool (sfdisk, sgdisk: /usr/sbin is often not in
// PATH), or "" when it is not installed.
std::string findTool(const char* name);

// Writes count bytes at offset of the file, all equal to value, or from
// a seeded pseudo-random sequence when random is set.
void fillBytes(const std::string& path, uint64_t offset, size_t count, int value,
               bool random = false, unsigned seed = 1);

// Reads count bytes at offset of the file.
std::string readBytes(const std::string& path, uint64_t offset, size_t count);

#endif
