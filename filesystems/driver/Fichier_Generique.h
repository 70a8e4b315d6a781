// Fichier_Generique.h -- a file whose data lies in the clusters of a block
// list: reading, overwriting in place, seeking, for every filesystem.
#ifndef TARVELKIT_FILESYSTEMS_DRIVER_FICHIER_GENERIQUE_H
#define TARVELKIT_FILESYSTEMS_DRIVER_FICHIER_GENERIQUE_H

#include <cstddef>
#include <cstdint>

#include "filesystems/driver/Fichier_Driver.h"

class BlockList;

// Whole clusters go straight between the caller's buffer and the device,
// in runs as long as the block list allows; only partial clusters pass
// through the driver's clusterBuffer. Holes and uninitialised runs read as
// zeros without device access. A block list shorter than the size gives
// 0x20002 (read) or 0x20003 (write in place) with the bytes done.
//
// FAT and ext2 files derive from it and add extending writes and
// truncation.
class Fichier_Generique : public Fichier_Driver
{
public:
    // Takes blocks over (deleted with the file); position 0.
    Fichier_Generique(Driver* driver, unsigned openMode, uint64_t size, BlockList* blocks);
    ~Fichier_Generique() override;

    uint64_t read(void* buffer, size_t length) override;
    // Modes 1-4; never grows the file (0x10004).
    uint64_t writeInPlace(const void* data, size_t length) override;
    // Fails with 0x10000; filesystems that grow files override it.
    uint64_t write(const void* data, size_t length) override;
    bool seek(uint64_t position) override;
    uint64_t getSize() override;
    uint64_t getPosition() override;

    // Called in place of a device write for the part of a write in place
    // that falls on a hole (firstCluster 0) or on an uninitialised run:
    // data and length the bytes of that piece, offsetInCluster where they
    // start in its first cluster, logicalCluster the piece's cluster in the
    // file, clusterCount the clusters it touches. True when the piece is
    // dealt with. Here only all-zero data is accepted (else 0x20005); ext2
    // replaces it to allocate or initialise the blocks.
    virtual bool checkZeroData(const unsigned char* data, size_t length, uint32_t offsetInCluster,
                               uint64_t logicalCluster, uint64_t firstCluster,
                               uint32_t clusterCount, bool hole);

    uint64_t size;        // bytes
    uint64_t position;    // bytes from the start
    BlockList* blocks;    // owned
};

#endif
