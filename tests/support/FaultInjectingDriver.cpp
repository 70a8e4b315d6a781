// FaultInjectingDriver.cpp -- the wrapper's operations, files, directories
// and walks, each passing on to the real one after the planned faults.
#include "support/FaultInjectingDriver.h"

#include <cerrno>

#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IO_File.h"
#include "support/FaultInjectingFile.h"

namespace {

// Wraps a real directory walk and owns it. Each next() counts one NextEntry call against the plan.
// A planned failure returns null, which is the same answer as the end of the walk; only the
// owner's errorCode, set by fault, tells the two apart.
class FaultInjectingWalk : public IO_DirIterator
{
public:
    FaultInjectingWalk(FaultInjectingDriver* owner, IO_DirIterator* inner)
        : owner_(owner), inner_(inner) {}

    ~FaultInjectingWalk() override { delete inner_; }

    IO_DirEntry* next() override
    {
        if (owner_->fault(DriverOp::NextEntry))
            return nullptr;
        // taken copies the real driver's errorCode into the wrapper after the real next(), so a
        // walk that ends normally leaves the real driver's code and not a planned one.
        return owner_->taken(inner_->next());
    }

private:
    FaultInjectingDriver* owner_;
    IO_DirIterator* inner_;  // owned
};

// Wraps a real directory and owns it until close() or destruction, closing it through the real
// directory's own driver. close() passes the same field, which is null once closed, so the
// destructor closes the real directory only when close() never ran.
class FaultInjectingDir : public IO_Dir
{
public:
    FaultInjectingDir(FaultInjectingDriver* owner, IO_Dir* inner)
        : IO_Dir(owner), owner_(owner), inner_(inner) {}

    ~FaultInjectingDir() override
    {
        if (inner_ != nullptr)
            inner_->driver->closeDirectory(&inner_);
    }

    IO_DirIterator* openIterator() override
    {
        // Opening a walk has no planned fault of its own. The real walk is wrapped so each of its
        // next() calls meets NextEntry faults; a null from the real directory comes back null with
        // its error taken.
        IO_DirIterator* walk = owner_->taken(inner_->openIterator());
        return walk != nullptr ? new FaultInjectingWalk(owner_, walk) : nullptr;
    }

    bool writeBack() override
    {
        if (owner_->fault(DriverOp::WriteBack))
            return false;
        return owner_->taken(inner_->writeBack());
    }

    IO_DirEntry* findEntry(const char* name) override
    {
        if (owner_->fault(DriverOp::FindEntry))
            return nullptr;
        return owner_->taken(inner_->findEntry(name));
    }

    // No planned fault here and no clearing of the error; the wrapper's code becomes whatever the
    // real directory's driver holds after the call.
    char* getShortName(const IO_DirEntry* entry) override
    {
        return owner_->taken(inner_->getShortName(entry));
    }

    // Passes straight through and leaves errorCode as it was.
    uint64_t getIdentifier() override { return inner_->getIdentifier(); }

    // The real directory is closed even when the write-back is planned to
    // fail.
    bool close() override
    {
        // close() counts one WriteBack call just as writeBack() does, so a plan on the nth
        // WriteBack can strike either of them.
        bool done = owner_->taken(inner_->driver->closeDirectory(&inner_));
        if (owner_->fault(DriverOp::WriteBack))
            return false;
        return done;
    }

private:
    FaultInjectingDriver* owner_;
    IO_Dir* inner_;  // owned; null once closed
};

}  // namespace

// No acquire here: the use the caller held of inner becomes the wrapper's, and the destructor
// gives it back.
FaultInjectingDriver::FaultInjectingDriver(IO_Driver* inner)
    : IO_Driver(inner->kind, inner->longNames), inner_(inner)
{
}

FaultInjectingDriver::~FaultInjectingDriver()
{
    inner_->release();
}

// The real driver is acquired first, so at no point does it hold fewer uses than the wrapper.
IO_Driver* FaultInjectingDriver::acquire()
{
    inner_->acquire();
    return IO_Driver::acquire();
}

bool FaultInjectingDriver::release()
{
    // The last use goes with the wrapper, whose destructor gives back the
    // real driver's first use.
    IO_Driver* inner = inner_;
    // inner is read before the base release because a true answer means the last use went and the
    // wrapper with it, so no member may be touched after. Example: made with inner at 1 use;
    // acquire takes both to 2; a release drops the wrapper to 1 (false) and inner to 1; the next
    // release answers true and the destructor drops inner to 0.
    if (IO_Driver::release())
        return true;
    inner->release();
    return false;
}

bool FaultInjectingDriver::fault(DriverOp op)
{
    // strike counts one call of op and, on a planned failure, writes the planned code into
    // errorCode.
    return faults.strike(op, &errorCode);
}

bool FaultInjectingDriver::admitsPath(const char* /*path*/)
{
    return true;
}

bool FaultInjectingDriver::refuses(const char* path)
{
    // A null path, as flush passes, is never refused. A refused path fails with EACCES and the
    // real driver never sees it.
    if (path == nullptr || admitsPath(path))
        return false;
    errorCode = EACCES;
    return true;
}

bool FaultInjectingDriver::stopped(DriverOp op, const char* path)
{
    clearError();
    // The planned fault is checked first, so the call is counted even for a path the fence would
    // refuse. On a planned failure the fence is not asked, and errorCode keeps the planned code.
    return fault(op) || refuses(path);
}

IO_File* FaultInjectingDriver::wrapFile(IO_File* file)
{
    // A null from the real driver comes back null with its error copied and nothing counted.
    if (taken(file) == nullptr)
        return nullptr;
    ++openFiles_;
    // The file shares the wrapper's plan and open count, so its reads and writes meet the same
    // faults and its close lowers openFiles_ once.
    return new FaultInjectingFile(this, file, &faults, &openFiles_);
}

void FaultInjectingDriver::setLongNames(bool on)
{
    inner_->setLongNames(on);
    // The wrapper's flag is read back from the real driver, so it matches what the real one
    // accepted rather than what was asked.
    longNames = inner_->longNames;
}

bool FaultInjectingDriver::usesDosAttributes()
{
    return inner_->usesDosAttributes();
}

unsigned FaultInjectingDriver::getCapabilities()
{
    return inner_->getCapabilities();
}

const char* FaultInjectingDriver::getLineSeparator()
{
    return inner_->getLineSeparator();
}

bool FaultInjectingDriver::setRights(const char* path, const IO_FileRights* rights)
{
    // A stop answers false before the real call, with errorCode set. Otherwise the real result
    // comes back with the real error copied. setRights and getRights share the Rights counter.
    return !stopped(DriverOp::Rights, path) && taken(inner_->setRights(path, rights));
}

IO_FileRights* FaultInjectingDriver::getRights(const char* path)
{
    return stopped(DriverOp::Rights, path) ? nullptr : taken(inner_->getRights(path));
}

IO_File* FaultInjectingDriver::openFile(const char* path, unsigned mode, const char* stream,
                                        const IO_FileRights* rights, const char* shortName)
{
    // openFile, openSymLink, openDevice and openIpc all count against the one Open counter.
    if (stopped(DriverOp::Open, path))
        return nullptr;
    return wrapFile(inner_->openFile(path, mode, stream, rights, shortName));
}

IO_File* FaultInjectingDriver::openSymLink(const char* path, unsigned mode, const char* stream,
                                           const IO_FileRights* rights)
{
    if (stopped(DriverOp::Open, path))
        return nullptr;
    return wrapFile(inner_->openSymLink(path, mode, stream, rights));
}

IO_File* FaultInjectingDriver::openDevice(const char* path, unsigned mode,
                                          IO_DirEntry::T_FileType type, const char* stream,
                                          const IO_FileRights* rights)
{
    if (stopped(DriverOp::Open, path))
        return nullptr;
    return wrapFile(inner_->openDevice(path, mode, type, stream, rights));
}

IO_File* FaultInjectingDriver::openIpc(const char* path, unsigned mode,
                                       IO_DirEntry::T_FileType type, const char* stream,
                                       const IO_FileRights* rights)
{
    if (stopped(DriverOp::Open, path))
        return nullptr;
    return wrapFile(inner_->openIpc(path, mode, type, stream, rights));
}

bool FaultInjectingDriver::removeFile(const char* path)
{
    // removeFile and removeDirectory share the Remove counter.
    return !stopped(DriverOp::Remove, path) && taken(inner_->removeFile(path));
}

bool FaultInjectingDriver::removeDirectory(const char* path)
{
    return !stopped(DriverOp::Remove, path) && taken(inner_->removeDirectory(path));
}

bool FaultInjectingDriver::checkAccess(const char* path, unsigned access)
{
    return !stopped(DriverOp::CheckAccess, path) && taken(inner_->checkAccess(path, access));
}

bool FaultInjectingDriver::getFileType(const char* path, IO_DirEntry::T_FileType* type)
{
    return !stopped(DriverOp::GetFileType, path) && taken(inner_->getFileType(path, type));
}

bool FaultInjectingDriver::makeDirectory(const char* path, const IO_FileRights* rights,
                                         const char* shortName)
{
    return !stopped(DriverOp::MakeDirectory, path)
           && taken(inner_->makeDirectory(path, rights, shortName));
}

IO_Dir* FaultInjectingDriver::openDirectory(const char* path)
{
    if (stopped(DriverOp::OpenDirectory, path))
        return nullptr;
    IO_Dir* directory = taken(inner_->openDirectory(path));
    return directory != nullptr ? new FaultInjectingDir(this, directory) : nullptr;
}

bool FaultInjectingDriver::changeDirectory(const char* path)
{
    return !stopped(DriverOp::ChangeDirectory, path) && taken(inner_->changeDirectory(path));
}

char* FaultInjectingDriver::getCurrentDirectory()
{
    // No clearError here, so any real error left from an earlier call is copied too.
    return taken(inner_->getCurrentDirectory());
}

bool FaultInjectingDriver::isAbsolutePath(const char* path)
{
    return inner_->isAbsolutePath(path);
}

bool FaultInjectingDriver::flush()
{
    // flush has no path, and the null passes the fence.
    return !stopped(DriverOp::Flush, nullptr) && taken(inner_->flush());
}

// The sizes, the label and the filesystem type have no planned faults;
// only the fence stops them.
uint64_t FaultInjectingDriver::getFreeSize(const char* path)
{
    clearError();
    return refuses(path) ? 0 : taken(inner_->getFreeSize(path));
}

uint64_t FaultInjectingDriver::getTotalSize(const char* path)
{
    clearError();
    return refuses(path) ? 0 : taken(inner_->getTotalSize(path));
}

uint32_t FaultInjectingDriver::getBlockSize(const char* path)
{
    clearError();
    return refuses(path) ? 0 : taken(inner_->getBlockSize(path));
}

char* FaultInjectingDriver::getVolumeName(const char* path)
{
    clearError();
    return refuses(path) ? nullptr : taken(inner_->getVolumeName(path));
}

int FaultInjectingDriver::getFilesystemType(const char* path)
{
    clearError();
    // A refused path answers the wrapper's kind, copied from the real driver at construction, with
    // EACCES in errorCode.
    return refuses(path) ? kind : taken(inner_->getFilesystemType(path));
}

const char* FaultInjectingDriver::getErrorText()
{
    // The real driver knows the codes of its own range; it answers for the
    // wrapper's code and keeps its own.
    int own = inner_->errorCode;
    inner_->errorCode = errorCode;
    const char* text = inner_->getErrorText();
    // The real driver's own code is put back, so its later reads of errorCode are unchanged by
    // this lookup.
    inner_->errorCode = own;
    return text;
}

void FaultInjectingDriver::clearError()
{
    // The real driver is cleared too, so taken after a call that sets no error copies zero and not
    // a stale code.
    inner_->clearError();
    errorCode = 0;
}

Support_Bloc* FaultInjectingDriver::getSupport()
{
    return inner_->getSupport();
}
