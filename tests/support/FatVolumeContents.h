// FatVolumeContents.h -- what the FAT stream tests put on a mkfs.fat image
// with mtools, and how they read it back: the files with their digests,
// the FAT entries, bad clusters marked in every FAT.
#ifndef TARVELKIT_TESTS_SUPPORT_FAT_VOLUME_CONTENTS_H
#define TARVELKIT_TESTS_SUPPORT_FAT_VOLUME_CONTENTS_H

#include <cstdint>
#include <string>
#include <vector>

// The swap and hibernation files fillFatVolume writes, as mtools paths.
extern const char* const kFatSwapFiles[4];

// Small files, a fragmented one (a hole left by a removed file, then the
// rest after the next file), a subdirectory with a long name, and
// pagefile.sys and hiberfil.sys both in the root and in "/SUB". With
// atEnd, a file whose last cluster is the volume's last one. scratch is a
// directory for the host copies.
bool fillFatVolume(const std::string& image, const std::string& scratch, bool atEnd);

// "path sha256" lines, sorted, of every file mcopy -s reads out of the
// image; empty when the copy fails.
std::string fatFileDigests(const std::string& image, const std::string& scratch);

// The bytes of a file as mtype reads them.
std::string fatFileContent(const std::string& image, const std::string& name);

// Entry n of the first FAT, read from the image's bytes.
uint32_t fatEntry(const std::string& image, uint32_t n);
// Every entry of the first FAT (clusters 0 to the last), read at once.
std::vector<uint32_t> fatEntries(const std::string& image);
// Gives clusters the bad-cluster value in every FAT.
void markBadClusters(const std::string& image, const std::vector<uint32_t>& clusters);
// The first data sector and the cluster count of the image's boot sector.
uint64_t fatImageFirstDataSector(const std::string& image);
uint64_t fatImageClusterCount(const std::string& image);
uint32_t fatImageClusterBytes(const std::string& image);

#endif
