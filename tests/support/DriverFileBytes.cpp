// DriverFileBytes.cpp -- a file read whole through a driver.
#include "support/DriverFileBytes.h"

#include "imaging/io/IO_Driver.h"
#include "imaging/io/IO_File.h"

std::string readThroughDriver(IO_Driver* driver, const std::string& path)
{
    // If the file cannot be opened, the placeholder text is returned so that a comparison with the
    // expected content fails visibly.
    IO_File* file = driver->openFile(path.c_str(), 0, nullptr, nullptr);
    if (file == nullptr)
        return "<cannot open>";
    std::string bytes;
    char buffer[4096];
    for (;;) {
        // Reading goes on in 4096-byte pieces until a read returns 0.
        uint64_t got = file->read(buffer, sizeof(buffer));
        if (got == 0)
            break;
        bytes.append(buffer, (size_t)got);
    }
    // closeFile is given the pointer's address.
    driver->closeFile(&file);
    return bytes;
}
