// Loading a whole text file through the mount table: normalised line ends
// and tabs, or a message and never a partial text; the file always closed.
#include "imaging/io/TextFile.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "support/MountTableFixture.h"

namespace {

// Copies the text that loadTextFile hands back into a std::string and frees it, so expectations
// compare by value and nothing leaks. A null result becomes "<null>", so a case that wrongly gets
// nothing fails as a readable mismatch instead of crashing.
std::string take(char* text)
{
    std::string copy = text != nullptr ? text : "<null>";
    free(text);
    return copy;
}

}  // namespace

// Adds nothing to MountTableFixture; it gives the tests their suite name.
class TextFile : public MountTableFixture
{
};

TEST_F(TextFile, ContentIsNormalisedOrRefused)
{
    MemoryDriver* host = makeHost();
    static const struct {
        const char* name;
        std::string content;
        bool isMessage;
        // Either the normalised text or the whole message. CRLF and LFCR each count as one line
        // end, a lone CR becomes LF, and a tab becomes one space. For example, "1\r\n\n\r2\r"
        // reads as "1", CRLF, LFCR, "2", CR, which gives "1\n\n2\n".
        const char* result;
    } cases[] = {
        { "tab and CRLF", std::string("a\tb\r\nc"), false, "a b\nc" },
        { "LFCR", std::string("x\n\ry"), false, "x\ny" },
        { "lone CR", std::string("x\ry"), false, "x\ny" },
        { "two CR", std::string("x\r\ry"), false, "x\n\ny" },
        { "two LF", std::string("x\n\ny"), false, "x\n\ny" },
        { "CR LF LF CR", std::string("1\r\n\n\r2\r"), false, "1\n\n2\n" },
        { "empty", std::string(""), false, "" },
        { "just under the limit", std::string(15, 'z'), false, "zzzzzzzzzzzzzzz" },
        { "NUL byte", std::string("a\0b", 3), true, "Error on reading file\n/t.txt:\nfile has binary content." },
        { "BEL byte", std::string("a\ab"), true, "Error on reading file\n/t.txt:\nfile has binary content." },
        { "BS at the end", std::string("ab\b"), true, "Error on reading file\n/t.txt:\nfile has binary content." },
        { "exactly the limit", std::string(16, 'z'), true, "Error on reading file\n/t.txt:\nfile too large." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host->addFile("/t.txt", c.content);
        // The flag starts opposite to the expected value, so a case passes only if loadTextFile
        // sets it in both directions.
        bool isMessage = !c.isMessage;
        // The limit of 16 is exclusive: 15 bytes load, while 16 bytes give "file too large".
        EXPECT_EQ(take(loadTextFile("/t.txt", nullptr, 16, &isMessage)), c.result);
        EXPECT_EQ(isMessage, c.isMessage);
        // Every outcome, whether text or refusal, must leave no file open on the host.
        EXPECT_EQ(host->openFileCount(), 0u);
    }
}

TEST_F(TextFile, OpenAndReadFailuresGiveTheirMessage)
{
    static const struct {
        const char* name;
        bool withHost;
        DriverOp fault;
        int code;
        const char* path;
        const char* result;
    } cases[] = {
        { "missing file", true, DriverOp::Flush, 0, "/missing.txt",
          "Error opening/creating file\n/missing.txt:\nno such file or directory." },
        { "no driver at all", false, DriverOp::Flush, 0, "/t.txt",
          "Error opening/creating file\n/t.txt:\nno driver is mounted." },
        { "failed read", true, DriverOp::Read, EIO, "/t.txt",
          "Error on reading file\n/t.txt:\ninput or output error." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is reset each round, so a case without a host really finds no driver mounted.
        resetMountTable();
        MemoryDriver* volume = makeDriver(0);
        volume->addFile("/t.txt", "some text");
        FaultInjectingDriver* host = withFaults(volume);
        // Only here does the faulting wrapper become the host driver. Without it, the load reports
        // that no driver is mounted.
        if (c.withHost)
            IO_Wrapper::setHostDriver(host);
        // A zero code arms no fault. The missing-file case fails on its own, and the flush fault
        // it names is never armed.
        if (c.code != 0)
            host->faults.failOnce(c.fault, c.code);
        bool isMessage = false;
        EXPECT_EQ(take(loadTextFile(c.path, nullptr, 1024, &isMessage)), c.result);
        EXPECT_TRUE(isMessage);
        EXPECT_EQ(host->openFileCount(), 0u);
    }
}

// The message puts the name on its second line, ending at the ':'. A 107-character path must come
// back shortened to fit the screen, with "..." inside it.
TEST_F(TextFile, LongNamesAreCutToTheScreen)
{
    MemoryDriver* host = makeHost();
    std::string name = "/" + std::string(100, 'd') + "/f.txt";
    bool isMessage = false;
    std::string message = take(loadTextFile(name.c_str(), nullptr, 1024, &isMessage));
    EXPECT_TRUE(isMessage);
    // 80 columns less 2, less the ':' after the name.
    std::string shown = message.substr(message.find('\n') + 1);
    shown = shown.substr(0, shown.find(':'));
    EXPECT_EQ(shown.size(), 77u) << message;
    EXPECT_NE(shown.find("..."), std::string::npos) << message;
    EXPECT_EQ(host->openFileCount(), 0u);
}

// Files the caller opened and handed in must be closed by loadTextFile, whatever the outcome.
TEST_F(TextFile, FileHandedInOpenIsClosedInEveryCase)
{
    MemoryDriver* host = makeDriver(5);
    static const struct {
        const char* content;
        size_t length;
        const char* name;
        bool isMessage;
        const char* result;
    } cases[] = {
        { "line\r\n", 6, "/x", false, "line\n" },
        { "bin\0", 4, "/x", true, "Error on reading file\n/x:\nfile has binary content." },
        { "bin\0", 4, nullptr, true, "Error on reading file:\nfile has binary content." },
        { "too long for the limit", 22, "/x", true, "Error on reading file\n/x:\nfile too large." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        host->addFile("/x", std::string(c.content, c.length));
        IO_File* file = host->openFile("/x", 0, nullptr, nullptr);
        ASSERT_NE(file, nullptr);
        bool isMessage = !c.isMessage;
        // The limit here is 20, so the 22-byte content is refused while "line\r\n" loads as
        // "line\n".
        EXPECT_EQ(take(loadTextFile(c.name, file, 20, &isMessage)), c.result);
        EXPECT_EQ(isMessage, c.isMessage);
        EXPECT_EQ(host->openFileCount(), 0u);
    }
}
