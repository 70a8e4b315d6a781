// FileBinView.cpp -- reading and writing back the windows of a file.
#include "tui/editor/FileBinView.h"

#include "foundation/FatalStop.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "tui/editor/HexViewMessages.h"
#include "tui/widgets/MessageBoxes.h"

// Reads and writes the view's windows through an open file of a driver. internalUpdateContent
// seeks and reads a window. internalWriteContentBack writes only for an editable view; on swap-out
// or close it asks first, then seeks and writes in place. Each returns null on success, or an
// error text that fileError builds from a message and the driver's error.
FileBinView::FileBinView(IO_File* givenFile, uint64_t size, const uint8_t* bytes, bool isEditable,
                         const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : BinView(size, bytes, isEditable, givenZone, givenColours), file(givenFile)
{
}

FileBinView::~FileBinView()
{
}

char* FileBinView::fileError(const char* format)
{
    return file->driver->formatErrorMessage(format, nullptr, false, 0);
}

char* FileBinView::internalUpdateContent(uint8_t* buffer, uint64_t offset, size_t length)
{
    if (file == nullptr)
        unexpectedCall("virtual char* FileBinView::internalUpdateContent(uint8_t*, uint64_t, size_t)");
    // A failed seek and a short read each give an error text.
    if (!file->seek(offset))
        return fileError(messageText(msgHexSeekError));
    if (file->read(buffer, length) != length)
        return fileError(messageText(msgHexReadError));
    return nullptr;
}

char* FileBinView::internalWriteContentBack(const uint8_t* buffer, uint64_t offset, size_t length,
                                            T_WriteContentReason reason)
{
    // A read-only view writes nothing and reports no error.
    if (!isEditable())
        return nullptr;
    if (file == nullptr)
        unexpectedCall("virtual char* FileBinView::internalWriteContentBack(const uint8_t*, uint64_t, size_t, "
                       "BinView::T_WriteContentReason)");
    const char* question = nullptr;
    // Only swap-out and closing ask; any other reason writes at once.
    if (reason == kWriteSwapOut)
        question = messageText(msgHexSwapOutQuestion);
    else if (reason == kWriteClosing)
        question = messageText(msgHexCloseQuestion);
    // A No answer returns null, the same result as a successful write, so the caller sees no
    // error.
    if (question != nullptr && !askQuestion(messageText(msgHexQuestionTitle), question, nullptr, true))
        return nullptr;
    if (!file->seek(offset))
        return fileError(messageText(msgHexSeekError));
    // Written is set before the write: a short write may still have
    // changed the file.
    setBinFlags(kBinWritten);
    if (file->writeInPlace(buffer, length) != length)
        return fileError(messageText(msgHexWriteError));
    return nullptr;
}
