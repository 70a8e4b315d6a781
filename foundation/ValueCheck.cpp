// ValueCheck.cpp -- checks of option values.
#include "foundation/ValueCheck.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FormatString.h"
#include "foundation/FoundationMessages.h"
#include "foundation/NumberText.h"
#include "foundation/TextScan.h"

// The message names the option as " name", or not at all.
static const char* optionBlank(const char* optionName)
{
    // Returns a blank only for a non-empty name, so the message leaves no stray space when there
    // is none.
    return optionName != nullptr && *optionName != '\0' ? " " : "";
}

static const char* optionText(const char* optionName)
{
    return optionName != nullptr ? optionName : "";
}

// Matches when the whole entry equals the value, or when the entry ends in the suffix and the
// value starts with the rest. With entry "goto " and value "goto\tend", the first four bytes
// match, and the tab stands in for the blank suffix.
static bool entryMatches(const char* entry, size_t length, const char* value, char suffix)
{
    size_t valueLength = strlen(value);
    if (length == valueLength && memcmp(entry, value, length) == 0)
        return true;
    // Checking that the value is at least as long as the entry keeps value[length - 1] inside the
    // value.
    if (suffix == '\0' || length == 0 || entry[length - 1] != suffix || valueLength < length)
        return false;
    char last = value[length - 1];
    return memcmp(entry, value, length - 1) == 0
           && (last == suffix || (suffix == ' ' && last == '\t'));
}

int checkValueInList(const char* list, const char* optionName, const char* value,
                     int defaultValue, char** message, char suffix, const bool* enabled)
{
    if (message != nullptr)
        *message = nullptr;
    // A null list is one empty entry, which matches only an empty value.
    if (list == nullptr)
        list = "";
    const char* wanted = value == nullptr ? "" : skipBlanks(value);
    const char* entry = list;
    // Entries are split at '|', and index counts them, so enabled needs one flag per entry.
    for (int index = 0; entry != nullptr; ++index) {
        size_t length = strcspn(entry, "|");
        if (entryMatches(entry, length, wanted, suffix)) {
            if (enabled == nullptr || enabled[index])
                return index;
            // A matching but disabled entry ends the search, so a later equal entry is never
            // tried.
            break;
        }
        // The last entry has no '|' after it, so entry becomes null and the loop ends.
        entry = entry[length] == '|' ? entry + length + 1 : nullptr;
    }
    if (message == nullptr)
        return defaultValue;

    // The allowed values, enabled ones only.
    char* allowed = (char*)allocMemory(strlen(list) + 1);
    size_t used = 0;
    entry = list;
    for (int index = 0; entry != nullptr; ++index) {
        size_t length = strcspn(entry, "|");
        if (enabled == nullptr || enabled[index]) {
            if (used > 0)
                allowed[used++] = '|';
            memcpy(allowed + used, entry, length);
            used += length;
        }
        entry = entry[length] == '|' ? entry + length + 1 : nullptr;
    }
    allowed[used] = '\0';
    *message = formatAllocated(messageText(msgValueNotInList), value == nullptr ? "" : value,
                               optionBlank(optionName), optionText(optionName), allowed);
    free(allowed);
    return defaultValue;
}

unsigned long checkValueRange(unsigned long minimum, unsigned long maximum,
                              const char* optionName, const char* valueText, char** message)
{
    if (message != nullptr)
        *message = nullptr;
    if (valueText == nullptr)
        return minimum;
    bool error;
    // A parse error and an out-of-range value both give the minimum. For example, with 1 to 10 and
    // "12", the result is 1 with a message naming the range.
    uint64_t value = parseUnsigned(skipBlanks(valueText), &error);
    if (!error && value >= minimum && value <= maximum)
        return (unsigned long)value;
    if (message != nullptr)
        *message = formatAllocated(messageText(msgValueOutOfRange), valueText,
                                   optionBlank(optionName), optionText(optionName), formatWord(minimum),
                                   formatWord(maximum));
    return minimum;
}
