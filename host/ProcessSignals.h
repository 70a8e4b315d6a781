// ProcessSignals.h -- the signals the crash report catches and the immediate
// end of the process, as the system provides them.
#ifndef TARVELKIT_HOST_PROCESS_SIGNALS_H
#define TARVELKIT_HOST_PROCESS_SIGNALS_H

typedef void (*SignalHandler)(int signalNumber);

// Sends every signal the crash report catches to handler, except those the
// parent process made us ignore (nohup), which stay ignored. Where the
// system allows it the handler runs on a stack of its own, so that a stack
// overflow of the calling thread is reported too.
void catchCrashSignals(SignalHandler handler);

// Sends signalNumber to handler. The signal is not blocked while its
// handler runs, so the same signal arriving during a report reaches the
// new handler at once instead of waiting for a return that never comes.
void setSignalHandler(int signalNumber, SignalHandler handler);

// Ends the process with status, running no exit function and flushing no
// stream.
[[noreturn]] void endProcessAtOnce(int status);

#endif
