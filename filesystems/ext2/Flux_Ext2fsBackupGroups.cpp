// Flux_Ext2fsBackupGroups.cpp -- the two superblock backups of a
// sparse_super2 volume follow its size: the last group becomes a backup
// group, room made for it when it is an old group, and an old backup group
// that stays in the volume gives its blocks back.
#include "filesystems/ext2/Flux_Ext2fs.h"

#include "foundation/FormatAllocated.h"
#include "filesystems/ext2/Ext2Messages.h"
#include "filesystems/ext2/Ext2StreamMessages.h"
#include "filesystems/ext2/Ext2_Driver.h"

void Flux_Ext2fs::orderBackupGroups(uint64_t pair[2], uint64_t groups)
{
    for (int k = 0; k < 2; ++k)
        if (pair[k] >= groups)
            pair[k] = 0;
    if (pair[0] == 0 || (pair[1] != 0 && pair[1] < pair[0])) {
        uint64_t swapped = pair[0];
        pair[0] = pair[1];
        pair[1] = swapped;
    }
    if (pair[0] == pair[1])
        pair[1] = 0;
}

void Flux_Ext2fs::setBackupGroups(const uint64_t pair[2])
{
    driver->superBlock.set32(kSbBackupBgs, (uint32_t)pair[0]);
    driver->superBlock.set32(kSbBackupBgs + 4, (uint32_t)pair[1]);
}

// Whether the group held a superblock copy in the saved volume.
bool Flux_Ext2fs::heldBackupBefore(uint64_t g) const
{
    if (!driver->superBlock.hasCompat(kExt2CompatSparseSuper2))
        return driver->superBlock.hasSuperBlockCopy(g);
    return g == 0 || g == savedBackupGroups[0] || g == savedBackupGroups[1];
}

void Flux_Ext2fs::fatalDescriptorsThere() const
{
    callFonctionErreurFatale(formatAllocated(messageText(msgExt2StreamBitmapUpdate),
                                             messageText(msgExt2UnexpectedDescriptors)),
                             0);
}

// Read while the saved pair is in place, so that an uninitialised bitmap
// still shows the copy.
void Flux_Ext2fs::freeOldBackup(uint64_t g)
{
    const Ext2SuperBlock& sb = driver->superBlock;
    uint64_t start = sb.getGroupFirstBlock(g);
    uint64_t perBlock = sb.getDescriptorsPerBlock();
    Ext2SuperBlock::T_GroupLayout layout;
    sb.getGroupLayout(g, &layout);
    bool metaCovered = sb.hasIncompat(kExt2IncompatMetaBg) && perBlock != 0 &&
                       g / perBlock >= sb.get32(kSbFirstMetaBg);
    bool metaHolder = metaCovered && (g % perBlock < 2 || g + 1 == (g / perBlock + 1) * perBlock);
    if (metaHolder) {
        // Its descriptor block moves down onto the copy's block.
        if (layout.reservedDescriptorBlocks != 0)
            fatalDescriptorsThere();
        freeBlock(start + layout.descriptorBlockCount);
        return;
    }
    freeBlock(start);
    if (metaCovered)
        return;
    uint64_t blocks = savedDescriptorBlocks + layout.reservedDescriptorBlocks;
    for (uint64_t k = 0; k < blocks; ++k)
        freeBlock(start + 1 + k);
}

void Flux_Ext2fs::updateBackupGroups()
{
    Ext2SuperBlock& sb = driver->superBlock;
    uint64_t d = sb.getGroupCount();
    uint64_t c = savedGroupCount;
    uint64_t e = d - 1;
    uint64_t pair[2] = { savedBackupGroups[0], savedBackupGroups[1] };
    setBackupGroups(savedBackupGroups);
    if (d < c) {
        if (pair[0] == 0 || pair[0] >= e) {
            pair[0] = e;
            pair[1] = 0;
        } else if (pair[1] >= d) {
            pair[1] = e;
        }
        bool lastIsNew = (pair[0] == e || pair[1] == e) && !heldBackupBefore(e);
        if (lastIsNew && d > 1) {
            uint64_t offset = 0;
            uint64_t count = 0;
            if (!backupRoom(sb, e, sb.getClassicDescriptorBlocks(), &offset, &count))
                fatalDescriptorsThere();
            uint64_t start = sb.getGroupFirstBlock(e);
            uint64_t length = sb.getBlockCount() - start;
            if (length > sb.getBlocksPerGroup())
                length = sb.getBlocksPerGroup();
            uint64_t searched = sb.hasIncompat(kExt2IncompatFlexBg) ? c : d;
            if (!makeRoomInGroup(e, offset, count, searched, length, false, nullptr))
                callFonctionErreurFatale(messageText(msgExt2StreamNoRoomForBackup), 0);
        }
    } else if (c < d) {
        if (pair[0] == 1 && d > 2) {
            pair[1] = e;
        } else {
            pair[0] = e;
            pair[1] = 0;
        }
    }
    for (int k = 0; k < 2; ++k) {
        uint64_t old = savedBackupGroups[k];
        if (old != 0 && old < d && old != pair[0] && old != pair[1])
            freeOldBackup(old);
    }
    storeWorkGroup();
    setBackupGroups(pair);
    superBlock.set32(kSbBackupBgs, (uint32_t)pair[0]);
    superBlock.set32(kSbBackupBgs + 4, (uint32_t)pair[1]);
}
