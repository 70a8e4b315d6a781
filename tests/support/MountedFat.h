// MountedFat.h -- a FAT image file mounted with the program's own FAT
// driver, and the file operations the driver tests repeat.
#ifndef TARVELKIT_TESTS_SUPPORT_MOUNTED_FAT_H
#define TARVELKIT_TESTS_SUPPORT_MOUNTED_FAT_H

#include <string>
#include <vector>

class FAT_Driver;
class ImageFileSupport;

// Mounts the image with the driver of that width (12, 16 or 32); the
// driver and the support go when the object goes, unflushed unless the
// test flushed.
class MountedFat
{
public:
    MountedFat(const std::string& image, int bits, bool readOnly = false);
    ~MountedFat();
    MountedFat(const MountedFat&) = delete;
    MountedFat& operator=(const MountedFat&) = delete;

    // The driver, or null when the mount failed (error() tells why).
    FAT_Driver* get() const { return failed ? nullptr : driver; }
    int error() const { return code; }

    // The bytes of a file read through the driver; *ok false on failure.
    std::string read(const std::string& path, bool* ok = nullptr);
    // Creates or empties the file and writes bytes in one call.
    bool write(const std::string& path, const std::string& bytes);
    // The names of a directory, long names on, "." and ".." left out.
    std::vector<std::string> list(const std::string& path);

private:
    ImageFileSupport* support;
    FAT_Driver* driver;
    bool failed;
    int code;
};

#endif
