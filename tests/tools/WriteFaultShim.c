/* WriteFaultShim.c -- a library put before the C library (LD_PRELOAD) that
 * makes writes, flushes and closes of chosen files fail, or kills the
 * process just before one of them, as a failing disk or a power cut would.
 *
 * Driven by the environment, read once at the first call:
 *   WFS_PATH    substring of the paths concerned (required: without it the
 *               shim does nothing). A descriptor concerns the shim when the
 *               path it was opened by (open, openat, creat and their 64-bit
 *               and fortified forms) holds this text; its copies (dup, dup2,
 *               dup3) concern it too.
 *   WFS_CALL    the call that fails: write (write, writev), pwrite (pwrite,
 *               pwritev and their 64-bit forms), anywrite (either), fsync,
 *               fdatasync, sync (either) or close. Calls are counted per
 *               kind on the descriptors concerned only.
 *   WFS_NTH     the number of the call that fails, from 1 (default 1).
 *   WFS_ERRNO   EIO (default), ENOSPC, or a number.
 *   WFS_STICKY  1: every call of that kind from the Nth on fails, as on a
 *               pulled disk.
 *   WFS_KILL    1: instead of failing, the process kills itself (SIGKILL)
 *               just before the Nth call (write or sync kinds).
 *   WFS_COUNTS  a file where, at the end of the process, the shim writes the
 *               counts of the calls seen on the descriptors concerned
 *               ("write 12\npwrite 0\nfsync 3\nfdatasync 0\nclose 2\n") and
 *               "failed K" (how many calls it failed); the tests size their
 *               tables of call numbers on a run without a fault.
 *
 * A failed write writes nothing; a failed fsync or fdatasync is done first
 * (the data may well be on disk, the caller must not count on it); a failed
 * close closes the descriptor all the same, as Linux does. */
// The library stands in for both the plain and the 64-bit calls, so the
// plain names must stay plain where the build asks for 64-bit offsets.
#undef _FILE_OFFSET_BITS
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum { kWrite, kPwrite, kFsync, kFdatasync, kClose, kKinds };
static const char* const kKindNames[kKinds] = { "write", "pwrite", "fsync", "fdatasync", "close" };

/* Descriptors above this are never watched (the program opens few files). */
#define MAX_WATCHED 4096

static pthread_once_t once = PTHREAD_ONCE_INIT;
static const char* pathPart;
static int failMask;           /* bit per kind counted toward WFS_NTH */
static long failNth = 1;
static int failErrno = EIO;
static int sticky;
static int killMode;
static const char* countsFile;

static unsigned char watched[MAX_WATCHED];
static long counts[kKinds];
static long chosenCount;       /* calls of the chosen kinds, together */
static long failedCount;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

static void writeCounts(void)
{
    if (countsFile == NULL)
        return;
    /* Through the real calls: the file is not watched unless WFS_PATH says. */
    FILE* out = fopen(countsFile, "w");
    if (out == NULL)
        return;
    for (int kind = 0; kind < kKinds; ++kind)
        fprintf(out, "%s %ld\n", kKindNames[kind], counts[kind]);
    fprintf(out, "failed %ld\n", failedCount);
    fclose(out);
}

static void readSettings(void)
{
    pathPart = getenv("WFS_PATH");
    if (pathPart != NULL && pathPart[0] == '\0')
        pathPart = NULL;
    const char* call = getenv("WFS_CALL");
    if (call != NULL) {
        if (strcmp(call, "write") == 0)
            failMask = 1 << kWrite;
        else if (strcmp(call, "pwrite") == 0)
            failMask = 1 << kPwrite;
        else if (strcmp(call, "anywrite") == 0)
            failMask = (1 << kWrite) | (1 << kPwrite);
        else if (strcmp(call, "fsync") == 0)
            failMask = 1 << kFsync;
        else if (strcmp(call, "fdatasync") == 0)
            failMask = 1 << kFdatasync;
        else if (strcmp(call, "sync") == 0)
            failMask = (1 << kFsync) | (1 << kFdatasync);
        else if (strcmp(call, "close") == 0)
            failMask = 1 << kClose;
    }
    const char* nth = getenv("WFS_NTH");
    if (nth != NULL && atol(nth) > 0)
        failNth = atol(nth);
    const char* code = getenv("WFS_ERRNO");
    if (code != NULL) {
        if (strcmp(code, "EIO") == 0)
            failErrno = EIO;
        else if (strcmp(code, "ENOSPC") == 0)
            failErrno = ENOSPC;
        else if (atoi(code) > 0)
            failErrno = atoi(code);
    }
    const char* stick = getenv("WFS_STICKY");
    sticky = stick != NULL && stick[0] == '1';
    const char* killing = getenv("WFS_KILL");
    killMode = killing != NULL && killing[0] == '1';
    countsFile = getenv("WFS_COUNTS");
    if (countsFile != NULL && countsFile[0] != '\0')
        atexit(writeCounts);
    else
        countsFile = NULL;
}

/* Settings read before main, so the counts are written after every exit
 * function of the program (atexit runs them in reverse order). */
__attribute__((constructor)) static void startShim(void)
{
    pthread_once(&once, readSettings);
}

static void* realCall(const char* name)
{
    return dlsym(RTLD_NEXT, name);
}

static void noteOpened(int fd, const char* path)
{
    pthread_once(&once, readSettings);
    if (fd < 0 || fd >= MAX_WATCHED)
        return;
    watched[fd] = pathPart != NULL && path != NULL && strstr(path, pathPart) != NULL;
}

/* Counts a call of the given kind on fd; returns 1 when it must fail (errno
 * is then set), after killing the process in kill mode. */
static int callFails(int fd, int kind)
{
    pthread_once(&once, readSettings);
    if (fd < 0 || fd >= MAX_WATCHED || !watched[fd])
        return 0;
    int fails = 0;
    pthread_mutex_lock(&lock);
    ++counts[kind];
    if (failMask & (1 << kind)) {
        long number = ++chosenCount;
        fails = number == failNth || (sticky && number > failNth);
        if (fails)
            ++failedCount;
    }
    pthread_mutex_unlock(&lock);
    if (fails && killMode && kind != kClose)
        kill(getpid(), SIGKILL);
    if (fails)
        errno = failErrno;
    return fails && !killMode;
}

static int openMode(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

#define OPEN_LIKE(name)                                                       \
    int name(const char* path, int flags, ...)                                \
    {                                                                         \
        static int (*real)(const char*, int, ...);                            \
        if (real == NULL)                                                     \
            real = (int (*)(const char*, int, ...))realCall(#name);           \
        va_list args;                                                         \
        va_start(args, flags);                                                \
        int mode = openMode(flags, args);                                     \
        va_end(args);                                                         \
        int fd = real(path, flags, mode);                                     \
        noteOpened(fd, path);                                                 \
        return fd;                                                            \
    }
OPEN_LIKE(open)
OPEN_LIKE(open64)

#define OPENAT_LIKE(name)                                                     \
    int name(int dir, const char* path, int flags, ...)                       \
    {                                                                         \
        static int (*real)(int, const char*, int, ...);                       \
        if (real == NULL)                                                     \
            real = (int (*)(int, const char*, int, ...))realCall(#name);      \
        va_list args;                                                         \
        va_start(args, flags);                                                \
        int mode = openMode(flags, args);                                     \
        va_end(args);                                                         \
        int fd = real(dir, path, flags, mode);                                \
        noteOpened(fd, path);                                                 \
        return fd;                                                            \
    }
OPENAT_LIKE(openat)
OPENAT_LIKE(openat64)

#define OPEN2_LIKE(name)                                                      \
    int name(const char* path, int flags)                                     \
    {                                                                         \
        static int (*real)(const char*, int);                                 \
        if (real == NULL)                                                     \
            real = (int (*)(const char*, int))realCall(#name);                \
        int fd = real(path, flags);                                           \
        noteOpened(fd, path);                                                 \
        return fd;                                                            \
    }
OPEN2_LIKE(__open_2)
OPEN2_LIKE(__open64_2)

#define CREAT_LIKE(name)                                                      \
    int name(const char* path, mode_t mode)                                   \
    {                                                                         \
        static int (*real)(const char*, mode_t);                              \
        if (real == NULL)                                                     \
            real = (int (*)(const char*, mode_t))realCall(#name);             \
        int fd = real(path, mode);                                            \
        noteOpened(fd, path);                                                 \
        return fd;                                                            \
    }
CREAT_LIKE(creat)
CREAT_LIKE(creat64)

/* A copy of a descriptor concerns the shim as the original does. */
static void noteCopied(int from, int to)
{
    pthread_once(&once, readSettings);
    if (to < 0 || to >= MAX_WATCHED)
        return;
    watched[to] = from >= 0 && from < MAX_WATCHED && watched[from];
}

int dup(int fd)
{
    static int (*real)(int);
    if (real == NULL)
        real = (int (*)(int))realCall("dup");
    int copy = real(fd);
    noteCopied(fd, copy);
    return copy;
}

int dup2(int fd, int to)
{
    static int (*real)(int, int);
    if (real == NULL)
        real = (int (*)(int, int))realCall("dup2");
    int copy = real(fd, to);
    noteCopied(fd, copy);
    return copy;
}

int dup3(int fd, int to, int flags)
{
    static int (*real)(int, int, int);
    if (real == NULL)
        real = (int (*)(int, int, int))realCall("dup3");
    int copy = real(fd, to, flags);
    noteCopied(fd, copy);
    return copy;
}

ssize_t write(int fd, const void* data, size_t length)
{
    static ssize_t (*real)(int, const void*, size_t);
    if (real == NULL)
        real = (ssize_t (*)(int, const void*, size_t))realCall("write");
    if (callFails(fd, kWrite))
        return -1;
    return real(fd, data, length);
}

ssize_t writev(int fd, const struct iovec* pieces, int count)
{
    static ssize_t (*real)(int, const struct iovec*, int);
    if (real == NULL)
        real = (ssize_t (*)(int, const struct iovec*, int))realCall("writev");
    if (callFails(fd, kWrite))
        return -1;
    return real(fd, pieces, count);
}

#define PWRITE_LIKE(name, offset_type)                                        \
    ssize_t name(int fd, const void* data, size_t length, offset_type offset) \
    {                                                                         \
        static ssize_t (*real)(int, const void*, size_t, offset_type);        \
        if (real == NULL)                                                     \
            real = (ssize_t (*)(int, const void*, size_t, offset_type))       \
                realCall(#name);                                              \
        if (callFails(fd, kPwrite))                                           \
            return -1;                                                        \
        return real(fd, data, length, offset);                                \
    }
PWRITE_LIKE(pwrite, off_t)
PWRITE_LIKE(pwrite64, off64_t)

#define PWRITEV_LIKE(name, offset_type)                                       \
    ssize_t name(int fd, const struct iovec* pieces, int count,               \
                 offset_type offset)                                          \
    {                                                                         \
        static ssize_t (*real)(int, const struct iovec*, int, offset_type);   \
        if (real == NULL)                                                     \
            real = (ssize_t (*)(int, const struct iovec*, int, offset_type))  \
                realCall(#name);                                              \
        if (callFails(fd, kPwrite))                                           \
            return -1;                                                        \
        return real(fd, pieces, count, offset);                               \
    }
PWRITEV_LIKE(pwritev, off_t)
PWRITEV_LIKE(pwritev64, off64_t)

#define SYNC_LIKE(name, kind)                                                 \
    int name(int fd)                                                          \
    {                                                                         \
        static int (*real)(int);                                              \
        if (real == NULL)                                                     \
            real = (int (*)(int))realCall(#name);                             \
        int failing = callFails(fd, kind);                                    \
        int saved = errno;                                                    \
        int result = real(fd);                                                \
        if (failing) {                                                        \
            errno = saved;                                                    \
            return -1;                                                        \
        }                                                                     \
        return result;                                                        \
    }
SYNC_LIKE(fsync, kFsync)
SYNC_LIKE(fdatasync, kFdatasync)

int close(int fd)
{
    static int (*real)(int);
    if (real == NULL)
        real = (int (*)(int))realCall("close");
    int failing = callFails(fd, kClose);
    int saved = errno;
    if (fd >= 0 && fd < MAX_WATCHED)
        watched[fd] = 0;
    int result = real(fd);
    if (failing) {
        errno = saved;
        return -1;
    }
    return result;
}
