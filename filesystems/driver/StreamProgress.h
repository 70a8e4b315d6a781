// StreamProgress.h -- what a filesystem stream with a header of its own
// keeps of one save or restore: that header, the bytes of it moved, the
// stream's position and the saved sectors a smaller destination had no
// room for. One record, so that every start clears the same fields.
#ifndef TARVELKIT_FILESYSTEMS_DRIVER_STREAM_PROGRESS_H
#define TARVELKIT_FILESYSTEMS_DRIVER_STREAM_PROGRESS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

template <size_t HeaderSize>
struct StreamProgress
{
    unsigned char header[HeaderSize];   // after the block header
    uint64_t headerBytes;               // of header, given or taken
    uint64_t bytesDone;                 // the stream's position
    uint64_t extraSectors;              // restore: read past the new end, not written

    StreamProgress() { clear(); }

    // A save fills the header itself before giving it out.
    void restart()
    {
        headerBytes = 0;
        bytesDone = 0;
    }

    // A restore learns everything from the backup.
    void clear()
    {
        restart();
        extraSectors = 0;
        memset(header, 0, sizeof(header));
    }
};

#endif
