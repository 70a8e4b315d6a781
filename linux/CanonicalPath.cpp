// CanonicalPath.cpp -- canonical host paths.
#include "linux/CanonicalPath.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"

// For example, "/dev/sda//" becomes "/dev/sda" and "//" becomes "/"; a null text comes back null.
char* cutTrailingSlashes(char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t length = strlen(text);
    while (length > 1 && text[length - 1] == '/')
        text[--length] = '\0';
    return text;
}

char* canonicalizePath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    // Returns an allocated absolute path with links resolved, or null when any component is
    // missing.
    char* resolved = canonicalize_file_name(path);
    if (resolved != nullptr)
        return resolved;

    // The last component may not exist yet (a file about to be created):
    // resolve the parent and append the component as given.
    char* work = duplicateString(path);
    size_t length = strlen(work);
    bool trailing = false;
    // Trailing slashes are cut and remembered, so "/tmp/new/" becomes "/tmp/new" with trailing
    // true.
    while (length > 0 && work[length - 1] == '/') {
        work[--length] = '\0';
        trailing = true;
    }
    char* slash = strrchr(work, '/');
    // A path with no slash, such as "foo", has no parent to resolve and is returned as a copy.
    if (slash == nullptr) {
        free(work);
        return duplicateString(path);
    }
    char* component = duplicateString(slash + 1);
    // For "/new" the slash is the first character, so the parent must stay "/" rather than become
    // empty.
    if (slash == work)
        slash[1] = '\0';              // the parent is the root
    else
        slash[0] = '\0';
    char* parent = canonicalize_file_name(work);
    free(work);
    if (parent == nullptr) {
        free(component);
        return duplicateString(path);
    }
    const char* name = component;
    while (*name == '/')
        ++name;
    size_t parentLength = strlen(parent);
    // Only a root parent ends in '/', so "/" and "new" give "/new" rather than "//new".
    bool parentSlash = parentLength > 0 && parent[parentLength - 1] == '/';
    // The size covers the parent, a joining slash, the name, a trailing slash and the terminator;
    // "/tmp", "new" and trailing give 4 + 1 + 3 + 1 + 1 = 10 for "/tmp/new/".
    size_t size = parentLength + 1 + strlen(name) + 1 + 1;
    char* result = (char*)allocMemory(size);
    strcpy(result, parent);
    if (!parentSlash)
        strcat(result, "/");
    strcat(result, name);
    if (trailing)
        strcat(result, "/");
    free(parent);
    free(component);
    return result;
}
