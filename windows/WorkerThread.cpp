// WorkerThread.cpp -- worker threads through CreateThread, whose refusal
// is a result.
#include "host/WorkerThread.h"

#include <cstdlib>
#include <windows.h>

namespace {

struct T_Start
{
    WorkerBody body;
    void* argument;
};

DWORD WINAPI runBody(LPVOID start)
{
    T_Start given = *static_cast<T_Start*>(start);
    free(start);
    given.body(given.argument);
    return 0;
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
    HANDLE handle = CreateThread(nullptr, 0, runBody, start, 0, nullptr);
    if (handle == nullptr) {
        free(start);
        return false;
    }
    thread->system = reinterpret_cast<uintptr_t>(handle);
    return true;
}

void joinWorkerThread(T_WorkerThread thread)
{
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(thread.system));
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
}
