// FaultInjectingFile.cpp -- the file's operations after the planned faults.
#include "support/FaultInjectingFile.h"

// The mode is copied from the real file. The count is not raised here: wrapFile raises it before
// constructing, and the memory volume passes no count.
FaultInjectingFile::FaultInjectingFile(IO_Driver* owner, IO_File* inner, DriverFaults* faults,
                                       size_t* openCount)
    : IO_File(owner, inner->openMode), inner_(inner), faults_(faults), openCount_(openCount)
{
}

FaultInjectingFile::~FaultInjectingFile()
{
    // A file never closed still closes the real one here, lowering the count then.
    if (inner_ != nullptr)
        closeInner();
}

bool FaultInjectingFile::stopped(DriverOp op)
{
    // The closed check comes first, so calls on a closed wrapper fail without using up a planned
    // fault.
    return failIfClosed() || faults_->strike(op, &driver->errorCode);
}

bool FaultInjectingFile::closeInner()
{
    // The real driver is read before closeFile because closing nulls inner_. The count is lowered
    // once, on this single path to the real close.
    IO_Driver* real = inner_->driver;
    bool done = real->closeFile(&inner_);
    driver->errorCode = real->errorCode;
    if (openCount_ != nullptr)
        --*openCount_;
    return done;
}

uint64_t FaultInjectingFile::read(void* buffer, size_t length)
{
    return stopped(DriverOp::Read) ? 0 : taken(inner_->read(buffer, length));
}

uint64_t FaultInjectingFile::writeInPlace(const void* data, size_t length)
{
    return stopped(DriverOp::WriteInPlace) ? 0 : taken(inner_->writeInPlace(data, length));
}

uint64_t FaultInjectingFile::write(const void* data, size_t length)
{
    if (stopped(DriverOp::Write))
        return 0;
    // The write is noted at the position the real file has before it moves. Only writes that pass
    // the plan are noted.
    faults_->noteWrite(inner_->getPosition(), length);
    return taken(inner_->write(data, length));
}

bool FaultInjectingFile::seek(uint64_t position)
{
    return !stopped(DriverOp::Seek) && taken(inner_->seek(position));
}

bool FaultInjectingFile::flush()
{
    return !stopped(DriverOp::FileFlush) && taken(inner_->flush());
}

bool FaultInjectingFile::truncate()
{
    return !stopped(DriverOp::Truncate) && taken(inner_->truncate());
}

uint64_t FaultInjectingFile::getSize()
{
    // getSize, getPosition and the stream queries have no planned op; only a closed file fails
    // them.
    return failIfClosed() ? 0 : taken(inner_->getSize());
}

uint64_t FaultInjectingFile::getPosition()
{
    return failIfClosed() ? 0 : taken(inner_->getPosition());
}

uint64_t FaultInjectingFile::getStreamCount()
{
    return failIfClosed() ? 0 : taken(inner_->getStreamCount());
}

char* FaultInjectingFile::getStreamName(uint64_t index)
{
    return failIfClosed() ? nullptr : taken(inner_->getStreamName(index));
}

uint64_t FaultInjectingFile::getStreamSize(uint64_t index)
{
    return failIfClosed() ? 0 : taken(inner_->getStreamSize(index));
}

bool FaultInjectingFile::selectStream(const char* name)
{
    return !failIfClosed() && taken(inner_->selectStream(name));
}

bool FaultInjectingFile::close()
{
    if (failIfClosed())
        return false;
    // closed is set first, so a second close fails at the closed check. The FileClose fault is
    // struck after the real close, so a planned close failure still frees the real file and lowers
    // the count.
    closed = true;
    bool done = closeInner();
    return !faults_->strike(DriverOp::FileClose, &driver->errorCode) && done;
}
