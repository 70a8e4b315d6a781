// AutomaticFileName.cpp -- numbered extensions of the files of a set.
#include "program/backupset/AutomaticFileName.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FormatString.h"
#include "foundation/UserMessages.h"
#include "program/base/ProgramMessages.h"

static bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The extension of name: what follows the last '.', unless a '/' follows
// that dot (then the dot belongs to a directory). Null when none.
static const char* findExtension(const char* name)
{
    const char* dot = strrchr(name, '.');
    if (dot == nullptr || strchr(dot, '/') != nullptr)
        return nullptr;
    return dot + 1;
}

// The file number that a three-character extension carries: all three
// digits, or two digits after a character that is not one. Both tests
// read it the same way, so that a first name accepted for automatic
// naming never makes the name of a later file refused.
static bool extensionNumber(const char* extension, size_t length, unsigned long* number)
{
    if (length != 3 || !isDigit(extension[1]) || !isDigit(extension[2]))
        return false;
    unsigned long value = (unsigned long)((extension[1] - '0') * 10 + (extension[2] - '0'));
    if (isDigit(extension[0]))
        value += (unsigned long)(extension[0] - '0') * 100;
    *number = value;
    return true;
}

bool hasNumberedExtension(const char* name, bool nonZero)
{
    const char* extension = findExtension(name);
    if (extension == nullptr)
        return false;
    unsigned long number;
    if (!extensionNumber(extension, strlen(extension), &number))
        return false;
    return !nonZero || number != 0;
}

// Replaces *name by base, a dot and extension.
static void replaceName(char** name, size_t baseLength, const char* extension)
{
    char* result = formatAllocated("%.*s.%s", (int)baseLength, *name, extension);
    free(*name);
    *name = result;
}

bool automaticFileName(uint32_t number, bool showErrors, char** name)
{
    const char* extension = findExtension(*name);
    size_t baseLength = extension != nullptr ? (size_t)(extension - 1 - *name) : strlen(*name);
    size_t extensionLength = extension != nullptr ? strlen(extension) : 0;
    if (extensionLength > 3)
        extensionLength = 3;

    char* refusal = nullptr;
    unsigned long present;
    if (number >= kMaximumAutomaticFiles)
        refusal = formatAllocated("%s", messageText(msgNamingTooManyFiles));
    else if (extensionNumber(extension, extensionLength, &present) && present >= number)
        refusal = formatAllocated(messageText(msgNamingExtensionNumber), formatWord(present), (unsigned)number);
    if (refusal != nullptr) {
        replaceName(name, baseLength, "*");
        if (showErrors)
            showError(refusal);
        free(refusal);
        return false;
    }

    char numbered[4];
    if (number < 100) {
        char first = extensionLength > 0 ? extension[0] : '0';
        numbered[0] = first;
        numbered[1] = (char)('0' + number / 10);
        numbered[2] = (char)('0' + number % 10);
    } else {
        numbered[0] = (char)('0' + number / 100);
        numbered[1] = (char)('0' + number / 10 % 10);
        numbered[2] = (char)('0' + number % 10);
    }
    numbered[3] = '\0';
    replaceName(name, baseLength, numbered);
    return true;
}

bool refusesFirstAutomaticName(const char* name)
{
    if (hasNumberedExtension(name, true))
        return true;
    // An extension that starts with a digit ("disk.7z") gives "disk.701"
    // to the second file, which then reads as file 701: try the next two.
    char* next = duplicateString(name);
    bool usable = automaticFileName(1, false, &next) && automaticFileName(2, false, &next);
    free(next);
    return !usable;
}
