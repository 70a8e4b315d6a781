// Ext2DirectoryBench.cpp -- creates COUNT empty files in one directory of
// an ext2/3/4 image with the program's driver, then writes the volume
// back, printing how long each step took. Writes the image. With "held"
// the directory stays open throughout; else each creation goes by its
// path alone and closes the directory again.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "filesystems/ext2/Ext2_Driver.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "support/Ext2FileImage.h"

#include "BenchClock.h"

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        fprintf(stderr, "usage: %s IMAGE DIRECTORY COUNT [held]\n", argv[0]);
        return 1;
    }
    long count = strtol(argv[3], nullptr, 10);
    Mount mount(argv[1]);
    if (mount.failed) {
        fprintf(stderr, "cannot mount %s: %s\n", argv[1], mount.driver->getErrorText());
        return 1;
    }
    std::string directory = argv[2];
    IO_Dir* held = argc == 5 ? mount.driver->openDirectory(argv[2]) : nullptr;
    auto start = std::chrono::steady_clock::now();
    for (long k = 0; k < count; ++k) {
        char name[64];
        snprintf(name, sizeof name, "/file-with-a-longer-name-%06ld.txt", k);
        IO_File* file = mount.driver->openFile((directory + name).c_str(), kOpenCreate, nullptr, nullptr);
        if (file == nullptr || !mount.driver->closeFile(&file)) {
            fprintf(stderr, "creation %ld failed: %s\n", k, mount.driver->getErrorText());
            return 1;
        }
    }
    double created = millisecondsSince(start);
    if (held != nullptr)
        mount.driver->closeDirectory(&held);
    start = std::chrono::steady_clock::now();
    bool flushed = mount.flushAndRelease();
    double written = millisecondsSince(start);
    printf("%s%s: %ld creations %.1f ms, write-back %.1f ms%s\n", argv[2], argc == 5 ? " (held open)" : "", count, created, written,
           flushed ? "" : " (write-back failed)");
    return flushed ? 0 : 1;
}
