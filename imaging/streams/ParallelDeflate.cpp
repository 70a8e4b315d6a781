// ParallelDeflate.cpp -- zlib streams deflated block by block on workers.
#include "imaging/streams/ParallelDeflate.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/MemoryBudget.h"
#include "imaging/backup/Support_Octet.h"
#include "imaging/streams/Adler32.h"

// Worker threads never enter the call-tree ring: it is the main thread's,
// and not guarded.
#define NOT_TRACED __attribute__((no_instrument_function))

namespace {

// Room for a block's deflate output whatever the data: zlib's bound for
// stored blocks (1/8 + 1/64 over the input), the zlib header and the
// empty block of a sync flush, with margin.
const size_t kOutputRoom = ParallelDeflate::kBlockBytes + ParallelDeflate::kBlockBytes / 8 +
                           ParallelDeflate::kBlockBytes / 64 + 128;
const size_t kInputRoom = ParallelDeflate::kWindowBytes + ParallelDeflate::kBlockBytes;
// What zlib allocates for a deflater of window 15 and memory level 8:
// window, hash chains, hash heads and pending buffer, and its state.
const size_t kDeflaterBytes = 4 * 65536 + 8192;
// Input and output room of one block: about 300 KiB of a save's peak
// memory.
const size_t kJobBytes = kInputRoom + kOutputRoom;
// Blocks beyond one per worker, with threads: one per worker, four at
// least. Blocks take unequal times, and the oldest must be handed on
// first: a worker that finishes early then finds work queued instead of
// waiting with the calling thread for the slow one. With fewer the
// workers starve; the block being filled is one of them.
const size_t kLeastSpareJobs = 4;

// The header deflate writes for a window of 32 KiB, no dictionary and
// this level, whose 2 bits tell the compression chosen.
void zlibHeader(int level, uint8_t* header)
{
    if (level == Z_DEFAULT_COMPRESSION)
        level = 6;
    unsigned levelFlags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned word = (0x78u << 8) | (levelFlags << 6);
    word += 31 - word % 31;
    header[0] = static_cast<uint8_t>(word >> 8);
    header[1] = static_cast<uint8_t>(word);
}

}  // namespace

struct ParallelDeflate::T_Job {
    // kWindowBytes of room for the dictionary, then the block's input.
    uint8_t* input;
    size_t dictionaryBytes;
    size_t inputBytes;
    bool first;
    bool last;
    uint8_t* output;
    size_t outputBytes;
    // Adler-32 of the block's input.
    uLong check;
    T_Failure failure;
    // Set with release by the worker once the fields above are final, so
    // that the calling thread may poll it without the lock.
    std::atomic<bool> done;
};

struct ParallelDeflate::T_Worker {
    ParallelDeflate* owner;
    T_WorkerThread thread;
    bool running;
    z_stream stream;
    bool open;
    // What the deflater's allocation failure asked for.
    size_t refusedBytes;
};

ParallelDeflate::ParallelDeflate(Support_Octet* byteSupport, int compressionLevel, size_t count,
                                 uint64_t limit)
    : support(byteSupport), level(compressionLevel), workerCount(count > 0 ? count : 1),
      streamBytes(limit), jobs(nullptr), jobCount(0), freeJobs(nullptr), freeCount(0),
      inFlight(nullptr), inFlightFirst(0), inFlightCount(0), current(nullptr), streamInput(0),
      streamCheck(1), workers(nullptr), queue(nullptr), queueFirst(0), queueCount(0),
      stopping(false), awaited(nullptr), started(false), reservedBytes(0)
{
    zlibHeader(level, header);
    failure.kind = kNoFailure;
    failure.bytes = 0;
    failure.zlibText = nullptr;
}

ParallelDeflate::~ParallelDeflate()
{
    stopWorkers();
    for (size_t i = 0; i < jobCount; ++i) {
        free(jobs[i].input);
        free(jobs[i].output);
    }
    delete[] jobs;
    delete[] freeJobs;
    delete[] inFlight;
    delete[] queue;
    releaseMemory(reservedBytes);
}

size_t ParallelDeflate::bytesPerWorker()
{
    return kDeflaterBytes + 2 * kJobBytes;
}

size_t ParallelDeflate::countWorkers(size_t processors)
{
    int32_t fitting = countItemsThatFit(static_cast<uint32_t>(bytesPerWorker()));
    size_t count = processors;
    if (fitting >= 0 && static_cast<size_t>(fitting) < count)
        count = static_cast<size_t>(fitting);
    return count > 0 ? count : 1;
}

NOT_TRACED void* ParallelDeflate::allocateWorkerMemory(size_t bytes)
{
    return malloc(bytes);
}

NOT_TRACED void* ParallelDeflate::zlibAllocate(void* opaque, unsigned items, unsigned size)
{
    T_Worker* worker = static_cast<T_Worker*>(opaque);
    size_t bytes = static_cast<size_t>(items) * size;
    void* block = worker->owner->allocateWorkerMemory(bytes);
    if (block == nullptr)
        worker->refusedBytes = bytes;
    return block;
}

NOT_TRACED void ParallelDeflate::zlibFree(void* opaque, void* address)
{
    free(address);
}

// Raw deflate: the zlib header and check value are the stream's, not the
// block's.
NOT_TRACED bool ParallelDeflate::openDeflater(T_Worker* worker)
{
    memset(&worker->stream, 0, sizeof(worker->stream));
    worker->stream.zalloc = zlibAllocate;
    worker->stream.zfree = zlibFree;
    worker->stream.opaque = worker;
    worker->refusedBytes = 0;
    worker->open = deflateInit2(&worker->stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    return worker->open;
}

// A worker whose deflater could not be made fails every block it takes,
// so that the failure reaches the calling thread in stream order.
NOT_TRACED void ParallelDeflate::deflateJob(T_Worker* worker, T_Job* job)
{
    z_stream* stream = &worker->stream;
    job->failure.kind = kNoFailure;
    job->failure.bytes = 0;
    job->failure.zlibText = nullptr;
    if (!worker->open) {
        job->failure.kind = worker->refusedBytes > 0 ? kNoMemory : kDeflateFailed;
        job->failure.bytes = worker->refusedBytes;
        job->failure.zlibText = stream->msg;
        return;
    }
    size_t headerBytes = job->first ? sizeof(header) : 0;
    memcpy(job->output, header, headerBytes);
    bool ok = deflateReset(stream) == Z_OK;
    if (ok && job->dictionaryBytes > 0)
        ok = deflateSetDictionary(stream, job->input + kWindowBytes - job->dictionaryBytes,
                                  static_cast<uInt>(job->dictionaryBytes)) == Z_OK;
    if (ok) {
        stream->next_in = job->input + kWindowBytes;
        stream->avail_in = static_cast<uInt>(job->inputBytes);
        stream->next_out = job->output + headerBytes;
        stream->avail_out = static_cast<uInt>(kOutputRoom - headerBytes);
        int result = deflate(stream, job->last ? Z_FINISH : Z_SYNC_FLUSH);
        // A sync flush is complete when it left output room unused.
        ok = job->last ? result == Z_STREAM_END : result == Z_OK && stream->avail_out != 0;
    }
    if (!ok) {
        job->failure.kind = kDeflateFailed;
        job->failure.zlibText = stream->msg;
        return;
    }
    job->outputBytes = kOutputRoom - stream->avail_out;
    job->check = adler32Update(1, job->input + kWindowBytes, job->inputBytes);
}

NOT_TRACED void ParallelDeflate::runWorker(T_Worker* worker)
{
    openDeflater(worker);
    for (;;) {
        T_Job* job;
        {
            std::unique_lock<std::mutex> guard(lock);
            while (!stopping && queueCount == 0)
                workQueued.wait(guard);
            if (stopping)
                break;
            job = queue[queueFirst];
            queueFirst = (queueFirst + 1) % jobCount;
            --queueCount;
        }
        deflateJob(worker, job);
        bool awaitedDone;
        {
            std::lock_guard<std::mutex> guard(lock);
            job->done.store(true, std::memory_order_release);
            awaitedDone = job == awaited;
        }
        if (awaitedDone)
            workDone.notify_one();
    }
    if (worker->open)
        deflateEnd(&worker->stream);
}

bool ParallelDeflate::start()
{
    // One worker deflates each block as it is queued: the block being
    // filled and the one just queued are all it needs.
    jobCount = 2;
    if (workerCount > 1)
        jobCount = workerCount + (workerCount > kLeastSpareJobs ? workerCount : kLeastSpareJobs);
    jobs = new T_Job[jobCount];
    freeJobs = new T_Job*[jobCount];
    inFlight = new T_Job*[jobCount];
    queue = new T_Job*[jobCount];
    for (size_t i = 0; i < jobCount; ++i) {
        jobs[i].input = static_cast<uint8_t*>(allocMemory(kInputRoom));
        jobs[i].output = static_cast<uint8_t*>(allocMemory(kOutputRoom));
        freeJobs[i] = &jobs[i];
    }
    freeCount = jobCount;
    reservedBytes = workerCount * kDeflaterBytes + jobCount * kJobBytes;
    reserveMemory(reservedBytes);

    workers = new T_Worker[workerCount];
    for (size_t i = 0; i < workerCount; ++i) {
        workers[i].owner = this;
        workers[i].running = false;
    }
    if (!startWorkers())
        return false;
    started = true;

    current = takeFreeJob();
    current->first = true;
    current->dictionaryBytes = 0;
    current->inputBytes = 0;
    return true;
}

bool ParallelDeflate::startThread(WorkerBody body, void* argument, T_WorkerThread* thread)
{
    return startWorkerThread(body, argument, thread);
}

NOT_TRACED void ParallelDeflate::workerBody(void* worker)
{
    T_Worker* self = static_cast<T_Worker*>(worker);
    self->owner->runWorker(self);
}

bool ParallelDeflate::startWorkers()
{
    size_t running = 0;
    if (workerCount > 1) {
        while (running < workerCount
               && startThread(workerBody, &workers[running], &workers[running].thread)) {
            workers[running].running = true;
            ++running;
        }
    }
    if (running >= 2) {
        // The blocks made for the refused workers stay spare ones.
        workerCount = running;
        return true;
    }
    // One thread alone would only wait for the calling one: it is stopped,
    // and the calling thread deflates.
    if (running == 1) {
        stopWorkers();
        stopping = false;
        workers = new T_Worker[1];
        workers[0].owner = this;
        workers[0].running = false;
    }
    workerCount = 1;
    if (!openDeflater(&workers[0])) {
        failure.kind = workers[0].refusedBytes > 0 ? kNoMemory : kDeflateFailed;
        failure.bytes = workers[0].refusedBytes;
        failure.zlibText = workers[0].stream.msg;
        return false;
    }
    return true;
}

// Stops each worker once its block is deflated; the queued blocks stay.
void ParallelDeflate::stopWorkers()
{
    if (workers == nullptr)
        return;
    if (workerCount > 1) {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        workQueued.notify_all();
        for (size_t i = 0; i < workerCount; ++i)
            if (workers[i].running) {
                joinWorkerThread(workers[i].thread);
                workers[i].running = false;
            }
    } else if (workers[0].open) {
        deflateEnd(&workers[0].stream);
    }
    delete[] workers;
    workers = nullptr;
}

// Null only after a failure, when a done block failed.
ParallelDeflate::T_Job* ParallelDeflate::takeFreeJob()
{
    while (freeCount == 0)
        if (!deliverOldest(true))
            return nullptr;
    return freeJobs[--freeCount];
}

void ParallelDeflate::queueJob(T_Job* job, bool last)
{
    job->last = last;
    job->done.store(false, std::memory_order_relaxed);
    inFlight[(inFlightFirst + inFlightCount) % jobCount] = job;
    ++inFlightCount;
    if (workerCount == 1) {
        deflateJob(&workers[0], job);
        job->done.store(true, std::memory_order_relaxed);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        queue[(queueFirst + queueCount) % jobCount] = job;
        ++queueCount;
    }
    workQueued.notify_one();
}

// The full block being filled goes to the workers, and the next block of
// the same stream takes the end of its input as dictionary.
bool ParallelDeflate::startNextBlock()
{
    T_Job* next = takeFreeJob();
    if (next == nullptr)
        return false;
    next->first = false;
    next->dictionaryBytes = kWindowBytes;
    next->inputBytes = 0;
    memcpy(next->input, current->input + kWindowBytes + current->inputBytes - kWindowBytes, kWindowBytes);
    queueJob(current, false);
    current = next;
    return true;
}

// Hands the oldest block in flight to the support when it is done, or
// after waiting for it. False when it failed (the failure is kept), when
// nothing is in flight, or when it is not done and wait is false.
bool ParallelDeflate::deliverOldest(bool wait)
{
    if (failure.kind != kNoFailure || inFlightCount == 0)
        return false;
    T_Job* job = inFlight[inFlightFirst];
    if (!job->done.load(std::memory_order_acquire)) {
        if (!wait)
            return false;
        std::unique_lock<std::mutex> guard(lock);
        awaited = job;
        while (!job->done.load(std::memory_order_acquire))
            workDone.wait(guard);
        awaited = nullptr;
    }
    if (job->failure.kind != kNoFailure) {
        failure = job->failure;
        return false;
    }
    inFlightFirst = (inFlightFirst + 1) % jobCount;
    --inFlightCount;

    if (job->first)
        streamCheck = adler32(0, Z_NULL, 0);
    streamCheck = adler32_combine(streamCheck, job->check, static_cast<z_off_t>(job->inputBytes));
    // The set gathers the pieces into whole writes of its files: a copy
    // here would only add one.
    if (job->outputBytes > 0)
        support->write(job->output, job->outputBytes);
    if (job->last) {
        uint8_t check[4] = { static_cast<uint8_t>(streamCheck >> 24), static_cast<uint8_t>(streamCheck >> 16),
                             static_cast<uint8_t>(streamCheck >> 8), static_cast<uint8_t>(streamCheck) };
        support->write(check, sizeof(check));
    }
    freeJobs[freeCount++] = job;
    return true;
}

// A full block is queued only when more input comes, so that a block
// that ends the data ends its stream with a finish.
bool ParallelDeflate::write(const void* data, size_t length)
{
    if (!started || failure.kind != kNoFailure)
        return false;
    const uint8_t* input = static_cast<const uint8_t*>(data);
    while (length > 0) {
        if (current->inputBytes == kBlockBytes && !startNextBlock())
            return false;
        size_t room = kBlockBytes - current->inputBytes;
        if (streamBytes - streamInput < room)
            room = static_cast<size_t>(streamBytes - streamInput);
        size_t piece = length < room ? length : room;
        memcpy(current->input + kWindowBytes + current->inputBytes, input, piece);
        current->inputBytes += piece;
        streamInput += piece;
        input += piece;
        length -= piece;
        if (streamInput == streamBytes) {
            // The stream is complete: the next block starts a new one.
            T_Job* next = takeFreeJob();
            if (next == nullptr)
                return false;
            queueJob(current, true);
            current = next;
            current->first = true;
            current->dictionaryBytes = 0;
            current->inputBytes = 0;
            streamInput = 0;
        }
    }
    while (deliverOldest(false)) {
    }
    return failure.kind == kNoFailure;
}

bool ParallelDeflate::finish()
{
    if (!started || failure.kind != kNoFailure)
        return false;
    queueJob(current, true);
    current = nullptr;
    started = false;
    while (deliverOldest(true)) {
    }
    if (failure.kind != kNoFailure)
        return false;
    stopWorkers();
    releaseMemory(reservedBytes);
    reservedBytes = 0;
    return true;
}
