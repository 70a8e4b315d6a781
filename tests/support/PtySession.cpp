// PtySession.cpp -- a child on a pseudo-terminal.
#include "support/PtySession.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// The monotonic clock keeps deadlines unaffected by changes to the wall clock.
long long nowMilliseconds()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void sleepMilliseconds(long milliseconds)
{
    // For example, 1500 ms becomes 1 s and 500000000 ns.
    struct timespec pause = { milliseconds / 1000, (milliseconds % 1000) * 1000000L };
    nanosleep(&pause, nullptr);
}

}  // namespace

PtySession::PtySession(const std::function<void()>& body, int columns, int lines)
    : pid_(-1), master_(-1), closed_(false), exited_(false), status_(-1), signal_(0), consumed_(0)
{
    struct winsize size = {};
    size.ws_col = (unsigned short)columns;
    size.ws_row = (unsigned short)lines;
    // What the test process holds in its buffers would be written twice.
    fflush(nullptr);
    // The child gets the terminal side as its standard streams, and master_ is the parent's end.
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
        unsetenv("COLUMNS");
        unsetenv("LINES");
        body();
        exit(0);
    }
    // When the fork fails, closed_ makes readSome return -1 at once, so expect and finish fail
    // without waiting.
    if (pid_ < 0) {
        closed_ = true;
        return;
    }
    // waitInputTaken opens the terminal side by this name.
    const char* name = ptsname(master_);
    if (name != nullptr)
        terminalName_ = name;
}

PtySession::~PtySession()
{
    // A child that finish saw end is already reaped, and one that finish killed has signal_ set,
    // so neither is killed or waited for again.
    if (pid_ > 0 && !exited_ && signal_ == 0) {
        kill(pid_, SIGKILL);
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (master_ >= 0)
        close(master_);
}

int PtySession::readSome(int timeoutMilliseconds)
{
    if (closed_)
        return -1;
    struct pollfd input = { master_, POLLIN, 0 };
    int ready = poll(&input, 1, timeoutMilliseconds);
    // An interrupted poll counts as no bytes; callers loop until their own deadline.
    if (ready < 0 && errno == EINTR)
        return 0;
    if (ready == 0)
        return 0;
    char buffer[4096];
    // Once the terminal side is gone, poll still reports the master ready, and the read then
    // fails.
    ssize_t got = ready > 0 ? read(master_, buffer, sizeof(buffer)) : -1;
    if (got > 0) {
        output_.append(buffer, (size_t)got);
        return 1;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return 0;
    // EIO: every terminal-side descriptor is closed, the child is gone.
    closed_ = true;
    return -1;
}

bool PtySession::expect(const std::string& text, int timeoutMilliseconds)
{
    long long deadline = nowMilliseconds() + timeoutMilliseconds;
    for (;;) {
        // The search starts at consumed_, so text matched earlier is not found again: two prompts
        // need two expects.
        size_t found = output_.find(text, consumed_);
        if (found != std::string::npos) {
            consumed_ = found + text.size();
            return true;
        }
        long long left = deadline - nowMilliseconds();
        // Passing the time left keeps a single poll from running past the deadline.
        if (left <= 0 || readSome((int)left) < 0)
            return false;
    }
}

void PtySession::send(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // Partial writes continue from done. Any failure other than EINTR leaves the remaining
        // bytes unsent without reporting it.
        ssize_t written = write(master_, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += (size_t)written;
    }
}

bool PtySession::waitInputTaken(int timeoutMilliseconds)
{
    // FIONREAD on the terminal side counts the typed bytes the child has not read yet.
    int terminal = open(terminalName_.c_str(), O_RDWR | O_NOCTTY);
    if (terminal < 0)
        return false;
    long long deadline = nowMilliseconds() + timeoutMilliseconds;
    bool taken = false;
    while (nowMilliseconds() < deadline) {
        int pending = 0;
        if (ioctl(terminal, FIONREAD, &pending) != 0)
            break;
        if (pending == 0) {
            taken = true;
            break;
        }
        // Reading the child's output in the meantime keeps it from blocking on a full terminal
        // while it works through the input.
        readSome(10);
    }
    close(terminal);
    // The child reads everything there at once and then works on it.
    sleepMilliseconds(200);
    return taken;
}

bool PtySession::finish(int timeoutMilliseconds)
{
    if (pid_ <= 0)
        return false;
    long long deadline = nowMilliseconds() + timeoutMilliseconds;
    bool ended = false;
    while (!ended) {
        int status;
        // WNOHANG lets the loop keep reading output between checks, so a child blocked on writing
        // can still finish.
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            ended = true;
            if (WIFEXITED(status)) {
                exited_ = true;
                status_ = WEXITSTATUS(status);
            } else if (WIFSIGNALED(status)) {
                signal_ = WTERMSIG(status);
            }
            break;
        }
        long long left = deadline - nowMilliseconds();
        if (left <= 0)
            break;
        // Reads come in slices of at most 50 ms. Once the terminal is closed, readSome returns -1
        // at once, so the 10 ms sleep keeps the loop from spinning.
        if (readSome(left < 50 ? (int)left : 50) < 0)
            sleepMilliseconds(10);
    }
    if (!ended) {
        kill(pid_, SIGKILL);
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // exited_ stays false, and signal_ records the kill so the destructor does not repeat it.
        signal_ = SIGKILL;
        return false;
    }
    // What the child wrote last may still be in the terminal.
    while (readSome(100) > 0) {
    }
    return true;
}

std::string PtySession::lines() const
{
    std::string text;
    for (size_t i = 0; i < output_.size(); ++i) {
        // Only a '\r' directly before '\n' is dropped: "a\r\nb\r" becomes "a\nb\r".
        if (output_[i] == '\r' && i + 1 < output_.size() && output_[i + 1] == '\n')
            continue;
        text += output_[i];
    }
    return text;
}

bool PtySession::attributes(struct termios* attributes) const
{
    // The master shares the pair's settings, so this shows what the child left in place.
    return master_ >= 0 && tcgetattr(master_, attributes) == 0;
}
