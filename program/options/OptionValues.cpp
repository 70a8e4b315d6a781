// OptionValues.cpp -- the value parsers shared by the options file and the
// command line: lists, ranges, sizes, time offsets, block devices and the
// "given only once" rule.
#include "program/options/OptionsFull.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FoundationMessages.h"
#include "foundation/NumberText.h"
#include "foundation/TextScan.h"
#include "foundation/ValueCheck.h"
#include "host/BlockDevicePath.h"
#include "host/HostFamily.h"
#include "program/base/ProgramMessages.h"

int OptionsFull::checkList(const char* list, const char* name, const char* value, char** error,
                           char suffix, const bool* enabled)
{
    // Returns the index of value in the '|'-separated list, or a negative number when it is not
    // there, as findFilesystemName and parseSize read it.
    return checkValueInList(list, name, value, -1, error, suffix, enabled);
}

unsigned long OptionsFull::checkRange(unsigned long minimum, unsigned long maximum,
                                      const char* name, const char* value, char** error)
{
    return checkValueRange(minimum, maximum, name, value, error);
}

long OptionsFull::checkSignedRange(long minimum, long maximum, const char* name,
                                   const char* value, char** error)
{
    *error = nullptr;
    bool failed;
    int64_t number = parseSigned(skipBlanks(value), &failed);
    // On a parse failure or an out-of-range number, *error gets an allocated message and minimum
    // is returned, so callers must test *error and not the result.
    if (!failed && number >= minimum && number <= maximum)
        return (long)number;
    *error = formatAllocated(messageText(msgOptionSignedRange), value, name, (int)minimum,
                             (int)maximum);
    return minimum;
}

uint32_t OptionsFull::parseSize(const char* key, const char* value, char** error)
{
    *error = nullptr;
    // The unit starts at the first character that is neither a digit nor a blank: "700 MB" gives
    // the unit "MB" and the number text "700 ".
    const char* unit = value + strspn(value, "0123456789 \t");
    bool kib = false;
    if (*unit != '\0') {
        int index = checkList("kb|ko|kB|Kb|Ko|KB|Mb|Mo|MB", key, unit, error, 0, nullptr);
        if (index < 0)
            return 0;
        // The first six spellings mean KiB and the last three MiB. With no unit at all the count
        // is taken in MiB.
        kib = index < 6;
    }
    // The number: the text before the unit, its trailing blanks cut.
    size_t length = (size_t)(unit - value);
    char* number = (char*)allocMemory(length + 1);
    memcpy(number, value, length);
    number[length] = '\0';
    trimTrailingBlanks(number);
    // The limits keep the product within uint32_t: 2047 MiB and 9999 KiB both fit.
    unsigned long count = checkRange(1, kib ? 9999 : 2047, key, number, error);
    free(number);
    if (*error != nullptr)
        return 0;
    return (uint32_t)count * (kib ? 1024u : 1024u * 1024u);
}

int32_t OptionsFull::parseTimeOffset(const char* key, const char* value, char** error)
{
    *error = nullptr;
    const char* start = skipBlanks(value);
    const char* h = strchr(start, 'h');
    if (h == nullptr)
        h = strchr(start, 'H');
    long hours;
    long minutes = 0;
    if (h != nullptr && h[1] != '\0') {
        size_t length = (size_t)(h - start);
        char* hoursText = (char*)allocMemory(length + 1);
        memcpy(hoursText, start, length);
        hoursText[length] = '\0';
        // A text such as "-1h30" splits into "-1" for the hours and "30" for the minutes.
        hours = checkSignedRange(-12, 12, key, hoursText, error);
        free(hoursText);
        if (*error == nullptr)
            minutes = checkSignedRange(0, 59, key, h + 1, error);
    } else {
        hours = checkSignedRange(-12, 12, key, start, error);
    }
    if (*error != nullptr)
        return 0;
    // "-0h30" is half an hour west: the sign belongs to the whole offset.
    if (*start == '-')
        minutes = -minutes;
    // "-1h30" gives -3600 - 1800 = -5400 seconds. "-0h30" gives -1800, because the sign comes from
    // the first character and not from hours.
    return (int32_t)(hours * 3600 + minutes * 60);
}

char* OptionsFull::checkDeviceValue(const char* key, const char* value, bool stop, char** error)
{
    *error = nullptr;
    char* path = canonicalBlockDevicePath(skipBlanks(value));
    if (path != nullptr) {
        // Owned through the program's allocator like every other text.
        char* copy = duplicateString(path);
        free(path);
        return copy;
    }
    free(path);
    // Windows names the 32 drive slots, 'A' to the grave accent.
    static const char kDriveSlots[] = "A..`";
    // Without stop, a failed device returns null with *error left null, so the caller tells a
    // quiet miss from a stop by *error.
    if (stop)
        *error = formatAllocated(messageText(msgValueNotInList), value, " ", key,
                                 hostFamily() == kHostFamilyWindows ? kDriveSlots
                                                                    : messageText(msgOptionBlockDeviceHint));
    return nullptr;
}

void OptionsFull::markGiven(bool* flag, const char* label, char** error)
{
    // A second mark keeps the flag set and reports only when no error is pending yet, so the first
    // message is the one kept.
    if (*flag) {
        if (*error == nullptr)
            *error = formatAllocated(messageText(msgOptionGivenTwice), label);
        return;
    }
    *flag = true;
}
