// ErrorMessage.cpp -- error texts and error messages of the interface.
#include "imaging/io/ErrorMessage.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "host/SystemErrorText.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/IoMessages.h"

namespace {

struct T_ErrorText
{
    // Either a C library errno value or one of the program's own kIo codes. The table is searched
    // in order, so the first entry for a code wins.
    int code;
    IoMessage text;
};

// ENOTBLK and ETXTBSY are left to the C library on purpose.
const T_ErrorText kTexts[] = {
    { 0, msgIoNoError },
    { EPERM, msgIoOperationNotPermitted },
    { ENOENT, msgIoNoSuchFile },
    { ESRCH, msgIoNoSuchProcess },
    { EINTR, msgIoInterrupted },
    { EIO, msgIoInputOutput },
    { ENXIO, msgIoNoSuchDeviceOrAddress },
    { E2BIG, msgIoArgumentListTooLong },
    { ENOEXEC, msgIoCannotExecute },
    { EBADF, msgIoBadDescriptor },
    { ECHILD, msgIoNoChild },
    { EAGAIN, msgIoTryAgain },
    { ENOMEM, msgIoNoMemory },
    { EACCES, msgIoPermissionDenied },
    { EFAULT, msgIoBadAddress },
    { EBUSY, msgIoBusy },
    { EEXIST, msgIoFileExists },
    { EXDEV, msgIoImproperLink },
    { ENODEV, msgIoNoSuchDevice },
    { ENOTDIR, msgIoNotDirectory },
    { EISDIR, msgIoIsDirectory },
    { EINVAL, msgIoInvalidArgument },
    { ENFILE, msgIoTooManyFilesInSystem },
    { EMFILE, msgIoTooManyFiles },
    { ENOTTY, msgIoBadControl },
    { EFBIG, msgIoFileTooLarge },
    { ENOSPC, msgIoNoSpace },
    { ESPIPE, msgIoInvalidSeek },
    { EROFS, msgIoReadOnlyFilesystem },
    { EMLINK, msgIoTooManyLinks },
    { EPIPE, msgIoBrokenPipe },
    { EDOM, msgIoDomain },
    { ERANGE, msgIoRange },
    { EDEADLK, msgIoDeadlock },
    { ENAMETOOLONG, msgIoNameTooLong },
    { ENOLCK, msgIoNoLocks },
    { ENOSYS, msgIoNotImplemented },
    { ENOTEMPTY, msgIoDirectoryNotEmpty },
    { kIoInvalidOpenMode, msgIoInvalidOpenMode },
    { kIoSeekAfterEnd, msgIoSeekAfterEnd },
    { kIoReadAfterEnd, msgIoReadAfterEnd },
    { kIoWriteAfterEnd, msgIoWriteAfterEnd },
    { kIoModifyAfterEnd, msgIoModifyAfterEnd },
    { kIoNotSameType, msgIoNotSameType },
    { kIoTypeNotSupported, msgIoTypeNotSupported },
    { kIoNoSuchStream, msgIoNoSuchStream },
    { kIoInvalidName, msgIoInvalidName },
    { kIoNoShortName, msgIoNoShortName },
    { kIoUnicodeName, msgIoUnicodeName },
    { kIoInvalidNameLength, msgIoInvalidNameLength },
    { kIoAlreadyOpen, msgIoAlreadyOpen },
    { kIoUnknownError, msgIoUnknownErrorCode },
};

// Fills the format's "%s" slots with the texts in turn (a missing text
// leaves its slot empty) and turns "%%" into "%". Nothing else of the
// format is interpreted and no argument list is read: formats reaching here
// may already hold a path that came from the user or a disk.
char* fillSlots(const char* format, const char* const* texts, size_t count)
{
    // A null format is treated as empty, so the answer is always an allocated string.
    if (format == nullptr)
        format = "";
    // The length is an upper bound: each "%s" of two bytes is replaced by its text, and "%%"
    // shrinks to one byte. For "%s: %s" with "a" and "bc", 7 + 1 + 2 = 10 bytes are allocated for
    // the 6 bytes of "a: bc".
    size_t length = strlen(format) + 1;
    for (size_t i = 0; i < count; ++i)
        if (texts[i] != nullptr)
            length += strlen(texts[i]);
    char* result = (char*)allocMemory(length);
    char* out = result;
    size_t used = 0;
    for (const char* at = format; *at != '\0'; ++at) {
        if (at[0] == '%' && at[1] == '%') {
            *out++ = '%';
            ++at;
        } else if (at[0] == '%' && at[1] == 's' && used < count) {
            const char* text = texts[used++];
            if (text != nullptr) {
                size_t n = strlen(text);
                memcpy(out, text, n);
                out += n;
            }
            ++at;
        } else {
            *out++ = *at;
        }
    }
    *out = '\0';
    return result;
}

// The width left for the name: the fixed text between the first "%s" and
// the nearer of the next "%s" and the next new line shares the line with it.
size_t nameWidth(const char* format, size_t width)
{
    // For example, with "Cannot open %s on\n%s" and width 40, the text after the first slot is "
    // on" before the new line, so 3 columns are taken and 37 are left. A width no larger than the
    // fixed text is kept as it is.
    const char* slot = format == nullptr ? nullptr : strstr(format, "%s");
    if (slot != nullptr) {
        const char* after = slot + 2;
        const char* nextSlot = strstr(after, "%s");
        const char* newLine = strchr(after, '\n');
        const char* end = nextSlot;
        if (end == nullptr || (newLine != nullptr && newLine < end))
            end = newLine;
        if (end != nullptr) {
            size_t fixed = (size_t)(end - after);
            if (width > fixed)
                width -= fixed;
        }
    }
    // The floor of 3 leaves room for "..." and keeps w - 3 from wrapping in formatErrorMessage.
    return width < 3 ? 3 : width;
}

}  // namespace

const char* ioErrorText(int code)
{
    // The program's own table is tried first, then the system's text, then the unknown-code text.
    for (const T_ErrorText& entry : kTexts)
        if (entry.code == code)
            return messageText(entry.text);
    const char* text = systemErrorText(code);
    return text != nullptr ? text : messageText(msgIoUnknownErrorCode);
}

char* formatWithErrorText(const char* format, const char* errorText)
{
    // A null error text still fills the slot, with the unknown-code message.
    const char* text = errorText != nullptr ? errorText : messageText(msgIoUnknownErrorCode);
    return fillSlots(format, &text, 1);
}

char* formatErrorMessage(const char* format, const char* errorText, const char* name,
                         bool newLine, unsigned width)
{
    // Each part starts with the separator, so the format's "%s" slots sit directly after the
    // preceding fixed text.
    const char separator = newLine ? '\n' : ' ';

    char* errorPart = nullptr;
    // A null or empty error text leaves its slot empty, separator included.
    if (errorText != nullptr && errorText[0] != '\0') {
        size_t n = strlen(errorText);
        errorPart = (char*)allocMemory(n + 2);
        errorPart[0] = separator;
        memcpy(errorPart + 1, errorText, n + 1);
    }

    char* namePart = nullptr;
    if (name != nullptr && name[0] != '\0') {
        size_t n = strlen(name);
        // A width of 0 shows the whole name.
        size_t w = width == 0 ? n : nameWidth(format, width);
        size_t shown = n <= w ? n : w;
        namePart = (char*)allocMemory(shown + 2);
        namePart[0] = separator;
        if (n <= w) {
            memcpy(namePart + 1, name, n);
        } else {
            // A long name keeps its head and tail around "...". With w 10 and a 20-letter name,
            // head is 3 and tail is 4, so "abcdefghijklmnopqrst" becomes "abc...qrst", 10 columns.
            size_t head = (w - 3) / 2;
            size_t tail = (w - 3) - head;
            memcpy(namePart + 1, name, head);
            memcpy(namePart + 1 + head, "...", 3);
            memcpy(namePart + 1 + head + 3, name + n - tail, tail);
        }
        namePart[shown + 1] = '\0';
    }

    // The name fills the format's first slot and the error text its second.
    const char* texts[2] = { namePart, errorPart };
    char* result = fillSlots(format, texts, 2);
    free(namePart);
    free(errorPart);
    return result;
}
