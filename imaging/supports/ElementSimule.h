// ElementSimule.h -- a backup set presented as the disk, partition, floppy
// or device it was saved from: a read-only support whose sectors are read
// at random out of the backup.
#ifndef TARVELKIT_IMAGING_SUPPORTS_ELEMENT_SIMULE_H
#define TARVELKIT_IMAGING_SUPPORTS_ELEMENT_SIMULE_H

#include <cstdint>

#include "imaging/backup/EnTete.h"
#include "imaging/supports/Support_Bloc.h"

class Flux_Octet;
class FluxOctetStateList;
class Sector2StreamOffset;
class StringArray;

namespace Simul {

// Life of an element, as its user drives it:
//   1. built from the backup's byte stream and header; failed says the
//      backup cannot be simulated for that use (the element is destroyed
//      all the same);
//   2. the support's one restore stream gets the sector map, the byte
//      stream the checkpoints, and the whole backup is pumped through the
//      stream once: it writes nothing and records where each sector lies,
//      while the byte stream leaves restart points;
//   3. setSequentialRead; from then on the support reads its sectors out
//      of the backup;
//   4. destroyed: its use of the support is given back.
class T_ElementSimule
{
public:
    // byteStream is not owned and must outlive the element. forDriver is
    // true for the resident driver, false for exploring and copying.
    T_ElementSimule(Flux_Octet* byteStream, const EnTete::T_Header& header, bool forDriver,
                    bool* failed);
    T_ElementSimule(const T_ElementSimule&) = delete;
    T_ElementSimule& operator=(const T_ElementSimule&) = delete;
    // Deletes the sector map and the checkpoints, then gives back the use
    // of the support.
    ~T_ElementSimule();

    // Sectors of the element; false outside it, for a sector the backup
    // does not hold, and for a short read.
    bool readSectors(uint64_t first, uint32_t count, void* buffer);
    // Copies the saved element's description (support type and header
    // bytes 33 to 101) into header.
    void fillHeaderDescription(EnTete::T_Header* header) const;
    // For an MBR, first-sectors or partition-table backup: only the
    // streams of the saved type, 8 or 6 stay; with the options' choice the
    // first removal empties the list. Removed streams are deleted.
    void filterStreams(Support_Bloc::T_FluxList& streams, const bool* selectedByOptions) const;
    // For the same backups: no child (their uses are given back).
    void filterChildren(Support_Bloc::T_SupportList& children) const;
    // The mapping pass is over.
    void setSequentialRead();

    // The backup's own checks, which a simulated support asks first.
    const char* checkRestoreFiles(const StringArray& names) const;
    const char* checkFileCreation(const char* path) const;

    Support_Bloc* getSupport() const { return support; }
    Sector2StreamOffset* getSectorMap() const { return sectorMap; }
    FluxOctetStateList* getCheckpoints() const { return checkpoints; }
    const EnTete::T_Header& getHeader() const { return header; }
    uint64_t getSectorCount() const { return sectorCount; }
    uint32_t getSectorSize() const { return sectorSize; }

    // Adds the line "Simulated support." to a support's text of kind 1 or
    // 5 (baseText owned, may be null); other kinds pass unchanged.
    static char* markSimulated(char* baseText, int kind);

private:
    // The lists are filtered only for these saved types.
    bool filters() const;

    uint64_t sectorCount;
    uint32_t sectorSize;
    Support_Bloc* support;          // one use held
    Flux_Octet* byteStream;         // not owned
    EnTete::T_Header header;
    Sector2StreamOffset* sectorMap; // owned
    FluxOctetStateList* checkpoints;  // owned
};

}  // namespace Simul

#endif
