// IO_Wrapper.h -- the mount table: the one door to files by path, the
// drivers mounted under numbers, the checks that keep one device from being
// changed along two roads, and the path operations over all of them.
#ifndef TARVELKIT_IMAGING_IO_IO_WRAPPER_H
#define TARVELKIT_IMAGING_IO_IO_WRAPPER_H

#include <cstddef>
#include <cstdint>

#include "foundation/BasicArray.h"
#include "foundation/StringArray.h"
#include "imaging/io/IO_DirEntry.h"
#include "imaging/io/IO_FileRights.h"

class IO_Driver;
class IO_File;
class IO_Dir;
class Support_Bloc;

// No instances: the state is global and the operations static.
//
// A path that begins with "//N" (N a mount number) reaches the driver
// mounted as N and the driver sees what follows; any other absolute path
// goes to the host driver, whole; a relative path goes, whole, to the
// driver of the current directory. Where host paths begin with a drive
// letter ("C:\x"), a mount is reached as "N:" instead, and a path that
// begins with '\' is relative to the current root.
//
// Every operation sets lastDriver and the wrapper's own error anew, so
// getErrorCode, getErrorText and the format operations report the last
// call, whichever driver failed. Failures are values (false, null, 0,
// 4294967295); nothing here stops the program.
class IO_Wrapper
{
public:
    // One mounted driver; the table holds one use of it.
    struct T_MountList
    {
        IO_Driver* driver;
        uint32_t mountNumber;
    };
    typedef BasicArray<T_MountList, const T_MountList> T_MountTable;

    // The explorer's temporary mount, and "not mounted".
    static constexpr uint32_t kSpecialMount = 4294967294u;
    static constexpr uint32_t kNotMounted = 4294967295u;

    // The wrapper's own error codes, apart from the drivers' codes.
    enum {
        kWrapperNoError = 0,
        kWrapperNoDriver = 1,
        kWrapperNotMounted = 2,
        kWrapperNoDrive = 3,
        kWrapperMountedPartition = 4,   // host path on a device a mount works on
        kWrapperHostMounted = 5,        // the host has the support's device mounted
        kWrapperSupportInUse = 6,       // a stream writes the support
        kWrapperInvalidArgument = 7,
        kWrapperMountedElsewhere = 8,
        kWrapperMountNumbersUsed = 9,
        kWrapperErrorCount = 10
    };

    typedef void (*ModificationHook)();

    // Error reporting: lastDriver's error when there is one, else the
    // wrapper's own.
    static void clearError();
    static int getErrorCode();
    // The constant text of the error.
    static const char* getErrorText();
    // Returns the owned format with its "%s" filled with the error text
    // ("unknown error code" when there is none).
    static char* formatError(const char* format);
    // Returns the owned message of formatErrorMessage (ErrorMessage.h)
    // with the error text.
    static char* formatErrorMessage(const char* format, const char* name, bool newLine,
                                    unsigned width);

    // Start-up: initialise, then setHostDriver with the driver manager's
    // host driver. The table takes a use of its own, given back by
    // clearHostDriver.
    static void initialise();
    static void setHostDriver(IO_Driver* driver);
    // No use taken.
    static IO_Driver* getHostDriver();
    static void clearHostDriver();
    // Called just before a driver is deleted: lastDriver, the current and
    // the host driver never point at a deleted driver.
    static void forgetDriver(IO_Driver* driver);

    // Mounts.
    // Position in the table; the table's size and error 2 when absent.
    static size_t findMount(IO_Driver* driver);
    // 4294967295 with error 2 when the driver is not mounted.
    static uint32_t getMountValue(IO_Driver* driver);
    // Null with error 3 when nothing is mounted as N (and for 4294967295).
    static IO_Driver* getMountedDriver(uint32_t mountNumber);
    // Returns the owned mount path: two slashes and the number, or the
    // number and ':' where host paths begin with a drive letter.
    static char* makeMountPath(uint32_t mountNumber);
    // Mounts under the next number (numbers are never reused) and returns
    // it; an already mounted driver answers its number. 4294967295 with
    // the error set when the numbers are used up or the support is busy.
    static uint32_t mount(IO_Driver* driver, bool ignoreOwnIdentity);
    // Mounts under the chosen number N. Returns null on success and when
    // already mounted as N, else an owned message ready to show.
    static char* mountAs(IO_Driver* driver, uint32_t mountNumber);
    // Takes the driver out of the table, writes it back and gives back the
    // table's use. False when it was not mounted or the write-back failed;
    // *message (may be null) then receives an owned text, else null.
    static bool unmount(IO_Driver* driver, char** message);
    // The explorer's mount under 4294967294 while a file dialog runs: no
    // busy check on the way in, no write-back on the way out.
    static void mountSpecial(IO_Driver* driver);
    static void unmountSpecial(IO_Driver* driver);
    // The roots the user can reach: the host's mount directories (when a
    // host driver is recorded), then every mount path in table order.
    static StringArray listRoots();
    // Entries of the table, the special mount included.
    static size_t getMountCount();

    // Checks before a mount or a change; each clears the error first and
    // sets its own code when it answers true.
    // A support that a stream writes conflicts with this one (error 6).
    static bool isSupportInUse(Support_Bloc* support, bool ignoreOwnIdentity);
    // A mounted driver's support of another identity shares a name with
    // this one (error 8); *holder (may be null) receives that driver with
    // a use taken, else null.
    static bool isSupportMountedElsewhere(Support_Bloc* support, IO_Driver** holder);
    // One of the support's names is a device the host has mounted (error 5).
    static bool isSupportSystemMounted(Support_Bloc* support);
    // The three above, in that order.
    static bool isSupportBusy(Support_Bloc* support, bool ignoreOwnIdentity);

    // Paths and drivers.
    // Whether path is absolute; *driver gets its driver (the current one
    // for a relative path) and *offset where the driver's part begins.
    // Either may be null.
    static bool resolveMountedPath(const char* path, IO_Driver** driver, uint64_t* offset);
    // The driver of path and, in *rest (may be null), the part of path it
    // understands (a pointer into path). Null with error 1 when none.
    static IO_Driver* getDriverForPath(const char* path, const char** rest);
    // getDriverForPath, then the refusals that keep one device from being
    // reached along two roads (errors 4, 5, 6). Every path operation
    // goes through it, reading ones included.
    static IO_Driver* getDriverForChange(const char* path, const char** rest);
    // Returns the owned name of the device that holds path, or null.
    static char* deviceOfPath(const char* path);
    static IO_Driver* getCurrentDriver();
    // Returns the owned current directory, //N-prefixed on a mounted
    // driver, or null.
    static char* getCurrentDirectory();

    // Path operations: each answers the value shown for a missing or
    // refused driver, with the wrapper's error set; otherwise the driver's
    // answer, with that driver as lastDriver.
    static int getFilesystemType(const char* path);                      // 0
    static unsigned getCapabilities(const char* path);                   // 0
    static bool longNamesAllowed(const char* path);                      // false
    static bool usesDosAttributes(const char* path);                     // false
    static char* getVolumeName(const char* path);                        // null
    static uint32_t getBlockSize(const char* path);                      // 0
    static uint64_t getTotalSize(const char* path);                      // 0
    static uint64_t getFreeSize(const char* path);                       // 0
    // A mount path alone (//N) only makes its driver current.
    static bool changeDirectory(const char* path);                       // false
    static IO_Dir* openDirectory(const char* path);                      // null
    // shortName: the 8.3 name wanted where the filesystem keeps one.
    static bool makeDirectory(const char* path, const IO_FileRights* rights,
                              const char* shortName = nullptr);
    // *type is 7 (other) unless the driver says better.
    static bool getFileType(const char* path, IO_DirEntry::T_FileType* type);
    static bool checkAccess(const char* path, unsigned access);
    static bool removeDirectory(const char* path);
    static bool removeFile(const char* path);
    // Syncs the directory that holds path, so that a file just created
    // there survives a power cut; false with the driver's error.
    static bool syncDirectoryOf(const char* path);
    static IO_File* openIpc(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                            const char* stream, const IO_FileRights* rights);
    static IO_File* openDevice(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                               const char* stream, const IO_FileRights* rights);
    static IO_File* openSymLink(const char* path, unsigned mode, const char* stream,
                                const IO_FileRights* rights);
    static IO_File* openFile(const char* path, unsigned mode, const char* stream,
                             const IO_FileRights* rights, const char* shortName = nullptr);
    static IO_File* open(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                         const char* stream, const IO_FileRights* rights,
                         const char* shortName = nullptr);
    // Returns an owned record, or null.
    static IO_FileRights* getRights(const char* path);
    static bool setRights(const char* path, const IO_FileRights* rights);
    // Whether the medium that holds path could be asked about; *removable
    // tells a floppy or a CD. Leaves the error of the previous operation
    // as it was, so it can be asked between a failure and its report.
    static bool isRemovableMedium(const char* path, bool* removable);
    // Close through the object's own driver; error 7 for a null holder or
    // a holder that holds null.
    static bool closeFile(IO_File** holder);
    static bool closeDirectory(IO_Dir** holder);

    // Splitting, roots and comparison of paths.
    // Returns the owned directory part of path (null for a null path);
    // *name (may be null) receives the owned last name. With trailingSlash
    // asked, final separators are dropped first and reported.
    static char* splitPath(const char* path, char** name, bool* trailingSlash);
    // Returns the owned root that path lies under (a host mount directory,
    // "/", or the //N part; with drive letters the drive name, "C:" or
    // "N:", in upper case), or null for a relative path or without a
    // driver; *canonical receives the owned canonical path that the root
    // begins (with drive letters a copy of path), or null.
    static char* getRootOf(const char* path, char** canonical);
    // Nothing but separators follow the root.
    static bool isRootPath(const char* path);
    // Returns the owned root of the current directory, or null.
    static char* getCurrentRoot();
    // Replaces the owned *path by its absolute form (canonical on the
    // host); error 7 for a null path.
    static void makeAbsolutePath(char** path);
    // Whether two paths name the same file, also when one goes through
    // the host and the other through a mount of the same device.
    static bool isSamePath(const char* path1, const char* path2);

    // Hooks.
    // Recorded until replaced; the driver manager clears it before the
    // final flush.
    static void setModificationHook(ModificationHook hook);
    // Runs the hook after a change of a host file or device.
    static void notifyModification();
    // Marks of the drive letters changed through the host, a mount or a
    // restore, so that one drive is not changed along two roads; they
    // exist on systems with drive letters only. The changing path
    // operations call markPathDriveLetter once they succeeded, a raw
    // image file when it is opened.
    static void markPathDriveLetter(IO_Driver* driver, const char* path);
    // Some drive letter is marked as changed by a mount or a restore.
    static bool isHostDriveMarked();

    // The driver of the last operation, whose error is reported; null when
    // the wrapper's own error applies.
    static IO_Driver* lastDriver;
    // The next ordinary mount number; only grows, stops at 4294967294.
    static uint32_t nextMountNumber;

private:
    // The path forms reach the wrapper's state.
    friend class MountPathForm;

    // Made on first use and never destroyed: exit functions reach it.
    static T_MountTable& mountTable();
    // The host system's own text of one of the wrapper's codes, or null
    // for the common text.
    static const char* hostErrorText(int code);
    // Sets the wrapper's own error; lastDriver becomes null.
    static void setError(int code);
    // The driver mounted as N, without touching the error.
    static IO_Driver* findMountedDriver(uint32_t mountNumber);
    // The support a mounted filesystem driver works on, or null.
    static Support_Bloc* supportOf(IO_Driver* driver);
    // Adds or removes the mount name of N on the driver's support.
    static void tellMountName(IO_Driver* driver, uint32_t mountNumber, bool add);
    // The refusal of a change by path through driver, which the path
    // reached (4, 5, 6), or 0; the system's own rules.
    static int changeRefusal(IO_Driver* driver, const char* path);
    // Whether a mounted driver's support has device among its names.
    static bool supportHasName(IO_Driver* driver, const char* device);
    // The owned first name of a mounted driver's support, or null.
    static char* firstSupportName(IO_Driver* driver);
    // The drive-letter marks after a change by path: markChange answers
    // changed, markOpen the file, marking only what succeeded (an open
    // only in a mode that writes).
    static bool markChange(IO_Driver* driver, const char* path, bool changed);
    static IO_File* markOpen(IO_Driver* driver, const char* path, unsigned mode, IO_File* file);

    static IO_Driver* hostDriver;
    static IO_Driver* currentDriver;
    static int wrapperError;
    static ModificationHook modificationHook;
};

#endif
