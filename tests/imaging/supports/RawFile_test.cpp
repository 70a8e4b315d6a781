// Tests of the file under a raw-file support: a new file grows while it is
// written, its gaps and its tail are zeros (checked by python reading the
// real file), nothing goes past the element's end, and close failures are
// told.
#include "imaging/supports/RawFile.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/StringArray.h"
#include "host/TransferLimits.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/RawFiles.h"
#include "support/CommandOutput.h"
#include "support/MountTableFixture.h"
#include "support/ScratchHostDriver.h"
#include "support/TestPaths.h"

namespace {

const size_t kSector = 512;

std::vector<std::string> shown;
void keepShown(const char* text)
{
    shown.push_back(text);
}

// Sector n of a write is filled with the byte seed + n (never 0).
std::vector<unsigned char> sectors(uint64_t first, uint64_t count, unsigned seed)
{
    std::vector<unsigned char> data(count * kSector);
    for (uint64_t i = 0; i < count; ++i)
        memset(data.data() + i * kSector, (int)(1 + (seed + first + i) % 250), kSector);
    return data;
}

// python's view of the file: its size in bytes, then for each sector "z"
// (all zeros), "d" (one repeated non-zero byte) or "?" (anything else).
std::string sectorMap(const std::string& path)
{
    std::string script =
        "import sys\n"
        "d = open(sys.argv[1], 'rb').read()\n"
        "out = []\n"
        "for i in range(0, len(d), 512):\n"
        "    s = d[i:i + 512]\n"
        "    out.append('z' if s == bytes(len(s)) else 'd' if len(s) == 512 and s == s[:1] * 512 else '?')\n"
        "print(len(d), ''.join(out))\n";
    return commandOutput("python3 -c " + shellQuote(script) + " " + shellQuote(path));
}

// The same map read here, for the checks that python needs not repeat.
std::string localMap(const std::string& path)
{
    FILE* in = fopen(path.c_str(), "rb");
    if (in == nullptr)
        return "missing";
    std::string out;
    unsigned char sector[kSector];
    size_t total = 0, n;
    while ((n = fread(sector, 1, kSector, in)) > 0) {
        total += n;
        bool zero = true, same = n == kSector;
        for (size_t i = 0; i < n; ++i) {
            zero = zero && sector[i] == 0;
            same = same && sector[i] == sector[0];
        }
        out += zero ? 'z' : same ? 'd' : '?';
    }
    fclose(in);
    return std::to_string(total) + " " + out + "\n";
}

std::string expectedMap(uint64_t bytes, const std::string& kinds)
{
    return std::to_string(bytes) + " " + kinds + "\n";
}

class RawFileTest : public MountTableFixture
{
protected:
    void SetUp() override
    {
        MountTableFixture::SetUp();
        initIoLimits();
        host = new ScratchHostDriver(scratch.path());
        IO_Wrapper::setHostDriver(host);
        installRawFileQuestions(nullptr, nullptr, keepShown);
        shown.clear();
        path = host->root() + "/raw.img";
    }
    void TearDown() override
    {
        clearRawFileQuestions();
        MountTableFixture::TearDown();
        host->release();
    }

    IO_File* openFile(unsigned mode)
    {
        IO_File* file = IO_Wrapper::openFile(path.c_str(), mode, nullptr, nullptr);
        EXPECT_NE(nullptr, file);
        return file;
    }

    // A new file of the element's size, as a restore creates it.
    RawFile* growingFile(uint64_t sectorCount)
    {
        return new RawFile(path.c_str(), openFile(kOpenCreate), sectorCount * kSector, true);
    }

    bool writeSectors(RawFile* raw, uint64_t first, uint64_t count, unsigned seed = 0)
    {
        std::vector<unsigned char> data = sectors(first, count, seed);
        return raw->write(first * kSector, data.size(), data.data());
    }

    ScratchDirectory scratch;
    ScratchHostDriver* host = nullptr;
    std::string path;
};

// A new file reaches the element's size with zeros once something was
// written into it, and stays empty when nothing was.
TEST_F(RawFileTest, NewFileIsCompletedWithZerosOnlyWhenWritten)
{
    static const struct {
        const char* name;
        uint64_t written;         // sectors 0 to written - 1, one write each
        uint64_t bytes;           // the file's size once closed
    } cases[] = {
        { "50 of 100 written", 50, 100 * kSector },
        { "all written", 100, 100 * kSector },
        { "nothing written", 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawFile* raw = growingFile(100);
        for (uint64_t s = 0; s < c.written; ++s)
            ASSERT_TRUE(writeSectors(raw, s, 1));
        EXPECT_EQ(c.written * kSector, raw->getCurrentLength());
        delete raw;
        std::string kinds = c.bytes == 0 ? "" : std::string(c.written, 'd') + std::string(100 - c.written, 'z');
        EXPECT_EQ(expectedMap(c.bytes, kinds), sectorMap(path));
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(0u, host->openFileCount());
    }
}

// A write past the end of what was written fills the gap with zeros
// first; a write past the element's end fails and changes nothing.
TEST_F(RawFileTest, GapsAreZeroFilledAndTheElementEndHolds)
{
    RawFile* raw = growingFile(100);
    ASSERT_TRUE(writeSectors(raw, 0, 10));
    ASSERT_TRUE(writeSectors(raw, 80, 1));
    EXPECT_EQ(81 * kSector, raw->getCurrentLength());
    EXPECT_EQ(expectedMap(81 * kSector, std::string(10, 'd') + std::string(70, 'z') + "d"), localMap(path));

    static const struct { uint64_t first, count; } refused[] = {
        { 100, 1 },   // the sector after the last
        { 99, 2 },    // runs past the end
        { 200, 1 },
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.first);
        EXPECT_FALSE(writeSectors(raw, r.first, r.count));
        EXPECT_EQ(81 * kSector, raw->getCurrentLength());
        EXPECT_EQ(expectedMap(81 * kSector, std::string(10, 'd') + std::string(70, 'z') + "d"), localMap(path));
    }
    EXPECT_TRUE(writeSectors(raw, 99, 1));
    delete raw;
    EXPECT_EQ(expectedMap(100 * kSector, std::string(10, 'd') + std::string(70, 'z') + "d"
                                         + std::string(18, 'z') + "d"),
              localMap(path));
}

// A write that starts inside what was written and ends beyond it moves the
// end of the data: a later write further on must not zero-fill over it.
TEST_F(RawFileTest, OverlappingWriteKeepsItsDataWhenTheFileGrowsFurther)
{
    RawFile* raw = growingFile(100);
    ASSERT_TRUE(writeSectors(raw, 0, 10, 0));
    ASSERT_TRUE(writeSectors(raw, 5, 10, 100));
    EXPECT_EQ(15 * kSector, raw->getCurrentLength());
    ASSERT_TRUE(writeSectors(raw, 20, 1, 0));
    delete raw;

    std::vector<unsigned char> expected = sectors(0, 5, 0);
    std::vector<unsigned char> second = sectors(5, 10, 100);
    expected.insert(expected.end(), second.begin(), second.end());
    expected.resize(20 * kSector, 0);
    std::vector<unsigned char> last = sectors(20, 1, 0);
    expected.insert(expected.end(), last.begin(), last.end());
    expected.resize(100 * kSector, 0);

    FILE* in = fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, in);
    std::vector<unsigned char> actual(200 * kSector);
    actual.resize(fread(actual.data(), 1, actual.size(), in));
    fclose(in);
    EXPECT_TRUE(actual == expected);
}

// An existing file is written in place only: it never grows, and reads
// outside it fail.
TEST_F(RawFileTest, ExistingFileIsWrittenInPlace)
{
    IO_File* file = openFile(kOpenCreate);
    std::vector<unsigned char> data = sectors(0, 8, 3);
    ASSERT_EQ(data.size(), file->write(data.data(), data.size()));
    ASSERT_TRUE(IO_Wrapper::closeFile(&file));

    RawFile* raw = new RawFile(path.c_str(), openFile(kOpenRewrite), 8 * kSector, false);
    EXPECT_EQ(8 * kSector, raw->getCurrentLength());
    EXPECT_TRUE(writeSectors(raw, 7, 1, 50));
    EXPECT_FALSE(writeSectors(raw, 8, 1, 50));
    std::vector<unsigned char> buffer(2 * kSector);
    EXPECT_TRUE(raw->read(6 * kSector, buffer.size(), buffer.data()));
    EXPECT_EQ(sectors(7, 1, 50)[0], buffer[kSector]);
    EXPECT_FALSE(raw->read(7 * kSector, buffer.size(), buffer.data()));
    delete raw;
    EXPECT_EQ(expectedMap(8 * kSector, std::string(8, 'd')), localMap(path));
}

// A failed completion or close is shown with the file's name and the
// driver's error; the file is closed all the same.
TEST_F(RawFileTest, CloseFailuresAreShown)
{
    static const struct {
        const char* name;
        DriverOp op;
        int code;
        const char* error;
    } cases[] = {
        { "the zero fill fails", DriverOp::Write, ENOSPC, "no space left on drive" },
        { "the flush fails", DriverOp::FileFlush, EIO, "input or output error" },
        { "the close fails", DriverOp::FileClose, EIO, "input or output error" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        RawFile* raw = growingFile(10);
        ASSERT_TRUE(writeSectors(raw, 0, 1));
        host->faults.failOnce(c.op, c.code);
        delete raw;
        host->faults.clear();
        ASSERT_EQ(1u, shown.size());
        EXPECT_NE(std::string::npos, shown[0].find("Error on closing file")) << shown[0];
        EXPECT_NE(std::string::npos, shown[0].find(path)) << shown[0];
        EXPECT_NE(std::string::npos, shown[0].find(c.error)) << shown[0];
        EXPECT_EQ(0u, host->openFileCount());
    }
}

// A raw file on a filesystem that the program mounted lies on that
// filesystem's support, and a restore whose backup files lie on the same
// root is refused.
TEST_F(RawFileTest, RootOfTheFileAgainstSupportsAndBackupLocations)
{
    MemorySupport* support = makeSupport("/dev/sdz1");
    MemoryDriver* mounted = makeDriver(3, MemoryDriver::kDefaultCapabilities, support);
    uint32_t number = mountDriver(mounted);
    std::string mountPath = "//" + std::to_string(number);
    IO_File* file = IO_Wrapper::openFile((mountPath + "/raw.img").c_str(), kOpenCreate, nullptr, nullptr);
    ASSERT_NE(nullptr, file);
    RawFile* raw = new RawFile((mountPath + "/raw.img").c_str(), file, 4 * kSector, true);

    EXPECT_TRUE(raw->isOnSupport(support));
    MemorySupport* other = makeSupport("/dev/sdz2");
    EXPECT_FALSE(raw->isOnSupport(other));

    const char* sameRoot[] = { "/dev/sdz2", mountPath.c_str() };
    const char* otherRoots[] = { "/dev/sdz1", "//99" };
    EXPECT_NE(nullptr, raw->checkBackupLocations(StringArray(2, sameRoot)));
    EXPECT_EQ(nullptr, raw->checkBackupLocations(StringArray(2, otherRoots)));
    delete raw;
}

}  // namespace
