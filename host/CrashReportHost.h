// CrashReportHost.h -- what the crash report asks of the system beyond its
// signals: the system's own fault and console-event handlers, and where the
// main thread stands when a report is made from another thread.
#ifndef TARVELKIT_HOST_CRASH_REPORT_HOST_H
#define TARVELKIT_HOST_CRASH_REPORT_HOST_H

#include <cstdint>

// The address a report has when none could be read.
static const uintptr_t kNoThreadPosition = ~(uintptr_t)0;

// Installed by installCrashHandlers before the signals: records the calling
// thread as the main one and puts the system's fault and console-event
// handlers in place where it has them.
void installSystemCrashHandlers();

// The main thread's instruction pointer, read while it is held still; only
// a report made on another thread can read it. kNoThreadPosition on the
// main thread itself or when the thread cannot be held or read.
uintptr_t mainThreadPosition();

// True where an interrupt during an operation shows the call tree too; the
// terminal's interrupt is an ordinary way out on Linux.
bool interruptShowsCallTree();

#endif
