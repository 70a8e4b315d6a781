// DeviceIO.h -- whole transfers on a descriptor, beside the sector
// transfers the supports use.
#ifndef TARVELKIT_LINUX_DEVICE_IO_H
#define TARVELKIT_LINUX_DEVICE_IO_H

#include <cstddef>

#include "host/DeviceIO.h"

const int kNotReadyWaits = 100;
const int kNotReadyWaitMs = 10;

// Moves length bytes, repeating calls that EINTR interrupts. A call that
// EAGAIN refuses is repeated once the descriptor is ready, but only
// kNotReadyWaits times in a row without progress, each wait at most
// kNotReadyWaitMs: then the transfer fails with EAGAIN rather than spin for
// ever on a descriptor that never becomes ready. A call that moves nothing
// (end of file) ends with true and *count short of length; another failure
// gives false with errno set. count may be null.
bool readAll(int descriptor, size_t length, void* buffer, size_t* count);
bool writeAll(int descriptor, size_t length, const void* data, size_t* count);

#endif
