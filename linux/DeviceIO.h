// DeviceIO.h -- whole transfers on a descriptor, beside the sector
// transfers the supports use.
#ifndef TARVELKIT_LINUX_DEVICE_IO_H
#define TARVELKIT_LINUX_DEVICE_IO_H

#include <cstddef>

#include "host/DeviceIO.h"

// Moves length bytes, repeating calls that EINTR or EAGAIN interrupt. A
// call that moves nothing (end of file) ends with true and *count short of
// length; another failure gives false with errno set. count may be null.
bool readAll(int descriptor, size_t length, void* buffer, size_t* count);
bool writeAll(int descriptor, size_t length, const void* data, size_t* count);

#endif
