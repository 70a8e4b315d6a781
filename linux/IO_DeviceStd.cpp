// IO_DeviceStd.cpp -- device nodes read and remade as small files.
#include "linux/IO_DeviceStd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "linux/HostEntryReplace.h"
#include "linux/StandardHostPaths.h"

// The host's 64-bit encoding: minor bits 0-7, major bits 8-19, minor bits
// 8-31 in bits 20-43, major bits 12-31 in bits 44-63.
static uint64_t deviceNumber(uint64_t majorNumber, uint64_t minorNumber)
{
    // Example: major 8 with minor 1 gives 1 | 8 << 8 = 0x801. Major 8 with minor 300 gives 44 |
    // 0x800 | 256 << 12 = 0x10082c.
    return (minorNumber & 0xff) | (majorNumber & 0xfff) << 8
           | (minorNumber & ~(uint64_t)0xff) << 12 | (majorNumber & ~(uint64_t)0xfff) << 32;
}

size_t IO_DeviceStd::encodeDevice(unsigned majorNumber, unsigned minorNumber,
                                  uint8_t content[kLongForm])
{
    // The short form is used only when both numbers fit a byte. Major 8 with minor 1 gives the
    // bytes 1, 8 and size 2; decodeDevice rebuilds the number from content[1] as major and
    // content[0] as minor.
    if (majorNumber < 256 && minorNumber < 256) {
        content[0] = (uint8_t)minorNumber;
        content[1] = (uint8_t)majorNumber;
        return 2;
    }
    uint64_t number = deviceNumber(majorNumber, minorNumber);
    // The four zero bytes mark the long form, and decodeDevice refuses a 12-byte content whose
    // first four bytes are not all zero.
    memset(content, 0, 4);
    // The number is stored least significant byte first. Major 259 with minor 0 gives 259 << 8 =
    // 0x10300, stored as 00 03 01 and then five zero bytes in content[4..11].
    for (int i = 0; i < 8; ++i)
        content[4 + i] = (uint8_t)(number >> (8 * i));
    return kLongForm;
}

bool IO_DeviceStd::decodeDevice(const uint8_t* content, size_t size, uint64_t* device)
{
    // Any size other than 2 or 12 is refused, 0 included, so an emptied or partly written content
    // does not decode.
    if (size == 2) {
        *device = deviceNumber(content[1], content[0]);
        return true;
    }
    if (size != kLongForm || content[0] != 0 || content[1] != 0 || content[2] != 0
        || content[3] != 0)
        return false;
    uint64_t number = 0;
    // Bytes are read from content[11] down to content[4], which undoes the order that encodeDevice
    // wrote them in.
    for (int i = 7; i >= 0; --i)
        number = number << 8 | content[4 + i];
    *device = number;
    return true;
}

IO_DeviceStd* IO_DeviceStd::open(IO_Driver* driver, const char* path, unsigned mode, int kind,
                                 const char* stream)
{
    struct stat64 status;
    bool missing;
    char* hostPath = hostEntryToOpen(driver, path, mode, stream, &status, &missing);
    if (hostPath == nullptr)
        return nullptr;
    // A missing entry gives an object with empty content and inSync false. The node is made at the
    // first flush or at close.
    if (missing) {
        IO_Wrapper::notifyModification();
        return new IO_DeviceStd(driver, mode, hostPath, kind);
    }
    // An existing entry is refused with EINVAL for any kind other than block or character. It is
    // refused with kIoNotSameType when the host node's type differs from the kind asked for.
    if (kind != IO_DirEntry::kFileBlockDevice && kind != IO_DirEntry::kFileCharDevice) {
        driver->errorCode = EINVAL;
        free(hostPath);
        return nullptr;
    }
    bool matches = kind == IO_DirEntry::kFileBlockDevice ? S_ISBLK(status.st_mode)
                                                         : S_ISCHR(status.st_mode);
    if (!matches) {
        driver->errorCode = kIoNotSameType;
        free(hostPath);
        return nullptr;
    }
    IO_DeviceStd* node = new IO_DeviceStd(driver, mode, hostPath, kind);
    // The two modes excluded here start from empty content. Every other mode loads the node's
    // current device number and counts it as in sync.
    if (mode != kOpenEmpty && mode != kOpenCreate) {
        node->size = encodeDevice(major(status.st_rdev), minor(status.st_rdev), node->content);
        node->inSync = true;
    }
    return static_cast<IO_DeviceStd*>(placeForAppend(driver, node, mode, node->size));
}

IO_DeviceStd::IO_DeviceStd(IO_Driver* driver_, unsigned mode, char* hostPath, int kind_)
    : IO_File(driver_, mode), position(0), size(0), path(hostPath), kind(kind_), content(),
      inSync(false)
{
}

IO_DeviceStd::~IO_DeviceStd()
{
    // Closing here flushes unsynced content. The path is freed whether or not that close succeeds.
    if (!closed)
        close();
    free(path);
}

uint64_t IO_DeviceStd::read(void* buffer, size_t length)
{
    driver->clearError();
    if (failIfClosed())
        return 0;
    // count is 0 when the position is at or past the end. Otherwise it is the bytes left up to
    // size, capped at length.
    uint64_t count = position >= size ? 0 : size - position;
    if (count > length)
        count = length;
    memcpy(buffer, content + position, (size_t)count);
    position += count;
    return count;
}

uint64_t IO_DeviceStd::writeInPlace(const void* data, size_t length)
{
    driver->clearError();
    if (failIfClosed())
        return 0;
    if (openMode < kOpenRewrite || openMode > kOpenCreate) {
        driver->errorCode = kIoInvalidOpenMode;
        return 0;
    }
    // The tests run in this order so that size - position cannot wrap. Rewriting may change bytes
    // but never grows the content.
    if (position > size || length > size - position) {
        driver->errorCode = kIoModifyAfterEnd;
        return 0;
    }
    memcpy(content + position, data, length);
    position += length;
    if (length > 0)
        inSync = false;
    return length;
}

uint64_t IO_DeviceStd::write(const void* data, size_t length)
{
    driver->clearError();
    if (failIfClosed())
        return 0;
    if (openMode < kOpenAppend || openMode > kOpenCreate) {
        driver->errorCode = kIoInvalidOpenMode;
        return 0;
    }
    // Content is capped at 12 bytes. At position 10, a write of 5 stores 2 bytes, returns 2 and
    // still sets EFBIG.
    if (position >= kLongForm) {
        driver->errorCode = EFBIG;
        return 0;
    }
    if (length > kLongForm - position) {
        length = (size_t)(kLongForm - position);
        driver->errorCode = EFBIG;
    }
    memcpy(content + position, data, length);
    position += length;
    if (position > size)
        size = position;
    if (length > 0)
        inSync = false;
    return length;
}

bool IO_DeviceStd::seek(uint64_t offset)
{
    driver->clearError();
    if (failIfClosed())
        return false;
    if (offset > size) {
        driver->errorCode = kIoSeekAfterEnd;
        return false;
    }
    position = offset;
    return true;
}

bool IO_DeviceStd::flush()
{
    driver->clearError();
    if (failIfClosed())
        return false;
    uint64_t device = 0;
    // The content must hold one of the two forms in full. Writes keep size at 12 or below, so the
    // cast loses nothing.
    if (!decodeDevice(content, (size_t)size, &device)) {
        driver->errorCode = EILSEQ;
        return false;
    }
    // The node's type comes from the kind the object was opened as, never from the content.
    mode_t type = kind == IO_DirEntry::kFileBlockDevice ? S_IFBLK : S_IFCHR;
    bool done = replaceWithNode(path, type | 0600, (dev_t)device);
    driver->errorCode = done ? 0 : errno;
    // Only a successful remake counts as in sync, but the modification is announced either way.
    if (done)
        inSync = true;
    IO_Wrapper::notifyModification();
    return done;
}

bool IO_DeviceStd::truncate()
{
    driver->clearError();
    if (failIfClosed())
        return false;
    if (openMode < kOpenAppend || openMode > kOpenCreate) {
        driver->errorCode = kIoInvalidOpenMode;
        return false;
    }
    // Truncating empties only the content. The node on the host changes only at the next flush.
    size = 0;
    position = 0;
    inSync = false;
    return true;
}

uint64_t IO_DeviceStd::getSize()
{
    driver->clearError();
    if (failIfClosed())
        return 0;
    return size;
}

uint64_t IO_DeviceStd::getPosition()
{
    // Unlike the other calls, this neither clears the error nor checks whether the object is
    // closed.
    return position;
}

bool IO_DeviceStd::close()
{
    driver->clearError();
    if (failIfClosed())
        return false;
    // closed is set only after a successful flush. A failed flush leaves the object open, and the
    // destructor then calls close again.
    if (!inSync && !flush())
        return false;
    closed = true;
    return true;
}
