// The fatal stop: clean-up before output, wrapping and paging by the screen
// size, the system error text, the wait for Return, the status.
#include "foundation/FatalStop.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "foundation/CallTreeRing.h"
#include "foundation/CrashHandlers.h"
#include "foundation/ExitFunctions.h"
#include "support/CallTreeText.h"
#include "support/ChildProcess.h"

namespace {

const std::string kPrompt = "-- Press Return to continue --";
// With standard input at its end, nobody echoes Return: the stop ends the line.
const std::string kPromptAlone = kPrompt + "\n";

std::string lines(int first, int last)
{
    std::string text;
    for (int i = first; i <= last; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST(FatalError, PrintsWrapsAndWaits)
{
    const std::string a80(80, 'a');
    const std::string b81(81, 'b');
    const std::string noEntry = strerror(ENOENT);
    static const struct {
        const char* name;
        std::string text;
        bool nullText;
        unsigned flags;
        int status;
        std::string expected;
    } cases[] = {
        { "plain", "Disk full", false, 0, 1, "Disk full\n" + kPromptAlone },
        { "null text, no flags: exits only", "", true, 0, 3, "" },
        { "empty text", "", false, 0, 3, "" },
        { "80 characters and LF are one line", a80 + "\n", false, 0, 1, a80 + "\n" + kPromptAlone },
        { "80 characters end the line", a80, false, 0, 1, a80 + "\n" + kPromptAlone },
        { "81 characters wrap by themselves", b81, false, 0, 1, b81 + "\n" + kPromptAlone },
        { "empty lines kept", "one\n\ntwo", false, 0, 2, "one\n\ntwo\n" + kPromptAlone },
        { "system text ends the line", "Cannot open ", false, kFatalSystemError, 1,
          "Cannot open " + noEntry + "\n" + kPromptAlone },
        { "system text on its own line", "Cannot open\n", false, kFatalSystemError, 1,
          "Cannot open\n" + noEntry + "\n" + kPromptAlone },
        { "system text alone", "", true, kFatalSystemError, 1, noEntry + "\n" + kPromptAlone },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = runInChild([&] {
            errno = ENOENT;
            fatalError(c.nullText ? nullptr : c.text.c_str(), c.flags, c.status);
        });
        EXPECT_TRUE(r.exitedWith(c.status)) << describe(r);
        EXPECT_EQ(r.out, c.expected);
        EXPECT_EQ(r.err, "");
    }
}

// The interface is closed before anything is printed, and errno is the one
// of the failure, not one an exit function left behind.
TEST(FatalError, RunsExitFunctionsFirstAndKeepsErrno)
{
    ChildResult r = runInChild([] {
        registerExitFunction([] {
            printf("[interface closed]\n");
            errno = EIO;
        });
        errno = EACCES;
        fatalError("Cannot write: ", kFatalSystemError, 1);
    });
    EXPECT_TRUE(r.exitedWith(1)) << describe(r);
    EXPECT_EQ(r.out, "[interface closed]\nCannot write: " + std::string(strerror(EACCES)) + "\n" +
                         kPromptAlone);
}

// The wait reads up to the line feed and no further.
TEST(FatalError, WaitEndsAtLineFeed)
{
    ChildResult r = runInChild([] {
        atexit([] {
            char rest[64] = "";
            if (fgets(rest, sizeof(rest), stdin) == nullptr)
                strcpy(rest, "(nothing)");
            printf("[left: %s]", rest);
        });
        fatalError("Stop", 0, 1);
    }, "typed\nnext");
    EXPECT_TRUE(r.exitedWith(1)) << describe(r);
    EXPECT_EQ(r.out, "Stop\n" + kPrompt + "[left: next]");
}

TEST(FatalError, PagesEveryScreenful)
{
    std::string l100a(100, 'a'), l100b(100, 'b');
    std::string wrapped;
    for (int i = 0; i < 11; ++i)
        wrapped += l100a + "\n";
    wrapped += l100b + "\n";
    static const struct {
        const char* name;
        std::string text;
        const char* input;
        std::string expected;
    } cases[] = {
        { "50 lines: after 23, 46 and at the end", lines(1, 50), nullptr,
          lines(1, 23) + kPromptAlone + lines(24, 46) + kPromptAlone + lines(47, 50) + kPromptAlone },
        { "23 lines: one prompt only", lines(1, 23), nullptr, lines(1, 23) + kPromptAlone },
        { "Return answered at each prompt", lines(1, 30), "\n\n",
          lines(1, 23) + kPrompt + lines(24, 30) + kPrompt },
        // Eleven lines of 100 characters fill 22 screen lines; the 23rd is
        // full after 80 characters of the twelfth.
        { "wrapped lines count twice", wrapped, nullptr,
          wrapped.substr(0, 11 * 101 + 80) + kPromptAlone + std::string(20, 'b') + "\n" +
              kPromptAlone },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = runInChild([&] { fatalError(c.text.c_str(), kFatalPaged, 1); }, c.input);
        EXPECT_TRUE(r.exitedWith(1)) << describe(r);
        EXPECT_EQ(r.out, c.expected);
    }
}

// Without paging, a long text is printed whole and waits once.
TEST(FatalError, NoPagingWithoutFlag)
{
    std::string text = lines(1, 50);
    ChildResult r = runInChild([&] { fatalError(text.c_str(), 0, 1); });
    EXPECT_TRUE(r.exitedWith(1)) << describe(r);
    EXPECT_EQ(r.out, text + kPromptAlone);
}

// Puts the ring back at its first slot with one entry (as main's own) and
// sets its base, as installCrashHandlers does early in main.
void startRing(uintptr_t mainEntry)
{
    while (callTreeRingPointer != callTreeRing)
        callTreeLeave();
    callTreeEnter((const void*)(mainEntry + 1));
}

TEST(FatalError, CallTreeFromFirstSnapshot)
{
    ChildResult r = runInChild([] {
        startRing(fakeCaller(1));
        installCrashHandlers();
        callTreeEnter((const void*)(fakeCaller(2) + 1));
        recordCallTreeOnce();   // a first stop decides what is shown
        callTreeEnter((const void*)(fakeCaller(3) + 1));
        fatalError("Internal error", kFatalCallTree, 1);
    });
    EXPECT_TRUE(r.exitedWith(1)) << describe(r);
    EXPECT_EQ(r.out, "Internal error\n" + kPromptAlone + "@afficherArbreAppel: " +
                         treeAddress((uintptr_t)&afficherArbreAppel) + "\nCall tree:\n " +
                         fakeCallerText(2) + " " + fakeCallerText(1) + "\n" +
                         kPromptAlone);
}

TEST(FatalError, UnexpectedCallNamesTheFunction)
{
    ChildResult r = runInChild([] { unexpectedCall("void Fichier::demanderFichierSuivant()"); });
    EXPECT_TRUE(r.exitedWith(1)) << describe(r);
    const std::string head = "Unexpected call to\n\"void Fichier::demanderFichierSuivant()\"\n"
                             "function.\n" + kPromptAlone + "@afficherArbreAppel: ";
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    EXPECT_NE(r.out.find("\nCall tree:\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - kPromptAlone.size()), kPromptAlone);
}

}  // namespace
