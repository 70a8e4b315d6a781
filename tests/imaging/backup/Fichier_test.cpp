// Tests of the backup file set: sets written by the program pass an
// independent python reader, sets written by python read back in the
// program, damaged sets are refused, and random access over a set.
#include "imaging/backup/Fichier.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/Options.h"
#include "foundation/TransferSizing.h"
#include "host/TransferLimits.h"
#include "imaging/backup/OptionsFluxOctet.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/streams/FluxOctetState.h"
#include "imaging/streams/FluxOctetStateList.h"
#include "imaging/streams/Flux_Octet.h"
#include "imaging/streams/Flux_ZLib.h"
#include "support/BackupSetFiles.h"
#include "support/ChildProcess.h"
#include "support/CommandOutput.h"
#include "support/MemoryDriver.h"
#include "support/MemorySupport.h"
#include "support/MountTableFixture.h"
#include "support/ScratchHostDriver.h"
#include "support/TestPaths.h"

namespace {

std::vector<uint8_t> mixedData(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> data(size);
    size_t i = 0;
    while (i < size) {
        size_t run = random() % 200;
        uint8_t value = static_cast<uint8_t>(random());
        bool repeated = random() % 3 == 0;
        for (size_t k = 0; k < run && i < size; ++k, ++i)
            data[i] = repeated ? value : static_cast<uint8_t>(random());
    }
    return data;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string lastLine(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '\n')
        --end;
    size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

void printAndExit(const char* text, uint32_t code)
{
    printf("fatal(%u): %s\n", (unsigned)code, text);
    fflush(stdout);
    _exit(7);
}

void printWarning(const char* text)
{
    printf("warning: %s\n", text);
}

// The options object as the byte streams see it; records what they set.
class RecordingOptions : public Options, public OptionsFluxOctet
{
public:
    explicit RecordingOptions(bool noCrc) : noCrc(noCrc) { currentOptions = this; }
    void setOfferOptionsFile() override {}
    bool getNoCrc() override { return noCrc; }
    void setCurrentFileName(const char* name) override { names.push_back(name); }
    void setMaxSize(uint32_t bytes) override { maxSizes.push_back(bytes); }
    bool getCompressionLevel(int*) override { return false; }
    void setCompressionLevel(int value) override { level = value; }

    bool noCrc;
    std::vector<std::string> names;
    std::vector<uint32_t> maxSizes;
    int level = -1;
};

// A scratch directory reached through the mount table's host driver,
// fenced into it, and a set of files "set.NNN" there. The host's own mount
// table is made up (nothing mounted until a test says so), so the machine
// the tests run on plays no part.
class BackupSet : public testing::Test
{
protected:
    BackupSet()
    {
        initIoLimits();
        resetMountTable();
        driver = new ScratchHostDriver(scratch.path());
        IO_Wrapper::setHostDriver(driver);
        base = driver->root() + "/set";
    }
    ~BackupSet() override
    {
        resetMountTable();
        driver->release();
    }

    // Writes data as a set through the plain stream (level 0) or the
    // compressed one, in pieces of the given size.
    void writeSet(const std::vector<uint8_t>& data, uint8_t type, uint32_t maxSize, int level,
                  size_t piece)
    {
        testset::configure(base, maxSize);
        Flux_Octet* stream = startSet(type, level);
        ASSERT_NE(nullptr, stream);
        for (size_t done = 0; done < data.size();) {
            size_t length = std::min(piece, data.size() - done);
            EXPECT_EQ(length, stream->write(data.data() + done, length));
            done += length;
        }
        char* text = stream->endWrite();
        EXPECT_EQ(nullptr, text) << text;
        free(text);
        delete stream;
    }

    // The plain stream (level 0) or the compressed one over a new writing
    // set of an element of type, the set configured already, its header
    // set and the write started; the caller deletes it. Null when the set
    // could not be made.
    Flux_Octet* startSet(uint8_t type, int level)
    {
        Fichier* set = testset::createWritingSet(type);
        if (set == nullptr)
            return nullptr;
        Flux_Octet* stream = level == 0 ? new Flux_Octet(0, set) : new Flux_ZLib(set, level);
        stream->setFatalErrorCallback(printAndExit);
        EnTete::T_Header header;
        EnTete::T_RestoreLimits record;
        testset::makeElementHeader(type, &header, &record);
        stream->fillHeader(&header, &record);
        set->setHeader(&header, &record);
        stream->startWrite();
        return stream;
    }

    // Opens the set for reading with the stream its header asks for.
    Flux_Octet* openSet()
    {
        Fichier* set = testset::openReadingSet();
        if (set == nullptr)
            return nullptr;
        Flux_Octet* stream = set->getHeader().compression == 1 ? new Flux_ZLib(set, 9)
                                                               : new Flux_Octet(0, set);
        stream->setFatalErrorCallback(printAndExit);
        stream->setErrorCallback(printWarning);
        return stream;
    }

    // Reads the whole set back, as the copy loop does.
    std::vector<uint8_t> readSet(size_t piece)
    {
        std::vector<uint8_t> out;
        Flux_Octet* stream = openSet();
        EXPECT_NE(nullptr, stream);
        if (stream == nullptr)
            return out;
        stream->startRead();
        std::vector<uint8_t> buffer(piece);
        uint64_t count;
        while ((count = stream->read(buffer.data(), buffer.size())) > 0)
            out.insert(out.end(), buffer.begin(), buffer.begin() + count);
        char* text = stream->endRead();
        EXPECT_EQ(nullptr, text) << text;
        free(text);
        delete stream;
        return out;
    }

    std::string python(const std::string& arguments)
    {
        std::string script = std::string(sourceDirectory()) + "/tests/imaging/backup/backup_set.py";
        return commandOutput("python3 " + shellQuote(script) + " " + arguments);
    }

    std::string pythonCheck(const std::vector<uint8_t>& original, uint32_t maxSize, bool compressed)
    {
        writeFile(scratch.file("original"), original);
        return python("check " + shellQuote(base) + " " + shellQuote(scratch.file("original")) +
                      " --max " + std::to_string(maxSize) + (compressed ? " --zlib" : ""));
    }

    void pythonWrite(const std::string& setBase, const std::vector<uint8_t>& original,
                     uint32_t maxSize, const std::string& options)
    {
        writeFile(scratch.file("input"), original);
        std::string result = python("write " + shellQuote(setBase) + " " +
                                    shellQuote(scratch.file("input")) + " --max " +
                                    std::to_string(maxSize) + " " + options);
        ASSERT_EQ("ok", result.substr(0, 2)) << result;
    }

    ScratchDirectory scratch;
    FakeHostPaths hostSystem;
    ScratchHostDriver* driver;
    std::string base;
};

size_t countFiles(const std::string& pythonOutput)
{
    size_t count = 0;
    for (size_t at = pythonOutput.find("file "); at != std::string::npos;
         at = pythonOutput.find("file ", at + 1))
        ++count;
    return count;
}

}  // namespace

TEST_F(BackupSet, WrittenSetsPassTheIndependentReader)
{
    static const struct { const char* name; uint8_t type; uint32_t max; int level; size_t size; size_t files; } cases[] = {
        { "plain, record in the first file", 3, 4096, 0, 50000, 13 },
        { "plain, no record", 0, 4096, 0, 50000, 13 },
        { "compressed, record", 3, 4096, 6, 200000, 0 },
        { "compressed, smallest files", 0, 1024, 1, 300000, 0 },
        { "exact multiple of the capacity", 0, 4096, 0, (4096 - 104) * 5, 5 },
        { "exact multiple, first file with record", 5, 4096, 0, (4096 - 124) + (4096 - 104) * 2, 3 },
        { "1 MiB files of a FAT32 save", 3, 1048576, 0, (3 << 20) + 7, 4 },
        { "no data", 0, 4096, 0, 0, 1 },
        { "no data, compressed", 3, 4096, 9, 0, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data = mixedData(c.size, 4);
        writeSet(data, c.type, c.max, c.level, 1000);
        std::string found = pythonCheck(data, c.max, c.level != 0);
        EXPECT_EQ("ok", lastLine(found)) << found;
        if (c.files != 0) {
            EXPECT_EQ(c.files, countFiles(found)) << found;
        }
        EXPECT_EQ(data, readSet(4096));
        runCommand("rm -f " + shellQuote(base) + ".*");
    }
}

// The data reach each file in whole copy pieces: every write ends on a
// piece boundary of the file or at its end, and only a file's first data
// write starts off a boundary, right after the header. The bytes stay
// those of the stream, whatever the caller's pieces and the split sizes.
TEST_F(BackupSet, FilesReceiveWholePieces)
{
    const size_t piece = kCopyPieceBytes;
    // oracle: the independent reader checks the set too (it is slow).
    static const struct { const char* name; uint8_t type; uint32_t max; size_t size; size_t chunk; bool oracle; } cases[] = {
        { "copy-loop chunks less a block header", 0, 64 << 20, (5 << 20) + 333, (2 << 20) - 16, false },
        { "small chunks, record in the first file", 3, (1 << 20) + 5, (3 << 20) + 77, 1000, true },
        { "files split inside a piece", 0, (1 << 20) + 333, (3 << 20) + 1, 3 << 20, false },
        { "chunks one byte over a piece", 5, (2 << 20) + 4099, (4 << 20) + 2, (1 << 20) + 1, false },
        { "less than a piece in all", 0, 64 << 20, 70000, 4096, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data = mixedData(c.size, 12);
        size_t first = driver->faults.writes().size();
        writeSet(data, c.type, c.max, 0, c.chunk);
        if (c.oracle) {
            std::string found = pythonCheck(data, c.max, false);
            EXPECT_EQ("ok", lastLine(found)) << found;
        }
        EXPECT_EQ(data, readSet(1 << 20));

        const std::vector<DriverFaults::T_Write>& writes = driver->faults.writes();
        int file = -1;
        uint64_t fileSize = 0;
        unsigned offBoundary = 0;
        for (size_t i = first; i < writes.size(); ++i) {
            uint64_t start = writes[i].position;
            uint64_t end = start + writes[i].length;
            if (start == 0) {
                ++file;
                fileSize = readFile(testset::fileName((uint32_t)file)).size();
                offBoundary = 0;
            }
            // The header, and the record after it in a first file.
            if (end <= 124)
                continue;
            SCOPED_TRACE("file " + std::to_string(file) + ", write at " + std::to_string(start));
            EXPECT_TRUE(end % piece == 0 || end == fileSize) << "ends at " << end;
            if (start % piece != 0) {
                EXPECT_TRUE(start == 104 || start == 124);
                EXPECT_EQ(1u, ++offBoundary);
            }
        }
        EXPECT_GE(file, 0);
        runCommand("rm -f " + shellQuote(base) + ".*");
    }
}

// While a file is written its header has zero marks and version, so an
// interrupted save is never taken for a complete one; its chaining fields
// are already final.
TEST_F(BackupSet, FileBeingWrittenIsRefusedByTheHeaderCheck)
{
    const uint32_t maxSize = 4096;
    const uint32_t capacity0 = maxSize - 124;
    testset::configure(base, maxSize);
    Flux_Octet* started = startSet(3, 0);
    ASSERT_NE(nullptr, started);
    Flux_Octet& stream = *started;
    const Fichier* set = static_cast<const Fichier*>(stream.getSupport());
    std::vector<uint8_t> data = mixedData(capacity0 + 10, 5);
    stream.write(data.data(), data.size());

    std::vector<uint8_t> second = readFile(testset::fileName(1));
    ASSERT_GE(second.size(), 104u);
    EnTete::T_Header onDisk;
    memcpy(&onDisk, second.data(), sizeof(onDisk));
    EXPECT_EQ(0, onDisk.startMark);
    EXPECT_EQ(0, onDisk.endMark);
    EXPECT_EQ(0, onDisk.version);
    EXPECT_EQ(0, onDisk.lastFile);
    EXPECT_EQ(capacity0, onDisk.dataOffset);
    EXPECT_EQ(crc32(0, data.data(), capacity0), onDisk.previousDataCrc);
    EXPECT_EQ(maxSize - 104, onDisk.dataSize);
    bool recordPresent;
    EnTete::T_Header first;
    memcpy(&first, readFile(testset::fileName(0)).data(), sizeof(first));
    EXPECT_EQ(0, checkHeader(maxSize, nullptr, first, &recordPresent));
    EXPECT_EQ(EnTete::kHeaderNotFound, checkHeader(second.size(), &set->getHeader(), onDisk, &recordPresent));
    char* text = stream.endWrite();
    EXPECT_EQ(nullptr, text);
    delete started;
}

namespace {
uint64_t positionSeenBySwitch = 0;
int recordPositionAndCreate(Fichier* set)
{
    positionSeenBySwitch = set->getPosition();
    return testset::createNextFile(set);
}
}  // namespace

TEST_F(BackupSet, PositionWhileSwitchingIsTheNewFilesOffset)
{
    testset::configure(base, 2048);
    std::string name = testset::fileName(0);
    IO_File* file = IO_Wrapper::openFile(name.c_str(), 4, nullptr, nullptr);
    Fichier* set = new Fichier(0, name.c_str(), file, recordPositionAndCreate, testset::keepMessage, nullptr);
    set->setDataSize(2048);
    Flux_Octet stream(0, set);
    stream.startWrite();
    std::vector<uint8_t> data = mixedData(3000, 6);
    stream.write(data.data(), data.size());
    EXPECT_EQ(2048u - 104, positionSeenBySwitch);
    EXPECT_EQ(3000u, set->getPosition());
    EXPECT_EQ(nullptr, stream.endWrite());
}

// A provisional header that cannot be written is shown and the next file
// asked for again; the set goes on in the file obtained then.
TEST_F(BackupSet, FailedNextFileIsAskedAgain)
{
    std::vector<uint8_t> data = mixedData(5000, 7);
    driver->faults.failOnce(DriverOp::Write, ENOSPC, 2);   // the second file's header
    writeSet(data, 0, 4096, 0, data.size());
    ASSERT_EQ(1u, testset::messages.size());
    EXPECT_EQ("Error on writing file\n" + testset::fileName(1) + ":\nno space left on drive.",
              testset::messages[0]);
    std::string found = pythonCheck(data, 4096, false);
    EXPECT_EQ("ok", lastLine(found)) << found;
}

TEST_F(BackupSet, ShortWriteIsFatal)
{
    std::vector<uint8_t> data = mixedData(5000, 8);
    testset::configure(base, 4096);
    ChildResult result = runInChild([this, data] {
        driver->faults.failOnce(DriverOp::Write, EIO, 1);   // the first data
        writeSet(data, 0, 4096, 0, data.size());
    });
    EXPECT_EQ("fatal(0): Error on writing file\n" + testset::fileName(0) + ":\ninput or output error.\n",
              result.out) << describe(result);
}

// The carried bytes are written, the data flushed, the header rewritten
// and flushed, the file closed: a failure at any of these steps is the
// run's write error, fatal as a failed write is, and takes the set away,
// even when the header was already final, so that no set is left that
// checks whole.
TEST_F(BackupSet, FailedCompletionOfTheLastFileIsFatalAndLeavesNoSet)
{
    static const struct { DriverOp op; unsigned skip; const char* message; const char* why; } cases[] = {
        { DriverOp::Write, 0, "Error on writing file", "the carried bytes" },
        { DriverOp::FileFlush, 0, "Error on writing file", "before the header is rewritten" },
        { DriverOp::FileFlush, 1, "Error on writing file", "after the header is rewritten" },
        { DriverOp::FileClose, 0, "Error on closing file", "at the close" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        testset::configure(base, 4096);
        std::vector<uint8_t> data = mixedData(1000, 10);
        ChildResult result = runInChild([this, data, c] {
            Flux_Octet* stream = startSet(0, 0);
            if (stream == nullptr)
                _exit(3);
            stream->write(data.data(), data.size());
            driver->faults.failOnce(c.op, EIO, c.skip);
            stream->endWrite();
            _exit(4);
        });
        EXPECT_EQ("fatal(0): " + std::string(c.message) + "\n" + testset::fileName(0)
                      + ":\ninput or output error.\n",
                  result.out) << describe(result);
        struct stat info;
        EXPECT_NE(0, stat(testset::fileName(0).c_str(), &info));
        driver->faults.clear();
        runCommand("rm -f " + shellQuote(base) + ".*");
    }
}

// A file that fills up is flushed before the next one opens; its failure
// is fatal, as a failed write is.
TEST_F(BackupSet, FailedFlushOfAFullFileIsFatal)
{
    std::vector<uint8_t> data = mixedData(5000, 9);
    testset::configure(base, 4096);
    ChildResult result = runInChild([this, data] {
        driver->faults.failOnce(DriverOp::FileFlush, EIO, 0);   // the first, full file
        writeSet(data, 0, 4096, 0, data.size());
    });
    EXPECT_EQ("fatal(0): Error on writing file\n" + testset::fileName(0) + ":\ninput or output error.\n",
              result.out) << describe(result);
}

TEST_F(BackupSet, DescriptionsAndChecksName)
{
    std::vector<uint8_t> data = mixedData(10000, 9);
    writeSet(data, 0, 4096, 0, data.size());
    Flux_Octet* stream = openSet();
    ASSERT_NE(nullptr, stream);
    std::string first = testset::fileName(0);
    char* text = stream->getDescription(0);
    EXPECT_STREQ(first.c_str(), text);
    free(text);
    text = stream->getDescription(5);
    EXPECT_EQ("File n 1\n" + first.substr(0, 78), std::string(text));
    free(text);
    EXPECT_EQ(nullptr, stream->getDescription(1));

    const char* refusal = stream->checkFileCreation(first.c_str(), 0);
    ASSERT_NE(nullptr, refusal);
    EXPECT_EQ(0, strncmp("You cannot choose this file because it is the same as the source", refusal, 64));
    EXPECT_EQ(nullptr, stream->checkFileCreation(testset::fileName(2).c_str(), 0));
    StringArray noNames;
    EXPECT_EQ(nullptr, stream->checkRestoreFiles(noNames));
    delete stream;
}

// The checks see names as the mount table does: a relative name or another
// name of the first file is the source, and the set lies on the device the
// host has mounted under the scratch directory.
TEST_F(BackupSet, ChecksSeeNamesThroughTheMountTable)
{
    std::vector<uint8_t> data = mixedData(10000, 9);
    writeSet(data, 0, 4096, 0, data.size());
    hostSystem.addMount("/", "/dev/sda1");
    hostSystem.addMount(driver->root(), "/dev/sdz1");
    hostSystem.setCanonical(driver->root() + "/link.000", testset::fileName(0));
    Flux_Octet* stream = openSet();
    ASSERT_NE(nullptr, stream);

    static const struct { const char* name; bool same; } names[] = {
        { "set.000", true },         // relative to the current directory
        { "link.000", true },        // the host resolves it to the first file
        { "set.002", false },
        { "/set.000", false },
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.same, stream->checkFileCreation(c.name, 0) != nullptr);
    }

    static const struct { std::vector<const char*> devices; bool refused; } restores[] = {
        { { "/dev/sdz1" }, true },
        { { "/dev/sdy", "/dev/sdz1" }, true },
        { { "/dev/sda1" }, false },  // holds "/", not the scratch directory
        { {}, false },
    };
    for (const auto& c : restores) {
        StringArray devices;
        std::string trace;
        for (const char* device : c.devices) {
            devices.add(device);
            trace += std::string(device) + " ";
        }
        SCOPED_TRACE(trace);
        const char* refusal = stream->checkRestoreFiles(devices);
        EXPECT_EQ(c.refused, refusal != nullptr);
        if (refusal != nullptr) {
            EXPECT_EQ(0u, std::string(refusal).find("You cannot restore this element because saved file is on it"));
        }
    }
    delete stream;
}

// A file that the set opens itself (random access) on a device that a
// partition mounted by the program works on is refused, and the message
// gives the mount table's reason.
TEST_F(BackupSet, FileOnAMountedPartitionIsRefusedWithTheReason)
{
    std::vector<uint8_t> data = mixedData(10000, 17);
    writeSet(data, 0, 4096, 0, data.size());
    ChildResult result = runInChild([this] {
        Flux_Octet* stream = openSet();
        FluxOctetStateList list;
        stream->attachCheckpoints(&list, false);
        stream->startRead();
        std::vector<uint8_t> buffer(20000);
        stream->read(buffer.data(), 1000);
        // The partition is mounted, then the host mounts it as well, under
        // the scratch directory.
        MemorySupport* support = new MemorySupport(64, 512);
        support->addName("/dev/sdz1", true);
        MemoryDriver* partition = new MemoryDriver(3, MemoryDriver::kDefaultCapabilities, support);
        if (IO_Wrapper::mount(partition, false) == IO_Wrapper::kNotMounted)
            printf("not mounted\n");
        hostSystem.addMount(driver->root(), "/dev/sdz1");
        stream->read(buffer.data(), buffer.size());
        printf("went on\n");
    });
    EXPECT_TRUE(result.exitedWith(1)) << describe(result);
    EXPECT_NE(std::string::npos,
              result.out.find("Error opening/creating file\n" + testset::fileName(1) +
                              ":\ndrive modified through a mounted partition, use it instead."))
        << result.out;
    EXPECT_EQ(std::string::npos, result.out.find("went on"));
    EXPECT_EQ(std::string::npos, result.out.find("not mounted"));
}

TEST_F(BackupSet, NoNextFileCallbackIsAnUnexpectedCall)
{
    ChildResult result = runInChild([this] {
        testset::configure(base, 2048);
        std::string name = testset::fileName(0);
        IO_File* file = IO_Wrapper::openFile(name.c_str(), 4, nullptr, nullptr);
        Fichier* set = new Fichier(0, name.c_str(), file, nullptr, nullptr, nullptr);
        set->setDataSize(2048);
        Flux_Octet stream(0, set);
        stream.startWrite();
        std::vector<uint8_t> data(3000, 1);
        stream.write(data.data(), data.size());
    });
    EXPECT_TRUE(result.exitedWith(1)) << describe(result);
    EXPECT_NE(std::string::npos, result.out.find("void Fichier::demanderFichierSuivant()")) << result.out;
}

// ---- Sets written by an independent writer ------------------------------

namespace {

// Reads a set to its end in a child, the way the copy loop does (or by
// exactly its data length); prints how it ended.
ChildResult readInChild(const std::function<Flux_Octet*()>& open, uint64_t exactLength = 0)
{
    return runInChild([open, exactLength] {
        Flux_Octet* stream = open();
        if (stream == nullptr) {
            printf("refused\n");
            return;
        }
        stream->startRead();
        std::vector<uint8_t> buffer(exactLength != 0 ? exactLength : 65536);
        uint64_t total = 0;
        uint64_t count;
        while ((count = stream->read(buffer.data(), buffer.size())) > 0) {
            total += count;
            if (exactLength != 0)
                break;
        }
        char* text = stream->endRead();
        printf("read %llu, end: %s\n", (unsigned long long)total, text != nullptr ? text : "ok");
        free(text);
        delete stream;
    });
}

}  // namespace

TEST_F(BackupSet, IndependentSetsReadBack)
{
    static const struct { const char* options; size_t size; } cases[] = {
        { "--type 0", 10000 },      // 3 files
        { "--type 3", 10000 },      // the first with the record
        { "--type 3 --zlib 6", 30000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        std::vector<uint8_t> data = mixedData(c.size, 10);
        testset::configure(base, 4096);
        pythonWrite(base, data, 4096, c.options);
        EXPECT_FALSE(readFile(testset::fileName(2)).empty());
        EXPECT_EQ(data, readSet(1000));
        runCommand("rm -f " + shellQuote(base) + ".*");
    }
}

// One fault per case in a set written by python; none gives wrong data
// silently, and a fault found at a file's end names that file.
TEST_F(BackupSet, DamagedSetsAreRefused)
{
    const uint32_t maxSize = 4096;
    const std::vector<uint8_t> data = mixedData(10000, 11);       // 3 files
    const std::vector<uint8_t> packed = mixedData(300000, 12);    // several files once compressed
    std::vector<uint8_t> other = data;                            // differs in its first file
    other[100] ^= 1;
    // The sets the cases start from, each written once.
    pythonWrite(base + "-plain", data, maxSize, "--type 0");
    pythonWrite(base + "-foreign", other, maxSize, "--type 0");
    pythonWrite(base + "-packed", packed, maxSize, "--type 0 --zlib 6");
    pythonWrite(base + "-cut", packed, maxSize, "--type 0 --zlib 6 --cut 3");
    pythonWrite(base + "-after", packed, maxSize, "--type 0 --zlib 6 --append 00");

    testset::configure(base, maxSize);
    std::string set1 = testset::fileName(1);
    std::string set2 = testset::fileName(2);
    auto flipByte = [](const std::string& path, size_t offset) {
        std::vector<uint8_t> bytes = readFile(path);
        bytes[offset] ^= 0x10;
        writeFile(path, bytes);
    };
    auto clearLastFlag = [](const std::string& path) {
        std::vector<uint8_t> bytes = readFile(path);
        EnTete::T_Header header;
        memcpy(&header, bytes.data(), sizeof(header));
        header.lastFile = 0;
        finalizeHeader(&header);
        memcpy(bytes.data(), &header, sizeof(header));
        writeFile(path, bytes);
    };
    struct Case {
        const char* name;
        const char* source;
        std::function<void()> damage;
        uint64_t exactLength;   // 0: read on until the end, as the copy loop does
        std::string out;
        bool noCrc = false;     // CRC errors ignored by the options
    };
    const std::string crc = "Computed CRC is not equal to saved CRC.";
    const std::string inflating = "fatal(2): Error when inflating data.\n";
    std::vector<Case> cases = {
        { "intact", "-plain", [] {}, 0, "read 10000, end: ok\n" },
        { "data byte of a middle file", "-plain", [&] { flipByte(set1, 500); }, 0,
          "fatal(0): Error on reading file\n" + set1 + ":\n" + crc + "\n" },
        { "data byte of the last file", "-plain", [&] { flipByte(set2, 200); }, 0,
          "read 10000, end: Error on reading file\n" + set2 + ":\n" + crc + "\n" },
        { "data byte, CRC errors ignored", "-plain", [&] { flipByte(set1, 500); }, 0,
          "warning: " + crc + "\nread 10000, end: ok\n", true },
        { "two bad files, CRC errors ignored", "-plain",
          [&] { flipByte(set1, 500); flipByte(set2, 200); }, 0,
          "warning: " + crc + "\nwarning: " + crc + "\nread 10000, end: ok\n", true },
        { "last flag cleared, read to its length", "-plain", [&] { clearLastFlag(set2); }, 10000,
          "read 10000, end: Error on reading file\n" + set2 + ":\nBad flag marking last file.\n" },
        { "last flag cleared, read on", "-plain", [&] { clearLastFlag(set2); }, 0,
          "fatal(0): file 3 refused: cannot be opened\n" },
        { "read to the middle of a file", "-plain", [] {}, 5000,
          "read 5000, end: Error on reading file\n" + set1 + ":\nBad flag marking last file.\n" },
        { "read to the middle of the last file", "-plain", [] {}, 9000,
          "read 9000, end: Error on reading file\n" + set2 +
              ":\nSize of read data is not equal to saved size.\n" },
        { "third file from another set", "-plain",
          [&] { writeFile(set2, readFile(base + "-foreign.002")); }, 0,
          "fatal(0): file 2 refused: bad file number\n" },
        { "files out of order", "-plain",
          [&] {
              std::vector<uint8_t> one = readFile(set1);
              writeFile(set1, readFile(set2));
              writeFile(set2, one);
          },
          0, "fatal(0): file 1 refused: bad file number\n" },
        { "compressed, intact", "-packed", [] {}, 0, "read 300000, end: ok\n" },
        { "compressed data cut short", "-cut", [] {}, 0, inflating },
        { "bytes after the last zlib stream", "-after", [] {}, 0, inflating },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runCommand("rm -f " + shellQuote(base) + ".*");
        for (uint32_t i = 0;; ++i) {
            char suffix[8];
            snprintf(suffix, sizeof(suffix), ".%03u", i);
            std::vector<uint8_t> bytes = readFile(base + c.source + suffix);
            if (bytes.empty())
                break;
            writeFile(testset::fileName(i), bytes);
        }
        ASSERT_FALSE(readFile(set2).empty());
        c.damage();
        bool noCrc = c.noCrc;
        ChildResult result = readInChild(
            [this, noCrc] {
                if (noCrc)
                    new RecordingOptions(true);
                return openSet();
            },
            c.exactLength);
        EXPECT_EQ(c.out, result.out) << describe(result);
    }
}

// The options repeat the file names and the maximum size, so that an
// options file written afterwards names the same set.
TEST_F(BackupSet, OptionsRecordFilesSizeAndLevel)
{
    RecordingOptions options(false);
    testset::configure(base, 4096);
    Fichier* set = testset::createWritingSet(3);
    ASSERT_NE(nullptr, set);
    Flux_ZLib stream(set, 6);
    stream.setFatalErrorCallback(printAndExit);
    stream.applyOptions();
    EnTete::T_Header header;
    EnTete::T_RestoreLimits record;
    testset::makeElementHeader(3, &header, &record);
    stream.fillHeader(&header, &record);
    set->setHeader(&header, &record);
    stream.startWrite();
    std::vector<uint8_t> data = mixedData(30000, 17);
    stream.write(data.data(), data.size());
    char* text = stream.endWrite();
    EXPECT_EQ(nullptr, text);
    free(text);

    EXPECT_EQ(6, options.level);
    ASSERT_GE(options.names.size(), 3u);
    for (size_t i = 0; i < options.names.size(); ++i) {
        EXPECT_EQ(testset::fileName(static_cast<uint32_t>(i)), options.names[i]);
        EXPECT_EQ(4096u, options.maxSizes[i]);
    }
}

// ---- Random access -------------------------------------------------------

namespace {

// What the main pass must find unchanged after an out-of-order read.
struct PassState
{
    uint64_t streamPosition;
    uint32_t fileIndex;
    uint64_t filePosition;
    IO_File* file;
    bool operator==(const PassState& other) const
    {
        return streamPosition == other.streamPosition && fileIndex == other.fileIndex &&
               filePosition == other.filePosition && file == other.file;
    }
};

PassState passState(Flux_Octet* stream)
{
    Fichier* set = static_cast<Fichier*>(stream->getSupport());
    return { stream->getStreamPosition(), set->getFileIndex(), set->getFilePosition(),
             set->getCurrentFile() };
}

std::vector<uint8_t> readAt(FluxOctetStateList& list, uint64_t offset, size_t length)
{
    std::vector<uint8_t> out(length);
    out.resize(list.readAt(offset, out.data(), length));
    return out;
}

std::vector<uint8_t> readOn(Flux_Octet* stream, size_t length)
{
    std::vector<uint8_t> out(length);
    out.resize(stream->read(out.data(), length));
    return out;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& data, size_t offset, size_t length)
{
    return std::vector<uint8_t>(data.begin() + offset, data.begin() + offset + length);
}

}  // namespace

TEST_F(BackupSet, RandomAccessOverTheFiles)
{
    static const struct { const char* name; int level; uint32_t maxSize; } cases[] = {
        { "compressed", 6, 300000 },
        { "plain", 0, 700000 },
    };
    const std::vector<uint8_t> data = mixedData(3 << 20, 13);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runCommand("rm -f " + shellQuote(base) + ".*");
        writeSet(data, 3, c.maxSize, c.level, 1 << 20);
        Flux_Octet* stream = openSet();
        ASSERT_NE(nullptr, stream);
        Fichier* set = static_cast<Fichier*>(stream->getSupport());
        EXPECT_EQ(0u, set->getDataSize());   // until every header is known

        FluxOctetStateList list;
        stream->attachCheckpoints(&list, false);
        size_t files = set->getKnownFileCount();
        EXPECT_GT(files, 4u);
        uint64_t stored = 0;
        for (uint32_t i = 0; i < files; ++i)
            stored += readFile(testset::fileName(i)).size() - (i == 0 ? 124 : 104);
        EXPECT_EQ(stored, set->getDataSize());
        EXPECT_EQ(0u, set->getFileIndex());
        EXPECT_EQ(1, testset::fileChanges);

        // Out-of-order reads come from data the pass has already gone over
        // (the sector map knows nothing further): seeking reaches only the
        // files that the pass has opened.
        stream->startRead();
        const size_t passed = 2500000;
        ASSERT_EQ(slice(data, 0, passed), readOn(stream, passed));
        PassState before = passState(stream);
        EXPECT_EQ(slice(data, 1000000, 1000000), readAt(list, 1000000, 1000000));
        EXPECT_TRUE(before == passState(stream));
        EXPECT_EQ(slice(data, 10, 5), readAt(list, 10, 5));
        EXPECT_TRUE(before == passState(stream));
        EXPECT_EQ(slice(data, passed - 1, 1), readAt(list, passed - 1, 1));
        EXPECT_TRUE(before == passState(stream));

        // The pass goes on with its CRCs: every file-end check still holds.
        ASSERT_EQ(slice(data, passed, data.size() - passed), readOn(stream, 3 << 20));
        char* text = stream->endRead();
        EXPECT_EQ(nullptr, text) << text;
        free(text);

        list.sequential = true;
        stream->setSequentialMode();
        EXPECT_EQ(Fichier::kRandomUnchecked, set->getAccessMode());
        for (size_t i = 0; i < list.getSize(); ++i) {
            uint64_t at = list[i]->streamPosition;
            SCOPED_TRACE(testing::Message() << "restart point at " << at);
            size_t length = static_cast<size_t>(std::min<uint64_t>(5000, data.size() - at));
            EXPECT_EQ(slice(data, at, length), readAt(list, at, length));
        }
        EXPECT_EQ(slice(data, 100, 2 << 20), readAt(list, 100, 2 << 20));   // across files
        EXPECT_EQ(slice(data, data.size() - 1, 1), readAt(list, data.size() - 1, 1));

        stream->closeAll();
        EXPECT_EQ(0u, set->getKnownFileCount());
        EXPECT_EQ(0u, driver->openFileCount());
        delete stream;
    }
}

// Positions past 2 GiB in a file and past 4 GiB in the set, in every
// build: three files of 2 GiB + 256 bytes whose stream starts with zeros
// left as holes, the last one's offset past 4 GiB. The headers chain over
// the whole set; random access, which reads only what it is asked, crosses
// the ends of the files and reaches the data at the end.
TEST_F(BackupSet, SetPast4GiBIsReachedByRandomAccess)
{
    const uint32_t maxSize = 0x80000100u;
    const uint64_t fileData = maxSize - 104;
    const uint64_t zeros = 2 * fileData + 512;
    const std::vector<uint8_t> data = mixedData(10000, 15);
    testset::configure(base, maxSize);
    pythonWrite(base, data, maxSize, "--type 0 --zeros " + std::to_string(zeros));
    Fichier* set = testset::openReadingSet();
    ASSERT_NE(nullptr, set);
    set->setFatalErrorCallback(printAndExit);
    set->prepareRandomAccess(false);
    EXPECT_EQ(3u, set->getKnownFileCount());
    EXPECT_EQ(zeros + data.size(), set->getDataSize());
    // Unchecked: the CRCs need every byte of a file read.
    set->setSequentialMode();

    std::vector<uint8_t> buffer(data.size());
    for (uint32_t index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        const uint64_t end = (index + 1) * fileData;
        ASSERT_EQ(nullptr, set->seek(end - 4));
        EXPECT_EQ(index, set->getFileIndex());
        EXPECT_EQ(8u, set->read(buffer.data(), 8));
        EXPECT_EQ(std::vector<uint8_t>(8, 0), slice(buffer, 0, 8));
        EXPECT_EQ(index + 1, set->getFileIndex());
        EXPECT_EQ(end + 4, set->getPosition());
    }
    ASSERT_EQ(nullptr, set->seek(zeros - 1));
    EXPECT_EQ(1u, set->read(buffer.data(), 1));
    EXPECT_EQ(0, buffer[0]);
    EXPECT_EQ(data.size(), set->read(buffer.data(), buffer.size()));
    EXPECT_EQ(data, buffer);
    EXPECT_EQ(zeros + data.size(), set->getPosition());
    EXPECT_TRUE(set->isAtEnd());
    set->closeAll();
    delete set;
}

TEST_F(BackupSet, SeekOnlyReachesTheData)
{
    std::vector<uint8_t> data = mixedData(10000, 14);
    writeSet(data, 0, 4096, 0, data.size());
    Flux_Octet* stream = openSet();
    ASSERT_NE(nullptr, stream);
    FluxOctetStateList list;
    stream->attachCheckpoints(&list, false);
    Fichier* set = static_cast<Fichier*>(stream->getSupport());
    stream->startRead();
    ASSERT_EQ(data, readOn(stream, 20000));

    char* text = set->seek(9999);
    EXPECT_EQ(nullptr, text);
    free(text);
    text = set->seek(10000);   // the end of the data
    EXPECT_STREQ("Error opening/creating file:\nbad file number.", text);
    free(text);
    stream->closeAll();
    delete stream;
}

// A file of the random-access arrays that cannot be placed after its
// header during the first pass stops the program: it has been closed, and
// asking for it again would reach the closed file.
TEST_F(BackupSet, UnplaceableFileStopsTheFirstPass)
{
    std::vector<uint8_t> data = mixedData(10000, 15);
    writeSet(data, 0, 4096, 0, data.size());
    ChildResult result = runInChild([this] {
        Flux_Octet* stream = openSet();
        FluxOctetStateList list;
        stream->attachCheckpoints(&list, false);
        stream->startRead();
        std::vector<uint8_t> buffer(20000);
        stream->read(buffer.data(), 1000);
        driver->faults.failAlways(DriverOp::Seek, EIO);
        stream->read(buffer.data(), buffer.size());
        printf("went on\n");
    });
    EXPECT_TRUE(result.exitedWith(1)) << describe(result);
    EXPECT_NE(std::string::npos,
              result.out.find("Error on seeking into file\n" + testset::fileName(1) +
                              ":\ninput or output error.")) << result.out;
    EXPECT_EQ(std::string::npos, result.out.find("went on"));
}

// A random read right after the start of the pass, before its first read,
// finds the data where the seek put it, not at the start of the file.
TEST_F(BackupSet, ReadBeforeThePassHasRead)
{
    std::vector<uint8_t> data = mixedData(10000, 16);
    writeSet(data, 0, 4096, 0, data.size());
    Flux_Octet* stream = openSet();
    ASSERT_NE(nullptr, stream);
    FluxOctetStateList list;
    stream->attachCheckpoints(&list, false);
    stream->startRead();
    EXPECT_EQ(slice(data, 1000, 100), readAt(list, 1000, 100));
    ASSERT_EQ(data, readOn(stream, 20000));
    char* text = stream->endRead();
    EXPECT_EQ(nullptr, text) << text;
    free(text);
    stream->closeAll();
    delete stream;
}

namespace {
std::vector<std::string> recordedFiles;
void recordFile(int dataStart, uint32_t dataSize, const char* name)
{
    recordedFiles.push_back(std::to_string(dataStart) + " " + std::to_string(dataSize) + " " + name);
}
}  // namespace

// Asked to, collecting the headers hands every file to the simulation:
// where its data begin, their size, its name.
TEST_F(BackupSet, CollectingHeadersRecordsEveryFile)
{
    std::vector<uint8_t> data = mixedData(10000, 18);
    writeSet(data, 3, 4096, 0, data.size());
    Flux_Octet* stream = openSet();
    ASSERT_NE(nullptr, stream);
    recordedFiles.clear();
    Fichier::setRecorder(recordFile);
    FluxOctetStateList list;
    stream->attachCheckpoints(&list, true);
    Fichier::setRecorder(nullptr);
    std::vector<std::string> expected = {
        "124 3972 " + testset::fileName(0),
        "104 3992 " + testset::fileName(1),
        "104 2036 " + testset::fileName(2),
    };
    EXPECT_EQ(expected, recordedFiles);
    stream->closeAll();
    delete stream;
}
