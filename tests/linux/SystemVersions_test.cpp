// Version texts, the kernel and C library rules, and the start-up check
// with versions put in place of the running system's.
#include "host/SystemVersions.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

#include "foundation/ExitFunctions.h"
#include "host/TerminalLocale.h"
#include "support/ChildProcess.h"

TEST(SystemVersions, ParsesVersionTexts)
{
    // A field is read while digits last, and the first non-digit ends the whole parse. So "2..4"
    // gives 2.0.0, "5.15rc1" stops at 'r', and a leading "v" gives zeros. A fourth field is never
    // read. A field too large for unsigned stays at 4294967295, and the parse still goes on to the
    // minor.
    static const struct { const char* text; unsigned major, minor, patch; } cases[] = {
        { "2.5.4", 2, 5, 4 },
        { "2.6", 2, 6, 0 },
        { "3", 3, 0, 0 },
        { "6.1.0-18-amd64", 6, 1, 0 },
        { "2.6.32.71", 2, 6, 32 },
        { "5.15rc1", 5, 15, 0 },
        { "2..4", 2, 0, 0 },
        { "2.x", 2, 0, 0 },
        { "v5.1", 0, 0, 0 },
        { "", 0, 0, 0 },
        { "99999999999.1", 4294967295u, 1, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        T_Version v = parseVersion(c.text);
        EXPECT_EQ(v.major, c.major);
        EXPECT_EQ(v.minor, c.minor);
        EXPECT_EQ(v.patch, c.patch);
    }
    // Null text gives the zero version, the same as the empty text.
    T_Version none = parseVersion(nullptr);
    EXPECT_EQ(none.major + none.minor + none.patch, 0u);
}

TEST(SystemVersions, OldestAcceptedVersions)
{
    // The kernel needs 2.5.4 and the library 2.2. "2.4.99" is old for a kernel but newer than 2.2
    // for the library. "2" reads as 2.0.0, below both.
    static const struct { const char* version; bool kernel; bool library; } cases[] = {
        { "2.5.3", false, true },
        { "2.5.4", true, true },
        { "2.5", false, true },
        { "2.4.99", false, true },
        { "2.6", true, true },
        { "3", true, true },
        { "1.9.9", false, false },
        { "2.1.3", false, false },
        { "2.2", false, true },
        { "2", false, false },
        { "0", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(isKernelVersionAccepted(parseVersion(c.version)), c.kernel);
        EXPECT_EQ(isLibraryVersionAccepted(parseVersion(c.version)), c.library);
    }
}

namespace {

// Null texts stand for a failed lookup: kernelRelease then returns false, and libraryVersion hands
// the null on.
class FixedVersions : public SystemVersionSource
{
public:
    FixedVersions(const char* kernel, const char* library) : kernel_(kernel), library_(library) {}

    bool kernelRelease(char* buffer, size_t size) override
    {
        if (kernel_ == nullptr)
            return false;
        snprintf(buffer, size, "%s", kernel_);
        return true;
    }
    const char* libraryVersion() override { return library_; }

private:
    const char* kernel_;
    const char* library_;
};

// Reports success for every name, so setting the terminal locale on the exit path never fails.
class AcceptingLocale : public LocaleHost
{
public:
    bool setLocale(const char*) override { return true; }
};

}  // namespace

TEST(SystemVersions, StartUpCheck)
{
    // An empty expected text always matches at position 0, so passing cases only check the status.
    // With "2.4"/"2.1" both versions fail, but only the kernel message is expected, because the
    // kernel is checked first.
    static const struct { const char* kernel; const char* library; int status; const char* text; } cases[] = {
        { "6.1.0-18-amd64", "2.36", 0, "" },
        { "2.5.4", "2.2", 0, "" },
        { "2.5.3", "2.36", 1, "You need a version of kernel >= 2.5.4." },
        { nullptr, "2.36", 1, "You need a version of kernel >= 2.5.4." },   // uname failed
        { "6.1", "2.1.3", 1, "You need a version of glibc >= 2.2.0." },
        { "6.1", nullptr, 1, "You need a version of glibc >= 2.2.0." },
        { "6.1", "", 1, "You need a version of glibc >= 2.2.0." },
        { "2.4", "2.1", 1, "You need a version of kernel >= 2.5.4." },   // the kernel first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kernel ? c.kernel : "(none)") + " / " + (c.library ? c.library : "(none)"));
        // A check that passes runs the exit functions, which must set the
        // terminal locale as nothing set it during the run.
        ChildResult result = runInChild([&] {
            FixedVersions versions(c.kernel, c.library);
            AcceptingLocale locale;
            setSystemVersionSource(&versions);
            setLocaleHost(&locale);
            checkSystemVersions();
            bool neverSetBefore = isTerminalLocaleNeverSet();
            runExitFunctions();
            // Status 2 marks a locale set before the exit functions ran, or one they did not set.
            _exit(neverSetBefore && !isTerminalLocaleNeverSet() ? 0 : 2);
        });
        EXPECT_TRUE(result.exitedWith(c.status)) << describe(result);
        EXPECT_NE(result.out.find(c.text), std::string::npos) << describe(result);
    }
}
