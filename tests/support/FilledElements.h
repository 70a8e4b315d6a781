// FilledElements.h -- the filesystem images that the interrupted restores
// and crash points start from: made by mkfs tools, a dozen files copied in
// by the filesystems' own tools, each judged by its own checker.
#ifndef TARVELKIT_TESTS_SUPPORT_FILLED_ELEMENTS_H
#define TARVELKIT_TESTS_SUPPORT_FILLED_ELEMENTS_H

#include <cstdint>
#include <string>

// An element kind: how its image is made and which checker judges it.
struct ElementKind
{
    const char* name;        // fat16, fat32, ntfs or ext4
    int filesystemType;      // header filesystem type of its used-block stream
    uint64_t sizeKiB;
    const char* fsck;        // command before the image path; refusal is a non-zero status
};

// Every tool that makes and judges the kinds is there.
bool filledElementToolsPresent();

// Makes image of kind with a dozen files of 3 to 200 KiB; tree is a
// directory it may empty and fill with the files.
bool makeFilledElement(const ElementKind& kind, const std::string& tree, const std::string& image);

#endif
