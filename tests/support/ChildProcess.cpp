// ChildProcess.cpp -- forked children with captured output.
#include "support/ChildProcess.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Points standard input at /dev/null or at an unlinked file holding input.
static void redirectInput(const char* input)
{
    int fd;
    if (input == nullptr) {
        fd = open("/dev/null", O_RDONLY);
    } else {
        // tmpfile gives a temporary file that goes away once its last descriptor closes, so the
        // input leaves nothing behind on disk.
        FILE* file = tmpfile();
        if (file == nullptr)
            _exit(120);
        fputs(input, file);
        fflush(file);
        // The dup keeps the file open after fclose, and the duplicate shares the file offset, so
        // rewinding it makes descriptor 0 read the text from its first byte and then reach
        // end-of-file.
        fd = dup(fileno(file));
        lseek(fd, 0, SEEK_SET);
        fclose(file);
    }
    if (fd < 0 || dup2(fd, 0) < 0)
        _exit(120);
    close(fd);
    // __fpurge drops bytes stdio may already hold from the old standard input, and clearerr resets
    // an end-of-file or error flag, so reads in body see only the new source.
    __fpurge(stdin);
    clearerr(stdin);
}

static long long nowMilliseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Example: tv_sec 5 and tv_nsec 250000000 give 5 × 1000 + 250 = 5250 ms.
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

ChildResult runInChild(const std::function<void()>& body, const char* input, int timeoutSeconds)
{
    ChildResult result;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0)
        return result;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return result;
    }
    // Whatever the test process holds in its buffers would otherwise be
    // written a second time by the child.
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        redirectInput(input);
        // Descriptors 1 and 2 become the pipes' write ends; the originals are then closed so that
        // the child's stdout and stderr are the only writers it holds.
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[1]);
        close(errPipe[1]);
        body();
        // _exit skips the stdio flush that exit would do, so without this flush output still
        // buffered in the child would never reach the pipes.
        fflush(nullptr);
        _exit(0);
    }
    // The parent must drop its write ends, or read would never return 0 and the loop could end
    // only by the time limit.
    close(outPipe[1]);
    close(errPipe[1]);
    if (child < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return result;
    }

    struct pollfd fds[2] = { { outPipe[0], POLLIN, 0 }, { errPipe[0], POLLIN, 0 } };
    std::string* sinks[2] = { &result.out, &result.err };
    int open = 2;
    // Example: timeoutSeconds 60 puts the deadline 60000 ms after now; each pass recomputes what
    // is left, so repeated polls never extend it.
    long long deadline = nowMilliseconds() + (long long)timeoutSeconds * 1000;
    while (open > 0) {
        long long left = deadline - nowMilliseconds();
        if (left <= 0) {
            result.timedOut = true;
            // After the kill the loop stops reading; the descriptors still open are closed below,
            // and waitpid then reaps the child, whose status reports the signal.
            kill(child, SIGKILL);
            break;
        }
        // An interrupted poll returns -1 with EINTR; ready is then not positive, the inner loop is
        // skipped and the next pass recomputes the time left.
        int ready = poll(fds, 2, (int)left);
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2 && ready > 0; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            ssize_t got = read(fds[i].fd, buffer, sizeof(buffer));
            if (got > 0) {
                sinks[i]->append(buffer, (size_t)got);
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (int i = 0; i < 2; ++i)
        if (fds[i].fd >= 0)
            close(fds[i].fd);

    int status = 0;
    // waitpid is retried only when a signal interrupted it.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exited = true;
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::string describe(const ChildResult& result)
{
    std::string text;
    // timedOut is tested first because a child killed at the time limit also ends by a signal.
    if (result.timedOut)
        text = "timed out";
    else if (result.exited)
        text = "exited with " + std::to_string(result.status);
    else
        text = "killed by signal " + std::to_string(result.signal);
    return text + "\n--- stdout ---\n" + result.out + "\n--- stderr ---\n" + result.err;
}
