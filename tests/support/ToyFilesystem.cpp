// ToyFilesystem.cpp -- the toy filesystem of the generic driver's tests.
#include "support/ToyFilesystem.h"

#include <cerrno>
#include <cstring>

#include "imaging/io/IoCodes.h"
#include "support/MemorySupport.h"

namespace {

// An entry whose key (getIdentifier) differs from its identifier field.
class ToyEntry : public IO_DirEntry
{
public:
    // key_ is stored apart from the node number given to IO_DirEntry, so one node reached through
    // two slots gives two different keys.
    ToyEntry(uint64_t node, uint64_t key_, uint64_t size, T_FileType type,
             const IO_FileRights& rights, const char* name, int longName)
        : IO_DirEntry(node, size, 0, type, rights, name, longName), key(key_)
    {
    }
    // The copy keeps key, so a cloned entry still answers with the slot's key.
    IO_DirEntry* clone() const override { return new ToyEntry(*this); }
    uint64_t getIdentifier() const override { return key; }

    uint64_t key;
};

// The directory's node goes in the high 32 bits and the slot serial in the low 32. For example,
// directory 2 with serial 5 gives 0x200000005. Serials come from the driver's one counter, so keys
// stay distinct across directories.
uint64_t keyOf(uint64_t directory, uint64_t serial)
{
    return (directory << 32) | serial;
}

IO_FileRights defaultRights()
{
    IO_FileRights rights;
    rights.initUnix(0644, 0, 0, 0, 0);
    return rights;
}

ToyDriver::Node emptyNode(IO_DirEntry::T_FileType type)
{
    ToyDriver::Node node;
    node.type = type;
    node.size = 0;
    node.totalBlocks = 0;
    node.rights = defaultRights();
    return node;
}

}  // namespace

ToyDriver::ToyDriver(MemorySupport* support_, uint32_t sectorsPerCluster_, bool readOnly_)
    : Driver(kDriverExt2, support_, readOnly_), memory(support_),
      sectorsPerCluster(sectorsPerCluster_)
{
    // Every cluster starts free except cluster 0, which is marked used so that allocateClusters
    // never returns it.
    used.init(getClusterCount(), sectorsPerCluster);
    used.clearRange(0, used.bitCount);
    used.setRange(0, 1);
    clusterBuffer.allocate(getClusterSize(), 512);
    Node root = emptyNode(IO_DirEntry::kFileDirectory);
    // Both "." and ".." of the root name the root itself. Each slot takes the next serial, so the
    // keys of these two differ.
    root.slots.push_back(Slot{ ".", kRootNode, nextSerial++, false, false });
    root.slots.push_back(Slot{ "..", kRootNode, nextSerial++, false, false });
    nodes[kRootNode] = root;
    currentDirectoryId = kRootNode;
}

ToyDriver::~ToyDriver()
{
    used.release();
}

ToyDriver::Node* ToyDriver::node(uint64_t number)
{
    auto found = nodes.find(number);
    return found != nodes.end() ? &found->second : nullptr;
}

uint64_t ToyDriver::nodeOf(const std::string& path)
{
    // Components are looked up one by one from the root. Empty components are skipped, so "a//b",
    // "/a/b" and "a/b" all reach the same node. The loop over slots does not break, so the last
    // slot with a matching name wins. A component that is not found makes the whole lookup return
    // 0.
    uint64_t current = kRootNode;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string name = path.substr(start, end - start);
        start = end + 1;
        if (name.empty())
            continue;
        uint64_t next = 0;
        for (const Slot& slot : nodes[current].slots)
            if (slot.name == name)
                next = slot.node;
        if (next == 0)
            return 0;
        current = next;
    }
    return current;
}

uint64_t ToyDriver::addNode(const std::string& path, IO_DirEntry::T_FileType type)
{
    size_t slash = path.rfind('/');
    // A path with no slash, or with only a leading one, goes into the root. Otherwise, the part
    // before the last slash is resolved with nodeOf. For example, "d/e/f" is added to the node of
    // "d/e" under the name "f".
    uint64_t parent = slash == std::string::npos || slash == 0 ? kRootNode
                                                               : nodeOf(path.substr(0, slash));
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    uint64_t number = nextNode++;
    ToyDriver::Node created = emptyNode(type);
    // Only directories get "." and ".."; the new one's ".." names the parent found above.
    if (type == IO_DirEntry::kFileDirectory) {
        created.slots.push_back(Slot{ ".", number, nextSerial++, false, false });
        created.slots.push_back(Slot{ "..", parent, nextSerial++, false, false });
    }
    nodes[number] = created;
    // The name slot is appended last, after the new node's own slots took their serials.
    nodes[parent].slots.push_back(Slot{ name, number, nextSerial++, false, false });
    return number;
}

uint64_t ToyDriver::addDirectory(const std::string& path)
{
    return addNode(path, IO_DirEntry::kFileDirectory);
}

uint64_t ToyDriver::addFile(const std::string& path, const std::string& data)
{
    uint64_t number = addNode(path, IO_DirEntry::kFileRegular);
    BlockList blocks(this, BlockList::kNoLimit);
    uint32_t clusterSize = getClusterSize();
    // Clusters are rounded up. For example, 1000 bytes with 512-byte clusters need 2 clusters, and
    // the bytes are zero-padded to 1024. Empty data needs 0 clusters.
    uint32_t clusters = static_cast<uint32_t>((data.size() + clusterSize - 1) / clusterSize);
    blocks.growAfterLast(clusters);
    std::vector<unsigned char> bytes(static_cast<size_t>(clusters) * clusterSize, 0);
    if (!data.empty())
        memcpy(bytes.data(), data.data(), data.size());
    uint64_t logical = 0;
    blocks.setPosition(0);
    for (;;) {
        uint64_t first = 0;
        bool hole = false;
        bool initialised = false;
        // Each piece is a contiguous range of clusters. logical counts the clusters already
        // written, so it picks the matching offset in bytes.
        uint32_t count = blocks.nextPieceUpTo(clusters, first, hole, initialised);
        if (count == 0)
            break;
        // The transfer record is cleared before each write and once more after the loop, so the
        // test's later checks never see the writes that built the fixture.
        memory->transfers.clear();
        writeClusters(first, count, bytes.data() + logical * clusterSize);
        logical += count;
    }
    memory->transfers.clear();
    Node& created = nodes[number];
    created.size = data.size();
    // The node keeps its own copy of the runs. The local BlockList goes out of scope, and files
    // opened later copy the runs back from the node.
    created.runs = blocks.runs;
    created.totalBlocks = blocks.totalBlocks;
    return number;
}

// No data is written here: the file is laid over blocks the caller already placed, with a size the
// caller chooses, which need not match the blocks.
uint64_t ToyDriver::addFileOver(const std::string& path, const BlockList& blocks, uint64_t size)
{
    uint64_t number = addNode(path, IO_DirEntry::kFileRegular);
    Node& created = nodes[number];
    created.size = size;
    created.runs = blocks.runs;
    created.totalBlocks = blocks.totalBlocks;
    return number;
}

std::string ToyDriver::content(const std::string& path)
{
    Node* file = node(nodeOf(path));
    if (file == nullptr)
        return std::string();
    std::string data;
    uint32_t clusterSize = getClusterSize();
    std::vector<unsigned char> cluster(clusterSize);
    // Both loops stop once size bytes are gathered, so clusters past the file's end are never
    // read.
    for (size_t i = 0; i < file->runs.getSize() && data.size() < file->size; ++i) {
        const BlockList::T_BlockList& run = file->runs[i];
        // A run with count 0 takes its length from first. Otherwise, the count masked with kMaxRun
        // gives the length.
        uint32_t length = run.count == 0 ? static_cast<uint32_t>(run.first)
                                         : static_cast<uint32_t>(run.count) & BlockList::kMaxRun;
        for (uint32_t c = 0; c < length && data.size() < file->size; ++c) {
            // Runs whose count is 0 or below read as zeros, not from the sectors.
            if (run.count <= 0)
                memset(cluster.data(), 0, clusterSize);
            else
                memory->readSectorsChecked((run.first + c) * sectorsPerCluster, sectorsPerCluster,
                                           cluster.data(), nullptr);
            data.append(reinterpret_cast<char*>(cluster.data()), clusterSize);
        }
    }
    // Whole clusters were appended, so the text is cut back to the file's size. For example, 1000
    // bytes in 512-byte clusters gathers 1024, and this keeps 1000.
    data.resize(file->size < data.size() ? file->size : data.size());
    return data;
}

void ToyDriver::moveSlot(uint64_t directoryNode, uint64_t from, uint64_t to)
{
    std::vector<Slot>& slots = nodes[directoryNode].slots;
    Slot moved = slots[from];
    slots.erase(slots.begin() + static_cast<long>(from));
    // to is an index counted before the removal. When it lies after from, the erase has shifted it
    // down by one. For example, from 1 to 4 inserts at 3, just before the slot that was at 4. The
    // open directory is told the original from and to.
    uint64_t final = to > from ? to - 1 : to;
    slots.insert(slots.begin() + static_cast<long>(final), moved);
    Repertoire_Driver* open = findOpenDirectory(directoryNode, false);
    if (open != nullptr)
        open->notifyEntryMoved(from, to);
}

void ToyDriver::insertSlot(uint64_t directoryNode, uint64_t index, const std::string& name)
{
    // The inserted slot gets a new empty regular-file node. Placing it at index shifts every later
    // slot up by one, which the open directory is told of.
    uint64_t number = nextNode++;
    ToyDriver::Node created = emptyNode(IO_DirEntry::kFileRegular);
    nodes[number] = created;
    std::vector<Slot>& slots = nodes[directoryNode].slots;
    slots.insert(slots.begin() + static_cast<long>(index),
                 Slot{ name, number, nextSerial++, false, false });
    Repertoire_Driver* open = findOpenDirectory(directoryNode, false);
    if (open != nullptr)
        open->notifyEntryInserted(index);
}

void ToyDriver::removeSlot(uint64_t directoryNode, uint64_t index)
{
    std::vector<Slot>& slots = nodes[directoryNode].slots;
    slots.erase(slots.begin() + static_cast<long>(index));
    Repertoire_Driver* open = findOpenDirectory(directoryNode, false);
    if (open != nullptr)
        open->notifyEntryRemoved(index);
}

unsigned ToyDriver::getCapabilities()
{
    return capabilities;
}

bool ToyDriver::flush()
{
    // Driver::flush's result is passed on to endModification, which returns the final answer.
    return endModification(Driver::flush());
}

Fichier_Driver* ToyDriver::openFileById(uint64_t identifier, uint64_t size, unsigned mode,
                                        uint64_t key, IO_DirEntry::T_FileType type)
{
    // A second open under a key that is already open fails with kIoAlreadyOpen, before the node is
    // even looked up.
    if (findOpenFile(key) != nullptr) {
        errorCode = kIoAlreadyOpen;
        return nullptr;
    }
    Node* file = node(identifier);
    // The check uses the type given by the caller, not the node's type. A missing node gives
    // ENOENT; any type other than regular gives kIoTypeNotSupported.
    if (file == nullptr || type != IO_DirEntry::kFileRegular) {
        errorCode = file == nullptr ? ENOENT : kIoTypeNotSupported;
        return nullptr;
    }
    // The file works on its own copy of the node's runs. Its changes reach the node only through
    // ToyFile::flush. The size comes from the caller, not the node.
    BlockList* blocks = new BlockList(this, BlockList::kNoLimit);
    blocks->runs = file->runs;
    blocks->totalBlocks = file->totalBlocks;
    ToyFile* opened = new ToyFile(this, mode, size, blocks, identifier);
    addOpenFile(key, opened);
    return opened;
}

Repertoire_Driver* ToyDriver::openDirectoryById(uint64_t identifier)
{
    // An already open directory is returned as the same object, so its cursors and notifications
    // are shared.
    Repertoire_Driver* open = findOpenDirectory(identifier, true);
    if (open != nullptr)
        return open;
    Node* directory = node(identifier);
    if (directory == nullptr || directory->type != IO_DirEntry::kFileDirectory) {
        errorCode = directory == nullptr ? ENOENT : ENOTDIR;
        return nullptr;
    }
    ToyDirectory* made = new ToyDirectory(this, identifier);
    addOpenDirectory(identifier, made);
    return made;
}

uint64_t ToyDriver::getRootDirectoryId()
{
    return kRootNode;
}

bool ToyDriver::readClusters(uint64_t first, uint64_t count, void* buffer)
{
    // Clusters map onto sectors by sectorsPerCluster. For example, with 4 sectors per cluster,
    // clusters 3 and 4 are sectors 12 to 19.
    if (!memory->readSectorsChecked(first * sectorsPerCluster, count * sectorsPerCluster, buffer,
                                    nullptr)) {
        errorCode = kDriverBadSectorRead;
        return false;
    }
    return true;
}

bool ToyDriver::writeClusters(uint64_t first, uint64_t count, const void* buffer)
{
    if (!memory->writeSectorsAndNotify(first * sectorsPerCluster, count * sectorsPerCluster,
                                       buffer, nullptr)) {
        errorCode = kDriverBadSectorWrite;
        return false;
    }
    return true;
}

uint32_t ToyDriver::getClusterSize()
{
    // For example, 4 sectors of 512 bytes give 2048-byte clusters.
    return sectorsPerCluster * memory->getSectorSize();
}

uint64_t ToyDriver::getClusterCount()
{
    // Integer division: sectors left over after the last whole cluster belong to no cluster.
    return memory->getSectorCount() / sectorsPerCluster;
}

uint32_t ToyDriver::allocateClusters(uint64_t& goal, uint32_t count, int /*mode*/)
{
    uint64_t position = goal;
    uint64_t length = 0;
    // The search starts at goal and wraps once to cluster 0 before giving up with ENOSPC. The run
    // found is marked used, and its start is handed back through goal.
    if (!used.findClearRun(position, length, count)) {
        position = 0;
        if (!used.findClearRun(position, length, count)) {
            errorCode = ENOSPC;
            return 0;
        }
    }
    used.setRange(position, length);
    goal = position;
    return static_cast<uint32_t>(length);
}

bool ToyDriver::freeClusters(uint64_t first, uint64_t count)
{
    // With failFree set, the bitmap is left untouched, so the clusters stay marked used.
    if (failFree) {
        errorCode = kDriverBadSectorWrite;
        return false;
    }
    used.clearRange(first, count);
    return true;
}

bool ToyDriver::resetBadClusters()
{
    return true;
}

bool ToyDriver::setVolumeDirty(bool dirty)
{
    // The call is recorded before failDirtyMark is checked, so a failed mark still shows in
    // dirtyCalls.
    dirtyCalls.push_back(dirty);
    if (failDirtyMark) {
        errorCode = kDriverBadSectorWrite;
        return false;
    }
    return true;
}

ToyDirectory::ToyDirectory(ToyDriver* driver_, uint64_t node)
    : Repertoire_Driver(driver_, node), toy(driver_)
{
}

ToyDriver::Node& ToyDirectory::self()
{
    // The node is looked up anew on each call through the directory's identifier.
    return toy->nodes[identifier];
}

IO_DirEntry* ToyDirectory::makeEntry(const ToyDriver::Slot& slot)
{
    const ToyDriver::Node& target = toy->nodes[slot.node];
    // The entry's identifier is the slot's node, and its key combines this directory with the
    // slot's serial. Size, type and rights come from the node, so every slot naming that node
    // shows the same values.
    return new ToyEntry(slot.node, keyOf(identifier, slot.serial), target.size, target.type,
                        target.rights, slot.name.c_str(), slot.longName ? 1 : 0);
}

IO_DirEntry* ToyDirectory::findEntry(const char* name)
{
    for (const ToyDriver::Slot& slot : self().slots)
        if (slot.name == name)
            return makeEntry(slot);
    toy->errorCode = ENOENT;
    return nullptr;
}

bool ToyDirectory::writeBack()
{
    // A failing write only happens when something is pending. pendingWrite then stays set, so a
    // later writeBack tries again. A call with nothing pending counts no write.
    if (pendingWrite && toy->failDirectoryWrite) {
        toy->errorCode = kDriverBadSectorWrite;
        return false;
    }
    if (pendingWrite) {
        ++toy->directoryWrites;
        pendingWrite = false;
    }
    return true;
}

uint64_t ToyDirectory::getEntryCount()
{
    return self().slots.size();
}

IO_DirEntry* ToyDirectory::getEntry(uint64_t& cursor)
{
    const std::vector<ToyDriver::Slot>& slots = self().slots;
    if (cursor >= slots.size())
        return nullptr;
    // cursor is only read here and is not advanced.
    return makeEntry(slots[cursor]);
}

bool ToyDirectory::isEmpty()
{
    // A directory holding only "." and ".." counts as empty.
    for (const ToyDriver::Slot& slot : self().slots)
        if (slot.name != "." && slot.name != "..")
            return false;
    return true;
}

Fichier_Driver* ToyDirectory::createEntry(const char* name, IO_DirEntry::T_FileType type,
                                          uint64_t& key, const IO_FileRights* rights,
                                          const char* shortName)
{
    // key is zeroed first, so a refused type leaves the caller with key 0.
    key = 0;
    if (type != IO_DirEntry::kFileRegular) {
        toy->errorCode = kIoTypeNotSupported;
        return nullptr;
    }
    toy->startModification();
    // The short name is kept for the tests to inspect; null becomes "".
    toy->lastShortName = shortName != nullptr ? shortName : "";
    uint64_t number = toy->nextNode++;
    ToyDriver::Node created = emptyNode(type);
    if (rights != nullptr)
        created.rights = *rights;
    toy->nodes[number] = created;
    ToyDriver::Slot slot{ name, number, toy->nextSerial++, false, false };
    self().slots.push_back(slot);
    pendingWrite = true;
    // The new slot is last, so its index is the slot count minus one.
    notifyEntryInserted(self().slots.size() - 1);
    key = keyOf(identifier, slot.serial);
    // The returned file starts with size 0 and an empty block list, tied to the new node, so its
    // flush fills that node in.
    return new ToyFile(toy, kOpenCreate, 0, new BlockList(toy, BlockList::kNoLimit), number);
}

bool ToyDirectory::createDirectory(const char* name, const IO_FileRights* /*rights*/,
                                   const char* shortName)
{
    // A name already in the directory fails with EEXIST before anything is changed. The rights
    // argument is ignored.
    for (const ToyDriver::Slot& slot : self().slots)
        if (slot.name == name) {
            toy->errorCode = EEXIST;
            return false;
        }
    toy->startModification();
    toy->lastShortName = shortName != nullptr ? shortName : "";
    uint64_t number = toy->nextNode++;
    ToyDriver::Node created = emptyNode(IO_DirEntry::kFileDirectory);
    created.slots.push_back(ToyDriver::Slot{ ".", number, toy->nextSerial++, false, false });
    created.slots.push_back(ToyDriver::Slot{ "..", identifier, toy->nextSerial++, false, false });
    toy->nodes[number] = created;
    self().slots.push_back(ToyDriver::Slot{ name, number, toy->nextSerial++, false, false });
    pendingWrite = true;
    notifyEntryInserted(self().slots.size() - 1);
    return true;
}

bool ToyDirectory::removeEntry(uint64_t key)
{
    std::vector<ToyDriver::Slot>& slots = self().slots;
    for (size_t i = 0; i < slots.size(); ++i)
        if (keyOf(identifier, slots[i].serial) == key) {
            ToyDriver::Node& target = toy->nodes[slots[i].node];
            // The node's clusters are freed by shrinking a temporary BlockList over a copy of its
            // runs. The node and the slot are then dropped, and the open directory is told the
            // slot's old index.
            BlockList blocks(toy, BlockList::kNoLimit);
            blocks.runs = target.runs;
            blocks.totalBlocks = target.totalBlocks;
            blocks.shrink(blocks.totalBlocks);
            toy->nodes.erase(slots[i].node);
            slots.erase(slots.begin() + static_cast<long>(i));
            pendingWrite = true;
            notifyEntryRemoved(i);
            return true;
        }
    toy->errorCode = ENOENT;
    return false;
}

bool ToyDirectory::isAliasEntry(uint64_t index)
{
    const std::vector<ToyDriver::Slot>& slots = self().slots;
    // An index past the end answers false.
    return index < slots.size() && slots[index].alias;
}

bool ToyDirectory::setEntryRights(const char* name, const IO_FileRights* rights)
{
    for (const ToyDriver::Slot& slot : self().slots)
        if (slot.name == name) {
            toy->nodes[slot.node].rights = *rights;
            return true;
        }
    toy->errorCode = ENOENT;
    return false;
}

ToyFile::ToyFile(ToyDriver* driver_, unsigned openMode_, uint64_t size_, BlockList* blocks_,
                 uint64_t node_)
    : Fichier_Generique(driver_, openMode_, size_, blocks_), node(node_)
{
}

uint64_t ToyFile::write(const void* data, size_t length)
{
    if (failIfClosed())
        return 0;
    // Open modes ordered below kOpenAppend cannot write and fail with kIoInvalidOpenMode.
    if (openMode < kOpenAppend) {
        driver->errorCode = kIoInvalidOpenMode;
        return 0;
    }
    uint32_t clusterSize = getDriver()->getClusterSize();
    uint64_t end = position + length;
    // Enough clusters are ensured to hold up to position + length. For example, position 1000 and
    // length 100 with 512-byte clusters give end 1100 and 3 clusters, so a file holding 2 grows by
    // 1. A short growth fails with ENOSPC before anything is written.
    uint64_t needed = (end + clusterSize - 1) / clusterSize;
    if (needed > blocks->totalBlocks) {
        uint32_t wanted = static_cast<uint32_t>(needed - blocks->totalBlocks);
        if (blocks->growAfterLast(wanted) != wanted) {
            driver->errorCode = ENOSPC;
            return 0;
        }
        entryDirty = true;
    }
    // Growing the size or the blocks marks the entry dirty, so flush copies them into the node.
    if (end > size) {
        size = end;
        entryDirty = true;
    }
    return writeInPlace(data, length);
}

bool ToyFile::truncate()
{
    if (failIfClosed())
        return false;
    // Every block is released, and the size and position drop to 0.
    if (blocks->totalBlocks != 0 && !blocks->shrink(blocks->totalBlocks))
        return false;
    size = 0;
    position = 0;
    entryDirty = true;
    return true;
}

bool ToyFile::flush()
{
    // The base flush must succeed first. The node is then updated only when dirty and still
    // present, so a file whose entry was removed changes nothing.
    if (!Fichier_Driver::flush())
        return false;
    ToyDriver* toy = static_cast<ToyDriver*>(getDriver());
    ToyDriver::Node* target = toy->node(node);
    if (entryDirty && target != nullptr) {
        target->size = size;
        target->runs = blocks->runs;
        target->totalBlocks = blocks->totalBlocks;
        entryDirty = false;
    }
    return true;
}

ToyVolume::ToyVolume(uint64_t sectorCount, uint32_t sectorsPerCluster)
    : support(new MemorySupport(sectorCount, 512)), driver(nullptr)
{
    // The support is opened before the driver is built, since the driver's constructor sizes its
    // bitmap from the sector count.
    support->ensureOpen();
    driver = new ToyDriver(support, sectorsPerCluster);
}

ToyVolume::~ToyVolume()
{
    // The driver is released before the support it reads from.
    driver->release();
    support->releaseOrClose();
    support->release(0);
}
