// FakeDeviceCalls.cpp -- the test device calls and the fake device tree.
#include "support/FakeDeviceCalls.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "foundation/StringArray.h"
#include "host/DiskLists.h"
#include "linux/BlockDeviceHost.h"

// Installs this object as the host's device calls and keeps the calls it replaced, which the
// destructor puts back; when several of these live at once, they restore correctly only if
// destroyed in reverse order of construction.
FakeDeviceCalls::FakeDeviceCalls()
{
    previous = setHostDeviceCalls(this);
}

FakeDeviceCalls::~FakeDeviceCalls()
{
    setHostDeviceCalls(previous);
}

int FakeDeviceCalls::openDevice(const char* path, int flags)
{
    // The path is recorded before the lookup, so opened also lists attempts on unmapped paths that
    // then fail with ENOENT.
    opened.push_back(path);
    auto found = devices.find(path);
    if (found == devices.end()) {
        errno = ENOENT;
        return -1;
    }
    // A path listed in readOnly fails with EROFS for any access mode but O_RDONLY; read-only opens
    // of it still reach the image file.
    for (const std::string& name : readOnly)
        if (name == path && (flags & O_ACCMODE) != O_RDONLY) {
            errno = EROFS;
            return -1;
        }
    // The mapped image file is opened with the caller's flags plus O_CLOEXEC, so the caller gets a
    // real descriptor that later reads, writes and syncDescriptor act on.
    return open(found->second.c_str(), flags | O_CLOEXEC);
}

// Copies an answer into the caller's argument, or fails.
template <class T>
static int answer(bool ok, const T& value, void* argument)
{
    if (!ok) {
        errno = EINVAL;
        return -1;
    }
    // Exactly sizeof(T) bytes are copied, so each answer field's type fixes the width written: int
    // for BLKSSZGET, uint64_t for BLKGETSIZE64, unsigned long for BLKGETSIZE.
    memcpy(argument, &value, sizeof(T));
    return 0;
}

int FakeDeviceCalls::control(int /*descriptor*/, unsigned long request, void* argument)
{
    // Every request is recorded before it is answered, including ones that fall to the default
    // case.
    requests.push_back(request);
    switch (request) {
    case BLKSSZGET:
        return answer(answers.sectorSizeOk, answers.sectorSize, argument);
    case BLKGETSIZE64:
        return answer(answers.size64Ok, answers.sizeBytes, argument);
    case BLKGETSIZE:
        return answer(answers.sizeOk, answers.sizeUnits, argument);
    case HDIO_GETGEO:
        return answer(answers.geometryOk, answers.geometry, argument);
    case FDGETDRVTYP:
        if (!answers.driveTypeOk) {
            errno = EINVAL;
            return -1;
        }
        // The drive type is a plain 16-byte buffer rather than a struct, so it is copied directly
        // instead of through answer.
        memcpy(argument, answers.driveType, 16);
        return 0;
    case FDGETPRM:
        return answer(answers.floppyParametersOk, answers.floppyParameters, argument);
    default:
        return 0;   // flushes and re-reads succeed
    }
}

int FakeDeviceCalls::syncDescriptor(int descriptor)
{
    ++syncCalls;
    // With syncError zero the real fsync of the image file runs; otherwise the call is still
    // counted in syncCalls and fails with that errno.
    if (syncError == 0)
        return fsync(descriptor);
    errno = syncError;
    return -1;
}

bool FakeDeviceCalls::linkStatus(const char* path, struct stat64* status)
{
    auto found = blockDevices.find(path);
    if (found == blockDevices.end())
        return false;
    // Only st_mode is filled and every other field reads as zero; a true entry gives a block
    // device with mode 0660, a false one a symbolic link.
    memset(status, 0, sizeof(*status));
    status->st_mode = found->second ? (S_IFBLK | 0660) : (S_IFLNK | 0777);
    return true;
}

bool FakeDeviceCalls::pathExists(const char* path)
{
    for (const std::string& name : existing)
        if (name == path)
            return true;
    return false;
}

void FakeDeviceCalls::expandPattern(const char* /*pattern*/, StringArray& matches)
{
    // The pattern is ignored and globMatches is appended to whatever matches already holds; the
    // list is not cleared first.
    for (const std::string& name : globMatches)
        matches.add(name.c_str());
}

namespace {

// /dev/sdzz (8:0) and /dev/fdzz (2:0), both answering; names that no
// machine has, so that even a lock taken by mistake opens nothing.
class FakeDeviceTree : public BlockDeviceHost
{
public:
    bool listDirectory(const char* directory, StringArray& names) override
    {
        if (strcmp(directory, "/dev") != 0)
            return false;
        names.add("sdzz");
        names.add("fdzz");
        return true;
    }
    bool blockDeviceNumber(const char* path, uint32_t* major, uint32_t* minor) override
    {
        if (strcmp(path, "/dev/sdzz") == 0) {
            *major = 8;
            *minor = 0;
            return true;
        }
        if (strcmp(path, "/dev/fdzz") == 0) {
            *major = 2;
            *minor = 0;
            return true;
        }
        return false;
    }
    bool answersGeometry(const char* path) override
    {
        return strcmp(path, "/dev/sdzz") == 0 || strcmp(path, "/dev/fdzz") == 0;
    }
};

}  // namespace

void FakeDeviceCalls::reportFloppy(const char* driveType, unsigned sectors, unsigned heads,
                                   unsigned tracks, unsigned total, unsigned char rate)
{
    // A null driveType makes FDGETDRVTYP fail; otherwise the name goes into the buffer after it is
    // zeroed, so a shorter name is zero-padded.
    answers.driveTypeOk = driveType != nullptr;
    memset(answers.driveType, 0, 16);
    if (driveType != nullptr)
        memcpy(answers.driveType, driveType, strlen(driveType));
    // The floppy parameters are reset first, so every field not set below reads as zero.
    answers.floppyParameters = {};
    answers.floppyParameters.size = total;
    answers.floppyParameters.sect = sectors;
    answers.floppyParameters.head = heads;
    answers.floppyParameters.track = tracks;
    answers.floppyParameters.rate = rate;
}

void installFakeDiskLists()
{
    // The tree is static because it stays installed for the rest of the process; later calls
    // return at once and never re-number the lists.
    static FakeDeviceTree tree;
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    setBlockDeviceHost(&tree);
    // The host is set before the lists are built so that initDiskLists sees only the fake tree;
    // the two counts are called for their effect, and their results are discarded.
    initDiskLists();
    diskCount();
    floppyCount();
}
