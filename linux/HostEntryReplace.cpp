// HostEntryReplace.cpp -- links and nodes made aside, then renamed over.
#include "linux/HostEntryReplace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Allocation.h"
#include "foundation/FormatString.h"

// Attempts at finding a free temporary name before giving up with EEXIST.
static const unsigned kAttempts = 100;

// Returns an owned name beside path: its directory part and a short hidden
// name, so that even a path whose last name is 255 bytes long gets one.
static char* temporaryNameBeside(const char* path, unsigned attempt)
{
    const char* slash = strrchr(path, '/');
    size_t directoryLength = slash != nullptr ? (size_t)(slash - path) + 1 : 0;
    char tail[48];
    size_t tailLength = formatString(tail, sizeof(tail), ".tkt%lx-%u", formatWord((uint64_t)getpid()),
                                     attempt);
    char* name = (char*)allocMemory(directoryLength + tailLength + 1);
    memcpy(name, path, directoryLength);
    memcpy(name + directoryLength, tail, tailLength + 1);
    return name;
}

// make(temporary, ...) creates the entry, failing with EEXIST when the
// name is taken; the entry is then renamed over path.
template <class Make>
static bool replaceEntry(const char* path, Make make)
{
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        char* temporary = temporaryNameBeside(path, attempt);
        errno = 0;
        if (!make(temporary)) {
            int cause = errno;
            free(temporary);
            if (cause == EEXIST)
                continue;
            errno = cause;
            return false;
        }
        if (rename(temporary, path) != 0) {
            int cause = errno;
            unlink(temporary);
            free(temporary);
            errno = cause;
            return false;
        }
        free(temporary);
        errno = 0;
        return true;
    }
    errno = EEXIST;
    return false;
}

bool replaceWithSymLink(const char* path, const char* target)
{
    return replaceEntry(path, [target](const char* temporary) {
        return symlink(target, temporary) == 0;
    });
}

bool replaceWithNode(const char* path, mode_t mode, dev_t device)
{
    return replaceEntry(path, [mode, device](const char* temporary) {
        return mknod(temporary, mode, device) == 0;
    });
}
