// RawFileOpening.cpp -- creating a raw file for a saved element and
// opening an existing one as a disk or a drive image.
#include "imaging/supports/RawFiles.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/Options.h"
#include "imaging/backup/BackupMessages.h"
#include "imaging/io/ErrorMessage.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/IoMessages.h"
#include "imaging/io/OptionsIowrap.h"
#include "imaging/streams/Flux.h"
#include "imaging/streams/RunningStreams.h"
#include "imaging/supports/DiskRawFile.h"
#include "imaging/supports/DriveRawFile.h"
#include "imaging/supports/RawFile.h"
#include "imaging/supports/RawFileRules.h"
#include "imaging/supports/SupportBlocManager.h"
#include "imaging/supports/SupportMessages.h"

namespace {

// Gives an owned message to a caller that asked for one. Otherwise the message is freed here, so
// every failure path below can build its text even when error is null.
void giveError(char** error, char* text)
{
    if (error != nullptr)
        *error = text;
    else
        free(text);
}

// Lets failure paths close the file unconditionally: a null file (none handed in, none opened yet)
// is skipped.
void closeGivenFile(IO_File* file)
{
    if (file != nullptr)
        IO_Wrapper::closeFile(&file);
}

// The steps that creating and opening share: a raw-file support of that
// name that a stream writes refuses the request; one that lives answers
// it. Returns true when the request is answered (*support may be null).
bool answeredByLiveSupport(const char* absoluteName, IO_File* file, Support_Bloc** support,
                           char** error)
{
    // Both raw-file identities are looked up because the same path may already be live as a disk
    // image or as a drive image, and the file's kind is not known before it is read.
    const Support_Bloc::T_Identity identities[2] = {
        Support_Bloc::T_Identity::ofText(Support_Bloc::kIdentityDiskRawFile, absoluteName),
        Support_Bloc::T_Identity::ofText(Support_Bloc::kIdentityDriveRawFile, absoluteName),
    };
    *support = nullptr;
    for (const Support_Bloc::T_Identity& identity : identities) {
        // The refusal pass covers both identities before any live support is taken. A writer on
        // either kind therefore refuses the request even when the other kind is open, and the
        // handed-in file is closed, since it was taken over.
        if (SupportBlocManager::query(identity, 2)) {
            giveError(error, duplicateString(messageText(msgSupportFileOnElement)));
            closeGivenFile(file);
            return true;
        }
    }
    // A live support is looked for only when neither identity is refused. The caller then receives
    // that support instead of a second one on the same file.
    for (const Support_Bloc::T_Identity& identity : identities) {
        *support = SupportBlocManager::getOpened(identity);
        if (*support != nullptr) {
            closeGivenFile(file);
            return true;
        }
    }
    // Not answered: *support stays null and file is left open for the caller to use.
    return false;
}

char* openError(const char* name)
{
    return IO_Wrapper::formatErrorMessage(messageText(msgFileOpenError), name, true, 0);
}

// Unlike openError, this takes a reason text. openRawFile passes the name as the caller gave it.
char* readError(const char* name, const char* reason)
{
    return formatErrorMessage(messageText(msgFileReadError), reason, name, true, 0);
}

// With no I/O options object, the free-space check is made; only getVerifyFreeSize can turn it
// off.
bool freeSpaceChecked()
{
    OptionsIowrap* options = optionsAs<OptionsIowrap>();
    return options == nullptr || options->getVerifyFreeSize();
}

}  // namespace

Support_Bloc* createRawFile(const char* name, IO_File* file, const EnTete::T_Header* header,
                            char** error)
{
    // Cleared first, so that every success leaves *error null and every failure below sets it.
    if (error != nullptr)
        *error = nullptr;
    // The name is copied and made absolute so that the identity lookups, the source-stream check
    // and the file opening all see one spelling of the path.
    char* absoluteName = duplicateString(name);
    IO_Wrapper::makeAbsolutePath(&absoluteName);

    Support_Bloc* support = nullptr;
    // Being answered covers both a refusal (null return, message set) and a live support (returned
    // as it is). The copied name is freed on either path.
    if (answeredByLiveSupport(absoluteName, file, &support, error)) {
        free(absoluteName);
        return support;
    }

    // Opening an existing name empties it: a name that is one of the
    // backup files being restored must be refused before, or the restore
    // destroys its own backup.
    const char* refusal = sourceStream != nullptr ? sourceStream->checkFileCreation(absoluteName, 0)
                                                  : nullptr;
    if (refusal != nullptr) {
        giveError(error, duplicateString(refusal));
        closeGivenFile(file);
        free(absoluteName);
        return nullptr;
    }

    // shape gives the file's size in sectors. The byte size is fileSectors times the header's
    // sector size, e.g. 2048 sectors of 512 bytes need 1,048,576 bytes.
    T_NewRawFile shape;
    newRawFileShape(*header, &shape);
    const uint64_t sectorSize = header->diskDescription.bytesPerSector;

    bool created = false;
    // A file handed in by the question is used as it is. Only otherwise is the name opened here:
    // created when it did not exist, emptied when it did.
    if (file == nullptr) {
        // created records whether the name existed before, so that later failures remove only a
        // file this call made, never an existing file the user named.
        created = !IO_Wrapper::checkAccess(absoluteName, kAccessExists);
        file = IO_Wrapper::openFile(absoluteName, created ? kOpenCreate : kOpenEmpty, nullptr,
                                    nullptr);
        if (file == nullptr) {
            giveError(error, openError(absoluteName));
            free(absoluteName);
            return nullptr;
        }
        // The new name must outlast a power cut as the data will.
        if (created && !IO_Wrapper::syncDirectoryOf(absoluteName)) {
            giveError(error, IO_Wrapper::formatErrorMessage(messageText(msgFileWriteError),
                                                            absoluteName, true, 0));
            closeGivenFile(file);
            IO_Wrapper::removeFile(absoluteName);
            free(absoluteName);
            return nullptr;
        }
    }

    // The room required is the file's full final size, although the file starts empty. With the
    // check turned off, the file is made anyway and grows while written.
    if (freeSpaceChecked() && IO_Wrapper::getFreeSize(absoluteName) < shape.fileSectors * sectorSize) {
        giveError(error, duplicateString(messageText(msgRawNoFreeSpace)));
        closeGivenFile(file);
        // Nothing is left behind: a file made here only now goes again.
        if (created)
            IO_Wrapper::removeFile(absoluteName);
        free(absoluteName);
        return nullptr;
    }

    RawFile* raw = new RawFile(absoluteName, file, shape.fileSectors * sectorSize, true);
    // Only a file this call made is marked, so a run that stops removes it, while an existing file
    // the user named stays.
    if (created)
        raw->markCreatedByRun();
    free(absoluteName);
    // A saved disk becomes a disk image built on the header's disk description; every other
    // support kind becomes a drive image.
    if (shape.diskImage)
        return new DiskRawFile(raw, header->diskDescription);
    const EnTete::T_DiskDescription& disk = header->diskDescription;
    // Heads and cylinders are passed as counts, one more than the header's last indexes, e.g.
    // lastHead 254 gives 255 heads.
    return new DriveRawFile(raw, disk.bytesPerSector, header->partitionDescription.firstSector,
                            shape.elementSectors, disk.diskSectorCount, disk.sectorsPerTrack,
                            disk.lastHead + 1, disk.lastCylinder + 1, disk.accessKind,
                            shape.mediaDescriptor, shape.biosDriveNumber, shape.partitionType);
}

Support_Bloc* openRawFile(const char* name, IO_File* file, bool readOnlyAllowed, char** error)
{
    if (error != nullptr)
        *error = nullptr;
    char* absoluteName = duplicateString(name);
    IO_Wrapper::makeAbsolutePath(&absoluteName);
    Support_Bloc* support = nullptr;
    bool answered = answeredByLiveSupport(absoluteName, file, &support, error);
    // The name is opened here only when no live support answered and the question opened nothing.
    // It is opened for rewriting when writable, else read-only.
    if (!answered && file == nullptr) {
        unsigned mode = IO_Wrapper::checkAccess(absoluteName, kAccessWrite) ? kOpenRewrite : kOpenRead;
        file = IO_Wrapper::openFile(absoluteName, mode, nullptr, nullptr);
        if (file == nullptr) {
            giveError(error, openError(absoluteName));
            // A failed opening becomes an answer with a null support, so that one path below frees
            // the name and returns.
            answered = true;
        }
    }
    free(absoluteName);
    if (answered)
        return support;

    // A file that could only be opened read-only is refused where the caller may restore into it.
    if (file->openMode == kOpenRead && !readOnlyAllowed) {
        giveError(error, readError(name, messageText(msgIoReadOnlyFilesystem)));
        closeGivenFile(file);
        return nullptr;
    }
    const uint64_t fileSize = file->getSize();
    // A size the host could not give (a failed sync of the file) is told
    // with its own cause, not taken for an empty file.
    if (fileSize == 0 && file->driver->errorCode != 0) {
        giveError(error, file->driver->formatErrorMessage(messageText(msgFileReadError), name, true, 0));
        closeGivenFile(file);
        return nullptr;
    }
    // The size must be a non-zero whole number of 512-byte sectors, as examineRawImage requires:
    // 1,474,560 bytes passes (2880 sectors), 1,474,561 fails.
    if (fileSize == 0 || fileSize % 512 != 0) {
        giveError(error, readError(name, messageText(msgHeaderBadFileSize)));
        closeGivenFile(file);
        return nullptr;
    }

    // Only what detection needs is read, capped by the file: a 1,024-byte file gives at most 2
    // sectors.
    const size_t examined = rawImageExaminedSectors(fileSize) * 512;
    uint8_t* bytes = (uint8_t*)allocMemory(examined);
    // A short read counts as a failure, since examineRawImage relies on having all byteCount
    // bytes. The driver's message gives the cause.
    if (!file->seek(0) || file->read(bytes, examined) != examined) {
        free(bytes);
        giveError(error, file->driver->formatErrorMessage(messageText(msgFileReadError), name, true, 0));
        closeGivenFile(file);
        return nullptr;
    }
    T_RawImage image;
    examineRawImage(bytes, examined, fileSize, &image);
    free(bytes);

    // The size is recomputed from whole sectors of the detected size, so a tail shorter than one
    // sector is left out: 1,536 bytes with 1,024-byte sectors gives 1,024 bytes.
    RawFile* raw = new RawFile(name, file, image.sectorCount * image.sectorSize, false);
    if (image.diskImage) {
        // Fields not set here stay zero. Heads and cylinders are stored as last indexes, one less
        // than the counts.
        Disque::T_Geometry geometry = {};
        geometry.lastHead = image.heads - 1;
        geometry.lastCylinder = image.cylinders - 1;
        geometry.sectorsPerTrack = image.sectorsPerTrack;
        geometry.diskSectorCount = image.sectorCount;
        geometry.bytesPerSector = image.sectorSize;
        return new DiskRawFile(raw, geometry);
    }
    // A drive image covers the whole file, so both the element's and the disk's sector counts are
    // sectorCount. The 0 stands where createRawFile passes the header's access kind.
    return new DriveRawFile(raw, image.sectorSize, image.hiddenSectors, image.sectorCount,
                            image.sectorCount, image.sectorsPerTrack, image.heads, image.cylinders,
                            0, image.mediaDescriptor, image.biosDriveNumber, image.partitionType);
}
