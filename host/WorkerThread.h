// WorkerThread.h -- threads started so that a refusal of the system comes
// back as a result: a program built without exceptions cannot catch the
// one std::thread throws. One body per platform.
#ifndef TARVELKIT_HOST_WORKER_THREAD_H
#define TARVELKIT_HOST_WORKER_THREAD_H

#include <cstdint>

// A started thread, as the system names it.
struct T_WorkerThread
{
    uint64_t system;
};

typedef void (*WorkerBody)(void* argument);

// Starts body(argument) on a new thread; false, with nothing started, when
// the system refuses one (no memory, a limit of threads or processes).
bool startWorkerThread(WorkerBody body, void* argument, T_WorkerThread* thread);

// Waits for the end of a thread startWorkerThread started.
void joinWorkerThread(T_WorkerThread thread);

#endif
