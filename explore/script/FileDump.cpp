// FileDump.cpp -- the hexadecimal dump of a file's content that the print
// commands show for what is not text, as wide as the screen allows.
#include "explore/script/ScriptContext.h"

#include <cstdlib>
#include <cstring>

#include "explore/script/FileCommands.h"
#include "foundation/Allocation.h"
#include "foundation/FormatAllocated.h"
#include "foundation/NumberText.h"
#include "foundation/UserInterface.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"

// Counts hexadecimal digits by shifting out four bits at a time. For example, size 0x1234 gives 4.
// Sizes 0 to 0xFFF give the minimum of 3.
int dumpAddressDigits(uint64_t size)
{
    int digits = 0;
    for (uint64_t rest = size; rest != 0; rest >>= 4)
        ++digits;
    return digits < 3 ? 3 : digits;
}

// A line of n bytes needs addressDigits + 3 + 4n columns, and the width must exceed that. With 8
// digits on 80 columns, 75 < 80, so 16 bytes fit. On 40 columns the first two tests fail and 27 <
// 40 gives 4. Anything narrower still gets 2.
size_t dumpBytesPerLine(int addressDigits, int screenWidth)
{
    // A line of n bytes takes the address, two separators, 3n cells of
    // hexadecimal, one blank and n characters.
    if (addressDigits + 67 < screenWidth)
        return 16;
    if (addressDigits + 35 < screenWidth)
        return 8;
    if (addressDigits + 19 < screenWidth)
        return 4;
    return 2;
}

bool ScriptContext::dumpFile(const char* path, IO_File* file, uint64_t size,
                             const unsigned char* loaded, bool paged, bool* stopped)
{
    // Without a user interface, the dump is laid out for an 80 by 24 screen.
    ZoneEcran area = { 1, 1, 80, 24 };
    if (currentUserInterface != nullptr)
        area = currentUserInterface->getScreenArea();
    int digits = dumpAddressDigits(size);
    size_t bytesPerLine = dumpBytesPerLine(digits, area.x2 - area.x1 + 1);
    // Each chunk is 512 times the screen height minus one, counted in lines. On 24 rows that is
    // 11776 lines, or 188416 bytes at 16 per line. A one-row or inverted area still gets 512
    // lines.
    uint64_t linesPerChunk = area.y2 > area.y1 ? (uint64_t)(area.y2 - area.y1) * 512 : 512;
    uint64_t chunkBytes = linesPerChunk * bytesPerLine;
    size_t lineSize = hexDumpLineSize(digits, bytesPerLine);
    unsigned char* buffer = nullptr;
    // A buffer is needed only when the bytes are not already loaded. It is no bigger than the
    // file, and reading starts from the beginning of the file.
    if (loaded == nullptr && size != 0) {
        buffer = (unsigned char*)allocMemory((size_t)(size < chunkBytes ? size : chunkBytes));
        file->seek(0);
    }

    bool ok = true;
    // *stopped is in and out: if it is already set, nothing is shown. Once output sets it, later
    // chunks are skipped. A read failure ends the loop too.
    for (uint64_t offset = 0; offset < size && ok && !*stopped; offset += chunkBytes) {
        size_t count = (size_t)(size - offset < chunkBytes ? size - offset : chunkBytes);
        const unsigned char* bytes = loaded != nullptr ? loaded + offset : buffer;
        // A short read counts as a failure. The driver words the message, and the function returns
        // false.
        if (loaded == nullptr && file->read(buffer, count) != count) {
            char* message = file->driver->formatErrorMessage(messageText(msgFileReadError), path,
                                                             false, 0);
            showScriptError(message);
            free(message);
            ok = false;
            break;
        }
        size_t lines = (count + bytesPerLine - 1) / bytesPerLine;
        // Each line takes at most lineSize characters plus its '\n', plus one final NUL. The use
        // of strlen relies on hexDumpLine ending each line with a NUL.
        char* text = (char*)allocMemory(lines * (lineSize + 1) + 1);
        size_t used = 0;
        for (size_t at = 0; at < count; at += bytesPerLine) {
            // The last line of a chunk may hold fewer bytes. The full bytesPerLine is still
            // passed, so its columns line up with the other lines.
            size_t inLine = count - at < bytesPerLine ? count - at : bytesPerLine;
            hexDumpLine(digits, ' ', ' ', offset + at, bytes + at, inLine, bytesPerLine,
                        text + used, lineSize);
            used += strlen(text + used);
            text[used++] = '\n';
        }
        text[used] = '\0';
        // A dump read piece by piece names the bytes each piece shows.
        char* title = loaded != nullptr
                          ? duplicateString(path)
                          : formatAllocated("%s [%llu - %llu]", path, (unsigned long long)offset,
                                            (unsigned long long)(offset + count - 1));
        // A false result means the user stopped the display. The dump ends without an error and ok
        // stays true.
        if (!output(title, text, paged, false))
            *stopped = true;
        free(title);
        free(text);
    }
    free(buffer);
    return ok;
}
