// SystemVersions.cpp -- kernel and C library version check at start-up.
#include "host/SystemVersions.h"

#include <climits>
#include <cstring>
#include <gnu/libc-version.h>
#include <sys/utsname.h>

#include "foundation/Console.h"
#include "foundation/ExitFunctions.h"
#include "foundation/FatalStop.h"
#include "foundation/MessagePair.h"
#include "host/DeviceList.h"
#include "host/PowerControl.h"
#include "host/TerminalLocale.h"
#include "linux/LinuxMessages.h"

// Takes its answers from the running system: the release field of uname and the C library's own
// version string.
class HostVersionSource : public SystemVersionSource
{
public:
    bool kernelRelease(char* buffer, size_t size) override
    {
        struct utsname names;
        // A zero size is refused before size - 1 is computed, since that would wrap around.
        if (uname(&names) != 0 || size == 0)
            return false;
        // strncpy leaves no terminator when the release fills size - 1 bytes, so one is written by
        // hand. A cut-off release still parses, because only its leading numbers are read.
        strncpy(buffer, names.release, size - 1);
        buffer[size - 1] = '\0';
        return true;
    }

    const char* libraryVersion() override { return gnu_get_libc_version(); }
};

static HostVersionSource hostVersionSource;
static SystemVersionSource* versionSource = &hostVersionSource;

SystemVersionSource* setSystemVersionSource(SystemVersionSource* source)
{
    SystemVersionSource* previous = versionSource;
    // Passing null puts the running system back as the source.
    versionSource = source != nullptr ? source : &hostVersionSource;
    return previous;
}

// Reads one decimal number at *text and moves past it; false when no digit
// is there. A number too large for unsigned saturates.
static bool readNumber(const char** text, unsigned* value)
{
    const char* p = *text;
    if (*p < '0' || *p > '9')
        return false;
    unsigned number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        unsigned digit = (unsigned)(*p - '0');
        // number * 10 + digit would pass UINT_MAX exactly when number > (UINT_MAX - digit) / 10.
        // With number 429496729 and digit 6 that bound is 429496728, so the value sticks at
        // UINT_MAX and stays there for later digits.
        number = number > (UINT_MAX - digit) / 10 ? UINT_MAX : number * 10 + digit;
    }
    *value = number;
    *text = p;
    return true;
}

// Reads up to three dot-separated numbers and stops at the first text that does not fit; unread
// fields stay 0. "5.15.0-91" gives 5.15.0, "2.6" gives 2.6.0, and null or "" gives 0.0.0.
T_Version parseVersion(const char* text)
{
    T_Version version = { 0, 0, 0 };
    unsigned* fields[] = { &version.major, &version.minor, &version.patch };
    const char* p = text != nullptr ? text : "";
    for (size_t i = 0; i < 3; ++i) {
        if (i > 0) {
            // A dot counts only when a digit follows it, so "3." ends with minor 0.
            if (*p != '.' || p[1] < '0' || p[1] > '9')
                break;
            ++p;
        }
        if (!readNumber(&p, fields[i]))
            break;
    }
    return version;
}

bool isKernelVersionAccepted(const T_Version& v)
{
    // Only versions above 2.5.3 pass: 2.5.3 is refused, while 2.5.4, 2.6.0 and 3.0.0 are accepted.
    if (v.major != 2)
        return v.major > 2;
    return v.minor > 5 || (v.minor == 5 && v.patch > 3);
}

bool isLibraryVersionAccepted(const T_Version& v)
{
    // Only versions above 2.1 pass: 2.1.9 is refused and 2.2.0 is accepted.
    if (v.major != 2)
        return v.major > 2;
    return v.minor > 1;
}

// Runs at exit, and sets the terminal locale only when nothing set it during the run.
static void endOfRunCleanUp()
{
    clearDeviceList();
    if (isTerminalLocaleNeverSet())
        setTerminalLocale(isLanguageChosen(), languageIndex == 1, utf8Output);
}

void checkSystemVersions()
{
    clearRebootSignalFlag();
    clearDeviceList();

    char release[256];
    if (!versionSource->kernelRelease(release, sizeof(release))
        || !isKernelVersionAccepted(parseVersion(release)))
        fatalError(messageText(msgVersionKernelTooOld), 0, 1);

    const char* library = versionSource->libraryVersion();
    // A null or empty library string is refused before it is parsed.
    if (library == nullptr || library[0] == '\0' || !isLibraryVersionAccepted(parseVersion(library)))
        fatalError(messageText(msgVersionLibraryTooOld), 0, 1);

    // The clean-up is registered after both version checks.
    registerExitFunction(endOfRunCleanUp);
}
