// CrashHandlersWindows.h -- the Windows additions to the crash report: the
// unhandled-exception filter and the console-control handler with its
// report on the clipboard and its warning box.
#ifndef TARVELKIT_WINDOWS_START_CRASH_HANDLERS_WINDOWS_H
#define TARVELKIT_WINDOWS_START_CRASH_HANDLERS_WINDOWS_H

#include <windows.h>

// The filter installCrashHandlers puts in place: the runtime's own filter
// (which turns faults into signals) answers first; an exception it leaves
// is reported with its call tree, then the process ends (1: the system's
// handler runs).
LONG WINAPI unhandledException(EXCEPTION_POINTERS* exception);

// The report of an exception that nothing handled, made by the filter or,
// for a stack overflow, by a thread of its own: the filter that ends the
// process at a second fault, the snapshot, the exit functions, the line
// "@unhandledException: ...: exception ... at ...", then the call tree with
// extra (kNoThreadPosition for none) first, and the wait for Return.
void reportUnhandledException(DWORD code, const void* address, uintptr_t extra);

// The instruction pointer of an exception's context.
uintptr_t exceptionPosition(const CONTEXT& context);

// The filter while an exception is reported: a second fault ends the
// process at once with status 255.
LONG WINAPI exitAfterException(EXCEPTION_POINTERS* exception);

// Runs on a thread the system supplies. Outside an operation it leaves the
// event to the system (false: the program ends); during one it reports the
// event and keeps the program running (true).
BOOL WINAPI consoleControlHandler(DWORD event);

// Writes the report of event into the report buffer (the header, then the
// call tree with the main thread's position), puts it on the clipboard and
// shows the warning box from a thread of its own. Returns true.
BOOL reportConsoleControlEvent(DWORD event);

// The last report made; empty before the first.
const char* consoleControlReport();

// The report buffer's size: room for the header and 65 entries.
static const size_t kControlReportBytes = sizeof(void*) == 8 ? 1681 : 1701;

#endif
