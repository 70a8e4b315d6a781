// FileText.cpp -- loading a file of an explored filesystem as a text: the
// stream to read, the checks that keep binary and oversized content out of
// the editor, and the line end the text uses most.
#include "explore/files/FileView.h"

#include <cstdlib>
#include <cstring>

#include "explore/files/FileMessages.h"
#include "explore/files/FileViewErrors.h"
#include "explore/files/FileViewMessages.h"
#include "foundation/Allocation.h"
#include "foundation/MemoryBudget.h"
#include "foundation/StringArray.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"

namespace {

// Content above this is never loaded whole.
const uint64_t kLargestText = 0x7FFFFFBFull;
// Loading needs this many times the content's size of free memory: the
// editor keeps its own copy, split into lines.
const uint64_t kMemoryFactor = 10;

// Bytes that only binary content holds: NUL, bell and backspace.
bool holdsBinaryByte(const char* text, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        char c = text[i];
        if (c == 0 || c == 7 || c == 8)
            return true;
    }
    return false;
}

// The line ends of the four kinds; each character belongs to one only.
struct T_LineEndCounts
{
    uint64_t lf;
    uint64_t cr;
    uint64_t lfcr;
    uint64_t crlf;
};

T_LineEndCounts countLineEnds(const char* text, size_t size)
{
    T_LineEndCounts counts = { 0, 0, 0, 0 };
    for (size_t i = 0; i < size; ++i) {
        char c = text[i];
        bool pairs = i + 1 < size;
        if (c == '\r' && pairs && text[i + 1] == '\n') {
            ++counts.crlf;
            ++i;
        } else if (c == '\n' && pairs && text[i + 1] == '\r') {
            ++counts.lfcr;
            ++i;
        } else if (c == '\n') {
            ++counts.lf;
        } else if (c == '\r') {
            ++counts.cr;
        }
    }
    return counts;
}

// The first rule that holds wins; without any line end the driver's
// separator stays.
const char* chooseLineEnd(const T_LineEndCounts& n, const char* separator)
{
    if (n.lf > n.cr && n.lf > n.lfcr && n.lf > n.crlf)
        return "\n";
    if (n.cr >= n.lf && n.cr > n.lfcr && n.cr > n.crlf)
        return "\r";
    if (n.lfcr >= n.lf && n.lfcr >= n.cr && n.lfcr > n.crlf)
        return "\n\r";
    if (n.crlf > 0)
        return "\r\n";
    return separator;
}

}  // namespace

bool chooseFileStream(const char* name, IO_File* file, char** stream)
{
    *stream = nullptr;
    uint64_t count = file->getStreamCount();
    if (count < 2)
        return true;
    StringArray names;
    for (uint64_t i = 0; i < count; ++i) {
        char* streamName = file->getStreamName(i);
        names.add(streamName != nullptr ? streamName : "");
        free(streamName);
    }
    UserInterface* ui = currentUserInterface;
    ui->openListChoice(messageText(msgViewStreamTitle), messageText(msgViewStreamText), names, true, false,
                       nullptr);
    bool cancelled = false;
    long chosen = ui->getListChoice(&cancelled, nullptr);
    ui->closeListChoice();
    if (cancelled || chosen < 0 || (size_t)chosen >= names.getSize())
        return false;
    const char* chosenName = names[(size_t)chosen];
    char* selected = chosenName != nullptr && chosenName[0] != 0 ? duplicateString(chosenName) : nullptr;
    if (!file->selectStream(selected)) {
        showDriverError(file->driver, messageText(msgFilesStream), name);
        free(selected);
        return false;
    }
    *stream = selected;
    return true;
}

bool loadFileText(const char* name, IO_File* file, char** stream, uint64_t* size, char** text,
                  const char** lineEnd, uint64_t* lineCount, bool* notText)
{
    *lineEnd = file->driver->getLineSeparator();
    *size = 0;
    *text = nullptr;
    *lineCount = 0;
    *notText = false;
    if (!chooseFileStream(name, file, stream))
        return false;
    *size = file->getSize();
    char* buffer = nullptr;
    if (*size <= kLargestText && availableMemory() > kMemoryFactor * (*size + 1))
        buffer = (char*)malloc((size_t)*size + 1);
    if (buffer == nullptr) {
        *notText = true;
        return true;
    }
    size_t length = (size_t)*size;
    if (length != 0 && file->read(buffer, length) != length) {
        showDriverError(file->driver, messageText(msgFilesRead), name);
        free(buffer);
        free(*stream);
        *stream = nullptr;
        return false;
    }
    buffer[length] = 0;
    *text = buffer;
    if (holdsBinaryByte(buffer, length)) {
        *notText = true;
        return true;
    }
    T_LineEndCounts counts = countLineEnds(buffer, length);
    *lineCount = counts.lf + counts.cr + counts.lfcr + counts.crlf + 1;
    *lineEnd = chooseLineEnd(counts, *lineEnd);
    return true;
}
