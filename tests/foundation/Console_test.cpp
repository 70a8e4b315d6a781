// Console writers and console input, each case in a child process: the
// writers change the orientation of standard output and the input keeps
// its end-of-input state, neither of which may leak into other tests.
#include "foundation/Console.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <gtest/gtest.h>

namespace {

struct ChildResult
{
    std::string output;
    int status;   // exit status, or 128 + the signal that ended the child
};

// Runs body in a child with standard output captured into a fresh stream
// (no orientation yet) and returns what it wrote and its status. An alarm
// ends a child that hangs, so a hang fails the test instead of the run.
ChildResult runInChild(const std::function<int()>& body)
{
    fflush(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return { "", -1 };
    pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[1]);
        if (freopen(nullptr, "w", stdout) == nullptr || fwide(stdout, 0) != 0)
            _exit(99);
        int status = body();
        fflush(stdout);
        _exit(status);
    }
    close(pipeEnds[1]);
    ChildResult result;
    char chunk[256];
    ssize_t n;
    while ((n = read(pipeEnds[0], chunk, sizeof(chunk))) > 0)
        result.output.append(chunk, (size_t)n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

bool utf8LocaleAvailable()
{
    bool available = setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    setlocale(LC_CTYPE, "C");
    return available;
}

// Makes standard input a pipe; returns its write end. Input already read
// by the stream is forgotten.
int pipeIntoStandardInput(bool nonBlocking)
{
    int ends[2];
    if (pipe(ends) != 0)
        _exit(98);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    if (nonBlocking)
        fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    clearerr(stdin);
    return ends[1];
}

void writeAll(int fd, const std::string& bytes)
{
    if (write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size())
        _exit(97);
}

// Reads until input ends (at most limit reads); each result, "E" added
// once input has ended for good, as "97 -1 -1E".
std::string readAll(int limit)
{
    std::string seen;
    for (int i = 0; i < limit; ++i) {
        int c = readChar();
        seen += (seen.empty() ? "" : " ") + std::to_string(c);
        if (consoleInputEnded()) {
            seen += "E";
            break;
        }
    }
    return seen;
}

}  // namespace

TEST(Console, ByteWriterWritesEachCharacterAsOneByte)
{
    ChildResult child = runInChild([] {
        utf8Output = false;
        return (int)printConsole("%s=%d%c", "ab", 5, 0xE9);
    });
    EXPECT_EQ(child.output, "ab=5\xe9");
    EXPECT_EQ(child.status, 5);
}

// Each character is an ISO-8859-1 code converted to the locale's encoding,
// whether or not byte functions wrote to the stream before; the count is
// in characters.
TEST(Console, WideWriterConvertsToTheLocaleEncoding)
{
    if (!utf8LocaleAvailable())
        GTEST_SKIP() << "no C.UTF-8 locale";
    const struct
    {
        const char* locale;
        bool byteOriented;
        const char* expected;
    } cases[] = {
        { "C.UTF-8", false, "a\xc3\xa9\xc2\xb0" },
        { "C.UTF-8", true, "a\xc3\xa9\xc2\xb0" },
        // No multibyte form in the C locale: the byte itself.
        { "C", true, "a\xe9\xb0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + (c.byteOriented ? ", byte-oriented" : ", not oriented"));
        ChildResult child = runInChild([&c] {
            setlocale(LC_CTYPE, c.locale);
            if (c.byteOriented)
                fwide(stdout, -1);
            utf8Output = true;
            return (int)printConsole("a%c%s", 0xE9, "\xb0");
        });
        EXPECT_EQ(child.output, c.expected);
        EXPECT_EQ(child.status, 3);
    }
}

// Input that ends after the given bytes: what readChar gives for each read
// and when it reports the end.
TEST(Console, ReadCharGivesCharactersThenTheEnd)
{
    if (!utf8LocaleAvailable())
        GTEST_SKIP() << "no C.UTF-8 locale";
    const struct
    {
        const char* what;
        bool utf8;
        std::string input;
        const char* expected;
    } cases[] = {
        { "bytes", false, "a\xe9\n", "97 233 10 -1E" },
        { "a byte 0", false, std::string("\0x", 2), "0 120 -1E" },
        { "nothing", false, "", "-1E" },
        { "utf-8, euro sign above 255", true, "a\xc3\xa9\xe2\x82\xac" "b", "97 233 -1 98 -1E" },
        { "utf-8, invalid byte skipped once", true, "\xff" "c", "-1 99 -1E" },
        { "utf-8, broken sequence keeps the next", true, "\xc3" "d\xc3\xa9", "-1 100 233 -1E" },
        { "utf-8, character 0", true, std::string("\0x", 2), "-1 120 -1E" },
        { "utf-8, cut at the end", true, "e\xc3", "101 -1E" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChildResult child = runInChild([&c] {
            setlocale(LC_CTYPE, "C.UTF-8");
            utf8Output = c.utf8;
            int writer = pipeIntoStandardInput(false);
            writeAll(writer, c.input);
            close(writer);
            std::string seen = readAll(10);
            printf("%s", seen.c_str());
            return 0;
        });
        EXPECT_EQ(child.output, c.expected);
        EXPECT_EQ(child.status, 0);
    }
}

TEST(Console, ClosedInputHasEnded)
{
    ChildResult child = runInChild([] {
        close(STDIN_FILENO);
        clearerr(stdin);
        std::string seen = readAll(3);
        waitForReturn();
        printf("%s", seen.c_str());
        return 0;
    });
    EXPECT_EQ(child.output, "-1E");
    EXPECT_EQ(child.status, 0);
}

// On a non-blocking input an empty pipe is "nothing yet", not the end; a
// multibyte character split across two arrivals still decodes.
TEST(Console, EmptyNonBlockingInputHasNotEnded)
{
    if (!utf8LocaleAvailable())
        GTEST_SKIP() << "no C.UTF-8 locale";
    ChildResult child = runInChild([] {
        setlocale(LC_CTYPE, "C.UTF-8");
        utf8Output = true;
        int writer = pipeIntoStandardInput(true);
        std::string seen = readAll(1);
        writeAll(writer, "\xc3");
        seen += " / " + readAll(1);
        writeAll(writer, "\xa9\n");
        seen += " / " + readAll(3);
        close(writer);
        seen += " / " + readAll(1);
        printf("%s", seen.c_str());
        return 0;
    });
    EXPECT_EQ(child.output, "-1 / -1 / 233 10 -1 / -1E");
    EXPECT_EQ(child.status, 0);
}

// waitForReturn takes the input up to the line feed and no further, and
// returns at the end of input without one.
TEST(Console, WaitForReturnStopsAtLineFeedOrEnd)
{
    const struct
    {
        const char* input;
        const char* after;
    } cases[] = {
        { "ab\ncd", "99 100 -1E" },
        { "\n\n", "10 -1E" },
        { "abc", "-1E" },
        { "", "-1E" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        ChildResult child = runInChild([&c] {
            int writer = pipeIntoStandardInput(false);
            writeAll(writer, c.input);
            close(writer);
            waitForReturn();
            printf("%s", readAll(10).c_str());
            return 0;
        });
        EXPECT_EQ(child.output, c.after);
        EXPECT_EQ(child.status, 0);
    }
}

// On a non-blocking input waitForReturn waits for the line that a writer
// sends later, then for nothing more.
TEST(Console, WaitForReturnWaitsOnNonBlockingInput)
{
    ChildResult child = runInChild([] {
        int writer = pipeIntoStandardInput(true);
        fflush(nullptr);
        pid_t sender = fork();
        if (sender == 0) {
            usleep(100 * 1000);
            writeAll(writer, "ab");
            usleep(100 * 1000);
            writeAll(writer, "\ncd");
            _exit(0);
        }
        close(writer);
        waitForReturn();
        waitpid(sender, nullptr, 0);
        printf("%s", readAll(10).c_str());
        return 0;
    });
    EXPECT_EQ(child.output, "99 100 -1E");
    EXPECT_EQ(child.status, 0);
}
