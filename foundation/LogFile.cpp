// LogFile.cpp -- the log file of a run.
#include "foundation/LogFile.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "foundation/Clock.h"
#include "foundation/FormatAllocated.h"
#include "foundation/FormatString.h"
#include "foundation/FoundationMessages.h"
#include "foundation/Language.h"
#include "foundation/LogFilesystem.h"

IO_File* logStream;
// Set on the first attach and never cleared, so at most one log is attached per run, even after
// logStream returns to null.
static bool logAttachedOnce;

void openLog(IO_File* file)
{
    if (file == nullptr)
        return;
    if (logAttachedOnce) {
        // The refused file is closed here and not handed back, so the caller must not use it
        // afterwards.
        closeLogFile(file);
        return;
    }
    logStream = file;
    logAttachedOnce = true;
    // logStream must already be set: logWithDateTime returns at once while it is null, and a
    // failed start line closes the new log.
    logWithDateTime(messageText(msgLogStart));
}

bool isLogFileOpened()
{
    return logAttachedOnce;
}

void logText(const char* text)
{
    if (text == nullptr || logStream == nullptr)
        return;
    // The log stays detached while it is written, so an error shown from
    // inside the write cannot come back into the log.
    IO_File* file = logStream;
    logStream = nullptr;
    size_t length = strlen(text);
    // The separator is written only after the whole text was stored; any short write closes the
    // file and leaves logStream null, so every later call returns early.
    bool written = writeLogBytes(file, text, length) == length;
    if (written) {
        const char* separator = logLineSeparator(file);
        size_t separatorLength = strlen(separator);
        written = writeLogBytes(file, separator, separatorLength) == separatorLength;
    }
    if (!written) {
        closeLogFile(file);
        return;
    }
    // Reattached only when both writes succeeded.
    logStream = file;
}

char* buildDateTimeLine(const char* format, uint64_t localSeconds)
{
    // The local time, split as if it were UTC, gives the local calendar.
    struct tm fields;
    // When splitting fails, date stays null and both parts fall back to the unknown-date and
    // unknown-time messages.
    bool split = splitCalendarTime(localSeconds, &fields);

    char* date = nullptr;
    char time[16];
    if (split) {
        // tm_mon counts from 0 and tm_year from 1900, so tm_mon 0 becomes month 1.
        date = formatDate((unsigned)fields.tm_mday, (unsigned)fields.tm_mon + 1, (unsigned)fields.tm_year + 1900, true);
        // "hh:mm:ss" needs 9 bytes of the 16; a longer unknown-time message is cut to 15
        // characters.
        formatString(time, sizeof(time), "%02d:%02d:%02d", fields.tm_hour, fields.tm_min, fields.tm_sec);
    } else {
        formatString(time, sizeof(time), "%s", messageText(msgLogUnknownTime));
    }
    const char* dateText = date != nullptr ? date : messageText(msgLogUnknownDate);

    // The date fills format's first "%s" and the time its second.
    char* line = formatAllocated(format, dateText, time);
    if (date != nullptr)
        free(date);
    return line;
}

void logWithDateTime(const char* format)
{
    if (logStream == nullptr)
        return;
    char* line = buildDateTimeLine(format, toLocalTime(currentTime()));
    logText(line);
    free(line);
}

void logEndOfExecution(int kind)
{
    if (logStream == nullptr)
        return;
    FoundationMessage line;
    switch (kind) {
    case kLogSuccess:
        line = msgLogEnd;
        break;
    case kLogCancelled:
        line = msgLogCancelled;
        break;
    case kLogWarning:
        line = msgLogEndWithWarning;
        break;
    // Any kind outside the four LogKind values ends with the error line.
    default:
        line = msgLogEndWithError;
        break;
    }
    logWithDateTime(messageText(line));
    // The end line may have failed and closed the log already.
    if (logStream != nullptr) {
        IO_File* file = logStream;
        // Detached before closing, so nothing written during the close can reach the file.
        logStream = nullptr;
        closeLogFile(file);
    }
}
