// Canonical host paths and whole reads of small host files.
#include "linux/CanonicalPath.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "linux/WholeFile.h"
#include "support/HostTablesGuard.h"

// Turns canonicalizePath's result into a std::string so the cases compare by value, then frees the
// buffer, which the caller owns; a null result reads "(null)", which matches no expected path.
static std::string canonical(const std::string& path)
{
    char* result = canonicalizePath(path.c_str());
    std::string text = result != nullptr ? result : "(null)";
    free(result);
    return text;
}

TEST(CanonicalPath, ResolvesWhatExistsAndKeepsTheRest)
{
    HostTablesGuard host;
    const std::string d = host.directory();
    mkdir((d + "/dir").c_str(), 0700);
    host.write("dir/file", "x");
    // link holds dir's absolute path, so every "@/link/..." case resolves through it to
    // "@/dir/...".
    ASSERT_EQ(symlink((d + "/dir").c_str(), (d + "/link").c_str()), 0);
    static const struct {
        const char* path;       // "@" stands for the scratch directory
        const char* expected;
    } cases[] = {
        { "@/dir/file", "@/dir/file" },
        { "@/link/file", "@/dir/file" },
        { "@/link/./../dir//file", "@/dir/file" },
        { "@/link/new", "@/dir/new" },              // missing file, parent resolves
        { "@/link/new/", "@/dir/new/" },            // trailing '/' kept once
        { "@/link/new///", "@/dir/new/" },
        { "@/link//new", "@/dir/new" },
        { "@/missing/new", "@/missing/new" },       // parent missing: a copy
        { "@/link/../missing/new", "@/link/../missing/new" },
        { "relative-missing", "relative-missing" }, // no parent part: a copy
        { "/", "/" },
        { "", "" },
    };
    // Existing parts are resolved and a missing last name is joined to its resolved parent. When
    // the parent does not resolve, the input comes back unchanged, ".." parts included.
    for (const auto& c : cases) {
        std::string path = c.path, expected = c.expected;
        // For the empty case, path[0] is the string's closing zero, so no substitution happens.
        if (path[0] == '@')
            path = d + path.substr(1);
        if (expected[0] == '@')
            expected = d + expected.substr(1);
        SCOPED_TRACE(path);
        EXPECT_EQ(canonical(path), expected);
    }
    EXPECT_EQ(canonicalizePath(nullptr), nullptr);
}

TEST(CanonicalPath, MissingNameUnderTheRootJoinsTheRoot)
{
    // The parent here is "/" itself, and the expected result has a single slash before the name.
    EXPECT_EQ(canonical("/tarvelkit-no-such-entry"), "/tarvelkit-no-such-entry");
    EXPECT_EQ(canonical("/tarvelkit-no-such-entry/"), "/tarvelkit-no-such-entry/");
}

TEST(CanonicalPath, CutTrailingSlashesKeepsTheFirstCharacter)
{
    static const struct { const char* text; const char* expected; } cases[] = {
        { "/dev/sda/", "/dev/sda" }, { "/a//", "/a" }, { "/", "/" }, { "///", "/" },
        { "a", "a" }, { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A writable copy is needed because cutTrailingSlashes works in place on its argument; a
        // lone leading slash survives, so "///" ends as "/".
        char* text = strdup(c.text);
        EXPECT_STREQ(cutTrailingSlashes(text), c.expected);
        free(text);
    }
}

TEST(WholeFile, ReadsTheWholeContentWithAClosingZero)
{
    HostTablesGuard host;
    std::string content = "CACHE_FILE=/x\n";
    content += std::string(70000, 'a');      // more than one read call may give
    // With a zero at byte 100, the length must come from the size out-parameter rather than
    // strlen, and memcmp also checks the bytes after it.
    content[100] = '\0';                     // a zero byte is content too
    host.write("file", content);
    size_t size = 0;
    char* text = readWholeFile(host.file("file").c_str(), &size);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(size, content.size());
    EXPECT_EQ(memcmp(text, content.data(), content.size()), 0);
    // The buffer holds one byte past size, and that byte is a terminator.
    EXPECT_EQ(text[size], '\0');
    free(text);
}

TEST(WholeFile, LinkGivesItsTargetsWholeContent)
{
    // Sized by the link itself, only as many bytes as the target's name
    // is long would be read.
    HostTablesGuard host;
    // The target's name is 23 characters against 500 bytes of content, so a size taken from the
    // link would read back only 23.
    host.write("target-with-a-long-name", std::string(500, 'b'));
    ASSERT_EQ(symlink("target-with-a-long-name", host.file("l").c_str()), 0);
    size_t size = 0;
    char* text = readWholeFile(host.file("l").c_str(), &size);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(size, 500u);
    EXPECT_EQ(std::string(text), std::string(500, 'b'));
    free(text);
}

TEST(WholeFile, EmptyMissingAndUnreadable)
{
    HostTablesGuard host;
    host.write("empty", "");
    // size starts at 99 so the check proves it is overwritten with 0.
    size_t size = 99;
    char* text = readWholeFile(host.file("empty").c_str(), &size);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(text[0], '\0');
    free(text);
    // These failing calls pass a null size pointer and expect only a null result.
    EXPECT_EQ(readWholeFile(host.file("missing").c_str(), nullptr), nullptr);
    EXPECT_EQ(readWholeFile(host.directory().c_str(), nullptr), nullptr);   // a directory
    EXPECT_EQ(readWholeFile(nullptr, nullptr), nullptr);
}
