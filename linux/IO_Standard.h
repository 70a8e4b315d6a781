// IO_Standard.h -- the host filesystem driver (kind 0): every host file,
// directory, link, device node, FIFO and socket the program reaches.
#ifndef TARVELKIT_LINUX_IO_STANDARD_H
#define TARVELKIT_LINUX_IO_STANDARD_H

#include <cstdint>
#include <sys/stat.h>

#include "foundation/StringArray.h"
#include "host/StandardDriver.h"
#include "imaging/io/IO_Driver.h"

class IO_DriverCreateParam;
class Support_Bloc;

// Names cross this driver escaped and are decoded just before each system
// call; every name it hands out is escaped again. Failures are the
// driver's errorCode (errno values, or the common codes of IoCodes.h) with
// a false or null result; nothing is shown here. Every change of the host
// is followed by the mount table's modification hook.
class IO_Standard : public IO_Driver
{
public:
    IO_Standard();
    ~IO_Standard() override;

    void setLongNames(bool on) override;
    unsigned getCapabilities() override;
    const char* getLineSeparator() override;
    bool setRights(const char* path, const IO_FileRights* rights) override;
    IO_FileRights* getRights(const char* path) override;
    // Returns an IO_FileStd. rights are ignored: files are made 0600.
    IO_File* openFile(const char* path, unsigned mode, const char* stream,
                      const IO_FileRights* rights, const char* shortName = nullptr) override;
    IO_File* openSymLink(const char* path, unsigned mode, const char* stream,
                         const IO_FileRights* rights) override;
    IO_File* openDevice(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                        const char* stream, const IO_FileRights* rights) override;
    IO_File* openIpc(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                     const char* stream, const IO_FileRights* rights) override;
    // Takes a regular file's name out of the open-file list first.
    bool closeFile(IO_File** holder) override;
    bool removeFile(const char* path) override;
    bool removeDirectory(const char* path) override;
    bool checkAccess(const char* path, unsigned access) override;
    bool getFileType(const char* path, IO_DirEntry::T_FileType* type) override;
    // Made 0700 whatever rights say.
    bool makeDirectory(const char* path, const IO_FileRights* rights,
                       const char* shortName = nullptr) override;
    IO_Dir* openDirectory(const char* path) override;
    bool changeDirectory(const char* path) override;
    char* getCurrentDirectory() override;
    bool isAbsolutePath(const char* path) override;
    bool flush() override;
    uint64_t getFreeSize(const char* path) override;
    uint64_t getTotalSize(const char* path) override;
    uint32_t getBlockSize(const char* path) override;
    // The host has no volume names: null with ENOSYS.
    char* getVolumeName(const char* path) override;
    // Also zeroes errno, so that the code taken from errno after a host
    // call is that call's.
    void clearError() override;
    int getFilesystemType(const char* path) override;

    // Decodes an escaped name into buffer (strlen(name) + 1 bytes). Fails,
    // with the code stored in driver: 0x1000A when a character does not fit
    // a byte, 0x10008 when an escape decodes to '/' or to a zero byte,
    // 0x1000B when the result is empty or longer than 4096 bytes. A literal
    // '/' is a separator and stays.
    static bool decodePath(IO_Driver* driver, const char* name, char* buffer);
    // The same into an owned block (free), or null.
    static char* decodedCopy(IO_Driver* driver, const char* name);
    // The first steps of opening one host entry that is not a regular
    // file: no named stream (0x10007), the name decoded, lstat. Returns the
    // owned host path, with *missing set when the entry does not exist and
    // mode creates it; null with the error set otherwise.
    static char* hostEntryToOpen(IO_Driver* driver, const char* path, unsigned mode,
                                 const char* stream, struct stat64* status, bool* missing);
    // Mode 2 starts at the end: file placed at size, or closed keeping the
    // error of the seek (then null).
    static IO_File* placeForAppend(IO_Driver* driver, IO_File* file, unsigned mode, uint64_t size);
    // Returns the owned escaped canonical form of name (free); a copy of
    // name when it cannot be decoded or resolved.
    static char* canonicalPath(IO_Driver* driver, const char* name);
    // Returns the owned escaped device mounted where name lies, or null.
    static char* deviceOfPath(IO_Driver* driver, const char* name);
    // True when a block device holds name; *removable then tells a floppy,
    // a CD-ROM drive or an ISO 9660 volume.
    static bool isRemovableMedium(IO_Driver* driver, const char* name, bool* removable);
    // True when the host path names a directory itself (not a link to one);
    // ENOTDIR in driver when it names something else.
    static bool isDirectory(IO_Driver* driver, const char* hostPath);
    // Cuts trailing '/' off a host path in place, never its first
    // character; true when something was cut.
    static bool stripTrailingSeparators(IO_Driver* driver, char* hostPath);
    // Returns a new entry named name (escaped, copied) from a host status.
    static IO_DirEntry* makeDirEntry(const char* name, const struct stat64& status);
    // The driver kind of a statfs answer: FAT by block count, NTFS, ext2/3/4.
    static int filesystemKind(uint64_t type, uint64_t blocks);

    // Names of the regular files open through openFile under absolute
    // names, as given; a name listed here cannot be opened again.
    StringArray openFiles;
};

// Fills directories with the host's mount directories, escaped with their
// separators kept, and returns it.
StringArray& listEscapedMountDirectories(StringArray& directories);

// The creator of driver kind 0: no creation parameter is accepted (then
// *failed is set and the result is null).
IO_Driver* createStandardDriver(Support_Bloc* support, bool* failed, IO_DriverCreateParam* param);

#endif
