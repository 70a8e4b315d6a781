// TextFile.cpp -- loading and normalising a text file.
#include "imaging/io/TextFile.h"

#include <cerrno>
#include <cstdlib>

#include "foundation/FoundationMessages.h"
#include "foundation/Screen.h"
#include "imaging/io/ErrorMessage.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"

namespace {

// Beyond this a buffer of size + 1 is never asked for.
const uint64_t kLargestText = 0x7FFFFFC0;

unsigned messageWidth()
{
    // Two columns narrower than the screen, but never below 1: an 80-column screen wraps messages
    // at 78, and a screen of 2 columns or fewer gives width 1.
    return screenColumns > 2 ? (unsigned)(screenColumns - 2) : 1;
}

// Normalises text[0, length) in place in one pass and terminates it.
// False when a byte 0, 7 or 8 shows binary content.
bool normaliseText(char* text, size_t length)
{
    // The output index never passes the input index, because each input byte writes at most one
    // output byte; rewriting in place therefore only overwrites bytes already read.
    size_t out = 0;
    for (size_t in = 0; in < length; ++in) {
        char c = text[in];
        if (c == '\0' || c == '\a' || c == '\b')
            return false;
        if (c == '\t') {
            c = ' ';
        } else if (c == '\r' || c == '\n') {
            // A pair of different line-end bytes is one line end.
            char other = c == '\r' ? '\n' : '\r';
            // "a\r\nb" becomes "a\nb", but "\n\n" stays two line ends because the next byte must
            // be the other line-end byte.
            if (in + 1 < length && text[in + 1] == other)
                ++in;
            c = '\n';
        }
        text[out++] = c;
    }
    // This fits because the buffer holds size + 1 bytes and out never exceeds length.
    text[out] = '\0';
    return true;
}

}  // namespace

char* loadTextFile(const char* name, IO_File* file, uint64_t sizeLimit, bool* isMessage)
{
    *isMessage = false;
    const char* readError = messageText(msgTextFileReadError);
    if (file == nullptr) {
        file = IO_Wrapper::openFile(name, kOpenRead, nullptr, nullptr);
        if (file == nullptr) {
            *isMessage = true;
            return IO_Wrapper::formatErrorMessage(messageText(msgTextFileOpenError), name, true,
                                                  messageWidth());
        }
    }

    IO_Driver* driver = file->driver;
    char* result = nullptr;
    uint64_t size = file->getSize();
    char* text = nullptr;
    // The checks go in order: the caller's limit gives EFBIG, then the fixed cap or a failed
    // allocation gives ENOMEM.
    if (size >= sizeLimit)
        driver->errorCode = EFBIG;
    else if (size >= kLargestText || (text = (char*)malloc((size_t)size + 1)) == nullptr)
        driver->errorCode = ENOMEM;
    else if (file->read(text, (size_t)size) != size) {
        // A short read drops the buffer so that no partial text is ever returned; the message then
        // uses whatever error the driver holds.
        free(text);
        text = nullptr;
    }

    if (text == nullptr) {
        *isMessage = true;
        result = driver->formatErrorMessage(readError, name, true, messageWidth());
    } else if (!normaliseText(text, (size_t)size)) {
        free(text);
        *isMessage = true;
        // Binary content is reported with its own reason text rather than the driver's error code.
        result = formatErrorMessage(readError, messageText(msgTextFileBinary), name, true,
                                    messageWidth());
    } else {
        result = text;
    }
    // Closing happens on every path that has a file, including one the caller passed in already
    // open.
    driver->closeFile(&file);
    return result;
}
