// StackOverflowWindows.cpp -- a stack overflow handed from the overflowing
// thread to a reporting thread that waits from start-up. None of it is
// traced: the reporting thread must not move the main thread's ring.
#include "windows/start/StackOverflowWindows.h"

#include <windows.h>

#include "host/CrashReportHost.h"
#include "host/ProcessSignals.h"
#include "windows/start/CrashHandlersWindows.h"

#define NOT_TRACED __attribute__((no_instrument_function))

// The reporting thread's own stack: the exit functions and the report.
static const SIZE_T kReportThreadStack = 0x40000;

typedef PVOID(WINAPI* AddVectoredHandlerCall)(ULONG, PVECTORED_EXCEPTION_HANDLER);

static HANDLE overflowEvent;
// Written by the overflowing thread before the event is set.
static DWORD overflowCode;
static const void* overflowAddress;
static uintptr_t overflowPosition = kNoThreadPosition;

// Wine raises the overflow with two or three pages left and ends the
// thread when handling it needs more: this handler only records, wakes
// the reporter and waits for it to end the process.
NOT_TRACED static LONG CALLBACK stackOverflowHandler(EXCEPTION_POINTERS* exception)
{
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    if (record == nullptr || record->ExceptionCode != EXCEPTION_STACK_OVERFLOW)
        return EXCEPTION_CONTINUE_SEARCH;
    overflowCode = record->ExceptionCode;
    overflowAddress = record->ExceptionAddress;
    const CONTEXT* context = exception->ContextRecord;
    if (context != nullptr && (context->ContextFlags & CONTEXT_CONTROL) == CONTEXT_CONTROL)
        overflowPosition = exceptionPosition(*context);
    if (!SetEvent(overflowEvent))
        return EXCEPTION_CONTINUE_SEARCH;
    Sleep(INFINITE);
    return EXCEPTION_CONTINUE_SEARCH;
}

NOT_TRACED static DWORD WINAPI stackOverflowReporter(void*)
{
    WaitForSingleObject(overflowEvent, INFINITE);
    reportUnhandledException(overflowCode, overflowAddress, overflowPosition);
    // As the system ends a process whose exception nothing handled.
    endProcessAtOnce((int)overflowCode);
    return 0;
}

NOT_TRACED void installStackOverflowReport()
{
    HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    AddVectoredHandlerCall addHandler =
        kernel32 == nullptr ? nullptr
                            : reinterpret_cast<AddVectoredHandlerCall>(reinterpret_cast<void*>(
                                  GetProcAddress(kernel32, "AddVectoredExceptionHandler")));
    if (addHandler == nullptr)
        return;
    overflowEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (overflowEvent == nullptr)
        return;
    HANDLE thread = CreateThread(nullptr, kReportThreadStack, stackOverflowReporter, nullptr,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) {
        CloseHandle(overflowEvent);
        overflowEvent = nullptr;
        return;
    }
    CloseHandle(thread);
    addHandler(1, stackOverflowHandler);
}
