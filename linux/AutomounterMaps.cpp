// AutomounterMaps.cpp -- reading the automounter's master and file maps.
#include "linux/AutomounterMaps.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Allocation.h"
#include "linux/CanonicalPath.h"
#include "linux/HostTableFiles.h"
#include "linux/WholeFile.h"

// Splits a line in place into blank-separated tokens; returns their count.
// tokens has room for strlen(line) / 2 + 1 entries, as many as can fit.
static size_t splitTokens(char* line, char** tokens)
{
    size_t count = 0;
    char* p = line;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r')
            ++p;
        if (*p == '\0')
            break;
        tokens[count++] = p;
        while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\r')
            ++p;
        if (*p != '\0')
            *p++ = '\0';
    }
    return count;
}

// A master-map line: mount point and map. File maps are read afterwards.
static void readMasterLine(char** tokens, size_t count, StringArray& maps)
{
    if (count < 2 || tokens[0][0] == '+')
        return;
    const char* map = tokens[1];
    const char* path = nullptr;
    if (strncmp(map, "file:/", 6) == 0 || strncmp(map, "file,sun:/", 10) == 0) {
        path = strchr(map, ':') + 1;
    } else if (map[0] == '/') {
        // An executable map is a program whose output we do not run for.
        struct stat status;
        if (stat(map, &status) == 0 && (status.st_mode & S_IXUSR) == 0)
            path = map;
    }
    if (path != nullptr && maps.find(path, 0) == maps.getSize())
        maps.add(path);
}

// A device location is ':' and a host path: one '/' first, no '&' or '$'
// (key or variable substitution), so it names one fixed device.
static void addLocation(const char* location, StringArray& list)
{
    if (location[0] != ':' || location[1] != '/' || location[2] == '/')
        return;
    if (strpbrk(location, "&$") != nullptr)
        return;
    char* device = canonicalize_file_name(location + 1);
    if (device == nullptr)
        return;
    cutTrailingSlashes(device);
    if (list.find(device, 0) == list.getSize())
        list.add(device);
    free(device);
}

// A map line: key, optional options, then one location, or groups of
// (path, optional options, location) for a multi-mount entry.
static void readMapLine(char** tokens, size_t count, StringArray& list)
{
    size_t i = 1;
    if (i < count && tokens[i][0] == '-')
        ++i;
    if (i >= count)
        return;
    if (tokens[i][0] != '/') {
        addLocation(tokens[i], list);
        return;
    }
    while (i < count) {
        ++i;                          // the path of the group
        if (i < count && tokens[i][0] == '-')
            ++i;
        if (i < count)
            addLocation(tokens[i++], list);
    }
}

// Joins each line that ends with a backslash to the next, in place.
static void joinContinuedLines(char* text)
{
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        if (in[0] == '\\' && in[1] == '\n') {
            ++in;
            continue;
        }
        *out++ = *in;
    }
    *out = '\0';
}

static const char* masterMap()
{
    for (const char* path : hostTableFiles().autoMasters)
        if (path != nullptr && access(path, R_OK) == 0)
            return path;
    return nullptr;
}

void addAutomounterDevices(StringArray& list)
{
    const char* master = masterMap();
    if (master == nullptr)
        return;
    StringArray maps;
    maps.add(master);
    // The master is maps[0]; the file maps it names are appended while it
    // is read and handled in turn.
    for (size_t index = 0; index < maps.getSize(); ++index) {
        char* text = readWholeFile(maps[index], nullptr);
        if (text == nullptr)
            continue;
        if (index > 0)
            joinContinuedLines(text);
        char* line = text;
        while (line != nullptr) {
            char* end = strchr(line, '\n');
            if (end != nullptr)
                *end = '\0';
            char** tokens = (char**)allocMemory((strlen(line) / 2 + 1) * sizeof(char*));
            size_t count = splitTokens(line, tokens);
            if (count > 0 && tokens[0][0] != '#') {
                if (index == 0)
                    readMasterLine(tokens, count, maps);
                else
                    readMapLine(tokens, count, list);
            }
            free(tokens);
            line = end != nullptr ? end + 1 : nullptr;
        }
        free(text);
    }
}
