// Fichier.cpp -- the backup file set.
#include "imaging/backup/Fichier.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/ExitFunctions.h"
#include "foundation/FatalStop.h"
#include "foundation/FormatAllocated.h"
#include "foundation/NameCompare.h"
#include "foundation/Options.h"
#include "foundation/RunStops.h"
#include "foundation/Screen.h"
#include "foundation/TransferSizing.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/backup/DataCrc.h"
#include "imaging/backup/OptionsFluxOctet.h"
#include "imaging/io/ErrorMessage.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"

namespace {

// Set by setRecorder; prepareRandomAccess calls it once per file of the set when asked to record
// files, and calls unexpectedCall when it was never set.
FichierRecorder fileRecorder = nullptr;

// The sets whose current file is marked, linked through nextUnwritten. A
// plain list head, so that it outlives every static destructor.
Fichier* firstUnwritten = nullptr;

const uint32_t kHeaderBytes = EnTete::kHeaderBytes;
const uint32_t kRecordBytes = EnTete::kRecordBytes;

// Returns a heap copy that makeAbsolutePath turns into an absolute path in place; the set frees it
// only while it owns the name (borrowed false).
char* absoluteCopy(const char* name)
{
    char* copy = duplicateString(name);
    IO_Wrapper::makeAbsolutePath(&copy);
    return copy;
}

}  // namespace

void Fichier::setRecorder(FichierRecorder recorder)
{
    fileRecorder = recorder;
}

// The name is stored absolute, so later path comparisons and file removals use the same full path
// whatever the working directory becomes; the set starts in sequential mode and owns its name.
Fichier::Fichier(uint8_t filesystemType, const char* name, IO_File* file,
                 FichierCallback nextFile, ErrorCallback message, FichierCallback fileChange)
    : Support_Octet(filesystemType), positionInFile(0), carry(nullptr), carryLength(0),
      currentFile(file),
      currentName(absoluteCopy(name)), nextFileCallback(nextFile), messageCallback(message),
      fileChangeCallback(fileChange), fileIndex(0), runningCrc(0), accessMode(kSequential),
      started(false), borrowed(false), switching(false), currentCreated(false), firstName(nullptr),
      nextUnwritten(nullptr)
{
}

Fichier::~Fichier()
{
    // The unwritten file is removed while currentName still names it; dropOwnedFile then clears
    // the pointers and frees the name.
    removeUnwrittenFile();
    dropOwnedFile();
    free(carry);
    free(firstName);
}

void Fichier::markCurrentFileCreated()
{
    // A set is linked at most once, and a set with no name has nothing to remove later.
    if (currentCreated || currentName == nullptr)
        return;
    // Files that were created but whose provisional header is not yet on disk are deleted when the
    // flush preparations run.
    addFlushPreparation(removeUnwrittenFiles);
    currentCreated = true;
    nextUnwritten = firstUnwritten;
    firstUnwritten = this;
}

void Fichier::forgetUnwrittenFile()
{
    if (!currentCreated)
        return;
    currentCreated = false;
    // The walk goes through link addresses, so unlinking the head and unlinking an inner entry are
    // the same assignment.
    for (Fichier** link = &firstUnwritten; *link != nullptr; link = &(*link)->nextUnwritten) {
        if (*link == this) {
            *link = nextUnwritten;
            break;
        }
    }
    nextUnwritten = nullptr;
}

void Fichier::removeUnwrittenFile()
{
    if (!currentCreated)
        return;
    // Unlinking comes first, so the loop in removeUnwrittenFiles, which always takes the head,
    // moves on even when the close or removal fails.
    forgetUnwrittenFile();
    // After a crash nothing more is asked of the drivers.
    if (inSegmentationFault())
        return;
    // A borrowed file belongs to the random-access arrays and is not closed here.
    if (currentFile != nullptr && !borrowed)
        IO_Wrapper::closeFile(&currentFile);
    if (currentName != nullptr)
        IO_Wrapper::removeFile(currentName);
}

void Fichier::removeUnwrittenFiles()
{
    while (firstUnwritten != nullptr)
        firstUnwritten->removeUnwrittenFile();
}

void Fichier::dropOwnedFile()
{
    if (!borrowed) {
        if (currentFile != nullptr)
            IO_Wrapper::closeFile(&currentFile);
        // After a segmentation fault, the name is left allocated and only the pointers are
        // cleared.
        if (!inSegmentationFault())
            free(currentName);
    }
    currentFile = nullptr;
    currentName = nullptr;
    borrowed = false;
}

void Fichier::setCurrentFile(const char* name, IO_File* file)
{
    // The mark belongs to the file being replaced, which got its header.
    forgetUnwrittenFile();
    if (currentFile != nullptr && !borrowed)
        IO_Wrapper::closeFile(&currentFile);
    // A different name, or the first one, gets a fresh absolute copy; the same name keeps its
    // string. A borrowed name belongs to fileNames and is not freed.
    if (name == nullptr || currentName == nullptr || strcmp(name, currentName) != 0) {
        char* copy = absoluteCopy(name);
        if (!borrowed)
            free(currentName);
        currentName = copy;
        borrowed = false;
    }
    currentFile = file;
}

void Fichier::setDataSize(uint32_t maximumFileSize)
{
    // The per-file capacity is the maximum file size less the header and, for the first file of
    // types 1-5, less the record: a maximum of 1048576 gives 1048472, or 1048452 with the record.
    uint32_t size = maximumFileSize - kHeaderBytes;
    if (hasRestoreLimits())
        size -= kRecordBytes;
    header.dataSize = size;
}

uint32_t Fichier::headerBytes()
{
    // This is the offset of the first data byte in the current file.
    return hasRestoreLimits() ? kHeaderBytes + kRecordBytes : kHeaderBytes;
}

char* Fichier::fileError(const char* format, IO_Driver* driver)
{
    // The driver's own error text is used when there is a driver; otherwise the generic text of
    // ioErrorText(-1) is used.
    if (driver != nullptr)
        return driver->formatErrorMessage(format, currentName, true, 0);
    return formatErrorMessage(format, ioErrorText(-1), currentName, true, 0);
}

char* Fichier::namedReadProblem(const char* problem)
{
    // The file's name goes in the reading text, so that the user knows
    // which file of the set is damaged; its own closing period is the
    // problem's.
    char* reason = duplicateString(problem);
    size_t length = strlen(reason);
    // One trailing period is removed: "Bad CRC." becomes "Bad CRC", so that the reading message
    // ends with a single period.
    if (length > 0 && reason[length - 1] == '.')
        reason[length - 1] = '\0';
    char* message = formatErrorMessage(messageText(msgFileReadError), reason, currentName, true, 0);
    free(reason);
    return message;
}

void Fichier::failTransfer(char* message, const char* format)
{
    if (message == nullptr)
        message = fileError(format, currentFile != nullptr ? currentFile->driver : nullptr);
    callFonctionErreur(message, 0);
}

void Fichier::failWrite(char* message)
{
    if (message == nullptr)
        message = fileError(messageText(msgFileWriteError),
                            currentFile != nullptr ? currentFile->driver : nullptr);
    // The files are removed before the error is reported; this removes the current file and, when
    // its name differs, the set's first file.
    discardWrittenSet();
    callFonctionErreur(message, 0);
}

void Fichier::discardWrittenSet()
{
    forgetUnwrittenFile();
    if (currentFile != nullptr && !borrowed)
        IO_Wrapper::closeFile(&currentFile);
    if (currentName != nullptr)
        IO_Wrapper::removeFile(currentName);
    if (firstName != nullptr && (currentName == nullptr || strcmp(firstName, currentName) != 0))
        IO_Wrapper::removeFile(firstName);
}

char* Fichier::syncCurrentDirectory(IO_Driver* driver)
{
    // With no name there is nothing to sync, which counts as success; a failed directory sync is
    // reported as a write error.
    if (currentName == nullptr || IO_Wrapper::syncDirectoryOf(currentName))
        return nullptr;
    return fileError(messageText(msgFileWriteError), driver);
}

// ---- Simple answers ------------------------------------------------------

char* Fichier::getDescription(int kind)
{
    // Kind 0 is the full name and kind 5 is the one-based file number, so fileIndex 2 shows file
    // 3; the name is replaced by " " when there is none. Every other kind gives null.
    if (kind == 0)
        return duplicateString(currentName);
    if (kind == 5)
        return formatAllocated(messageText(msgSetFileNumber), (unsigned)(fileIndex + 1),
                               currentName != nullptr ? currentName : " ");
    return nullptr;
}

bool Fichier::isAtEnd()
{
    // The end is reached only in the last file, once all of its data have been read.
    return header.lastFile == 1 && positionInFile == header.dataSize;
}

bool Fichier::readHeader(EnTete::T_Header* fileHeader, EnTete::T_RestoreLimits* record)
{
    // The header is read from offset 0 whatever the current position; on success, the file stands
    // after the header, or after the record when one was read.
    if (currentFile == nullptr || !currentFile->seek(0))
        return false;
    if (currentFile->read(fileHeader, kHeaderBytes) != kHeaderBytes)
        return false;
    // For types without a record, the caller's record is zeroed, which means no limits.
    if (!typeHasRestoreLimits(fileHeader->filesystemType)) {
        if (record != nullptr)
            memset(record, 0, sizeof(*record));
        return true;
    }
    if (record == nullptr)
        return true;
    return currentFile->read(record, kRecordBytes) == kRecordBytes;
}

uint64_t Fichier::getFileDataSize()
{
    return header.dataSize;
}

uint64_t Fichier::getFilePosition()
{
    return positionInFile;
}

void Fichier::applyOptions()
{
    OptionsFluxOctet* options = optionsAs<OptionsFluxOctet>();
    if (options == nullptr)
        return;
    options->setCurrentFileName(currentName);
    // The maximum size is the capacity plus the header bytes, record included for the first file:
    // the whole file size.
    options->setMaxSize(header.dataSize + headerBytes());
}

const char* Fichier::checkFileCreation(const char* path)
{
    bool same = IO_Wrapper::isSamePath(path, currentName);
    // The target is refused when it is the current file or any file already collected in the
    // arrays.
    for (size_t i = 0; !same && i < fileNames.getSize(); ++i)
        same = IO_Wrapper::isSamePath(path, fileNames[i]);
    return same ? messageText(msgSetSameAsSource) : nullptr;
}

const char* Fichier::checkRestoreFiles(const StringArray& names)
{
    if (names.getSize() == 0)
        return nullptr;
    bool onElement = false;
    // The index runs to the array size inclusive, because index 0 stands for currentName and array
    // entries are shifted by one.
    for (size_t i = 0; !onElement && i <= fileNames.getSize(); ++i) {
        const char* path = i == 0 ? currentName : fileNames[i - 1];
        if (path == nullptr)
            continue;
        char* device = IO_Wrapper::deviceOfPath(path);
        // findName returns an index below the count when the device is among the names.
        if (device != nullptr)
            onElement = findName(device, names.getItems(), names.getSize(), false) < names.getSize();
        free(device);
    }
    return onElement ? messageText(msgSetOnRestoredElement) : nullptr;
}

void Fichier::fillHeader(EnTete::T_Header* target)
{
    target->dataSize = header.dataSize;
}

char* Fichier::startRead()
{
    // started false makes the first read skip the header, or the first write write it; the carry
    // is dropped.
    fileIndex = 0;
    runningCrc = 0;
    started = false;
    positionInFile = 0;
    carryLength = 0;
    return nullptr;
}

char* Fichier::startWrite()
{
    startRead();
    // A first file starts the chain at zero; zero marks and version keep its header invalid until
    // completeFile finalizes it.
    header.dataOffset = 0;
    header.previousDataCrc = 0;
    header.startMark = 0;
    header.endMark = 0;
    header.version = 0;
    return nullptr;
}

void Fichier::setSequentialMode()
{
    // Only the checked random mode changes, and it becomes unchecked, so readData stops updating
    // the CRC; sequential and collecting modes are left as they are.
    if (accessMode == kRandomChecked)
        accessMode = kRandomUnchecked;
}

uint64_t Fichier::getPosition()
{
    // While switching, positionInFile still counts the previous file's bytes, which dataOffset
    // already includes; adding them would count them twice.
    return header.dataOffset + (switching ? 0 : positionInFile);
}

uint64_t Fichier::getDataSize()
{
    // The total is known only once the arrays end with the last file: a last header with
    // dataOffset 2000 and dataSize 500 gives 2500, and anything else gives 0.
    size_t count = headers.getSize();
    if (count == 0 || headers[count - 1].lastFile != 1)
        return 0;
    return headers[count - 1].dataOffset + headers[count - 1].dataSize;
}

bool Fichier::hasRestoreLimits()
{
    return fileIndex == 0 && typeHasRestoreLimits(header.filesystemType);
}

// ---- Transfers -----------------------------------------------------------

bool Fichier::readData(void* buffer, size_t length)
{
    if (length == 0)
        return true;
    if (currentFile == nullptr || currentFile->read(buffer, length) != length)
        return false;
    // In unchecked random mode, reads land anywhere in the data, so a running CRC would match
    // nothing.
    if (accessMode != kRandomUnchecked)
        runningCrc = dataCrcUpdate(runningCrc, buffer, length);
    positionInFile += length;
    return true;
}

bool Fichier::writeData(const void* data, size_t length)
{
    if (length == 0)
        return true;
    if (currentFile == nullptr || !writeWholePieces(static_cast<const uint8_t*>(data), length))
        return false;
    // The CRC covers carried bytes too, since they are part of the file's data even before they
    // reach the file.
    runningCrc = dataCrcUpdate(runningCrc, data, length);
    positionInFile += length;
    return true;
}

// The header leaves the data at an odd offset, and the stream's pieces end
// anywhere: written as they come, every write would end inside a page of
// the file and straddle into the next. Invariant: the file holds the data
// up to 'start' below; the carry holds the bytes after it, which never
// reach the next piece boundary. Only the first piece of a file starts
// off a boundary, just after the header.
bool Fichier::writeWholePieces(const uint8_t* data, size_t length)
{
    const uint64_t piece = kCopyPieceBytes;
    // Start is the file offset up to which data are on the file. With a header of 104 bytes and
    // 4096-byte pieces, a first write of 5000 bytes writes 3992 bytes up to 4096 and carries 1008.
    // A next write of 100 bytes finds start 4096 and room 3088, so it only joins the carry.
    uint64_t start = headerBytes() + positionInFile - carryLength;
    if (carryLength > 0) {
        // This is the first piece boundary above start, which the carry must fill before it is
        // written.
        uint64_t boundary = start - start % piece + piece;
        size_t room = static_cast<size_t>(boundary - start) - carryLength;
        size_t take = length < room ? length : room;
        memcpy(carry + carryLength, data, take);
        carryLength += take;
        data += take;
        length -= take;
        // The carry has not reached the boundary yet and waits for the next write.
        if (take < room)
            return true;
        // The carry now ends exactly on the boundary and goes out as one whole piece.
        if (!flushCarry())
            return false;
        start = boundary;
    }
    uint64_t end = start + length;
    // Only the bytes up to the last boundary at or below the end are written now; the rest become
    // the new carry.
    uint64_t wholeEnd = end - end % piece;
    if (wholeEnd > start) {
        size_t whole = static_cast<size_t>(wholeEnd - start);
        if (currentFile->write(data, whole) != whole)
            return false;
        data += whole;
        length -= whole;
    }
    if (length > 0) {
        // The carry buffer is allocated once, one piece long, and freed by the destructor.
        if (carry == nullptr)
            carry = static_cast<uint8_t*>(allocMemory(kCopyPieceBytes));
        memcpy(carry, data, length);
        carryLength = length;
    }
    return true;
}

bool Fichier::flushCarry()
{
    size_t length = carryLength;
    // The carry counts as emptied whatever the write's outcome.
    carryLength = 0;
    return length == 0 || (currentFile != nullptr && currentFile->write(carry, length) == length);
}

char* Fichier::seekPastHeader()
{
    // The data start after the header, and after the record in a first file of types 1-5.
    if (currentFile != nullptr && currentFile->seek(headerBytes()))
        return nullptr;
    char* message = fileError(messageText(msgFileSeekError),
                              currentFile != nullptr ? currentFile->driver : nullptr);
    // On failure, the file is closed before the message goes back.
    if (currentFile != nullptr)
        IO_Wrapper::closeFile(&currentFile);
    return message;
}

char* Fichier::writeProvisionalHeader()
{
    bool written = currentFile != nullptr &&
                   currentFile->write(&header, kHeaderBytes) == kHeaderBytes;
    // A first file of types 1-5 gets a zeroed record, meaning no limits, when no restore limits
    // were set.
    if (written && hasRestoreLimits()) {
        EnTete::T_RestoreLimits none;
        memset(&none, 0, sizeof(none));
        const EnTete::T_RestoreLimits* record = restoreLimits != nullptr ? restoreLimits : &none;
        written = currentFile->write(record, kRecordBytes) == kRecordBytes;
    }
    // The new file's name reaches the disk with its header.
    char* message = written ? syncCurrentDirectory(currentFile->driver) : nullptr;
    if (written && message == nullptr) {
        // Once the header and the directory entry are on disk, the file is no longer deleted as
        // unwritten; the first file's name is kept so that discardWrittenSet can remove it too.
        forgetUnwrittenFile();
        if (fileIndex == 0 && firstName == nullptr && currentName != nullptr)
            firstName = duplicateString(currentName);
        return nullptr;
    }
    if (message == nullptr)
        message = fileError(messageText(msgFileWriteError),
                            currentFile != nullptr ? currentFile->driver : nullptr);
    if (currentFile != nullptr)
        IO_Wrapper::closeFile(&currentFile);
    return message;
}

// Each file is filled to exactly its capacity before the next one opens.
// Data that end exactly at a capacity leave that file current and full:
// the next write opens the next file, the end of the stream completes it
// as the last, so no empty file is left behind.
uint64_t Fichier::write(const void* data, size_t length)
{
    const uint8_t* input = static_cast<const uint8_t*>(data);
    if (!started) {
        started = true;
        char* message = writeProvisionalHeader();
        if (message != nullptr)
            failWrite(message);
    }
    size_t left = length;
    // Room is 0 when an earlier write filled the file exactly. With a capacity of 1000 and a
    // position of 900, a write of 250 puts 100 bytes here, completes the file, and puts 150 bytes
    // into the next one.
    uint64_t room = header.dataSize - positionInFile;
    // The test is '>' rather than '>=', so data ending exactly at the capacity leave the full file
    // current.
    while (left > room) {
        if (!writeData(input, static_cast<size_t>(room)))
            failWrite(nullptr);
        input += room;
        left -= static_cast<size_t>(room);
        char* message = completeFile(false);
        if (message != nullptr)
            failWrite(message);
        room = header.dataSize - positionInFile;
    }
    if (!writeData(input, left))
        failWrite(nullptr);
    return length;
}

// Invariant: a provisional header carries the final chaining fields
// (dataOffset, previousDataCrc), the capacity in dataSize and zero marks
// and version, so a file left incomplete is refused by the header check.
char* Fichier::completeFile(bool last)
{
    if (currentFile == nullptr)
        return fileError(messageText(msgFileWriteError), nullptr);
    IO_Driver* driver = currentFile->driver;
    // dataSize becomes the bytes actually written: the capacity for a full file, and less for a
    // shorter last file.
    header.lastFile = last ? 1 : 0;
    header.dataCrc = runningCrc;
    header.dataSize = static_cast<uint32_t>(positionInFile);
    finalizeHeader(&header);

    // The data reach the medium before the header that declares them
    // complete, and the header before the file counts as written: a write
    // the host deferred and then lost fails here, not after success.
    char* message = nullptr;
    // The steps stop at the first failure, which names the error; the carry goes out before the
    // flush, so all data are covered by it.
    if (!flushCarry())
        message = fileError(messageText(msgFileWriteError), driver);
    else if (!currentFile->flush())
        message = fileError(messageText(msgFileWriteError), driver);
    else if (!currentFile->seek(0))
        message = fileError(messageText(msgFileSeekError), driver);
    else if (currentFile->writeInPlace(&header, kHeaderBytes) != kHeaderBytes
             || !currentFile->flush())
        message = fileError(messageText(msgFileWriteError), driver);
    // The file is closed even after a failure; a close failure is reported only when nothing
    // failed before it.
    bool closed = IO_Wrapper::closeFile(&currentFile);
    if (message == nullptr && !closed)
        message = fileError(messageText(msgFileCloseError), driver);
    if (message == nullptr)
        message = syncCurrentDirectory(driver);
    if (message != nullptr || last)
        return message;

    // The next provisional header gets the advanced offset and the chained CRC; dataSize still
    // holds the capacity, because only a full file is completed as not last.
    header.dataOffset += positionInFile;
    // While switching, getPosition returns dataOffset alone, and keepCopy and returnToCopy refuse.
    switching = true;
    header.startMark = 0;
    header.endMark = 0;
    header.version = 0;
    header.previousDataCrc = header.dataCrc;
    // With fileIndex above 0, hasRestoreLimits is false, so later files carry no record and their
    // data start at byte 104.
    ++fileIndex;
    for (;;) {
        // The next file is asked for again each time its header cannot be written, and each
        // failure is shown through messageCallback.
        demanderFichierSuivant();
        message = writeProvisionalHeader();
        if (message == nullptr)
            break;
        if (messageCallback == nullptr)
            callFonctionErreur(message, 0);
        messageCallback(message);
        free(message);
    }
    switching = false;
    // applyOptions hands the new file's name and full size to the stream options.
    positionInFile = 0;
    applyOptions();
    return nullptr;
}

// A failure here is the run's error as during the writes: the carried
// bytes, the flushes and the closes are all the set's data.
char* Fichier::endWrite()
{
    // Nothing written: the only file still needs its header.
    if (!started) {
        // With nothing written, the run still produces one file, completed as last with dataSize
        // 0.
        started = true;
        char* message = writeProvisionalHeader();
        if (message != nullptr)
            failWrite(message);
    }
    char* message = completeFile(true);
    if (message != nullptr)
        failWrite(message);
    return nullptr;
}

uint64_t Fichier::read(void* buffer, size_t length)
{
    uint8_t* output = static_cast<uint8_t*>(buffer);
    const char* failure = messageText(msgFileReadError);
    if (!started) {
        started = true;
        // The first read positions the file after its header, or after the record in a first file.
        char* message = seekPastHeader();
        if (message != nullptr)
            failTransfer(message, failure);
    }
    size_t left = length;
    uint64_t total = 0;
    uint64_t available = header.dataSize - positionInFile;
    // Reads go on into later files only while the current file is not the last; in the last file,
    // a read past the end returns fewer bytes than length.
    while (left > available && header.lastFile == 0) {
        if (!readData(output, static_cast<size_t>(available)))
            failTransfer(nullptr, failure);
        output += available;
        left -= static_cast<size_t>(available);
        total += available;
        char* message = finishReadFile(false);
        if (message != nullptr)
            failTransfer(message, failure);
        available = header.dataSize - positionInFile;
    }
    size_t last = left < available ? left : static_cast<size_t>(available);
    if (!readData(output, last))
        failTransfer(nullptr, failure);
    return total + last;
}

// The next file's header is checked by the reading next-file callback
// against the dataOffset and previousDataCrc advanced here: a file of
// another set, out of order, or not continuing the CRC chain is refused
// there (bad file number).
char* Fichier::finishReadFile(bool expectLast)
{
    const char* problem = nullptr;
    bool checked = true;
    // The checks run in order: the last-file flag, then the full data size, then the CRC unless
    // the mode is unchecked.
    if ((header.lastFile == 1) != expectLast) {
        problem = messageText(msgSetBadLastFlag);
    } else if (positionInFile != header.dataSize) {
        problem = messageText(msgSetBadDataSize);
    } else if (accessMode == kRandomUnchecked) {
        // In unchecked random mode there is no CRC to compare, and the file stays open.
        checked = false;
    } else if (runningCrc != header.dataCrc) {
        OptionsFluxOctet* options = optionsAs<OptionsFluxOctet>();
        // When the no-CRC option is set, a CRC mismatch is only a warning and reading goes on.
        if (options != nullptr && options->getNoCrc()) {
            if (errorCallback != nullptr)
                errorCallback(messageText(msgSetBadDataCrc));
            // The CRC runs on from the stored value, so that each later file
            // is judged by its own data and not by this file's damage.
            runningCrc = header.dataCrc;
        } else {
            problem = messageText(msgSetBadDataCrc);
        }
    }
    // Only sequential reading closes a finished file; files reached in random access stay open in
    // the arrays.
    if (checked && accessMode == kSequential && currentFile != nullptr)
        IO_Wrapper::closeFile(&currentFile);
    if (problem != nullptr)
        return namedReadProblem(problem);
    if (expectLast)
        return nullptr;

    // The chaining fields are advanced as in completeFile, so the next file's header check expects
    // this offset and this CRC.
    header.dataOffset += positionInFile;
    ++fileIndex;
    switching = true;
    header.previousDataCrc = header.dataCrc;
    for (;;) {
        demanderFichierSuivant();
        // While collecting, only the next file's header matters, and the next-file callback has
        // checked it, so there is no seek into its data.
        if (accessMode == kCollecting) {
            positionInFile = 0;
            switching = false;
            applyOptions();
            return nullptr;
        }
        char* message = seekPastHeader();
        if (message == nullptr) {
            positionInFile = 0;
            switching = false;
            // Options follow the file only in sequential reading.
            if (accessMode == kSequential)
                applyOptions();
            return nullptr;
        }
        // A file of the random-access arrays is asked for again as it is:
        // after a failed positioning it is closed, so stop here.
        if (accessMode != kSequential || messageCallback == nullptr)
            stopWithMessage(message, 0);
        messageCallback(message);
        free(message);
    }
}

char* Fichier::endRead()
{
    return finishReadFile(true);
}

// ---- Random access -------------------------------------------------------

int Fichier::demanderFichierSuivant()
{
    // In random modes, the next file comes from the arrays instead of the callback, and the set
    // borrows its name and handle.
    if ((accessMode == kRandomChecked || accessMode == kRandomUnchecked) &&
        fileIndex < fileNames.getSize()) {
        // A file the set owns is closed and its name freed before the arrays' entries take its
        // place.
        if (!borrowed)
            dropOwnedFile();
        borrowed = true;
        header = headers[fileIndex];
        currentName = fileNames[fileIndex];
        currentFile = files[fileIndex];
        // Files are opened on first use and stored back for reuse; a failed open stops the run,
        // with the message sized to the screen width less one column (0 when the width is not
        // known).
        if (currentFile == nullptr) {
            currentFile = IO_Wrapper::openFile(currentName, 0, nullptr, nullptr);
            if (currentFile == nullptr) {
                unsigned width = screenColumns > 1 ? (unsigned)(screenColumns - 1) : 0;
                stopWithMessage(IO_Wrapper::formatErrorMessage(messageText(msgFileOpenError),
                                                           currentName, true, width), 0);
            }
            files.setAt(currentFile, fileIndex);
        }
        return fileChangeCallback != nullptr ? fileChangeCallback(this) : 0;
    }
    if (nextFileCallback == nullptr)
        unexpectedCall("void Fichier::demanderFichierSuivant()");
    return nextFileCallback(this);
}

int Fichier::prepareRandomAccess(bool recordFiles)
{
    // One pass over the whole set in collecting mode stores each file's name, header and an empty
    // handle slot; finishReadFile and the next-file callback check each step of the chain.
    accessMode = kCollecting;
    for (;;) {
        if (recordFiles) {
            if (fileRecorder == nullptr)
                unexpectedCall("int Fichier::prepareRandomAccess(bool)");
            fileRecorder(static_cast<int>(headerBytes()), header.dataSize, currentName);
        }
        if (currentFile != nullptr)
            IO_Wrapper::closeFile(&currentFile);
        // The set's own copy of the name is freed once it has been added to the array.
        fileNames.add(currentName);
        free(currentName);
        currentName = nullptr;
        files.add(nullptr);
        headers.add(header);
        // The end-of-file checks pass without the data being read.
        positionInFile = header.dataSize;
        // With the position at dataSize and the CRC equal to the stored value, the checks of
        // finishReadFile pass without reading the data.
        runningCrc = header.dataCrc;
        bool last = header.lastFile == 1;
        char* message = finishReadFile(last);
        if (message != nullptr)
            stopWithMessage(message, 0);
        if (last)
            break;
    }
    // The set goes back to the first file in checked random mode; with fileIndex 0,
    // demanderFichierSuivant borrows and opens the first file from the arrays.
    header = headers[0];
    fileIndex = 0;
    positionInFile = 0;
    runningCrc = 0;
    accessMode = kRandomChecked;
    return demanderFichierSuivant();
}

void Fichier::closeAll()
{
    for (size_t i = 0; i < files.getSize(); ++i) {
        if (files[i] != nullptr) {
            IO_File* file = files[i];
            IO_Wrapper::closeFile(&file);
        }
    }
    // A borrowed current file is one of the array files just closed, so only the pointers are
    // cleared.
    if (borrowed) {
        currentFile = nullptr;
        currentName = nullptr;
        borrowed = false;
    } else {
        dropOwnedFile();
    }
    files.removeAll();
    fileNames.removeAll();
    headers.removeAll();
}

char* Fichier::seek(uint64_t offset)
{
    size_t index = 0;
    uint64_t relative = offset;
    // Each file's dataSize is subtracted until the offset falls inside a file: with sizes 1000,
    // 1000 and 400, offset 2100 gives file 2 at 100, and offset 1000 gives file 1 at 0.
    while (index < headers.getSize() && relative >= headers[index].dataSize) {
        relative -= headers[index].dataSize;
        ++index;
    }
    // An offset past the set's end, or in a file not yet opened, is reported as a bad file number.
    if (index >= files.getSize() || files[index] == nullptr)
        return formatErrorMessage(messageText(msgFileOpenError),
                                  headerErrorText(EnTete::kHeaderBadFileNumber), nullptr, true, 0);
    if (!borrowed)
        dropOwnedFile();
    borrowed = true;
    header = headers[index];
    currentName = fileNames[index];
    currentFile = files[index];
    fileIndex = static_cast<uint32_t>(index);
    positionInFile = relative;
    // The seek adds the header bytes of that file, record included only for index 0.
    if (!currentFile->seek(relative + headerBytes()))
        return fileError(messageText(msgFileSeekError), currentFile->driver);
    // The file is placed: a first read must not move it back to the data
    // start.
    started = true;
    return nullptr;
}

bool Fichier::keepCopy()
{
    // A copy can be kept only in checked random mode and never in the middle of a file switch;
    // after it, reads no longer update the CRC.
    if (switching || accessMode != kRandomChecked)
        return false;
    bool kept = Support_Octet::keepCopy();
    accessMode = kRandomUnchecked;
    return kept;
}

bool Fichier::returnToCopy()
{
    if (switching || accessMode != kRandomUnchecked)
        return false;
    if (!Support_Octet::returnToCopy())
        return false;
    accessMode = kRandomChecked;
    // Back on the kept copy, the mode is checked again and the file is moved back to the kept
    // position, past that file's header bytes.
    return currentFile != nullptr && currentFile->seek(positionInFile + headerBytes());
}

// Only a set in random access can be copied: the copy shares the open
// files and the names of the arrays.
bool Fichier::copyState(Support_Octet* destinationSupport, Support_Octet* sourceSupport)
{
    Fichier* source = static_cast<Fichier*>(sourceSupport);
    // Only a borrowing set, one in random access, shares state; a set that owns its file cannot be
    // copied.
    if (!source->borrowed)
        return false;
    Fichier* destination = static_cast<Fichier*>(destinationSupport);
    if (destination == nullptr) {
        // A new destination is remembered in keptCopy; it takes borrowed from the source below, so
        // it never closes or frees the shared file and name.
        destination = new Fichier(header.filesystemType, nullptr, nullptr, nullptr, nullptr, nullptr);
        keptCopy = destination;
    } else if (!destination->borrowed) {
        destination->dropOwnedFile();
    }
    Support_Octet::copyState(destination, source);
    destination->currentFile = source->currentFile;
    destination->currentName = source->currentName;
    destination->fileIndex = source->fileIndex;
    destination->positionInFile = source->positionInFile;
    destination->runningCrc = source->runningCrc;
    destination->started = source->started;
    destination->borrowed = source->borrowed;
    return true;
}
