// IO_File.cpp -- what every open file shares: the unnamed stream and the
// positioning by open mode.
#include "imaging/io/IO_File.h"

#include <cerrno>
#include <cstdint>

#include "imaging/io/IO_Driver.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/LogFilesystemHooks.h"

// Every file object brings the log file its way to the filesystem interface.
static const bool logHooksInstalled = (installLogFilesystemHooks(), true);

// openMode is kept as given; selectStream places the stream by it.
IO_File::IO_File(IO_Driver* driver_, unsigned openMode_)
    : driver(driver_), openMode(openMode_), closed(false)
{
}

IO_File::~IO_File()
{
}

bool IO_File::failIfClosed()
{
    // This answers whether the caller must stop. A closed file reports kIoInvalidOpenMode in the
    // driver's errorCode.
    if (!closed)
        return false;
    driver->errorCode = kIoInvalidOpenMode;
    return true;
}

uint64_t IO_File::getStreamCount()
{
    return 1;
}

char* IO_File::getStreamName(uint64_t index)
{
    if (failIfClosed())
        return nullptr;
    // Index 0 answers null with the error cleared, and any other index answers null with EINVAL,
    // so only errorCode tells them apart.
    if (index == 0)
        driver->clearError();
    else
        driver->errorCode = EINVAL;
    return nullptr;
}

uint64_t IO_File::getStreamSize(uint64_t index)
{
    if (failIfClosed())
        return 0;
    if (index != 0) {
        driver->errorCode = EINVAL;
        return 0;
    }
    driver->clearError();
    // The unnamed stream's size is the file's own size.
    return getSize();
}

bool IO_File::selectStream(const char* name)
{
    if (failIfClosed())
        return false;
    if (name != nullptr) {
        driver->errorCode = kIoNoSuchStream;
        return false;
    }
    // The open mode is applied again on each selection. For example, an append file selected again
    // seeks to getSize() once more, and the empty and create modes truncate again, discarding what
    // was written since.
    switch (openMode) {
    case kOpenEmpty:
    case kOpenCreate:
        return truncate();
    case kOpenAppend:
        return seek(getSize());
    default:
        return seek(0);
    }
}

uint64_t IO_File::getTotalSize()
{
    uint64_t total = 0;
    uint64_t count = getStreamCount();
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t size = getStreamSize(i);
        // The check comes before adding, so the sum never wraps: with total UINT64_MAX-5 and a
        // stream of 10 bytes, the answer is UINT64_MAX.
        if (size > UINT64_MAX - total)
            return UINT64_MAX;
        total += size;
    }
    return total;
}
