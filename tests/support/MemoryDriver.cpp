// MemoryDriver.cpp -- the in-memory filesystem driver of the tests.
#include "support/MemoryDriver.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/NameCompare.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "imaging/io/ShortName.h"

namespace {

typedef std::shared_ptr<MemoryDriver::Node> NodeRef;

// Splits on '/' and drops empty names, so repeated, leading and trailing slashes vanish: "/a//b/"
// gives {"a", "b"}. "." and ".." are kept as names for resolve to handle.
std::vector<std::string> splitNames(const char* path)
{
    std::vector<std::string> names;
    std::string name;
    for (const char* at = path; ; ++at) {
        if (*at == '/' || *at == '\0') {
            if (!name.empty())
                names.push_back(name);
            name.clear();
            if (*at == '\0')
                break;
        } else {
            name += *at;
        }
    }
    return names;
}

// Treats every kind from kDriverFat12 through kDriverNtfs as DOS, so those kinds must stay
// contiguous. The answer picks the line separator, the form of default rights and whether DOS
// attributes are used.
bool isDosKind(int kind)
{
    return kind >= kDriverFat12 && kind <= kDriverNtfs;
}

// An open handle over one node with its own position. Each operation first checks whether the
// handle is closed, then clears or sets the owner's errorCode.
class MemoryFile : public IO_File
{
public:
    MemoryFile(MemoryDriver* owner, unsigned mode, const NodeRef& node)
        : IO_File(owner, mode), owner_(owner), node_(node), position_(0) {}

    uint64_t read(void* buffer, size_t length) override
    {
        if (failIfClosed())
            return 0;
        owner_->clearError();
        const std::string& data = node_->data;
        // Reading at or past the end gives 0 bytes with no error. Otherwise n is bounded by what
        // remains: with size 10, position 7 and length 5, n is 3.
        size_t n = position_ >= data.size() ? 0 : std::min(length, (size_t)(data.size() - position_));
        memcpy(buffer, data.data() + position_, n);
        position_ += n;
        return n;
    }

    // Needs at least rewrite mode and only overwrites bytes that already exist. Testing length
    // against the size first keeps size - length from wrapping: with size 10, position 8 and
    // length 3, 8 > 7 gives kIoModifyAfterEnd.
    uint64_t writeInPlace(const void* data, size_t length) override
    {
        if (failIfClosed())
            return 0;
        if (openMode < kOpenRewrite) {
            owner_->errorCode = kIoInvalidOpenMode;
            return 0;
        }
        owner_->clearError();
        if (length > node_->data.size() || position_ > node_->data.size() - length) {
            owner_->errorCode = kIoModifyAfterEnd;
            return 0;
        }
        node_->data.replace(position_, length, (const char*)data, length);
        position_ += length;
        return length;
    }

    // Needs append mode or above, and may grow the file up to the room left in the whole driver.
    uint64_t write(const void* data, size_t length) override
    {
        if (failIfClosed())
            return 0;
        if (openMode < kOpenAppend) {
            owner_->errorCode = kIoInvalidOpenMode;
            return 0;
        }
        owner_->clearError();
        std::string& bytes = node_->data;
        // Only what goes past the end takes room.
        uint64_t used = owner_->usedBytes();
        // Room is the capacity less the bytes of all files in the tree. It clamps at 0 when a
        // lowered capacity is already below what is held.
        uint64_t room = used >= owner_->capacity() ? 0 : owner_->capacity() - used;
        // With size 10, position 8, length 5 and room 1: growth is 3, so n = 5 - 2 = 3, the file
        // ends at 11 bytes and ENOSPC is set.
        uint64_t growth = position_ + length > bytes.size() ? position_ + length - bytes.size() : 0;
        size_t n = length;
        if (growth > room)
            n -= (size_t)(growth - room);
        // Grows the string to the new end first, so the replace overwrites exactly n bytes rather
        // than replacing a shorter tail.
        if (position_ + n > bytes.size())
            bytes.resize(position_ + n);
        bytes.replace(position_, n, (const char*)data, n);
        position_ += n;
        // A short write still returns the bytes taken, with ENOSPC set after the earlier
        // clearError, so the caller sees both the count and the error.
        if (n < length)
            owner_->errorCode = ENOSPC;
        return n;
    }

    bool seek(uint64_t position) override
    {
        if (failIfClosed())
            return false;
        owner_->clearError();
        // The position may land exactly at the end, which append relies on, but never past it, so
        // files have no holes.
        if (position > node_->data.size()) {
            owner_->errorCode = kIoSeekAfterEnd;
            return false;
        }
        position_ = (size_t)position;
        return true;
    }

    bool flush() override
    {
        if (failIfClosed())
            return false;
        owner_->clearError();
        return true;
    }

    // Empties the whole file whatever the position, and needs append mode or above.
    bool truncate() override
    {
        if (failIfClosed())
            return false;
        if (openMode < kOpenAppend) {
            owner_->errorCode = kIoInvalidOpenMode;
            return false;
        }
        owner_->clearError();
        node_->data.clear();
        position_ = 0;
        return true;
    }

    uint64_t getSize() override
    {
        if (failIfClosed())
            return 0;
        return node_->data.size();
    }

    uint64_t getPosition() override
    {
        if (failIfClosed())
            return 0;
        return position_;
    }

    // Only marks the handle closed. The entry in the driver's open list is dropped by
    // MemoryDriver::closeFile.
    bool close() override
    {
        if (failIfClosed())
            return false;
        closed = true;
        owner_->clearError();
        return true;
    }

private:
    MemoryDriver* owner_;
    NodeRef node_;  // shared: a removed file stays readable while open
    size_t position_;
};

// Walks a copy of the children taken when the iterator is opened, so nodes added or removed during
// the walk don't shift it. Each next() builds a fresh entry with makeEntry.
class MemoryIterator : public IO_DirIterator
{
public:
    MemoryIterator(MemoryDriver* owner, const std::vector<NodeRef>& nodes)
        : owner_(owner), nodes_(nodes), next_(0) {}

    IO_DirEntry* next() override
    {
        owner_->clearError();
        if (next_ >= nodes_.size())
            return nullptr;
        return owner_->makeEntry(*nodes_[next_++]);
    }

private:
    MemoryDriver* owner_;
    std::vector<NodeRef> nodes_;  // as the directory was when the walk began
    size_t next_;
};

// A view of one directory node. writeBack has nothing to store, because the tree lives only in
// memory.
class MemoryDir : public IO_Dir
{
public:
    MemoryDir(MemoryDriver* owner, const NodeRef& node)
        : IO_Dir(owner), owner_(owner), node_(node) {}

    IO_DirIterator* openIterator() override
    {
        owner_->clearError();
        return new MemoryIterator(owner_, node_->children);
    }

    bool writeBack() override
    {
        owner_->clearError();
        return true;
    }

    // Real children come first, matched under findChild's case rule. Then a phantom name gets a
    // made-up regular entry with identifier 0, size 0 and DOS rights. Anything else fails with
    // ENOENT.
    IO_DirEntry* findEntry(const char* name) override
    {
        owner_->clearError();
        NodeRef child = owner_->findChild(*node_, name);
        if (child)
            return owner_->makeEntry(*child);
        // The null check keeps a null name from reaching the phantom predicate.
        if (name != nullptr && owner_->isPhantom(name)) {
            IO_FileRights rights;
            rights.initDos(false, false, false, true);
            return new IO_DirEntry(0, 0, 0, IO_DirEntry::kFileRegular, rights, name, 0);
        }
        owner_->errorCode = ENOENT;
        return nullptr;
    }

    uint64_t getIdentifier() override
    {
        // The node's identifier is reported only when the driver holds kCapDirectoryIdentifiers;
        // otherwise the answer is 0.
        return (owner_->getCapabilities() & kCapDirectoryIdentifiers) ? node_->identifier : 0;
    }

    bool close() override { return writeBack(); }

private:
    MemoryDriver* owner_;
    NodeRef node_;
};

}  // namespace

// The root takes identifier 1 and nextIdentifier_ starts at 2, so every added node gets a fresh
// number counting up that is never reused.
MemoryDriver::MemoryDriver(int kind_, unsigned capabilities, Support_Bloc* support_,
                           bool readOnly_)
    : Driver(kind_, support_, readOnly_), capabilities_(capabilities), root_(new Node),
      current_("/"), currentIsNull_(false), capacity_(1ull << 30), blockSize_(512),
      hasVolumeName_(false), nextIdentifier_(2), flushes_(0), destroyed_(nullptr)
{
    // kDefaultCapabilities is only a marker, replaced by a set chosen from the kind. Any other
    // value passed in is kept as given.
    if (capabilities_ == kDefaultCapabilities) {
        if (kind_ == kDriverHost)
            capabilities_ = kCapHost;
        else
            capabilities_ = 0x8FF | (isDosKind(kind_) ? kCapNoCase : 0);
    }
    root_->type = IO_DirEntry::kFileDirectory;
    root_->rights = defaultRights(IO_DirEntry::kFileDirectory);
    root_->identifier = 1;
    root_->modificationTime = 0;
    root_->parent = nullptr;
}

// Lets a test see that release() really deleted the driver.
MemoryDriver::~MemoryDriver()
{
    if (destroyed_ != nullptr)
        *destroyed_ = true;
}

Fichier_Driver* MemoryDriver::openFileById(uint64_t, uint64_t, unsigned, uint64_t,
                                           IO_DirEntry::T_FileType)
{
    errorCode = ENOSYS;
    return nullptr;
}

Repertoire_Driver* MemoryDriver::openDirectoryById(uint64_t)
{
    errorCode = ENOSYS;
    return nullptr;
}

uint64_t MemoryDriver::getRootDirectoryId()
{
    return root_->identifier;
}

bool MemoryDriver::readClusters(uint64_t, uint64_t, void*)
{
    errorCode = ENOSYS;
    return false;
}

bool MemoryDriver::writeClusters(uint64_t, uint64_t, const void*)
{
    errorCode = ENOSYS;
    return false;
}

uint32_t MemoryDriver::getClusterSize()
{
    return blockSize_;
}

uint64_t MemoryDriver::getClusterCount()
{
    // The cluster count derives from the capacity: 1 GiB over 512-byte blocks gives 2097152. A
    // block size of 0 gives 0 rather than dividing by zero.
    return blockSize_ != 0 ? capacity_ / blockSize_ : 0;
}

uint32_t MemoryDriver::allocateClusters(uint64_t&, uint32_t, int)
{
    errorCode = ENOSYS;
    return 0;
}

bool MemoryDriver::freeClusters(uint64_t, uint64_t)
{
    errorCode = ENOSYS;
    return false;
}

bool MemoryDriver::resetBadClusters()
{
    errorCode = ENOSYS;
    return false;
}

bool MemoryDriver::setVolumeDirty(bool)
{
    errorCode = ENOSYS;
    return false;
}

IO_File* MemoryDriver::openSymLink(const char* path, unsigned mode, const char* stream,
                                   const IO_FileRights* rights)
{
    // The qualified call binds statically to IO_Driver's body, so dispatch does not come back
    // through Driver's override.
    return IO_Driver::openSymLink(path, mode, stream, rights);
}

IO_File* MemoryDriver::openDevice(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                                  const char* stream, const IO_FileRights* rights)
{
    return IO_Driver::openDevice(path, mode, type, stream, rights);
}

IO_File* MemoryDriver::openIpc(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                               const char* stream, const IO_FileRights* rights)
{
    return IO_Driver::openIpc(path, mode, type, stream, rights);
}

IO_File* MemoryDriver::open(const char* path, unsigned mode, IO_DirEntry::T_FileType type,
                            const char* stream, const IO_FileRights* rights, const char* shortName)
{
    return IO_Driver::open(path, mode, type, stream, rights, shortName);
}

bool MemoryDriver::closeDirectory(IO_Dir** holder)
{
    return IO_Driver::closeDirectory(holder);
}

// Non-DOS defaults are 0700 for directories and 0600 for files. Both carry the owner write bit
// 0200 that openFile and checkAccess test.
IO_FileRights MemoryDriver::defaultRights(IO_DirEntry::T_FileType type) const
{
    IO_FileRights rights;
    if (isDosKind(kind))
        rights.initDos(false, false, false, type != IO_DirEntry::kFileDirectory);
    else
        rights.initUnix(type == IO_DirEntry::kFileDirectory ? 0700 : 0600, 0, 0, 0, 0);
    return rights;
}

IO_DirEntry* MemoryDriver::makeEntry(const Node& node)
{
    // An entry is flagged as having a long name when its name fails isValidShortName.
    int longName = isValidShortName(node.name.c_str(), false) ? 0 : 1;
    return new IO_DirEntry(node.identifier, node.data.size(), node.modificationTime, node.type,
                           node.rights, node.name.c_str(), longName);
}

// A linear scan in creation order, so the first child that compares equal wins. Under kCapNoCase,
// "A" and "a" both match the earlier of two such children.
NodeRef MemoryDriver::findChild(const Node& directory, const char* name)
{
    bool ignoreCase = (getCapabilities() & kCapNoCase) != 0;
    for (const NodeRef& child : directory.children)
        if (compareNames(child->name.c_str(), name, ignoreCase))
            return child;
    return nullptr;
}

// An iterative walk with an explicit stack that sums the data of every node reachable from the
// root. A removed file still held open no longer counts.
uint64_t MemoryDriver::usedBytes() const
{
    uint64_t total = 0;
    std::vector<const Node*> pending = { root_.get() };
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        total += node->data.size();
        for (const NodeRef& child : node->children)
            pending.push_back(child.get());
    }
    return total;
}

// Rebuilds the path from parent pointers, avoiding a doubled slash under the root: a root child
// "a" gives "/a", a deeper node gives "/a/b".
std::string MemoryDriver::pathOf(const Node& node) const
{
    if (node.parent == nullptr)
        return "/";
    std::string parent = pathOf(*node.parent);
    return parent == "/" ? "/" + node.name : parent + "/" + node.name;
}

// The drive prefix is matched without case. With drive "C:", "c:\a\b" becomes "/a/b", and a bare
// "C:" becomes "" and then ".". A path without the prefix only has its backslashes turned into
// slashes.
std::string MemoryDriver::ownForm(const char* path) const
{
    std::string own = path;
    if (driveName_.empty())
        return own;
    if (own.size() >= driveName_.size() &&
        compareNames(own.substr(0, driveName_.size()).c_str(), driveName_.c_str(), true))
        own.erase(0, driveName_.size());
    std::replace(own.begin(), own.end(), '\\', '/');
    return own.empty() ? "." : own;
}

NodeRef MemoryDriver::resolve(const char* path, bool* wantsDirectory)
{
    if (wantsDirectory != nullptr)
        *wantsDirectory = false;
    if (path == nullptr || path[0] == '\0') {
        errorCode = ENOENT;
        return nullptr;
    }
    std::string own = ownForm(path);
    path = own.c_str();
    size_t length = strlen(path);
    // The path is at least one character here, because empty input returned early and ownForm
    // turns an emptied path into ".". A trailing '/' is reported so callers can demand a
    // directory.
    if (wantsDirectory != nullptr)
        *wantsDirectory = path[length - 1] == '/';

    std::vector<std::string> names;
    // A relative path is prefixed with the current directory's names, itself read through ownForm
    // so drive form works. A null current directory counts as the root. A current text naming a
    // missing directory makes every relative lookup fail with ENOENT.
    if (path[0] != '/')
        names = splitNames(currentIsNull_ ? "/" : ownForm(current_.c_str()).c_str());
    for (const std::string& name : splitNames(path))
        names.push_back(name);

    // The directories walked through, so that ".." can step back.
    std::vector<NodeRef> trail = { root_ };
    for (const std::string& name : names) {
        // The type check runs before each name, even "." or "..". So "/file/x" and "/file/." both
        // fail with ENOTDIR, while "/file" alone resolves.
        if (trail.back()->type != IO_DirEntry::kFileDirectory) {
            errorCode = ENOTDIR;
            return nullptr;
        }
        if (name == ".")
            continue;
        if (name == "..") {
            // ".." at the root stays at the root.
            if (trail.size() > 1)
                trail.pop_back();
            continue;
        }
        NodeRef child = findChild(*trail.back(), name.c_str());
        if (!child) {
            errorCode = ENOENT;
            return nullptr;
        }
        trail.push_back(child);
    }
    NodeRef node = trail.back();
    return node;
}

// Trailing slashes are stripped except a lone "/", then the text splits at the last slash. "/a/b/"
// gives "/a/" and "b", and "x" gives "." and "x". "/" leaves an empty leaf, which is refused with
// EEXIST.
NodeRef MemoryDriver::resolveParent(const char* path, std::string* leaf)
{
    if (path == nullptr || path[0] == '\0') {
        errorCode = ENOENT;
        return nullptr;
    }
    std::string text = ownForm(path);
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    size_t slash = text.rfind('/');
    std::string directory = slash == std::string::npos ? "." : text.substr(0, slash + 1);
    *leaf = slash == std::string::npos ? text : text.substr(slash + 1);
    if (leaf->empty() || *leaf == "." || *leaf == "..") {
        errorCode = EEXIST;
        return nullptr;
    }
    // On failure resolve has already set ENOENT or ENOTDIR, and the null is passed on.
    NodeRef parent = resolve(directory.c_str());
    if (parent && parent->type != IO_DirEntry::kFileDirectory) {
        errorCode = ENOTDIR;
        return nullptr;
    }
    return parent;
}

// Appends the node, so listing order is creation order. It does not check for a duplicate name;
// every caller has looked the name up first.
NodeRef MemoryDriver::addNode(const NodeRef& parent, const std::string& name,
                              IO_DirEntry::T_FileType type, const IO_FileRights* rights)
{
    NodeRef node(new Node);
    node->name = name;
    node->type = type;
    node->rights = rights != nullptr ? *rights : defaultRights(type);
    node->identifier = nextIdentifier_++;
    node->modificationTime = 1000000000;
    node->parent = parent.get();
    parent->children.push_back(node);
    return node;
}

// Missing intermediate names become directories and only the last name takes the given type. Nodes
// that already exist are reused whatever their type.
NodeRef MemoryDriver::ensure(const std::string& path, IO_DirEntry::T_FileType type)
{
    std::vector<std::string> names = splitNames(ownForm(path.c_str()).c_str());
    NodeRef node = root_;
    for (size_t i = 0; i < names.size(); ++i) {
        NodeRef child = findChild(*node, names[i].c_str());
        if (!child) {
            bool last = i + 1 == names.size();
            child = addNode(node, names[i], last ? type : IO_DirEntry::kFileDirectory, nullptr);
        }
        node = child;
    }
    return node;
}

void MemoryDriver::addDirectory(const std::string& path)
{
    ensure(path, IO_DirEntry::kFileDirectory);
}

void MemoryDriver::addFile(const std::string& path, const std::string& content)
{
    // The data is replaced on every call, even when the file already existed.
    ensure(path, IO_DirEntry::kFileRegular)->data = content;
}

bool MemoryDriver::exists(const std::string& path)
{
    // Saving and restoring errorCode keeps test inspection from disturbing the error a test is
    // about to check.
    int saved = errorCode;
    bool found = resolve(path.c_str()) != nullptr;
    errorCode = saved;
    return found;
}

std::string MemoryDriver::content(const std::string& path)
{
    int saved = errorCode;
    NodeRef node = resolve(path.c_str());
    errorCode = saved;
    return node ? node->data : std::string();
}

void MemoryDriver::setVolumeName(const char* name)
{
    hasVolumeName_ = name != nullptr;
    volumeName_ = name != nullptr ? name : "";
}

void MemoryDriver::setCurrentDirectoryText(const char* text)
{
    // A null text makes getCurrentDirectory answer null and resolve read relative paths from the
    // root.
    currentIsNull_ = text == nullptr;
    current_ = text != nullptr ? text : "";
}

void MemoryDriver::setDriveName(const char* drive)
{
    driveName_ = drive != nullptr ? drive : "";
}

void MemoryDriver::setPhantomNames(std::function<bool(const char* name)> isPhantom)
{
    isPhantom_ = isPhantom;
}

unsigned MemoryDriver::getCapabilities()
{
    return capabilities_;
}

const char* MemoryDriver::getLineSeparator()
{
    return isDosKind(kind) ? "\r\n" : "\n";
}

bool MemoryDriver::usesDosAttributes()
{
    return isDosKind(kind);
}

bool MemoryDriver::setRights(const char* path, const IO_FileRights* rights)
{
    clearError();
    // The capability is checked before the lookup, so without kCapModify even a missing path gives
    // kIoInvalidOpenMode. Null rights are checked only once the path resolves.
    if (!(capabilities_ & kCapModify)) {
        errorCode = kIoInvalidOpenMode;
        return false;
    }
    NodeRef node = resolve(path);
    if (!node)
        return false;
    if (rights == nullptr) {
        errorCode = EINVAL;
        return false;
    }
    node->rights = *rights;
    return true;
}

IO_FileRights* MemoryDriver::getRights(const char* path)
{
    clearError();
    NodeRef node = resolve(path);
    if (!node)
        return nullptr;
    // Each call hands out a new copy, so changing it does not touch the node.
    IO_FileRights* rights = new IO_FileRights;
    *rights = node->rights;
    return rights;
}

IO_File* MemoryDriver::openFile(const char* path, unsigned mode, const char* stream,
                                const IO_FileRights* rights, const char* /*shortName*/)
{
    clearError();
    if (mode > kOpenModeLast) {
        // The host kind reports an out-of-range mode as EINVAL; other kinds use the driver code.
        errorCode = kind == kDriverHost ? EINVAL : kIoInvalidOpenMode;
        return nullptr;
    }
    // The capability each mode needs, indexed by mode. The range check above runs before the
    // index.
    static const unsigned kNeeded[] = { kCapRead, kCapRewrite, kCapModify, kCapModify, kCapCreate };
    if (!(capabilities_ & kNeeded[mode])) {
        errorCode = kIoInvalidOpenMode;
        return nullptr;
    }
    if (stream != nullptr) {
        errorCode = kIoNoSuchStream;
        return nullptr;
    }

    bool wantsDirectory = false;
    NodeRef node = resolve(path, &wantsDirectory);
    if (!node) {
        // Only create mode makes a missing file, and only when the last name alone is missing
        // (ENOENT, not ENOTDIR) and the path does not end with '/'.
        if (mode != kOpenCreate || errorCode != ENOENT || wantsDirectory)
            return nullptr;
        // resolve left ENOENT behind, which must not outlive a successful create.
        clearError();
        std::string leaf;
        NodeRef parent = resolveParent(path, &leaf);
        if (!parent)
            return nullptr;
        node = addNode(parent, leaf, IO_DirEntry::kFileRegular, rights);
    } else if (node->type != IO_DirEntry::kFileRegular) {
        errorCode = kIoNotSameType;
        return nullptr;
    } else if (mode != kOpenRead && (node->rights.unixMode & 0200) == 0) {
        errorCode = EACCES;
        return nullptr;
    }
    // Each node may have one open handle at a time, so even a second read-only open gets
    // kIoAlreadyOpen.
    for (const auto& open : openFiles_) {
        if (open.second == node.get()) {
            errorCode = kIoAlreadyOpen;
            return nullptr;
        }
    }
    MemoryFile* file = new MemoryFile(this, mode, node);
    // Data is cleared only after every refusal check, so a refused open leaves the file intact.
    // Create mode empties an existing file too.
    if (mode == kOpenEmpty || mode == kOpenCreate)
        node->data.clear();
    // seek clears the error code, which is why clearError runs again just before returning.
    if (mode == kOpenAppend)
        file->seek(node->data.size());
    openFiles_.push_back({ file, node.get() });
    clearError();
    return file;
}

// Drops the handle's pair from the open list before the base close. A holder not in the list
// passes straight through.
bool MemoryDriver::closeFile(IO_File** holder)
{
    if (holder != nullptr) {
        for (auto it = openFiles_.begin(); it != openFiles_.end(); ++it) {
            if (it->first == *holder) {
                openFiles_.erase(it);
                break;
            }
        }
    }
    return IO_Driver::closeFile(holder);
}

bool MemoryDriver::removeFile(const char* path)
{
    clearError();
    if (!(capabilities_ & kCapRemove)) {
        errorCode = kIoInvalidOpenMode;
        return false;
    }
    NodeRef node = resolve(path);
    if (!node)
        return false;
    // The root is a directory, so any node past this check has a parent to unlink from. A node
    // still held by an open file stays alive after removal.
    if (node->type == IO_DirEntry::kFileDirectory) {
        errorCode = EISDIR;
        return false;
    }
    std::vector<NodeRef>& siblings = node->parent->children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (*it == node) {
            siblings.erase(it);
            break;
        }
    }
    return true;
}

bool MemoryDriver::removeDirectory(const char* path)
{
    clearError();
    if (!(capabilities_ & kCapRemove)) {
        errorCode = kIoInvalidOpenMode;
        return false;
    }
    NodeRef node = resolve(path);
    if (!node)
        return false;
    if (node->type != IO_DirEntry::kFileDirectory) {
        errorCode = ENOTDIR;
        return false;
    }
    // Only the root has no parent; it is refused with EBUSY.
    if (node->parent == nullptr) {
        errorCode = EBUSY;
        return false;
    }
    if (!node->children.empty()) {
        errorCode = ENOTEMPTY;
        return false;
    }
    std::vector<NodeRef>& siblings = node->parent->children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it) {
        if (*it == node) {
            siblings.erase(it);
            break;
        }
    }
    return true;
}

bool MemoryDriver::checkAccess(const char* path, unsigned access)
{
    clearError();
    bool wantsDirectory = false;
    NodeRef node = resolve(path, &wantsDirectory);
    if (!node)
        return false;
    bool isDirectory = node->type == IO_DirEntry::kFileDirectory;
    if ((wantsDirectory || (access & kAccessDirectory)) && !isDirectory) {
        errorCode = ENOTDIR;
        return false;
    }
    // Execute is granted only on the host kind with the owner execute bit. Write needs kCapModify
    // (otherwise EROFS) and then the owner write bit. Read passes whenever the path exists.
    if (access & kAccessExecute) {
        if (kind != kDriverHost || !(node->rights.unixMode & 0100)) {
            errorCode = EACCES;
            return false;
        }
    }
    if (access & kAccessWrite) {
        if (!(capabilities_ & kCapModify)) {
            errorCode = EROFS;
            return false;
        }
        if (!(node->rights.unixMode & 0200)) {
            errorCode = EACCES;
            return false;
        }
    }
    return true;
}

bool MemoryDriver::getFileType(const char* path, IO_DirEntry::T_FileType* type)
{
    clearError();
    bool wantsDirectory = false;
    NodeRef node = resolve(path, &wantsDirectory);
    if (!node)
        return false;
    // A trailing '/' on a path to a non-directory fails with ENOTDIR.
    if (wantsDirectory && node->type != IO_DirEntry::kFileDirectory) {
        errorCode = ENOTDIR;
        return false;
    }
    *type = node->type;
    return true;
}

bool MemoryDriver::makeDirectory(const char* path, const IO_FileRights* rights,
                                 const char* /*shortName*/)
{
    clearError();
    if (!(capabilities_ & kCapMakeDirectory)) {
        errorCode = kIoInvalidOpenMode;
        return false;
    }
    // An existing path of any type gives EEXIST. A missing parent, as in "a/b" with no "a", fails
    // later in resolveParent with ENOENT.
    if (resolve(path)) {
        errorCode = EEXIST;
        return false;
    }
    clearError();
    std::string leaf;
    NodeRef parent = resolveParent(path, &leaf);
    if (!parent)
        return false;
    addNode(parent, leaf, IO_DirEntry::kFileDirectory, rights);
    return true;
}

IO_Dir* MemoryDriver::openDirectory(const char* path)
{
    clearError();
    NodeRef node = resolve(path);
    if (!node)
        return nullptr;
    if (node->type != IO_DirEntry::kFileDirectory) {
        errorCode = ENOTDIR;
        return nullptr;
    }
    return new MemoryDir(this, node);
}

bool MemoryDriver::changeDirectory(const char* path)
{
    clearError();
    NodeRef node = resolve(path);
    if (!node)
        return false;
    if (node->type != IO_DirEntry::kFileDirectory) {
        errorCode = ENOTDIR;
        return false;
    }
    // Stores the absolute path from pathOf, so "." and ".." are gone. With drive "C:", "/a/b"
    // becomes "C:\a\b" and the root becomes "C:\".
    current_ = pathOf(*node);
    if (!driveName_.empty()) {
        std::replace(current_.begin(), current_.end(), '/', '\\');
        current_ = driveName_ + current_;
    }
    currentIsNull_ = false;
    return true;
}

char* MemoryDriver::getCurrentDirectory()
{
    return currentIsNull_ ? nullptr : duplicateString(current_.c_str());
}

bool MemoryDriver::isAbsolutePath(const char* path)
{
    // With drive "C:", "C:\a" reads as "/a" and counts as absolute, while a bare "C:" reads as "."
    // and does not.
    return path != nullptr && ownForm(path)[0] == '/';
}

bool MemoryDriver::flush()
{
    clearError();
    // Only counted, so tests can check how often the driver was flushed; the tree has nothing to
    // store.
    ++flushes_;
    return true;
}

uint64_t MemoryDriver::getFreeSize(const char* /*path*/)
{
    uint64_t used = usedBytes();
    // The same sum that write uses, clamped to zero when the capacity is below the bytes already
    // held.
    return used >= capacity_ ? 0 : capacity_ - used;
}

uint64_t MemoryDriver::getTotalSize(const char* /*path*/)
{
    return capacity_;
}

uint32_t MemoryDriver::getBlockSize(const char* /*path*/)
{
    return blockSize_;
}

char* MemoryDriver::getVolumeName(const char* /*path*/)
{
    return hasVolumeName_ ? duplicateString(volumeName_.c_str()) : nullptr;
}
