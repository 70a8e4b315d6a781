// RawFile.cpp -- reading, writing, growing and closing the file of a
// raw-file support.
#include "imaging/supports/RawFile.h"

#include <cstdlib>
#include <cstring>

#include "foundation/AlignedBuffer.h"
#include "foundation/Allocation.h"
#include "foundation/ExitFunctions.h"
#include "foundation/FormatAllocated.h"
#include "foundation/NameCompare.h"
#include "foundation/NumberText.h"
#include "foundation/RunStops.h"
#include "foundation/StringArray.h"
#include "foundation/TransferSizing.h"
#include "host/TransferLimits.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/RawFiles.h"
#include "imaging/supports/SupportMessages.h"
#include "imaging/supports/Support_Bloc.h"

namespace {

// The raw files this run made whose element is not yet whole, linked
// through nextUnwritten: the exit function removes the ones a stopped run
// leaves open. A plain list head, so that it outlives every static
// destructor.
RawFile* firstUnwritten = nullptr;

void removeUnwrittenFiles()
{
    // After a crash nothing more is asked of the drivers.
    if (inSegmentationFault())
        return;
    while (firstUnwritten != nullptr)
        firstUnwritten->discardMadeFile();
}

}  // namespace

RawFile::RawFile(const char* name, IO_File* file, uint64_t totalSize, bool growing)
    : totalSize(totalSize),
      currentLength(file->getSize()),
      fileName(duplicateString(name)),
      file(file),
      driver(file->driver->acquire()),
      growing(growing),
      busy(false),
      createdUnwritten(false),
      createdByRun(false),
      nextUnwritten(nullptr)
{
    IO_Wrapper::markPathDriveLetter(driver, fileName);
}

void RawFile::markCreatedByRun()
{
    static bool exitFunctionRegistered = false;
    if (!exitFunctionRegistered) {
        registerExitFunction(removeUnwrittenFiles);
        exitFunctionRegistered = true;
    }
    createdUnwritten = true;
    createdByRun = true;
    nextUnwritten = firstUnwritten;
    firstUnwritten = this;
}

void keepCreatedRawFiles()
{
    while (firstUnwritten != nullptr)
        firstUnwritten->forgetUnwritten();
}

void RawFile::forgetUnwritten()
{
    createdUnwritten = false;
    for (RawFile** link = &firstUnwritten; *link != nullptr; link = &(*link)->nextUnwritten) {
        if (*link == this) {
            *link = nextUnwritten;
            break;
        }
    }
    nextUnwritten = nullptr;
}

// Closed first: a host may refuse to remove a file still open.
void RawFile::discardMadeFile()
{
    forgetUnwritten();
    // A file that could not be opened again after its close goes too.
    if (file != nullptr)
        IO_Wrapper::closeFile(&file);
    IO_Wrapper::removeFile(fileName);
}

RawFile::~RawFile()
{
    if (createdUnwritten)
        discardMadeFile();
    if (file != nullptr) {
        char* message = nullptr;
        if (finish()) {
            if (!IO_Wrapper::closeFile(&file))
                message = IO_Wrapper::formatErrorMessage(messageText(msgFileCloseError), fileName,
                                                         true, 0);
        } else {
            // The completion's own error is the one worth telling.
            message = driver->formatErrorMessage(messageText(msgFileCloseError), fileName, true, 0);
            IO_Wrapper::closeFile(&file);
        }
        if (message != nullptr) {
            showRawFileMessage(message);
            free(message);
            noteLateWriteFailure();
        }
    }
    free(fileName);
    fileName = nullptr;
    if (driver != nullptr)
        driver->release();
    driver = nullptr;
}

unsigned RawFile::getOpenMode() const
{
    return file != nullptr ? file->openMode : 0;
}

// A seek asks the host file's size, which syncs it to the disk: a transfer
// that follows the previous one goes on from where it is.
bool RawFile::moveTo(uint64_t offset)
{
    return file->getPosition() == offset || file->seek(offset);
}

bool RawFile::read(uint64_t offset, size_t length, void* buffer)
{
    if (!moveTo(offset))
        return false;
    return file->read(buffer, length) == length;
}

bool RawFile::fillWithZeros(uint64_t end)
{
    if (end > totalSize)
        end = totalSize;
    if (currentLength >= end)
        return true;
    if (!moveTo(currentLength))
        return false;
    const size_t pieceMax = kCopyPieceBytes;
    AlignedBuffer zeros;
    void* data = zeros.allocate(pieceMax, ioBufferAlignment());
    memset(data, 0, pieceMax);
    while (currentLength < end) {
        uint64_t left = end - currentLength;
        size_t piece = left < pieceMax ? (size_t)left : pieceMax;
        uint64_t written = file->write(data, piece);
        currentLength += written;
        if (written != piece)
            return false;
    }
    return true;
}

bool RawFile::write(uint64_t offset, size_t length, const void* buffer)
{
    if (busy)
        return false;
    // The range is checked before the gap is filled: a refused write leaves
    // the file as it was.
    if (length > totalSize || offset > totalSize - length)
        return false;
    busy = true;
    bool ok = true;
    if (growing && currentLength < offset)
        ok = fillWithZeros(offset);
    if (ok && length != 0) {
        ok = moveTo(offset);
        if (ok) {
            uint64_t written;
            if (growing && currentLength < offset + length)
                written = file->write(buffer, length);
            else
                written = file->writeInPlace(buffer, length);
            // Whatever part of the file the write covered, the end of the
            // data moves only forwards: a write that starts below the end
            // and runs past it must move it too, or the next fill would
            // start from a stale end and zero the bytes just written.
            if (growing && offset + written > currentLength)
                currentLength = offset + written;
            ok = written == length;
        }
    }
    busy = false;
    return ok;
}

bool RawFile::finish()
{
    if (growing && currentLength != 0 && currentLength < totalSize) {
        if (!write(totalSize, 0, nullptr))
            return false;
    }
    return file->flush();
}

char* RawFile::fillToEnd()
{
    if (!growing || currentLength == 0 || currentLength >= totalSize ||
        write(totalSize, 0, nullptr))
        return nullptr;
    return driver->formatError(messageText(msgRawCompleteError));
}

char* RawFile::sync()
{
    if (getOpenMode() == 0 || file->flush())
        return nullptr;
    return driver->formatError(messageText(msgRawCompleteError));
}

char* RawFile::complete(char* baseText)
{
    char* failure = nullptr;
    if (!finish())
        failure = driver->formatError(messageText(msgRawCompleteError));
    else if (getOpenMode() != 0)
        failure = closeAndReopen();
    if (failure == nullptr)
        return baseText;
    free(baseText);
    return failure;
}

// Linux tells a failed write-back at the close of the file too: a restore
// is not whole before it was asked.
char* RawFile::closeAndReopen()
{
    unsigned mode = getOpenMode();
    if (!IO_Wrapper::closeFile(&file))
        return driver->formatErrorMessage(messageText(msgFileCloseError), fileName, true, 0);
    if (createdByRun && !IO_Wrapper::syncDirectoryOf(fileName))
        return driver->formatErrorMessage(messageText(msgFileWriteError), fileName, true, 0);
    // What the file holds now is whole: it grows no more, and it is never
    // emptied again by its opening.
    file = IO_Wrapper::openFile(fileName, mode == kOpenRewrite ? kOpenRewrite : kOpenAppend, nullptr,
                                nullptr);
    if (file == nullptr)
        return IO_Wrapper::formatErrorMessage(messageText(msgFileOpenError), fileName, true, 0);
    return nullptr;
}

char* RawFile::rootOfPath() const
{
    char* canonical = nullptr;
    char* root = IO_Wrapper::getRootOf(fileName, &canonical);
    free(canonical);
    return root;
}

bool RawFile::isOnSupport(const Support_Bloc* support) const
{
    char* root = rootOfPath();
    bool on = root != nullptr && support->hasName(root);
    free(root);
    return on;
}

const char* RawFile::checkBackupLocations(const StringArray& paths) const
{
    char* root = rootOfPath();
    bool on = root != nullptr
              && findName(root, paths.getItems(), paths.getSize(), false) < paths.getSize();
    free(root);
    return on ? messageText(msgSupportSavedFileOnIt) : nullptr;
}

void RawFile::releaseDriverUse()
{
    driver->release();
}

void RawFile::acquireDriverUse()
{
    driver->acquire();
}

char* rawFileText(int kind, bool diskImage, const char* fileName, uint64_t bytes)
{
    switch (kind) {
    case 0:
    case 1: {
        char* size = sizeText(bytes, true, true);
        char* text = formatAllocated(messageText(diskImage ? msgRawDiskLine : msgRawDriveLine), size);
        free(size);
        return text;
    }
    case 4:
        return duplicateString(messageText(diskImage ? msgRawDiskId : msgRawDriveId));
    case 5:
    case 6:
        return formatAllocated(messageText(msgRawFileName), fileName);
    case 14: {
        char* size = sizeText(bytes, true, true);
        char* text = formatAllocated(messageText(msgRawOptionsHead), fileName, size);
        free(size);
        return text;
    }
    default:
        return nullptr;
    }
}
