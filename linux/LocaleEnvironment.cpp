// LocaleEnvironment.cpp -- the locale environment variables, read the way
// the C library chooses among them.
#include "host/LocaleEnvironment.h"

#include <strings.h>
#include <cstdlib>
#include <cstring>

void readLocaleEnvironment(bool& french, bool& utf8)
{
    french = false;
    utf8 = false;
    static const char* const kNames[] = { "LC_ALL", "LC_CTYPE", "LANG" };
    const char* value = nullptr;
    for (const char* name : kNames) {
        value = getenv(name);
        if (value != nullptr)
            break;
    }
    if (value == nullptr)
        return;
    french = strncasecmp(value, "fr", 2) == 0;
    const char* dot = strchr(value, '.');
    utf8 = (dot != nullptr && strncasecmp(dot, ".UTF-8", 6) == 0)
        || strncasecmp(value, "UTF-8", 5) == 0;
}
