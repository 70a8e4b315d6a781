// LogFile.h -- the log file of a run: a start line, every error shown and
// an end line that tells how the run ended.
#ifndef TARVELKIT_FOUNDATION_LOG_FILE_H
#define TARVELKIT_FOUNDATION_LOG_FILE_H

#include <cstdint>

class IO_File;

// How a run ended; equal to the exit status.
enum LogKind {
    kLogSuccess = 0,
    kLogError = 1,
    kLogCancelled = 2,
    kLogWarning = 3
};

// The open log file, or null. Owned here once attached.
extern IO_File* logStream;

// Attaches an open file as the log and writes the start line. Only the first
// log of a run is kept: a later file is closed at once and ignored.
void openLog(IO_File* file);

// Whether a log was ever attached (also after it was closed).
bool isLogFileOpened();

// Appends text and the line end of the log's filesystem. A write that falls
// short closes the log for good; the run goes on without it.
void logText(const char* text);

// Appends a line built from format, whose two "%s" receive the local date
// and time.
void logWithDateTime(const char* format);

// Returns an owned line: format with the date (in the language's order, four
// digits of year) and the time "hh:mm:ss" of localSeconds, a local time
// counted like UTC; "??" stand in for a time that cannot be split.
char* buildDateTimeLine(const char* format, uint64_t localSeconds);

// Writes the end line for kind (a LogKind; others count as errors) and
// closes the log.
void logEndOfExecution(int kind);

#endif
