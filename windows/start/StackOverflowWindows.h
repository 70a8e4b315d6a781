// StackOverflowWindows.h -- the crash report of a stack overflow, made on a
// thread of its own: the overflowing thread has too little stack left for
// the report, and under Wine too little for the unhandled-exception filter
// to be reached at all.
#ifndef TARVELKIT_WINDOWS_START_STACK_OVERFLOW_WINDOWS_H
#define TARVELKIT_WINDOWS_START_STACK_OVERFLOW_WINDOWS_H

// Starts the reporting thread and puts the first vectored handler in place,
// which takes the stack overflow before anything else needs stack. Where
// the system has no vectored handlers (before Windows XP) nothing is done
// and the unhandled-exception filter reports as before.
void installStackOverflowReport();

#endif
