// NtfsDirectoryBench.cpp -- opens and lists one directory of an NTFS image
// with the program's driver, and looks its last name up, printing how long
// each step took. Read-only.
#include <chrono>
#include <cstdio>
#include <string>

#include "filesystems/ntfs/NTFS_Driver.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirEntry.h"
#include "imaging/io/IO_DirIterator.h"
#include "support/NtfsVolumeFixture.h"

#include "BenchClock.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s IMAGE DIRECTORY\n", argv[0]);
        return 1;
    }
    NtfsMount mount(argv[1], 512, true);
    if (mount.failed) {
        fprintf(stderr, "cannot mount %s: code %#x\n", argv[1], unsigned(mount.code()));
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    IO_Dir* directory = mount.driver->openDirectory(argv[2]);
    double opened = millisecondsSince(start);
    if (directory == nullptr) {
        fprintf(stderr, "cannot open %s: code %#x\n", argv[2], unsigned(mount.driver->errorCode));
        return 1;
    }
    start = std::chrono::steady_clock::now();
    IO_DirIterator* walk = directory->openIterator();
    size_t count = 0;
    std::string last;
    // Each entry returned by next belongs to the caller and is deleted at once; its name is first
    // copied into last, so that after the loop last holds the name the iterator gave last.
    for (IO_DirEntry* entry = walk->next(); entry != nullptr; entry = walk->next()) {
        ++count;
        last = entry->name;
        delete entry;
    }
    delete walk;
    // The listing time covers making the iterator, every next call and the deletion of each entry,
    // but not the opening of the directory timed above.
    double listed = millisecondsSince(start);
    start = std::chrono::steady_clock::now();
    // The lookup is timed on its own. Its result is only deleted and never checked, so the run
    // prints its times and returns 0 once the directory has opened.
    IO_DirEntry* found = directory->findEntry(last.c_str());
    double looked = millisecondsSince(start);
    delete found;
    // The directory is closed through the driver that opened it, which takes the pointer's
    // address.
    mount.driver->closeDirectory(&directory);
    printf("%s: %zu entries, open %.1f ms, listing %.1f ms, lookup of the last %.2f ms\n",
           argv[2], count, opened, listed, looked);
    return 0;
}
