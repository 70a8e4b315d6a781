// DriverPaths.cpp -- the path operations of a driver over a support, built
// on its hooks: path resolution, open, create, remove, directories, rights.
#include "filesystems/driver/Driver.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filesystems/driver/Fichier_Driver.h"
#include "filesystems/driver/Repertoire_Driver.h"
#include "foundation/Allocation.h"
#include "host/PathSeparator.h"
#include "imaging/io/IO_DirEntry.h"
#include "imaging/io/IoCodes.h"

namespace {

// A copy of a path in the driver's own form. Where the host separates
// names with another character, the mount table hands a mounted driver
// the rest of "0:\dir\x" as it was typed, so that character separates
// names here too (a name that holds it cannot be reached from such a host).
char* driverPathCopy(const char* path)
{
    // The copy is owned by the caller, who frees it with free(); resolvePath and changeDirectory
    // both do.
    char* copy = duplicateString(path);
    if (kHostPathSeparator != '/')
        for (char* c = copy; *c != '\0'; ++c)
            if (*c == kHostPathSeparator)
                *c = '/';
    return copy;
}

// The capability an open mode needs; 0 for a mode that does not exist.
unsigned capabilityOfMode(unsigned mode)
{
    // kOpenAppend and kOpenEmpty both need only kCapModify; any other value answers 0, which open
    // turns into kIoInvalidOpenMode before any path is resolved.
    switch (mode) {
    case kOpenRead:
        return kCapRead;
    case kOpenRewrite:
        return kCapRewrite;
    case kOpenAppend:
    case kOpenEmpty:
        return kCapModify;
    case kOpenCreate:
        return kCapCreate;
    default:
        return 0;
    }
}

bool isDotName(const char* name)
{
    // Only removeDirectory uses this, to refuse "." and ".." as the last name of the path.
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

// The gates of both removals; false with the error set.
bool removalAllowed(Driver* driver)
{
    // deferWrites is tested before the capability, so in save-onto-itself mode the answer is EPERM
    // even on a driver without kCapRemove.
    if (driver->deferWrites) {
        driver->errorCode = EPERM;   // the backup is being written there
        return false;
    }
    if ((driver->getCapabilities() & kCapRemove) == 0) {
        driver->errorCode = ENOSYS;
        return false;
    }
    // Clearing here means an error left over from an earlier call cannot be taken for the
    // removal's own.
    driver->clearError();
    return true;
}

// The entry of name, or null with the lookup's error (ENOENT when the
// directory gave none).
IO_DirEntry* lookUp(Driver* driver, Repertoire_Driver* directory, const char* name)
{
    // A directory that fails for its own reason (a bad sector) keeps its code; ENOTENT-like
    // absence is only filled in when it left the error at 0.
    IO_DirEntry* entry = directory->findEntry(name);
    if (entry == nullptr && driver->errorCode == 0)
        driver->errorCode = ENOENT;
    return entry;
}

}  // namespace

bool Driver::closeParent(Repertoire_Driver** parent, bool ok)
{
    // closeDriverDirectory goes through closeDirectory, which clears the error, so the main step's
    // code is saved first and put back when the close succeeds.
    int code = errorCode;
    if (!closeDriverDirectory(parent)) {
        // The first cause is kept: the main step's failure, else the close's.
        errorCode = pickErrorCode(code);
        return false;
    }
    errorCode = code;
    return ok;
}

// Components are walked from the starting directory; each one is looked up
// as a name, "." and ".." included (directories list them, or answer them
// as FAT's root does), and the directory before it is closed at once, so
// only the last one stays open.
Repertoire_Driver* Driver::resolvePath(const char* path, char** parent, char** lastName,
                                       bool* trailingSlash)
{
    // The outs are reset before any check, so on every null answer lastName and parent are null
    // and the caller has nothing to free.
    if (parent != nullptr)
        *parent = nullptr;
    if (lastName != nullptr)
        *lastName = nullptr;
    if (trailingSlash != nullptr)
        *trailingSlash = false;
    if (path == nullptr) {
        errorCode = EINVAL;
        return nullptr;
    }
    // Every path operation passes through here, so a driver without kCapRead refuses them all with
    // EPERM.
    if ((getCapabilities() & kCapRead) == 0) {
        errorCode = EPERM;
        return nullptr;
    }
    bool absolute = isAbsolutePath(path);
    // The starting directory is one use that this function either hands to the caller or closes;
    // every later step closes the previous directory before opening the next.
    Repertoire_Driver* directory =
        openDirectoryById(absolute ? getRootDirectoryId() : currentDirectoryId);
    if (directory == nullptr)
        return nullptr;

    char* copy = driverPathCopy(path);
    size_t length = strlen(copy);
    // Trailing slashes are cut but a lone "/" is kept: "a/b//" becomes "a/b" with trailingSlash
    // set, while "/" stays "/" and is later found to have an empty name.
    if (trailingSlash != nullptr && length != 0 && copy[length - 1] == '/') {
        *trailingSlash = true;
        while (length > 1 && copy[length - 1] == '/')
            copy[--length] = '\0';
    }
    char* name = copy;
    // A slash at index 0 only, as in "/x", leaves name as the whole copy "/x"; its leading slash
    // is skipped further down, and the root stays the directory.
    char* lastSlash = strrchr(copy, '/');
    // For "a/b/c" the copy is cut to "a/b" and name points at "c"; the loop then walks "a" and
    // "b", leaving "b" open.
    if (lastSlash != nullptr && lastSlash != copy) {
        *lastSlash = '\0';
        name = lastSlash + 1;
        char* component = copy;
        while (*component != '\0') {
            while (*component == '/')
                ++component;
            if (*component == '\0')
                break;
            char* end = component;
            while (*end != '\0' && *end != '/')
                ++end;
            // The separator is put back after the step, so the copy stays whole for the parent
            // text built after the loop.
            char separator = *end;
            *end = '\0';
            IO_DirEntry* entry = directory->findEntry(component);
            // The lookup's code is saved because the close below clears the error; the previous
            // directory is closed even when the lookup failed, so no use is leaked.
            int code = errorCode;
            bool closed = closeDriverDirectory(&directory);
            // When the entry was found but the close failed, the close's error is the one left
            // set.
            if (entry == nullptr || !closed) {
                if (entry == nullptr)
                    errorCode = code != 0 ? code : ENOENT;
                delete entry;
                free(copy);
                return nullptr;
            }
            if (entry->type != IO_DirEntry::kFileDirectory) {
                delete entry;
                errorCode = ENOTDIR;
                free(copy);
                return nullptr;
            }
            // The entry's identifier field opens the directory, not getIdentifier(), as the hooks
            // require.
            directory = openDirectoryById(entry->identifier);
            delete entry;
            if (directory == nullptr) {
                free(copy);
                return nullptr;
            }
            *end = separator;
            component = end;
        }
        // The parent text is the prefix before the last slash with its own trailing slashes cut,
        // keeping a single "/": "a//b" gives the prefix "a/" and then "a".
        if (parent != nullptr) {
            size_t cut = strlen(copy);
            while (cut > 1 && copy[cut - 1] == '/')
                --cut;
            copy[cut] = '\0';
            *parent = duplicateString(copy);
        }
    } else if (parent != nullptr) {
        *parent = duplicateString(absolute ? "/" : ".");
    }
    // This skips the slash left at the front of name for paths such as "/x" or "/".
    while (*name == '/')
        ++name;
    // An empty name means the path named the starting directory itself ("/" or "//"), so it is not
    // reported as a trailing slash.
    if (name[0] == '\0' && trailingSlash != nullptr)
        *trailingSlash = false;
    if (lastName != nullptr)
        *lastName = duplicateString(name);
    free(copy);
    return directory;
}

Repertoire_Driver* Driver::openSubdirectory(Repertoire_Driver* directory, const char* name)
{
    // The caller owns the directory answered here and closes it with closeDriverDirectory.
    IO_DirEntry* entry = lookUp(this, directory, name);
    if (entry == nullptr)
        return nullptr;
    if (entry->type != IO_DirEntry::kFileDirectory) {
        delete entry;
        errorCode = ENOTDIR;
        return nullptr;
    }
    uint64_t identifier = entry->identifier;
    delete entry;
    return openDirectoryById(identifier);
}

Fichier_Driver* Driver::openInDirectory(Repertoire_Driver* directory, const char* name,
                                        unsigned mode, IO_DirEntry::T_FileType type,
                                        const IO_FileRights* rights, const char* shortName)
{
    // An existing entry is opened whatever the mode, kOpenCreate included.
    IO_DirEntry* entry = directory->findEntry(name);
    if (entry != nullptr) {
        // A name that exists as another kind, for example a symbolic link opened as a regular
        // file, is refused with kIoNotSameType.
        if (entry->type != type) {
            delete entry;
            errorCode = kIoNotSameType;
            return nullptr;
        }
        // The identifier field opens the file; the table knows it by key.
        Fichier_Driver* file =
            openFileById(entry->identifier, entry->size, mode, entry->getIdentifier(), type);
        delete entry;
        return file;
    }
    // A lookup that failed for another reason than an absent name (a bad
    // sector) must not create a second entry of that name.
    if (mode != kOpenCreate || (errorCode != 0 && errorCode != ENOENT)) {
        // A plain absence with a mode other than kOpenCreate leaves the error at 0 after
        // findEntry, so ENOENT is filled in.
        if (errorCode == 0)
            errorCode = ENOENT;
        return nullptr;
    }
    if ((getCapabilities() & kCapCreate) == 0) {
        errorCode = kIoInvalidOpenMode;
        return nullptr;
    }
    // The ENOENT of the failed lookup is dropped, so a successful create ends with no error.
    clearError();
    // While operationDepth is above 0 a flush calls markModified, keeping the dirty mark until the
    // end of the mount.
    ++operationDepth;
    uint64_t key = 0;
    Fichier_Driver* file = directory->createEntry(name, type, key, rights, shortName);
    // Only a created file is entered here; an existing one is entered by openFileById itself.
    if (file != nullptr)
        addOpenFile(key, file);
    --operationDepth;
    return file;
}

IO_File* Driver::openFile(const char* path, unsigned mode, const char* stream,
                          const IO_FileRights* rights, const char* shortName)
{
    return open(path, mode, IO_DirEntry::kFileRegular, stream, rights, shortName);
}

IO_File* Driver::openSymLink(const char* path, unsigned mode, const char* stream,
                             const IO_FileRights* rights)
{
    return open(path, mode, IO_DirEntry::kFileSymLink, stream, rights, nullptr);
}

IO_File* Driver::openDevice(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                            const char* stream, const IO_FileRights* rights)
{
    // Only the two device kinds pass; anything else is EINVAL before the path is touched.
    if (type != IO_DirEntry::kFileBlockDevice && type != IO_DirEntry::kFileCharDevice) {
        errorCode = EINVAL;
        return nullptr;
    }
    return open(path, mode, type, stream, rights, nullptr);
}

IO_File* Driver::openIpc(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                         const char* stream, const IO_FileRights* rights)
{
    // Only fifos and sockets pass; anything else is EINVAL.
    if (type != IO_DirEntry::kFileFifo && type != IO_DirEntry::kFileSocket) {
        errorCode = EINVAL;
        return nullptr;
    }
    return open(path, mode, type, stream, rights, nullptr);
}

IO_File* Driver::open(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                      const char* stream, const IO_FileRights* rights, const char* shortName)
{
    unsigned capabilities = getCapabilities();
    clearError();
    // A stream name is refused at once on a driver without kCapStreams; a null stream always
    // passes this test.
    if (stream != nullptr && (capabilities & kCapStreams) == 0) {
        errorCode = kIoNoSuchStream;
        return nullptr;
    }
    unsigned needed = capabilityOfMode(mode);
    if (needed == 0 || (capabilities & needed) == 0) {
        errorCode = kIoInvalidOpenMode;
        return nullptr;
    }
    char* name = nullptr;
    bool trailingSlash = false;
    Repertoire_Driver* parent = resolvePath(path, nullptr, &name, &trailingSlash);
    if (parent == nullptr)
        return nullptr;
    // A trailing slash, the directory type, or an empty name ("/" or "dir/") cannot name a file;
    // directories go through openDirectory.
    if (trailingSlash || type == IO_DirEntry::kFileDirectory || name[0] == '\0') {
        free(name);
        closeDriverDirectory(&parent);
        errorCode = EINVAL;
        return nullptr;
    }
    // For a create the dirty mark must be on the medium before createEntry changes the directory.
    if (mode == kOpenCreate)
        startModification();
    Fichier_Driver* file = openInDirectory(parent, name, mode, type, rights, shortName);
    free(name);
    // The open's code is saved because closing the parent clears the error.
    int code = errorCode;
    // When the parent cannot be closed the new file is closed too, and the parent close's error is
    // the one kept.
    if (!closeDriverDirectory(&parent)) {
        if (file != nullptr) {
            int closeCode = errorCode;
            closeDriverFile(&file);
            errorCode = closeCode;
        }
        return nullptr;
    }
    errorCode = code;
    if (file == nullptr)
        return nullptr;
    // startModification does nothing once the mark is set, so a create pays for it once;
    // kOpenEmpty sets it here, after the open.
    if (mode == kOpenEmpty || mode == kOpenCreate)
        startModification();
    // On a stream failure the file is closed and selectStream's error is kept over the close's.
    if (!file->selectStream(stream)) {
        code = errorCode;
        closeDriverFile(&file);
        errorCode = code;
        return nullptr;
    }
    return file;
}

bool Driver::removeFile(const char* path)
{
    if (!removalAllowed(this))
        return false;
    char* name = nullptr;
    bool trailingSlash = false;
    Repertoire_Driver* parent = resolvePath(path, nullptr, &name, &trailingSlash);
    if (parent == nullptr)
        return false;
    bool ok = false;
    IO_DirEntry* entry = nullptr;
    // A trailing slash or an empty name cannot name a file to remove.
    if (trailingSlash || name[0] == '\0') {
        errorCode = EINVAL;
    } else if ((entry = lookUp(this, parent, name)) == nullptr) {
        // The lookup's error stays.
    } else if (entry->type == IO_DirEntry::kFileDirectory) {
        errorCode = EISDIR;
    } else if (findOpenFile(entry->getIdentifier()) != nullptr) {
        errorCode = kIoAlreadyOpen;
    } else {
        // The mark is set only once every check has passed, just before the entry is changed.
        startModification();
        ok = parent->removeEntry(entry->getIdentifier());
    }
    delete entry;
    free(name);
    return closeParent(&parent, ok);
}

bool Driver::removeDirectory(const char* path)
{
    if (!removalAllowed(this))
        return false;
    char* name = nullptr;
    Repertoire_Driver* parent = resolvePath(path, nullptr, &name, nullptr);
    if (parent == nullptr)
        return false;
    bool ok = false;
    IO_DirEntry* entry = nullptr;
    // trailingSlash is not asked for, so "dir/" keeps its slash and yields an empty name, refused
    // here with "/", "." and "..".
    if (name[0] == '\0' || isDotName(name)) {
        errorCode = EINVAL;
    } else if ((entry = lookUp(this, parent, name)) == nullptr) {
        // The lookup's error stays.
    } else if (entry->type != IO_DirEntry::kFileDirectory) {
        errorCode = ENOTDIR;
    } else if (findOpenDirectory(entry->identifier, false) != nullptr) {
        errorCode = kIoAlreadyOpen;
    } else if (entry->identifier == getRootDirectoryId() ||
               entry->identifier == currentDirectoryId ||
               entry->identifier == parent->getIdentifier()) {
        errorCode = EBUSY;
    } else {
        // The directory is opened only to test isEmpty; its close must succeed before the entry is
        // removed, else ok stays false with the close's error.
        Repertoire_Driver* directory = openDirectoryById(entry->identifier);
        if (directory == nullptr) {
            errorCode = EINVAL;
        } else if (!directory->isEmpty()) {
            closeDriverDirectory(&directory);
            errorCode = ENOTEMPTY;
        } else if (closeDriverDirectory(&directory)) {
            startModification();
            ok = parent->removeEntry(entry->getIdentifier());
        }
    }
    delete entry;
    free(name);
    return closeParent(&parent, ok);
}

IO_Dir* Driver::openDirectory(const char* path)
{
    clearError();
    char* name = nullptr;
    Repertoire_Driver* parent = resolvePath(path, nullptr, &name, nullptr);
    if (parent == nullptr)
        return nullptr;
    // An empty name means the path named the resolved directory itself ("/" or "a/"); its use
    // passes to the caller unchanged.
    if (name[0] == '\0') {
        free(name);
        return parent;
    }
    Repertoire_Driver* directory = openSubdirectory(parent, name);
    free(name);
    int code = errorCode;
    if (!closeDriverDirectory(&parent)) {
        if (directory != nullptr) {
            // When the parent close fails, its error replaces the lookup's and survives the close
            // of the subdirectory.
            code = errorCode;
            closeDriverDirectory(&directory);
            errorCode = code;
        }
        return nullptr;
    }
    errorCode = code;
    return directory;
}

bool Driver::changeDirectory(const char* path)
{
    // Opening validates the path and gives the identifier; the text below is built from the path
    // alone.
    IO_Dir* directory = openDirectory(path);
    if (directory == nullptr)
        return false;
    currentDirectoryId = directory->getIdentifier();
    closeDirectory(&directory);
    clearError();

    // The text follows the path: "." stays, ".." goes up one name.
    char* own = driverPathCopy(path);
    path = own;
    size_t length = strlen(currentDirectory);
    // The buffer fits the current text, the whole path, one added slash and the terminator; each
    // component adds at most its own length plus a slash.
    char* text = static_cast<char*>(allocMemory(length + strlen(path) + 2));
    size_t used = 0;
    // A relative path starts from the current text without its trailing slash; an absolute one
    // starts empty.
    if (path[0] != '/') {
        memcpy(text, currentDirectory, length);
        used = length;
        if (used != 0 && text[used - 1] == '/')
            --used;
    }
    const char* component = path;
    while (*component != '\0') {
        while (*component == '/')
            ++component;
        if (*component == '\0')
            break;
        size_t size = strcspn(component, "/");
        // With "/a/b" current and "../c", ".." backs up to "/a" and "c" is appended, giving
        // "/a/c"; "." adds nothing.
        if (size == 2 && component[0] == '.' && component[1] == '.') {
            while (used != 0 && text[used - 1] != '/')
                --used;
            if (used != 0)
                --used;
        } else if (!(size == 1 && component[0] == '.')) {
            text[used++] = '/';
            memcpy(text + used, component, size);
            used += size;
        }
        component += size;
    }
    // Climbing above the root, or a path of only "/", leaves nothing and becomes "/".
    if (used == 0)
        text[used++] = '/';
    text[used] = '\0';
    free(own);
    free(currentDirectory);
    currentDirectory = text;
    return true;
}

bool Driver::makeDirectory(const char* path, const IO_FileRights* rights, const char* shortName)
{
    // Without kCapMakeDirectory the answer is ENOSYS before the path is resolved.
    if ((getCapabilities() & kCapMakeDirectory) == 0) {
        errorCode = ENOSYS;
        return false;
    }
    clearError();
    char* name = nullptr;
    Repertoire_Driver* parent = resolvePath(path, nullptr, &name, nullptr);
    if (parent == nullptr)
        return false;
    bool ok = false;
    // An empty name ("/" or "a/") names a directory that already exists, so it is EINVAL.
    if (name[0] == '\0') {
        errorCode = EINVAL;
    } else {
        ++operationDepth;
        ok = parent->createDirectory(name, rights, shortName);
        --operationDepth;
    }
    free(name);
    return closeParent(&parent, ok);
}

bool Driver::setRights(const char* path, const IO_FileRights* rights)
{
    if ((getCapabilities() & kCapModify) == 0) {
        errorCode = kIoInvalidOpenMode;
        return false;
    }
    clearError();
    // The depth covers the whole operation, resolution and close included, so a flush anywhere
    // inside keeps the dirty mark.
    ++operationDepth;
    char* name = nullptr;
    bool trailingSlash = false;
    bool ok = false;
    Repertoire_Driver* parent = resolvePath(path, nullptr, &name, &trailingSlash);
    if (parent != nullptr) {
        // An empty name makes the directory itself the target, looked up as "." in it.
        const char* target = name[0] != '\0' ? name : ".";
        IO_DirEntry* entry = lookUp(this, parent, target);
        if (entry == nullptr) {
            // The lookup's error stays.
        } else if (trailingSlash && entry->type != IO_DirEntry::kFileDirectory) {
            errorCode = ENOTDIR;
        } else {
            ok = parent->setEntryRights(target, rights);
        }
        delete entry;
        free(name);
        ok = closeParent(&parent, ok);
    }
    --operationDepth;
    return ok;
}

IO_FileRights* Driver::getRights(const char* path)
{
    clearError();
    char* name = nullptr;
    bool trailingSlash = false;
    Repertoire_Driver* parent = resolvePath(path, nullptr, &name, &trailingSlash);
    if (parent == nullptr)
        return nullptr;
    IO_FileRights* rights = nullptr;
    IO_DirEntry* entry = lookUp(this, parent, name[0] != '\0' ? name : ".");
    if (entry == nullptr) {
        // The lookup's error stays.
    } else if (trailingSlash && entry->type != IO_DirEntry::kFileDirectory) {
        errorCode = ENOTDIR;
    } else {
        // The caller owns this copy of the entry's rights and deletes it.
        rights = new IO_FileRights(entry->rights);
    }
    delete entry;
    free(name);
    // A failed close of the parent drops the rights already found and answers null with the
    // close's error.
    if (!closeParent(&parent, true)) {
        delete rights;
        return nullptr;
    }
    return rights;
}

bool Driver::getFileType(const char* path, IO_DirEntry::T_FileType* type)
{
    *type = IO_DirEntry::kFileOther;
    clearError();
    char* name = nullptr;
    bool trailingSlash = false;
    Repertoire_Driver* parent = resolvePath(path, nullptr, &name, &trailingSlash);
    if (parent == nullptr)
        return false;
    bool ok = false;
    // An empty name means the path named the resolved directory itself, answered without a lookup.
    if (name[0] == '\0') {
        *type = IO_DirEntry::kFileDirectory;
        ok = true;
    } else {
        IO_DirEntry* entry = lookUp(this, parent, name);
        if (entry == nullptr) {
            // The lookup's error stays.
        } else if (trailingSlash && entry->type != IO_DirEntry::kFileDirectory) {
            errorCode = ENOTDIR;
        } else {
            *type = entry->type;
            ok = true;
        }
        delete entry;
    }
    free(name);
    return closeParent(&parent, ok);
}

bool Driver::checkAccess(const char* path, unsigned access)
{
    clearError();
    // Execute access is never granted, and write access only on a driver with kCapModify.
    if ((access & kAccessExecute) != 0 ||
        ((access & kAccessWrite) != 0 && (getCapabilities() & kCapModify) == 0)) {
        errorCode = EACCES;
        return false;
    }
    char* name = nullptr;
    bool trailingSlash = false;
    Repertoire_Driver* parent = resolvePath(path, nullptr, &name, &trailingSlash);
    if (parent == nullptr)
        return false;
    // An empty name names the resolved directory, which counts as reachable.
    bool ok = true;
    if (name[0] != '\0') {
        IO_DirEntry* entry = lookUp(this, parent, name);
        if (entry == nullptr) {
            ok = false;
        } else if (((access & kAccessDirectory) != 0 || trailingSlash) &&
                   entry->type != IO_DirEntry::kFileDirectory) {
            errorCode = ENOTDIR;
            ok = false;
        } else if ((access & kAccessWrite) != 0 && (entry->rights.unixMode & 0x80) == 0) {
            errorCode = EACCES;
            ok = false;
        }
        delete entry;
    }
    free(name);
    return closeParent(&parent, ok);
}
