// BlkidCache.cpp -- finding and parsing the blkid cache.
#include "linux/BlkidCache.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Allocation.h"
#include "linux/HostTableFiles.h"
#include "linux/WholeFile.h"

static bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// The value of the last "CACHE_FILE=" line of a configuration text, blanks
// around it cut; null when there is none or the last one is empty.
static char* cacheFileOfConfig(const char* text)
{
    static const char kKey[] = "CACHE_FILE=";
    const char* value = nullptr;
    size_t valueLength = 0;
    for (const char* line = text; line != nullptr && *line != '\0';) {
        const char* end = strchr(line, '\n');
        if (end == nullptr)
            end = line + strlen(line);
        const char* p = line;
        while (p < end && isBlank(*p))
            ++p;
        if ((size_t)(end - p) >= sizeof(kKey) - 1 && strncmp(p, kKey, sizeof(kKey) - 1) == 0) {
            p += sizeof(kKey) - 1;
            while (p < end && isBlank(*p))
                ++p;
            const char* last = end;
            while (last > p && isBlank(last[-1]))
                --last;
            value = p;
            valueLength = (size_t)(last - p);
        }
        line = *end == '\0' ? end : end + 1;
    }
    if (value == nullptr || valueLength == 0)
        return nullptr;
    char* name = (char*)allocMemory(valueLength + 1);
    memcpy(name, value, valueLength);
    name[valueLength] = '\0';
    return name;
}

char* blkidCacheFileName()
{
    const char* named = getenv("BLKID_FILE");
    if (named != nullptr && named[0] != '\0')
        return duplicateString(named);
    const char* config = getenv("BLKID_CONF");
    if (config == nullptr)
        config = hostTableFiles().blkidConfig;
    char* text = readWholeFile(config, nullptr);
    char* name = cacheFileOfConfig(text);
    free(text);
    if (name != nullptr)
        return name;
    const char* const* caches = hostTableFiles().blkidCaches;
    return duplicateString(access(caches[0], R_OK) == 0 ? caches[0] : caches[1]);
}

BlkidCache::BlkidCache()
{
}

BlkidCache::~BlkidCache()
{
}

void BlkidCache::load()
{
    char* name = blkidCacheFileName();
    char* text = readWholeFile(name, nullptr);
    if (text != nullptr)
        parse(text);
    free(text);
    free(name);
}

// Reads an attribute value at *cursor: quoted, or up to the next blank or
// '>'; a backslash takes the next character as it is. Returns it owned
// and leaves *cursor after it.
static char* readValue(const char** cursor)
{
    const char* p = *cursor;
    bool quoted = *p == '"';
    if (quoted)
        ++p;
    char* value = (char*)allocMemory(strlen(p) + 1);
    size_t length = 0;
    while (*p != '\0') {
        if (quoted ? *p == '"' : (*p == ' ' || *p == '>'))
            break;
        if (*p == '\\' && p[1] != '\0')
            ++p;
        value[length++] = *p++;
    }
    if (quoted && *p == '"')
        ++p;
    value[length] = '\0';
    *cursor = p;
    return value;
}

// Strict number of a DEVNO value: hexadecimal after "0x" or "0X", else
// decimal; false when anything else is there or it overflows.
static bool parseDeviceNumber(const char* text, unsigned long long* number)
{
    unsigned base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    if (*text == '\0')
        return false;
    unsigned long long value = 0;
    for (; *text != '\0'; ++text) {
        unsigned digit;
        char c = *text;
        if (c >= '0' && c <= '9')
            digit = (unsigned)(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = (unsigned)(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = (unsigned)(c - 'A' + 10);
        else
            return false;
        if (value > (~0ULL - digit) / base)
            return false;
        value = value * base + digit;
    }
    *number = value;
    return true;
}

// An element is kept when it names its device number and the path really
// is that device: a stale cache must not point fstab at another disk.
static bool deviceNumberHolds(const char* path, const char* devno)
{
    unsigned long long number;
    if (!parseDeviceNumber(devno, &number))
        return false;
    struct stat status;
    if (lstat(path, &status) != 0)
        return false;
    return (unsigned long long)status.st_rdev == number;
}

void BlkidCache::parse(const char* source)
{
    static const char kOpen[] = "<device ";
    static const char kClose[] = "</device>";
    // Line ends and tabs are blanks here, so values and paths never span
    // lines.
    char* text = duplicateString(source);
    for (char* p = text; *p != '\0'; ++p)
        if (*p == '\t' || *p == '\n' || *p == '\r')
            *p = ' ';

    const char* cursor = text;
    while (const char* start = strstr(cursor, kOpen)) {
        const char* p = start + sizeof(kOpen) - 1;
        char* devno = nullptr;
        char* label = nullptr;
        char* uuid = nullptr;
        bool closed = false;
        while (*p != '\0') {
            while (*p == ' ')
                ++p;
            if (*p == '>') {
                ++p;
                closed = true;
                break;
            }
            const char* name = p;
            while (*p != '\0' && *p != '=' && *p != ' ' && *p != '>')
                ++p;
            size_t nameLength = (size_t)(p - name);
            if (*p != '=')
                continue;             // a bare word: no value to read
            ++p;
            char* value = readValue(&p);
            char** slot = nullptr;
            if (nameLength == 5 && strncasecmp(name, "DEVNO", 5) == 0)
                slot = &devno;
            else if (nameLength == 4 && strncasecmp(name, "UUID", 4) == 0)
                slot = &uuid;
            else if (nameLength == 5 && strncasecmp(name, "LABEL", 5) == 0)
                slot = &label;
            if (slot != nullptr) {
                free(*slot);
                *slot = value;
            } else {
                free(value);
            }
        }
        const char* end = closed ? strstr(p, kClose) : nullptr;
        if (end != nullptr) {
            while (*p == ' ')
                ++p;
            const char* last = end;
            while (last > p && last[-1] == ' ')
                --last;
            size_t length = (size_t)(last - p);
            char* device = (char*)allocMemory(length + 1);
            memcpy(device, p, length);
            device[length] = '\0';
            if (devno == nullptr || deviceNumberHolds(device, devno))
                addElement(device, label, uuid);
            free(device);
        }
        free(devno);
        free(label);
        free(uuid);
        if (end == nullptr)
            break;                    // cut short: nothing further is whole
        cursor = end + sizeof(kClose) - 1;
    }
    free(text);
}

void BlkidCache::addElement(const char* device, const char* label, const char* uuid)
{
    size_t index = devices.getSize();
    bool clash = false;
    size_t other = labels.find(label, 0);
    if (other < index) {
        ambiguous[other] = true;
        clash = true;
    }
    other = uuids.find(uuid, 0);
    if (other < index) {
        ambiguous[other] = true;
        clash = true;
    }
    devices.add(device);
    labels.add(label);
    uuids.add(uuid);
    ambiguous.add(clash);
}
