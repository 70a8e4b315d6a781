// ParallelDeflate.h -- the write side of the compressed stream: zlib streams
// built from blocks that worker threads deflate independently.
#ifndef TARVELKIT_IMAGING_STREAMS_PARALLEL_DEFLATE_H
#define TARVELKIT_IMAGING_STREAMS_PARALLEL_DEFLATE_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <zlib.h>

#include "host/WorkerThread.h"

class Support_Octet;

// Each zlib stream holds streamBytes of input but the last, which holds the
// rest, possibly nothing. A stream is its 2-byte header, then its input cut
// into kBlockBytes blocks deflated raw, each but the stream's first with
// the 32 KiB of input before it as dictionary, each but the stream's last
// ended by a sync flush on a byte boundary, the last by a finish; then the
// Adler-32 of the whole input, combined from the blocks'. A block depends
// on nothing but its input, its dictionary and the level, so the bytes are
// the same whatever the number of workers, and any inflater reads them as
// one stream.
//
// Threads: only the calling thread touches the support. Workers take
// queued blocks in order, deflate them into the block's own buffers and
// mark them done; the calling thread hands done blocks to the support in
// order, straight from their buffers, and waits for the oldest only when
// every block is in flight. With one worker there are no threads: blocks
// are deflated on the calling thread as they are queued.
class ParallelDeflate
{
public:
    static const size_t kBlockBytes = 128 * 1024;
    static const size_t kWindowBytes = 32 * 1024;

    enum FailureKind { kNoFailure = 0, kNoMemory = 1, kDeflateFailed = 2 };
    struct T_Failure {
        FailureKind kind;
        // The allocation refused (kNoMemory).
        size_t bytes;
        // zlib's static text, or null (kDeflateFailed).
        const char* zlibText;
    };

    // support is not owned and must outlive the compressor; compressed
    // bytes reach it block by block, the zlib header with the stream's
    // first block and the check value in a write of its own.
    ParallelDeflate(Support_Octet* support, int level, size_t workerCount, uint64_t streamBytes);
    // Stops the workers after the block each is deflating, without writing
    // what is still queued (a save that stops leaves its set unfinished).
    virtual ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    // The workers a save may start: one per usable processor, fewer when
    // the memory budget cannot hold what each takes, one at least.
    static size_t countWorkers(size_t processors);
    // Memory one worker takes: its deflate state and two blocks.
    static size_t bytesPerWorker();

    // Allocates the blocks, reserves them in the memory budget and starts
    // the workers. False on failure (see getFailure).
    bool start();
    // Takes length bytes; false on failure. Blocks done by then are handed
    // to the support.
    bool write(const void* data, size_t length);
    // Ends the last zlib stream (an empty one when no input follows the
    // last full stream), waits for every block and hands all to the
    // support; false on failure.
    bool finish();

    const T_Failure& getFailure() const { return failure; }

protected:
    // A worker's memory, for its deflate state; null when refused. Blocks
    // are freed with free(). Called on worker threads.
    virtual void* allocateWorkerMemory(size_t bytes);
    // Starts a worker's thread; false when the system refused it.
    virtual bool startThread(WorkerBody body, void* argument, T_WorkerThread* thread);

private:
    struct T_Job;
    struct T_Worker;

    static void* zlibAllocate(void* opaque, unsigned items, unsigned size);
    static void zlibFree(void* opaque, void* address);

    bool openDeflater(T_Worker* worker);
    static void workerBody(void* worker);
    void runWorker(T_Worker* worker);
    // Starts the worker threads. A thread the system refuses lowers the
    // worker count; below two, the blocks are deflated on the calling
    // thread. False only when that fails too.
    bool startWorkers();
    void deflateJob(T_Worker* worker, T_Job* job);

    T_Job* takeFreeJob();
    void queueJob(T_Job* job, bool last);
    bool startNextBlock();
    bool deliverOldest(bool wait);
    void stopWorkers();

    Support_Octet* support;
    int level;
    size_t workerCount;
    uint64_t streamBytes;
    uint8_t header[2];

    // The blocks, and the calling thread's rings of them: free ones, and
    // those queued in stream order until handed to the support.
    T_Job* jobs;
    size_t jobCount;
    T_Job** freeJobs;
    size_t freeCount;
    T_Job** inFlight;
    size_t inFlightFirst;
    size_t inFlightCount;
    // The block being filled, and the input taken by the stream under way.
    T_Job* current;
    uint64_t streamInput;
    uLong streamCheck;

    T_Worker* workers;
    // Guards queue*, stopping and awaited; a job's done is set under it.
    std::mutex lock;
    std::condition_variable workQueued;
    std::condition_variable workDone;
    T_Job** queue;
    size_t queueFirst;
    size_t queueCount;
    bool stopping;
    // The block the calling thread sleeps on, or null: only its end wakes
    // that thread.
    T_Job* awaited;
    bool started;

    uint64_t reservedBytes;
    T_Failure failure;
};

#endif
