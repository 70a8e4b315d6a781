// WholeFile.cpp -- whole reads of small host files.
#include "linux/WholeFile.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "linux/DeviceIO.h"

static const off_t kLargestFile = 0x7fffffbd;

char* readWholeFile(const char* path, size_t* size)
{
    if (path == nullptr)
        return nullptr;
    int descriptor = open(path, O_RDONLY);
    if (descriptor < 0)
        return nullptr;
    // Sized on the open descriptor, so the size is the target's even when
    // the path is a link, and the file cannot change under the name between
    // sizing and reading.
    struct stat status;
    char* buffer = nullptr;
    if (fstat(descriptor, &status) == 0 && status.st_size >= 0 && status.st_size <= kLargestFile) {
        size_t length = (size_t)status.st_size;
        buffer = (char*)malloc(length + 1);
        if (buffer != nullptr) {
            buffer[length] = '\0';
            size_t count = 0;
            if (readAll(descriptor, length, buffer, &count) && count == length) {
                if (size != nullptr)
                    *size = length;
            } else {
                free(buffer);
                buffer = nullptr;
            }
        }
    }
    close(descriptor);
    return buffer;
}
