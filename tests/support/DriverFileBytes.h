// DriverFileBytes.h -- the whole content of a file read through a driver.
#ifndef TARVELKIT_TESTS_SUPPORT_DRIVER_FILE_BYTES_H
#define TARVELKIT_TESTS_SUPPORT_DRIVER_FILE_BYTES_H

#include <string>

class IO_Driver;

// The bytes of path, or "<cannot open>".
std::string readThroughDriver(IO_Driver* driver, const std::string& path);

#endif
