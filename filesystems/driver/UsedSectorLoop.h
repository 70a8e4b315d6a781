// UsedSectorLoop.h -- the one loop that moves the used sectors of a
// filesystem stream: read from the support into the backup's buffer on a
// save, written back from it on a restore. The filesystem says which
// sectors are used through the map window it keeps current.
#ifndef TARVELKIT_FILESYSTEMS_DRIVER_USED_SECTOR_LOOP_H
#define TARVELKIT_FILESYSTEMS_DRIVER_USED_SECTOR_LOOP_H

#include <cstdint>

#include "foundation/BitMap.h"
#include "imaging/backup/ErrorCallbacks.h"

class Support_Bloc;

class UsedSectorLoop
{
public:
    // Bit i of map stands for its unitsPerBit sectors from start on; the
    // window ends at end, a sector.
    struct T_Window
    {
        const BitMap* map;
        uint64_t start;
        uint64_t end;
    };

    // The filesystem's part of the loop.
    class Layout
    {
    public:
        virtual ~Layout() {}
        // Called first at each step with the position (below the loop's
        // end) and the sectors of the buffer done so far in this call:
        // fills *window with the window that holds the position, starting
        // the next one when the position has reached the current one's end.
        virtual void windowAt(uint64_t position, uint64_t done, T_Window* window) = 0;
        // Sectors of the stream's own between the support's sectors (ext2's
        // group bitmaps): moved here, at most sectors of them, without
        // moving the position. Answers how many; 0 lets the loop go on
        // with the window's used sectors.
        virtual uint64_t saveOwnSectors(unsigned char* out, uint64_t sectors);
        virtual uint64_t restoreOwnSectors(const unsigned char* in, uint64_t sectors);
    };

    // One window that never moves: a map of the whole volume, or of the
    // one group left.
    class OneWindow : public Layout
    {
    public:
        OneWindow(const BitMap& map, uint64_t start, uint64_t end);
        void windowAt(uint64_t position, uint64_t done, T_Window* window) override;

    private:
        T_Window window;
    };

    // callback hears of every failing sector; the loop goes on past it.
    UsedSectorLoop(Support_Bloc* support, ErrorCallback callback, Layout& layout);

    // Reads into out, at most sectors sectors, the used sectors from
    // *position to end, moving *position past what was read. Answers the
    // sectors of out filled.
    uint64_t save(uint64_t* position, uint64_t end, unsigned char* out, uint64_t sectors);
    // Writes the used sectors from *position to end back from in, at most
    // sectors of them; with write false only the position moves (a restore
    // that maps the stream, writing nothing). Answers the sectors of in
    // taken.
    uint64_t restore(uint64_t* position, uint64_t end, const unsigned char* in, uint64_t sectors,
                     bool write);

    // The first used sector from position on, through the windows, or end
    // when none is left before it.
    uint64_t nextUsed(uint64_t position, uint64_t end);

private:
    enum Direction { kSave, kRestore, kRestoreMapOnly };
    uint64_t transfer(uint64_t* position, uint64_t end, unsigned char* bytes, uint64_t sectors,
                      Direction direction);

    Support_Bloc* support;
    ErrorCallback callback;
    Layout& layout;
};

#endif
