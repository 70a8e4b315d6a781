// Ext2_DriverExtents.cpp -- extent trees: loaded into a block list with
// every node kept in pre-order, grown at their end, cut back, and written
// with their tail checksums.
#include "filesystems/ext2/Ext2_Driver.h"

#include <cerrno>
#include <cstring>

#include "filesystems/driver/BlockList.h"
#include "foundation/BasicArray.h"
#include "filesystems/ext2/Ext2BlockSet.h"
#include "filesystems/ext2/Ext2Errors.h"
#include "filesystems/ext2/Ext2Extent.h"

namespace {

const uint64_t kMaxExtentBlock = 0xFFFFFFFFFFFFull;
// Logical blocks are 32-bit: an extent must end at or below this one.
const uint64_t kLogicalEnd = 0xFFFFFFFFull;
// The deepest tree that the kernel and e2fsck accept.
const uint32_t kMaxExtentDepth = 5;

// What a node's parent promises of it: its depth, exactly one less than
// the parent's, and the logical blocks [first, end) between the parent's
// entry for it and the next entry.
struct T_NodeRange
{
    uint32_t depth;
    uint64_t first;
    uint64_t end;
};
typedef BasicArray<T_NodeRange, T_NodeRange const> NodeRanges;

// The header rules of the kernel: an index node names at least one child,
// and the declared maximum fits the node (it may be smaller: the checksum
// tail then follows it).
bool headerIsSound(const Ext2ExtentBuffer& node, uint32_t depth)
{
    const Ext2ExtentHeader* header = node.getHeader();
    uint32_t maximum = header->getMaxEntries();
    uint32_t entries = header->getEntries();
    return header->getMagic() == kExt2ExtentMagic && header->getDepth() == depth &&
           maximum != 0 && maximum <= ext2ExtentMaxEntries(node.size) && entries <= maximum &&
           (depth == 0 || entries != 0);
}

// Node k of a tree: 0 the root, k the k-th node of the list.
Ext2ExtentBuffer* nodeAt(Ext2ExtentBuffer& root, Ext2NodeBuffers& nodes, size_t k)
{
    return k == 0 ? &root : nodes[k - 1];
}

void dropEntries(Ext2ExtentBuffer* node, uint32_t keep)
{
    Ext2ExtentHeader* header = node->getHeader();
    uint32_t entries = header->getEntries();
    if (keep >= entries)
        return;
    memset(node->getExtent(keep), 0, (size_t)(entries - keep) * kExt2ExtentEntrySize);
    header->setEntries((uint16_t)keep);
}

}  // namespace

bool Ext2_Driver::freeMapBlock(uint64_t block)
{
    if (freeClusters(block, 1))
        return true;
    markModified();
    return false;
}

// The nodes are visited in pre-order without recursion: each index node
// inserts its children into the list right after its own place, with the
// range each child must keep to, and the walk just goes down the list. A
// child named twice is refused, so a cyclic tree ends too. d is the
// logical block reached, remaining the blocks still owed to the size.
BlockList* Ext2_Driver::loadExtentMap(const Ext2Inode& inode, uint64_t blockCount,
                                      Ext2BlockNumbers* metadata, Ext2NodeBuffers* nodes)
{
    uint32_t blockSize = superBlock.getBlockSize();
    uint64_t perBlockSectors = blockSize / 512;
    bool summed = superBlock.isDynamic() && superBlock.hasMetadataChecksums();
    uint32_t seed = summed ? inode.checksumSeed(superBlock) : 0;
    Ext2ExtentBuffer root(inode.getBlock(), kExt2ExtentRootSize);
    Ext2ExtentBuffer scratch(static_cast<unsigned char*>(clusterBuffer.data()), blockSize);
    BlockList* blocks = new BlockList(this, kMaxExtentBlock);
    Ext2BlockSet seen;
    NodeRanges ranges;   // parallel to *metadata
    uint64_t d = 0;
    uint64_t remaining = blockCount;
    uint64_t counted = 0;
    T_NodeRange range = { root.getHeader()->getDepth(), 0, kLogicalEnd };
    Ext2ExtentBuffer* node = &root;
    int error = range.depth > kMaxExtentDepth ? kExt2ExtentHeader : 0;
    for (size_t next = 0; error == 0; next++) {
        if (!headerIsSound(*node, range.depth)) {
            error = kExt2ExtentHeader;
            break;
        }
        if (summed && !node->checkChecksum(seed)) {
            error = kExt2ExtentBlockChecksum;
            break;
        }
        uint32_t entries = node->getHeader()->getEntries();
        if (range.depth > 0) {
            // Children start in strictly rising order inside the node's
            // own range; each one ends where its next sibling starts.
            uint64_t low = range.first;
            for (uint32_t i = 0; i < entries && error == 0; i++) {
                Ext2ExtentIndex* index = node->getIndex(i);
                uint64_t first = index->getFirstBlock();
                uint64_t child = index->getChild();
                if (!seen.insert(child)) {
                    error = kExt2ExtentBlockReused;
                } else if (first < low || first >= range.end) {
                    error = kExt2ExtentIndex;
                } else {
                    if (i > 0)
                        ranges[next + i - 1].end = first;
                    T_NodeRange below = { range.depth - 1, first, range.end };
                    ranges.insert(below, next + i);
                    metadata->insert(child, next + i);
                }
                low = first + 1;
                counted += perBlockSectors;
            }
        } else {
            for (uint32_t i = 0; i < entries; i++) {
                Ext2Extent* extent = node->getExtent(i);
                uint64_t first = extent->getFirstBlock();
                uint64_t length = extent->getLength();
                if (first < d || first < range.first || length == 0 || first + length > range.end) {
                    error = kExt2ExtentLeaf;
                    break;
                }
                uint64_t gap = first - d;
                blocks->appendHole(gap);
                remaining -= gap < remaining ? gap : remaining;
                if (extent->isUninitialised())
                    blocks->appendUninitialisedRun(extent->getStart(), length);
                else
                    blocks->appendRun(extent->getStart(), length);
                d = first + length;
                counted += length * perBlockSectors;
                remaining -= length < remaining ? length : remaining;
            }
        }
        if (error != 0 || next >= metadata->getSize())
            break;
        range = ranges[next];
        if (nodes != nullptr) {
            node = new Ext2ExtentBuffer(blockSize);
            nodes->add(node);
        } else {
            node = &scratch;
        }
        if (!readClusters((*metadata)[next], 1, node->node)) {
            error = errorCode;
            break;
        }
    }
    if (error == 0) {
        blocks->appendHole(remaining);
        if (counted != inode.getSectorCount(superBlock))
            error = kExt2WrongSectorCount;
    }
    if (error != 0) {
        setError(error);
        delete blocks;
        return nullptr;
    }
    return blocks;
}

bool ext2FindExtent(Ext2ExtentBuffer& root, Ext2NodeBuffers& nodes, uint64_t logical,
                    Ext2ExtentPosition* position)
{
    bool leafSeen = false;
    for (size_t k = 0; k <= nodes.getSize(); k++) {
        Ext2ExtentBuffer* node = nodeAt(root, nodes, k);
        Ext2ExtentHeader* header = node->getHeader();
        if (header->getDepth() != 0)
            continue;
        leafSeen = true;
        uint32_t entries = header->getEntries();
        position->node = k;
        position->entry = entries;
        position->offset = 0;
        position->gap = true;
        for (uint32_t i = 0; i < entries; i++) {
            Ext2Extent* extent = node->getExtent(i);
            uint64_t first = extent->getFirstBlock();
            if (logical < first) {
                position->entry = i;
                return true;
            }
            if (logical < first + extent->getLength()) {
                position->entry = i;
                position->offset = (uint32_t)(logical - first);
                position->gap = false;
                return true;
            }
        }
    }
    return leafSeen;
}

// The search goes back from the list's last node, the root last, for a
// node with a free slot on the tree's right edge: after a full node of
// depth e only its ancestors (depth above e) qualify. A full root makes
// the tree one level deeper; an index node found gets a chain of new nodes
// down to a leaf.
Ext2ExtentBuffer* Ext2_Driver::leafForNewExtent(Ext2ExtentBuffer& root, uint64_t logical,
                                                uint64_t goal, Ext2BlockNumbers* metadata,
                                                Ext2NodeBuffers* nodes)
{
    uint32_t blockSize = superBlock.getBlockSize();
    uint32_t required = 0;
    size_t found = 0;
    bool have = false;
    for (size_t k = nodes->getSize() + 1; k-- > 0;) {
        Ext2ExtentHeader* header = nodeAt(root, *nodes, k)->getHeader();
        if (header->getDepth() < required)
            continue;
        if (header->getEntries() < header->getMaxEntries()) {
            found = k;
            have = true;
            break;
        }
        required = header->getDepth() + 1u;
    }
    if (!have) {
        Ext2ExtentHeader* rootHeader = root.getHeader();
        uint64_t block = rootHeader->getDepth() > 0 ? root.getIndex(0)->getChild()
                                                    : root.getExtent(0)->getStart();
        if (allocateClusters(block, 1, 2) != 1) {
            keepError(ENOSPC);
            return nullptr;
        }
        Ext2ExtentBuffer* moved = new Ext2ExtentBuffer(blockSize);
        memcpy(moved->node, root.node, kExt2ExtentRootSize);
        moved->getHeader()->setMaxEntries((uint16_t)ext2ExtentMaxEntries(blockSize));
        metadata->insert(block, 0);
        nodes->insert(moved, 0);
        uint16_t depth = rootHeader->getDepth();
        memset(root.node + kExt2ExtentEntrySize, 0, kExt2ExtentRootSize - kExt2ExtentEntrySize);
        rootHeader->setDepth((uint16_t)(depth + 1));
        rootHeader->setEntries(1);
        rootHeader->setMaxEntries((uint16_t)ext2ExtentMaxEntries(kExt2ExtentRootSize));
        // The index starts where its child's first entry does (both kinds
        // of entry begin with their first logical block): e2fsck and the
        // kernel refuse a file whose leading hole the index would claim.
        root.getIndex(0)->setFirstBlock(moved->getIndex(0)->getFirstBlock());
        root.getIndex(0)->setChild(block);
        found = 1;
    }
    Ext2ExtentBuffer* parent = nodeAt(root, *nodes, found);
    Ext2ExtentBuffer* top = parent;
    size_t madeFrom = nodes->getSize();
    while (parent->getHeader()->getDepth() > 0) {
        uint64_t block = goal;
        if (allocateClusters(block, 1, 2) != 1) {
            keepError(ENOSPC);
            // Undo the chain: its nodes, then the entry that named it.
            if (nodes->getSize() > madeFrom)
                dropEntries(top, top->getHeader()->getEntries() - 1u);
            while (nodes->getSize() > madeFrom) {
                size_t last = metadata->getSize() - 1;
                freeMapBlock((*metadata)[last]);
                metadata->remove(last);
                nodes->remove(nodes->getSize() - 1);
            }
            return nullptr;
        }
        Ext2ExtentHeader* header = parent->getHeader();
        uint16_t entries = header->getEntries();
        Ext2ExtentIndex* index = parent->getIndex(entries);
        index->setFirstBlock((uint32_t)logical);
        index->setChild(block);
        header->setEntries((uint16_t)(entries + 1));
        Ext2ExtentBuffer* child = new Ext2ExtentBuffer(blockSize);
        Ext2ExtentHeader* childHeader = child->getHeader();
        childHeader->setMagic(kExt2ExtentMagic);
        childHeader->setEntries(0);
        childHeader->setDepth((uint16_t)(header->getDepth() - 1));
        childHeader->setMaxEntries((uint16_t)ext2ExtentMaxEntries(blockSize));
        childHeader->setGeneration(0);
        metadata->add(block);
        nodes->add(child);
        parent = child;
    }
    return parent;
}

// The new blocks are entered piece by piece: first by lengthening the last
// extent when it ends just where they start, logically and physically;
// then as new initialised extents at the end of the tree. Blocks that
// could not be entered are given back, so the list matches the tree.
uint32_t Ext2_Driver::growExtents(uint64_t goal, uint32_t count, unsigned char* rootBytes,
                                  BlockList* blocks, Ext2BlockNumbers* metadata,
                                  Ext2NodeBuffers* nodes)
{
    uint32_t added = blocks->grow(goal, count);
    if (added == 0)
        return 0;
    uint64_t logical = blocks->totalBlocks - added;
    if (!blocks->setPosition(logical)) {
        setError(EINVAL);
        blocks->shrink(added);
        return 0;
    }
    Ext2ExtentBuffer root(rootBytes, kExt2ExtentRootSize);
    uint32_t entered = 0;
    bool going = true;
    while (going && entered < added) {
        uint64_t first;
        bool hole, initialised;
        uint32_t piece = blocks->nextPieceUpTo(added - entered, first, hole, initialised);
        if (piece == 0)
            break;
        Ext2Extent* last = nullptr;
        for (size_t k = nodes->getSize() + 1; k-- > 0 && last == nullptr;) {
            Ext2ExtentBuffer* node = nodeAt(root, *nodes, k);
            Ext2ExtentHeader* header = node->getHeader();
            if (header->getDepth() == 0 && header->getEntries() > 0)
                last = node->getExtent(header->getEntries() - 1u);
        }
        if (last != nullptr && !last->isUninitialised()) {
            uint32_t length = last->getLength();
            if (last->getFirstBlock() + (uint64_t)length == logical &&
                last->getStart() + length == first && length < kExt2ExtentMaxInitialised) {
                uint32_t room = kExt2ExtentMaxInitialised - length;
                uint32_t taken = piece < room ? piece : room;
                last->setLength(length + taken, false);
                logical += taken;
                first += taken;
                piece -= taken;
                entered += taken;
            }
        }
        while (piece != 0) {
            Ext2ExtentBuffer* leaf = leafForNewExtent(root, logical, first, metadata, nodes);
            if (leaf == nullptr) {
                going = false;
                break;
            }
            Ext2ExtentHeader* header = leaf->getHeader();
            uint16_t entries = header->getEntries();
            Ext2Extent* extent = leaf->getExtent(entries);
            uint32_t length = piece < (uint32_t)kExt2ExtentMaxInitialised ? piece : (uint32_t)kExt2ExtentMaxInitialised;
            extent->setFirstBlock((uint32_t)logical);
            extent->setStart(first);
            extent->setLength(length, false);
            header->setEntries((uint16_t)(entries + 1));
            logical += length;
            first += length;
            piece -= length;
            entered += length;
        }
    }
    if (entered < added)
        blocks->shrink(added - entered);
    return entered;
}

// The leaf that holds the new end keeps the part of its extent before the
// cut; every entry after it goes, and every node after it in the list.
// Ancestors lose the entries after the path, and the entry of a node that
// became empty. A root left with one small child takes it back.
bool Ext2_Driver::shrinkExtents(uint64_t count, unsigned char* rootBytes, BlockList* blocks,
                                Ext2BlockNumbers* metadata, Ext2NodeBuffers* nodes)
{
    if (!blocks->shrink(count))
        return false;
    uint64_t length = blocks->totalBlocks;
    Ext2ExtentBuffer root(rootBytes, kExt2ExtentRootSize);
    Ext2ExtentPosition at;
    if (!ext2FindExtent(root, *nodes, length, &at))
        return true;
    Ext2ExtentBuffer* leaf = nodeAt(root, *nodes, at.node);
    uint32_t keep = at.entry;
    if (!at.gap && at.offset != 0) {
        Ext2Extent* extent = leaf->getExtent(at.entry);
        extent->setLength(at.offset, extent->isUninitialised());
        keep++;
    }
    dropEntries(leaf, keep);

    // From the leaf up: freeFrom is the first list place to free.
    size_t handled = at.node;
    bool empty = leaf->getHeader()->getEntries() == 0;
    size_t freeFrom = empty ? handled : handled + 1;
    while (handled != 0) {
        uint32_t depth = nodeAt(root, *nodes, handled)->getHeader()->getDepth();
        size_t parent = handled;
        do
            parent--;
        while (parent != 0 && nodeAt(root, *nodes, parent)->getHeader()->getDepth() != depth + 1);
        Ext2ExtentBuffer* up = nodeAt(root, *nodes, parent);
        uint32_t entries = up->getHeader()->getEntries();
        uint64_t child = (*metadata)[handled - 1];
        uint32_t slot = 0;
        while (slot < entries && up->getIndex(slot)->getChild() != child)
            slot++;
        dropEntries(up, empty ? slot : slot + 1);
        empty = up->getHeader()->getEntries() == 0;
        if (empty)
            freeFrom = parent;
        handled = parent;
    }
    bool ok = true;
    if (freeFrom == 0) {
        // The root itself emptied: it becomes an empty leaf again.
        ext2InitExtentRoot(rootBytes);
        freeFrom = 1;
    }
    while (nodes->getSize() >= freeFrom) {
        size_t last = nodes->getSize() - 1;
        if (!freeMapBlock((*metadata)[last]))
            ok = false;
        metadata->remove(last);
        nodes->remove(last);
    }
    Ext2ExtentHeader* rootHeader = root.getHeader();
    while (rootHeader->getEntries() == 1 && rootHeader->getDepth() > 0 && nodes->getSize() != 0 &&
           (*nodes)[0]->getHeader()->getEntries() <= ext2ExtentMaxEntries(kExt2ExtentRootSize)) {
        Ext2ExtentBuffer* child = (*nodes)[0];
        child->getHeader()->setMaxEntries((uint16_t)ext2ExtentMaxEntries(kExt2ExtentRootSize));
        memcpy(rootBytes, child->node, kExt2ExtentRootSize);
        if (!freeMapBlock((*metadata)[0]))
            ok = false;
        metadata->remove(0);
        nodes->remove(0);
    }
    return ok;
}

// Every node block from its buffer, checksum renewed first; i_blocks
// counts the nodes and the allocated data blocks, holes left out.
bool Ext2_Driver::writeExtentNodes(Ext2Inode& inode, BlockList* blocks, Ext2BlockNumbers* metadata,
                                   Ext2NodeBuffers* nodes)
{
    bool summed = superBlock.isDynamic() && superBlock.hasMetadataChecksums();
    uint32_t seed = summed ? inode.checksumSeed(superBlock) : 0;
    uint64_t perBlockSectors = superBlock.getBlockSize() / 512;
    bool ok = true;
    for (size_t i = 0; i < nodes->getSize() && ok; i++) {
        if (summed)
            (*nodes)[i]->updateChecksum(seed);
        ok = writeClusters((*metadata)[i], 1, (*nodes)[i]->node);
    }
    uint64_t allocated = 0;
    for (size_t r = 0; r < blocks->getRunCount(); r++)
        if (blocks->runs[r].count != 0)
            allocated += blocks->getRunLength(r);
    inode.setSectorCount(superBlock, (metadata->getSize() + allocated) * perBlockSectors);
    if (!ok)
        markModified();
    return ok;
}
