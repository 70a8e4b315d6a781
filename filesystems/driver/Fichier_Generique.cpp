// Fichier_Generique.cpp -- reading and overwriting a file over its block
// list: whole clusters straight to and from the caller, partial clusters
// through the driver's cluster buffer, holes as zeros.
#include "filesystems/driver/Fichier_Generique.h"

#include <cstring>

#include "filesystems/driver/BlockList.h"
#include "filesystems/driver/Driver.h"
#include "imaging/io/IoCodes.h"

namespace {

// One piece of a transfer: a single cluster through the cluster buffer
// while the position is inside a cluster or less than a cluster remains,
// else as many whole clusters as the run holds.
struct T_Piece
{
    uint64_t first;     // physical cluster
    uint32_t count;     // clusters
    uint64_t bytes;     // of the transfer in this piece
    bool partial;
    bool hole;
    bool initialised;
};

// False when the block list ends before rest bytes are placed.
bool takePiece(BlockList* blocks, uint64_t rest, uint32_t offset, uint32_t clusterSize,
               T_Piece& piece)
{
    piece.partial = offset != 0 || rest < clusterSize;
    uint64_t clusters = rest / clusterSize;
    uint32_t wanted = piece.partial ? 1
                      : clusters < 0xffffffffu ? static_cast<uint32_t>(clusters)
                                               : 0xffffffffu;
    piece.count = blocks->nextPieceUpTo(wanted, piece.first, piece.hole, piece.initialised);
    if (piece.count == 0)
        return false;
    piece.bytes = piece.partial ? clusterSize - offset
                                : static_cast<uint64_t>(piece.count) * clusterSize;
    if (piece.bytes > rest)
        piece.bytes = rest;
    return true;
}

}  // namespace

Fichier_Generique::Fichier_Generique(Driver* driver_, unsigned openMode_, uint64_t size_,
                                     BlockList* blocks_)
    : Fichier_Driver(driver_, openMode_), size(size_), position(0), blocks(blocks_)
{
}

Fichier_Generique::~Fichier_Generique()
{
    delete blocks;
}

// Each turn takes one piece from the block list; a piece of 0 clusters
// means the list ends before the size.
uint64_t Fichier_Generique::read(void* buffer, size_t length)
{
    if (failIfClosed())
        return 0;
    Driver* owner = getDriver();
    owner->clearError();
    if (length == 0 || position == size)
        return 0;
    if (position > size) {
        owner->errorCode = kIoReadAfterEnd;
        return 0;
    }
    uint32_t clusterSize = owner->getClusterSize();
    if (!blocks->setPosition(position / clusterSize)) {
        owner->errorCode = kIoReadAfterEnd;
        return 0;
    }
    uint64_t wanted = size - position < length ? size - position : length;
    uint32_t offset = static_cast<uint32_t>(position % clusterSize);
    unsigned char* out = static_cast<unsigned char*>(buffer);
    uint64_t done = 0;
    while (done < wanted) {
        T_Piece piece;
        if (!takePiece(blocks, wanted - done, offset, clusterSize, piece)) {
            owner->errorCode = kDriverReadIncomplete;
            break;
        }
        if (piece.hole || !piece.initialised) {
            memset(out + done, 0, piece.bytes);
        } else if (piece.partial) {
            if (!owner->readClusters(piece.first, 1, owner->clusterBuffer.data()))
                break;
            memcpy(out + done, static_cast<unsigned char*>(owner->clusterBuffer.data()) + offset,
                   piece.bytes);
        } else if (!owner->readClusters(piece.first, piece.count, out + done)) {
            break;
        }
        done += piece.bytes;
        offset = 0;
    }
    position += done;
    return done;
}

uint64_t Fichier_Generique::writeInPlace(const void* data, size_t length)
{
    Driver* owner = getDriver();
    owner->clearError();
    if (closed || openMode < kOpenRewrite || openMode > kOpenCreate) {
        owner->errorCode = kIoInvalidOpenMode;
        return 0;
    }
    if (owner->readOnly) {
        owner->errorCode = kDriverReadOnly;
        return 0;
    }
    if (length == 0)
        return 0;
    uint32_t clusterSize = owner->getClusterSize();
    if (position > size || length > size - position ||
        !blocks->setPosition(position / clusterSize)) {
        owner->errorCode = kIoModifyAfterEnd;
        return 0;
    }
    uint64_t logical = position / clusterSize;
    uint32_t offset = static_cast<uint32_t>(position % clusterSize);
    const unsigned char* in = static_cast<const unsigned char*>(data);
    unsigned char* cluster = static_cast<unsigned char*>(owner->clusterBuffer.data());
    uint64_t done = 0;
    while (done < length) {
        T_Piece piece;
        if (!takePiece(blocks, length - done, offset, clusterSize, piece)) {
            owner->errorCode = kDriverModifyIncomplete;
            break;
        }
        if (piece.hole || !piece.initialised) {
            if (!checkZeroData(in + done, piece.bytes, offset, logical,
                               piece.hole ? 0 : piece.first, piece.count, piece.hole))
                break;
        } else if (piece.partial) {
            // Read, patch, write back: the rest of the cluster is kept.
            if (!owner->readClusters(piece.first, 1, cluster))
                break;
            memcpy(cluster + offset, in + done, piece.bytes);
            if (!owner->writeClusters(piece.first, 1, cluster))
                break;
        } else if (!owner->writeClusters(piece.first, piece.count, in + done)) {
            break;
        }
        done += piece.bytes;
        logical += piece.count;
        offset = 0;
    }
    position += done;
    return done;
}

uint64_t Fichier_Generique::write(const void* /*data*/, size_t /*length*/)
{
    driver->errorCode = kIoInvalidOpenMode;
    return 0;
}

bool Fichier_Generique::seek(uint64_t newPosition)
{
    if (failIfClosed())
        return false;
    if (newPosition > size) {
        driver->errorCode = kIoSeekAfterEnd;
        return false;
    }
    driver->clearError();
    position = newPosition;
    return true;
}

uint64_t Fichier_Generique::getSize()
{
    if (failIfClosed())
        return 0;
    driver->clearError();
    return size;
}

uint64_t Fichier_Generique::getPosition()
{
    if (failIfClosed())
        return 0;
    driver->clearError();
    return position;
}

bool Fichier_Generique::checkZeroData(const unsigned char* data, size_t length,
                                      uint32_t /*offsetInCluster*/, uint64_t /*logicalCluster*/,
                                      uint64_t /*firstCluster*/, uint32_t /*clusterCount*/,
                                      bool /*hole*/)
{
    for (size_t i = 0; i < length; ++i)
        if (data[i] != 0) {
            driver->errorCode = kDriverSparseNotZero;
            return false;
        }
    return true;
}
