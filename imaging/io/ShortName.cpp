// ShortName.cpp -- FAT 8.3 short names and reserved device names.
#include "imaging/io/ShortName.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "foundation/FormatString.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirEntry.h"
#include "imaging/io/IO_Driver.h"

namespace {

const char* const kReservedNames[] = {
    "CON", "PRN", "AUX", "CLOCK$", "NUL",
    "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
    "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

const unsigned long kLastNumber = 999999;

bool isAsciiLower(unsigned char c)
{
    return c >= 'a' && c <= 'z';
}

unsigned char asciiUpper(unsigned char c)
{
    return isAsciiLower(c) ? (unsigned char)(c - 'a' + 'A') : c;
}

// A byte as stored in a made short name.
char storedChar(unsigned char c)
{
    return isShortNameChar(c, true) ? (char)asciiUpper(c) : '_';
}

// Whether the directory holds an entry of that raw 8-bit name.
bool isTaken(IO_Dir* directory, const char* candidate)
{
    size_t size = escapedNameSize(strlen(candidate));
    char* escaped = (char*)allocMemory(size);
    escapeName(candidate, false, false, escaped, size);
    IO_DirEntry* entry = directory->findEntry(escaped);
    free(escaped);
    delete entry;
    return entry != nullptr;
}

void compose(char* shortName, const char* base, size_t baseLength, const char* tail,
             const char* extension)
{
    memcpy(shortName, base, baseLength);
    size_t at = baseLength;
    size_t tailLength = strlen(tail);
    memcpy(shortName + at, tail, tailLength);
    at += tailLength;
    size_t extensionLength = strlen(extension);
    memcpy(shortName + at, extension, extensionLength);
    at += extensionLength;
    shortName[at] = '\0';
}

}  // namespace

bool isShortNameChar(unsigned char c, bool allowLower)
{
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80)
        return true;
    if (isAsciiLower(c))
        return allowLower;
    return c != '\0' && strchr("$%'-_~!(){}^#&@`", c) != nullptr;
}

bool isLongNameChar(unsigned char c)
{
    return isShortNameChar(c, true) || (c != '\0' && strchr(" +,;=[].", c) != nullptr);
}

bool isReservedDeviceName(const char* name)
{
    if (name == nullptr)
        return false;
    for (const char* reserved : kReservedNames) {
        size_t n = strlen(reserved);
        if (strncasecmp(name, reserved, n) == 0 && (name[n] == '\0' || name[n] == '.'))
            return true;
    }
    return false;
}

bool isValidShortName(const char* name, bool allowLower)
{
    if (name == nullptr)
        return false;
    size_t length = strlen(name);
    if (length == 0 || length > 12)
        return false;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return true;
    const char* dot = nullptr;
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = (unsigned char)name[i];
        if (c == '.') {
            if (dot != nullptr || i == 0 || length - i - 1 > 3)
                return false;
            dot = name + i;
        } else if (dot == nullptr && i >= 8) {
            return false;
        } else if (!isShortNameChar(c, allowLower)) {
            return false;
        }
    }
    return true;
}

// The alias is built from the decoded name in two pieces kept apart, the
// base (8 at most) and the extension with its '.' (4 at most), so that a
// numeric tail "~N" always lands between them: when the tail grows, the
// base is cut to leave room for it within 8 characters.
bool makeShortName(const char* longName, char shortName[kShortNameSize], IO_Dir* directory)
{
    memset(shortName, 0, kShortNameSize);
    if (directory == nullptr)
        return false;

    const char* source = longName == nullptr ? "" : longName;
    size_t normalizedSize = normalizedNameSize(source);
    char* normalized = (char*)allocMemory(normalizedSize);
    if (!normalizeEscapedName(source, normalized, normalizedSize))
        strcpy(normalized, source);  // cannot happen with the size asked for
    char* decoded = (char*)allocMemory(strlen(normalized) + 1);
    bool lossless = unescapeName(normalized, decoded, nullptr);
    free(normalized);
    bool exact = lossless && isValidShortName(decoded, true);

    const unsigned char* at = (const unsigned char*)decoded;
    while (*at == '.' || *at == ' ')
        ++at;

    char base[9];
    size_t baseLength = 0;
    for (; *at != '\0' && *at != '.' && baseLength < 8; ++at)
        if (*at != ' ')
            base[baseLength++] = storedChar(*at);

    char extension[5] = "";
    const char* dot = strrchr((const char*)at, '.');
    if (dot != nullptr && dot[1] != '\0') {
        size_t extensionLength = 0;
        extension[extensionLength++] = '.';
        for (const char* p = dot + 1; *p != '\0' && extensionLength < 4; ++p)
            if (*p != ' ')
                extension[extensionLength++] = storedChar((unsigned char)*p);
        // Only spaces after the dot: no extension after all.
        extension[extensionLength == 1 ? 0 : extensionLength] = '\0';
    }
    free(decoded);

    // "." and ".." are valid short names yet leave nothing to store: an
    // empty alias is never a candidate.
    if (exact && baseLength > 0) {
        compose(shortName, base, baseLength, "", extension);
        if (!isTaken(directory, shortName)) {
            directory->driver->clearError();
            return true;
        }
    }

    size_t previousTailLength = 0;
    for (unsigned long number = 1; number <= kLastNumber; ++number) {
        char tail[16];
        size_t tailLength = formatString(tail, sizeof(tail), "~%lu", formatWord(number));
        if (tailLength != previousTailLength) {
            if (baseLength + tailLength > 8)
                baseLength = 8 - tailLength;
            previousTailLength = tailLength;
        }
        compose(shortName, base, baseLength, tail, extension);
        if (!isTaken(directory, shortName)) {
            directory->driver->clearError();
            return true;
        }
    }
    directory->driver->errorCode = EEXIST;
    return false;
}
