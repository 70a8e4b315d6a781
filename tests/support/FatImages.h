// FatImages.h -- FAT images made by mkfs.fat, filled and read with mtools
// and judged by fsck.fat, for the FAT driver's tests.
#ifndef TARVELKIT_TESTS_SUPPORT_FAT_IMAGES_H
#define TARVELKIT_TESTS_SUPPORT_FAT_IMAGES_H

#include <cstdint>
#include <string>

#include "filesystems/fat/FatBootSector.h"

// True when mkfs.fat, fsck.fat and mtools are all installed.
bool haveFatTools();

// Makes path with "mkfs.fat -F bits --invariant -C" of sizeKiB, adding
// options (e.g. "-s 1"); false when the tool fails.
bool makeFatImage(const std::string& path, int bits, uint64_t sizeKiB,
                  const std::string& options = "");

// Runs one mtools command ("mcopy", "mdir", ...) with arguments on the
// image ("-i image" is added); its output and error, and whether it
// exited with 0.
std::string mtoolsRun(const std::string& tool, const std::string& image,
                      const std::string& arguments, bool* succeeded = nullptr);

// Writes a host file of size bytes from a seeded sequence and copies it
// onto the image as name (an mtools path such as "::/DIR/FILE.BIN").
bool putFatFile(const std::string& image, const std::string& scratchFile,
                const std::string& name, size_t size, unsigned seed);

// Writes content into the host file scratchFile and copies it onto the
// image as name.
bool putFatText(const std::string& image, const std::string& scratchFile, const std::string& name,
                const std::string& content);

// The bytes of a file of the image as mtype gives them.
std::string fatFileBytes(const std::string& image, const std::string& name);

// fsck.fat -n over the image: its exit status and output.
int fsckFat(const std::string& image, std::string* output = nullptr);

#endif
