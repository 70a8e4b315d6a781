// WorkerThread.cpp -- worker threads through pthread_create, whose refusal
// is a result.
#include "host/WorkerThread.h"

#include <pthread.h>
#include <cstdlib>

namespace {

struct T_Start
{
    WorkerBody body;
    void* argument;
};

void* runBody(void* start)
{
    T_Start given = *static_cast<T_Start*>(start);
    free(start);
    given.body(given.argument);
    return nullptr;
}

}  // namespace

bool startWorkerThread(WorkerBody body, void* argument, T_WorkerThread* thread)
{
    // Freed by the thread; a malloc failure is a refusal like the system's.
    T_Start* start = static_cast<T_Start*>(malloc(sizeof(T_Start)));
    if (start == nullptr)
        return false;
    start->body = body;
    start->argument = argument;
    pthread_t id;
    if (pthread_create(&id, nullptr, runBody, start) != 0) {
        free(start);
        return false;
    }
    thread->system = static_cast<uint64_t>(id);
    return true;
}

void joinWorkerThread(T_WorkerThread thread)
{
    pthread_join(static_cast<pthread_t>(thread.system), nullptr);
}
