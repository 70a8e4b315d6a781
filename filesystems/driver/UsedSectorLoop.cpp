// UsedSectorLoop.cpp -- the used-sector transfers of the save streams.
#include "filesystems/driver/UsedSectorLoop.h"

#include "imaging/supports/Support_Bloc.h"

uint64_t UsedSectorLoop::Layout::saveOwnSectors(unsigned char*, uint64_t)
{
    return 0;
}

uint64_t UsedSectorLoop::Layout::restoreOwnSectors(const unsigned char*, uint64_t)
{
    return 0;
}

UsedSectorLoop::OneWindow::OneWindow(const BitMap& map, uint64_t start, uint64_t end)
    : window{ &map, start, end }
{
}

void UsedSectorLoop::OneWindow::windowAt(uint64_t, uint64_t, T_Window* current)
{
    *current = window;
}

UsedSectorLoop::UsedSectorLoop(Support_Bloc* support, ErrorCallback callback, Layout& layout)
    : support(support), callback(callback), layout(layout)
{
}

uint64_t UsedSectorLoop::save(uint64_t* position, uint64_t end, unsigned char* out,
                              uint64_t sectors)
{
    return transfer(position, end, out, sectors, kSave);
}

uint64_t UsedSectorLoop::restore(uint64_t* position, uint64_t end, const unsigned char* in,
                                 uint64_t sectors, bool write)
{
    // The bytes are only read on a restore.
    return transfer(position, end, const_cast<unsigned char*>(in), sectors,
                    write ? kRestore : kRestoreMapOnly);
}

uint64_t UsedSectorLoop::nextUsed(uint64_t position, uint64_t end)
{
    while (position < end) {
        T_Window window = { nullptr, 0, 0 };
        layout.windowAt(position, 0, &window);
        if (window.map->nextUsedSectors(position, 1, window.start, window.end) > 0)
            break;
    }
    return position < end ? position : end;
}

// Each step asks the layout for the window of the position first (which
// may start a new window and, with it, own sectors), then moves either the
// layout's own sectors or one run of used sectors; a run of 0 means the
// window is done, and the next step starts the next one or meets the end.
uint64_t UsedSectorLoop::transfer(uint64_t* position, uint64_t end, unsigned char* bytes,
                                  uint64_t sectors, Direction direction)
{
    uint64_t size = support->getSectorSize();
    uint64_t done = 0;
    while (done < sectors && *position < end) {
        T_Window window = { nullptr, 0, 0 };
        layout.windowAt(*position, done, &window);
        unsigned char* at = bytes + done * size;
        uint64_t own = direction == kSave ? layout.saveOwnSectors(at, sectors - done)
                                          : layout.restoreOwnSectors(at, sectors - done);
        if (own > 0) {
            done += own;
            continue;
        }
        uint64_t left = sectors - done;
        uint32_t run = window.map->nextUsedSectors(*position,
                                                   left > UINT32_MAX ? UINT32_MAX : (uint32_t)left,
                                                   window.start, window.end);
        if (run == 0)
            continue;
        // A window that reaches past the end is cut there.
        if (*position >= end) {
            *position = end;
            break;
        }
        if (run > end - *position)
            run = (uint32_t)(end - *position);
        // A failed sector has been reported; the pass goes on and ends with
        // a warning.
        if (direction == kSave)
            support->readSectorsChecked(*position, run, at, callback);
        else if (direction == kRestore)
            support->writeSectorsAndNotify(*position, run, at, callback);
        *position += run;
        done += run;
    }
    return done;
}
