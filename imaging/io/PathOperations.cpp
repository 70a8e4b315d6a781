// PathOperations.cpp -- splitting paths, roots and the same-file test
// over the mount table, with the host's separator. The root part of a path
// is what path resolution counts as its offset: //N or N: for a mount, the
// first '/' of a Linux host path or a drive name, nothing for a relative
// path. The platform layer makes paths absolute.
#include "imaging/io/IO_Wrapper.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/NameCompare.h"
#include "host/PathSeparator.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IoCodes.h"

namespace {

char* copyPrefix(const char* text, size_t length)
{
    char* copy = (char*)allocMemory(length + 1);
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// The text after root in canonical: a root is always a prefix of its
// canonical path, but for the case of a drive letter, which the root
// gives in upper case.
const char* afterRoot(const char* canonical, const char* root)
{
    size_t length = strlen(root);
    for (size_t i = 0; i < length; ++i) {
        char a = canonical[i];
        char b = root[i];
        if (a != b && !(a >= 'a' && a <= 'z' && a - 'a' + 'A' == b))
            return canonical;
    }
    return canonical + length;
}

// The length of the run of separators at the start of text.
size_t separatorRun(const char* text)
{
    size_t length = 0;
    while (text[length] == kHostPathSeparator)
        ++length;
    return length;
}

}  // namespace

char* IO_Wrapper::splitPath(const char* path, char** name, bool* trailingSlash)
{
    if (name != nullptr)
        *name = nullptr;
    if (trailingSlash != nullptr)
        *trailingSlash = false;
    if (path == nullptr)
        return nullptr;

    uint64_t offset = 0;
    bool absolute = resolveMountedPath(path, nullptr, &offset);
    size_t root = (size_t)offset;
    char* work = duplicateString(path);
    size_t length = strlen(work);

    // Final separators go, but never the one right after the root: "/a/"
    // names a, "//0/" and "0:\" name the mount's top.
    if (trailingSlash != nullptr && length > root && work[length - 1] == kHostPathSeparator) {
        *trailingSlash = true;
        while (length > root && work[length - 1] == kHostPathSeparator) {
            if (length - 1 == root) {
                *trailingSlash = false;
                break;
            }
            work[--length] = '\0';
        }
    }

    size_t slash = length;
    for (size_t i = length; i > root; --i)
        if (work[i - 1] == kHostPathSeparator) {
            slash = i - 1;
            break;
        }

    char* directory;
    if (slash < length) {
        if (name != nullptr)
            *name = duplicateString(work + slash + 1);
        // The run of separators before the name goes, except one right
        // after the root, which is the top directory ("//0/", "C:\")
        // unless the root already ends with one ("/" of the Linux host).
        size_t start = slash;
        while (start > root && work[start - 1] == kHostPathSeparator)
            --start;
        size_t end = start;
        if (start == root && !(root > 0 && work[root - 1] == kHostPathSeparator))
            end = root + 1;
        directory = copyPrefix(work, end);
    } else if (absolute) {
        if (name != nullptr)
            *name = duplicateString(work + root);
        directory = copyPrefix(work, root);
    } else {
        if (name != nullptr)
            *name = duplicateString(work);
        directory = duplicateString(".");
    }
    free(work);
    return directory;
}

bool IO_Wrapper::isRootPath(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    char* canonical = nullptr;
    char* root = getRootOf(path, &canonical);
    const char* rest = root != nullptr ? afterRoot(canonical, root) : path;
    bool onlySeparators = rest[separatorRun(rest)] == '\0';
    free(root);
    free(canonical);
    return onlySeparators;
}

bool IO_Wrapper::isSamePath(const char* path1, const char* path2)
{
    if (path1 == nullptr || path2 == nullptr)
        return false;
    // One text is one path, whatever the table says.
    if (path1 == path2)
        return true;
    char* absolute1 = duplicateString(path1);
    char* absolute2 = duplicateString(path2);
    makeAbsolutePath(&absolute1);
    makeAbsolutePath(&absolute2);
    IO_Driver* driver1 = getDriverForPath(absolute1, nullptr);
    IO_Driver* driver2 = getDriverForPath(absolute2, nullptr);
    bool ignoreCase = (driver1 != nullptr && (driver1->getCapabilities() & kCapNoCase) != 0)
                      || (driver2 != nullptr && (driver2->getCapabilities() & kCapNoCase) != 0);

    bool same = compareNames(absolute1, absolute2, ignoreCase);
    if (!same && driver1 != nullptr && driver2 != nullptr
        && (driver1 == hostDriver) != (driver2 == hostDriver)) {
        // One road through the host, one through a mount: the same file
        // when the host path's device is the mounted support and the paths
        // agree below their roots.
        const char* hostPath = driver1 == hostDriver ? absolute1 : absolute2;
        IO_Driver* mounted = driver1 == hostDriver ? driver2 : driver1;
        char* device = deviceOfPath(hostPath);
        if (device != nullptr && supportHasName(mounted, device)) {
            char* canonical1 = nullptr;
            char* canonical2 = nullptr;
            char* root1 = getRootOf(absolute1, &canonical1);
            char* root2 = getRootOf(absolute2, &canonical2);
            if (root1 != nullptr && root2 != nullptr) {
                // A host root of "/" keeps no '/' of its own in the rest,
                // where "//N" does: compare the names below the roots.
                const char* rest1 = afterRoot(canonical1, root1);
                const char* rest2 = afterRoot(canonical2, root2);
                rest1 += separatorRun(rest1);
                rest2 += separatorRun(rest2);
                same = compareNames(rest1, rest2, ignoreCase);
            }
            free(root1);
            free(root2);
            free(canonical1);
            free(canonical2);
        }
        free(device);
    }
    free(absolute1);
    free(absolute2);
    return same;
}
