// BlockList.cpp -- runs, holes and uninitialised runs of a file; the piece
// cursor; growth and shrinking through the driver's allocator.
#include "filesystems/driver/BlockList.h"

#include <cerrno>

#include "filesystems/driver/Driver.h"

namespace {

// Holes keep their length in first, so the cast keeps its low 32 bits; runs drop the uninitialised
// bit from count.
uint32_t lengthOf(const BlockList::T_BlockList& run)
{
    if (run.count == 0)
        return static_cast<uint32_t>(run.first);
    return static_cast<uint32_t>(run.count) & BlockList::kMaxRun;
}

// count may carry kUninitialised; the cast then makes it negative, which is how the rest of the
// list tells an uninitialised run.
BlockList::T_BlockList makeRun(uint64_t first, uint32_t count)
{
    BlockList::T_BlockList run;
    run.first = first;
    run.count = static_cast<int32_t>(count);
    return run;
}

}  // namespace

// Cursor at the start, empty run list, no piece limit.
BlockList::BlockList(Driver* driver_, uint64_t lastBlock_)
    : driver(driver_), lastBlock(lastBlock_), totalBlocks(0), cursorRun(0), cursorOffset(0),
      pieceLimit(0)
{
}

// Takes the other list's runs, cursor and limits; the driver pointer is shared.
BlockList::BlockList(const BlockList& other)
    : driver(other.driver), runs(other.runs), lastBlock(other.lastBlock),
      totalBlocks(other.totalBlocks), cursorRun(other.cursorRun),
      cursorOffset(other.cursorOffset), pieceLimit(other.pieceLimit)
{
}

BlockList::BlockList(Driver* driver_, uint64_t first, uint64_t count, uint64_t lastBlock_)
    : BlockList(driver_, lastBlock_)
{
    appendRun(first, count);
}

void BlockList::appendRun(uint64_t first, uint64_t count)
{
    if (count == 0)
        return;
    totalBlocks += count;
    size_t n = runs.getSize();
    // Only an initialised last run is extended: holes (count 0) and uninitialised runs (negative
    // count) are excluded. Example: a last run of 5 from 100, appending 3 from 105, gives 8 from
    // 100; anything past kMaxRun goes into new runs below.
    if (n != 0 && runs[n - 1].count > 0) {
        T_BlockList& last = runs[n - 1];
        uint32_t length = static_cast<uint32_t>(last.count);
        if (last.first + length == first) {
            uint64_t room = kMaxRun - length;
            uint64_t taken = count < room ? count : room;
            last.count = static_cast<int32_t>(length + taken);
            first += taken;
            count -= taken;
        }
    }
    // What remains is cut into runs of at most kMaxRun, so each length fits in 31 bits.
    while (count != 0) {
        uint32_t piece = count < kMaxRun ? static_cast<uint32_t>(count) : kMaxRun;
        runs.add(makeRun(first, piece));
        first += piece;
        count -= piece;
    }
}

void BlockList::appendUninitialisedRun(uint64_t first, uint64_t count)
{
    // A count of 0 adds nothing; each piece is stored with kUninitialised set.
    totalBlocks += count;
    while (count != 0) {
        uint32_t piece = count < kMaxRun ? static_cast<uint32_t>(count) : kMaxRun;
        runs.add(makeRun(first, piece | kUninitialised));
        first += piece;
        count -= piece;
    }
}

void BlockList::appendHole(uint64_t count)
{
    if (count == 0)
        return;
    totalBlocks += count;
    size_t n = runs.getSize();
    // A trailing hole is lengthened up to kMaxHole before new holes are added; the new length goes
    // into first.
    if (n != 0 && runs[n - 1].count == 0) {
        T_BlockList& last = runs[n - 1];
        uint64_t length = lengthOf(last);
        uint64_t room = kMaxHole - length;
        uint64_t taken = count < room ? count : room;
        last.first = length + taken;
        count -= taken;
    }
    while (count != 0) {
        uint64_t piece = count < kMaxHole ? count : kMaxHole;
        runs.add(makeRun(piece, 0));
        count -= piece;
    }
}

uint32_t BlockList::getRunLength(size_t run) const
{
    return run < runs.getSize() ? lengthOf(runs[run]) : 0;
}

bool BlockList::setPosition(uint64_t logical)
{
    // The cursor is reset before the search, so a position past the end leaves it at the start.
    cursorRun = 0;
    cursorOffset = 0;
    pieceLimit = 0;
    if (logical == 0)
        return true;
    for (size_t i = 0; i < runs.getSize(); ++i) {
        uint32_t length = lengthOf(runs[i]);
        if (logical < length) {
            cursorRun = i;
            cursorOffset = static_cast<uint32_t>(logical);
            return true;
        }
        logical -= length;
        // A position that ends a run exactly puts the cursor at the next run's start. Example:
        // lengths 4 and 6; logical 4 gives run 1, offset 0; logical 10 gives run 2, the end; 11
        // fails.
        if (logical == 0) {
            cursorRun = i + 1;
            return true;
        }
    }
    return false;
}

uint32_t BlockList::nextPiece(uint64_t& first, bool& hole, bool& initialised)
{
    first = 0;
    hole = false;
    initialised = false;
    if (pieceLimit == 0 || cursorRun >= runs.getSize())
        return 0;
    const T_BlockList& run = runs[cursorRun];
    uint32_t length = lengthOf(run);
    // A hole gives no physical cluster; an uninitialised run gives first with initialised false.
    if (run.count == 0) {
        hole = true;
    } else {
        first = run.first + cursorOffset;
        initialised = run.count > 0;
    }
    uint32_t rest = length - cursorOffset;
    // Example: a run of 6 with the cursor at 2 and a limit of 10 gives a piece of 4, moves to the
    // next run and leaves a limit of 6.
    uint32_t piece = pieceLimit < rest ? pieceLimit : rest;
    cursorOffset += piece;
    if (cursorOffset == length) {
        ++cursorRun;
        cursorOffset = 0;
    }
    pieceLimit -= piece;
    return piece;
}

uint32_t BlockList::nextPieceUpTo(uint32_t count, uint64_t& first, bool& hole, bool& initialised)
{
    pieceLimit = count;
    return nextPiece(first, hole, initialised);
}

uint32_t BlockList::pieceAt(uint64_t logical, uint32_t count, uint64_t& first, bool& hole,
                            bool& initialised)
{
    if (!setPosition(logical)) {
        first = 0;
        hole = false;
        initialised = false;
        return 0;
    }
    return nextPieceUpTo(count, first, hole, initialised);
}

bool BlockList::markInitialised(uint64_t logical, uint64_t count)
{
    // The cursor and limit are saved and restored, so a caller's piece loop is not disturbed.
    uint64_t savedRun = cursorRun;
    uint32_t savedOffset = cursorOffset;
    uint32_t savedLimit = pieceLimit;
    bool ok = setPosition(logical) && cursorOffset == 0;
    size_t start = static_cast<size_t>(cursorRun);
    size_t i = start;
    uint64_t remaining = count;
    // Runs are never split: each one must be uninitialised and either end
    // exactly with what remains or be a full run with more to come.
    while (ok && remaining != 0) {
        if (i >= runs.getSize() || runs[i].count >= 0) {
            ok = false;
            break;
        }
        uint32_t length = lengthOf(runs[i]);
        // Example: uninitialised runs of 5 and 3 from logical 0; a count of 8 clears both, while a
        // count of 6 stops at the second (3 is neither 1 nor a full run) and the first gets its
        // bit back.
        if (length != remaining && !(length == kMaxRun && remaining >= kMaxRun)) {
            ok = false;
            break;
        }
        runs[i].count = static_cast<int32_t>(length);
        remaining -= length;
        ++i;
    }
    if (!ok)
        for (size_t j = start; j < i; ++j)
            runs[j].count = static_cast<int32_t>(lengthOf(runs[j]) | kUninitialised);
    cursorRun = savedRun;
    cursorOffset = savedOffset;
    pieceLimit = savedLimit;
    return ok;
}

uint64_t BlockList::getAllocationGoal() const
{
    // The last run that is not a hole decides, whether initialised or not.
    for (size_t i = runs.getSize(); i-- > 0;)
        if (runs[i].count != 0)
            return runs[i].first + lengthOf(runs[i]);
    return 0;
}

// Search modes: 0 from the goal; after a run beyond lastBlock, 1 and then
// 2 search the whole volume from cluster 0. A run beyond the limit in mode
// 2 means no room below it.
uint32_t BlockList::grow(uint64_t goal, uint32_t count)
{
    if (driver == nullptr)
        return 0;
    int mode = 0;
    uint32_t added = 0;
    uint32_t remaining = count;
    while (remaining != 0) {
        uint64_t first = goal;
        // first comes back as the start of the clusters found.
        uint32_t got = driver->allocateClusters(first, remaining, mode);
        if (got == 0)
            break;
        // A run wholly past lastBlock is freed and the search restarts from cluster 0 one mode
        // wider; if freeing fails the volume is marked modified and growth stops.
        if (first > lastBlock) {
            if (!driver->freeClusters(first, got)) {
                driver->markModified();
                break;
            }
            if (mode == 2) {
                driver->errorCode = ENOSPC;
                break;
            }
            ++mode;
            goal = 0;
            continue;
        }
        // True when the run's last cluster, first + got - 1, passes lastBlock. Example: lastBlock
        // 99, first 90, got 20: 10 clusters are kept and 100 to 109 freed.
        if (got - 1 > lastBlock - first) {
            uint64_t kept = lastBlock - first + 1;
            if (!driver->freeClusters(first + kept, got - kept)) {
                int code = driver->errorCode;
                driver->markModified();
                // When trimming fails the whole run is given back, keeping the error code of the
                // first free.
                driver->freeClusters(first, got);
                driver->errorCode = code;
                break;
            }
            got = static_cast<uint32_t>(kept);
            mode = 1;
        }
        appendRun(first, got);
        added += got;
        remaining -= got;
        // In mode 0 the next search starts at the run just taken; in the wider modes it starts at
        // 0.
        goal = mode == 0 ? first : 0;
    }
    return added;
}

uint32_t BlockList::growAfterLast(uint32_t count)
{
    return grow(getAllocationGoal(), count);
}

bool BlockList::shrink(uint64_t count)
{
    if (driver == nullptr)
        return false;
    uint64_t rest = count;
    // totalBlocks drops by the whole count up front; whatever could not be removed is added back
    // after the loop.
    totalBlocks -= count;
    bool ok = true;
    while (rest != 0) {
        size_t n = runs.getSize();
        if (n == 0) {
            ok = false;
            break;
        }
        T_BlockList& last = runs[n - 1];
        uint32_t length = lengthOf(last);
        // A longer last run is cut: a hole just gets a smaller length, while an allocated run
        // frees its tail and keeps its uninitialised bit.
        if (length > rest) {
            uint32_t keep = length - static_cast<uint32_t>(rest);
            if (last.count == 0) {
                last.first = keep;
            } else {
                if (!driver->freeClusters(last.first + keep, rest)) {
                    driver->markModified();
                    ok = false;
                    break;
                }
                last.count = static_cast<int32_t>(keep | (last.count < 0 ? kUninitialised : 0));
            }
            rest = 0;
        } else {
            // Holes are removed without freeing anything.
            if (last.count != 0 && !driver->freeClusters(last.first, length)) {
                driver->markModified();
                ok = false;
                break;
            }
            runs.remove(n - 1);
            rest -= length;
        }
    }
    totalBlocks += rest;
    // Only the end of the list changed: a cursor past it moves to the end.
    size_t n = runs.getSize();
    if (cursorRun >= n || (cursorRun + 1 == n && cursorOffset >= lengthOf(runs[n - 1]))) {
        cursorRun = n;
        cursorOffset = 0;
    }
    return ok;
}
