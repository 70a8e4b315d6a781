// Tests of the stream root: its default callbacks stop the program, its
// fatal path never returns, copies keep the callbacks.
#include "imaging/streams/Flux.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

#include "host/TransferLimits.h"
#include "support/ChildProcess.h"

namespace {

// The smallest stream: every operation does nothing.
class IdleFlux : public Flux
{
public:
    IdleFlux() : Flux(kKindSectors) {}
    char* getDescription(int) override { return nullptr; }
    uint64_t getSize() override { return 0; }
    uint64_t getPosition() override { return 0; }
    const char* checkFileCreation(const char*, int) override { return nullptr; }
    const char* checkRestoreFiles(const StringArray&) override { return nullptr; }
    void fillHeader(EnTete::T_Header*, EnTete::T_RestoreLimits*) override {}
    void applyOptions() override {}
    void startRead() override {}
    void startWrite() override {}
    uint64_t read(void*, size_t) override { return 0; }
    uint64_t write(const void*, size_t) override { return 0; }
    char* endRead() override { return nullptr; }
    char* endWrite() override { return nullptr; }

    void reportError(const char* text) { errorCallback(text); }
};

void printAndExit(const char* text, uint32_t code)
{
    // Prints the code along with the text, so the tests can check that the fatal path passes both
    // on unchanged.
    printf("fatal(%u): %s\n", (unsigned)code, text);
    fflush(stdout);
    // _exit skips the flushing of stdio buffers, which is why stdout is flushed first; status 7
    // tells this callback apart from the default status 1.
    _exit(7);
}

// Returns normally, so the test can check that Flux still ends the program when the callback does
// not.
void returnQuietly(const char*, uint32_t) {}

// Only its address is compared, in the copy test.
void ignoreError(const char*) {}

}  // namespace

TEST(Flux, MemoryNeededIsTwoTransferUnits)
{
    // The limits are set up before the stream is asked for its memory: 131072 is 2 × 65536.
    initIoLimits();
    IdleFlux stream;
    EXPECT_EQ(131072u, stream.getMemoryNeeded());
}

TEST(Flux, CopyKeepsKindAndCallbacks)
{
    IdleFlux stream;
    stream.setErrorCallback(ignoreError);
    stream.setFatalErrorCallback(printAndExit);
    // The copy constructor must carry over the kind and both callback pointers that were set on
    // the original.
    IdleFlux copy(stream);
    EXPECT_EQ(Flux::kKindSectors, copy.getStreamKind());
    EXPECT_EQ(&ignoreError, copy.getErrorCallback());
    EXPECT_EQ(&printAndExit, copy.getFatalErrorCallback());
}

TEST(Flux, FatalErrorReachesTheCallbackWithItsCode)
{
    // Runs in a child process, so the exit from the fatal path ends only the child and not the
    // test runner.
    ChildResult result = runInChild([] {
        IdleFlux stream;
        stream.setFatalErrorCallback(printAndExit);
        stream.callFonctionErreurFatale("disk gone", 1);
    });
    EXPECT_TRUE(result.exitedWith(7)) << describe(result);
    EXPECT_EQ("fatal(1): disk gone\n", result.out);
}

// A callback that returns, or none, must still end the program: the
// caller goes on as if nothing could follow.
TEST(Flux, FatalErrorNeverReturns)
{
    static const struct { const char* name; FatalErrorCallback callback; } cases[] = {
        { "returning callback", returnQuietly },
        { "no callback", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied into a local so the lambda captures a plain function pointer by value.
        FatalErrorCallback callback = c.callback;
        ChildResult result = runInChild([callback] {
            IdleFlux stream;
            stream.setFatalErrorCallback(callback);
            stream.callFonctionErreurFatale("disk gone", 0);
        });
        // Status 1 comes from Flux itself, since neither case's callback exits.
        EXPECT_TRUE(result.exitedWith(1)) << describe(result);
        // The output must name the fatal routine's full signature, not just the message.
        EXPECT_NE(std::string::npos,
                  result.out.find("void Flux::callFonctionErreurFatale(const char*, uint32_t) const"))
            << result.out;
    }
}

// Until the program installs its callbacks, both kinds of error stop it
// with status 1 and show the text.
TEST(Flux, DefaultCallbacksStopWithStatusOne)
{
    ChildResult error = runInChild([] {
        IdleFlux stream;
        // With no callback set, a plain error stops the program too, not only a fatal one.
        stream.reportError("warning before set-up");
    });
    EXPECT_TRUE(error.exitedWith(1)) << describe(error);
    EXPECT_NE(std::string::npos, error.out.find("warning before set-up")) << error.out;

    ChildResult fatal = runInChild([] {
        IdleFlux stream;
        stream.callFonctionErreurFatale("fatal before set-up", 0);
    });
    EXPECT_TRUE(fatal.exitedWith(1)) << describe(fatal);
    EXPECT_NE(std::string::npos, fatal.out.find("fatal before set-up")) << fatal.out;
}
