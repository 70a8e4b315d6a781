// MemorySupport.h -- a support held in memory for tests: any geometry, CHS
// access, retry flag, unreadable and unwritable sectors, a log of the raw
// transfers, a scripted open.
#ifndef TARVELKIT_TESTS_SUPPORT_MEMORY_SUPPORT_H
#define TARVELKIT_TESTS_SUPPORT_MEMORY_SUPPORT_H

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "imaging/supports/Support_Bloc.h"

// Like every support it registers itself with one use: give it back with
// release(0), which deletes it.
class MemorySupport : public Support_Bloc
{
public:
    // One raw transfer that reached the device, failed or not.
    struct Transfer
    {
        bool write;
        uint64_t first;
        uint32_t count;
        bool operator==(const Transfer& o) const
        {
            return write == o.write && first == o.first && count == o.count;
        }
    };

    explicit MemorySupport(uint64_t sectorCount, uint16_t sectorSize = 512);
    MemorySupport(uint64_t sectorCount, uint16_t sectorSize, uint64_t sectorsPerTrack,
                  uint64_t heads, uint64_t cylinders, bool chsAccess);
    ~MemorySupport() override;

    // Every byte of sector n becomes patternByte(n, offset).
    void fillPattern();
    static unsigned char patternByte(uint64_t sector, size_t offset);
    unsigned char* sectorData(uint64_t sector);

    // A raw transfer that touches the sector fails; a failed read leaves
    // junk (0xEE) in the whole buffer, as a half-done device read may.
    void failRead(uint64_t sector) { badReads.insert(sector); }
    void failWrite(uint64_t sector) { badWrites.insert(sector); }
    void setRetry(bool on) { retry = on; }
    void setWritableFlag(bool on) { writable = on; }
    void setTestIdentity(const T_Identity& id) { identity = id; }
    // usesSupport also answers true when parent uses the other support,
    // as a partition does for its disk.
    void setParent(const Support_Bloc* p) { parent = p; }
    // What open answers (a refusal text, or null).
    void setOpenResult(const char* error) { openResult = error; }
    // Set to true by the destructor.
    void watchDeletion(bool* flag) { deleted = flag; }
    // Counts the closes where the count outlives the support.
    void countClosesIn(int* counter) { closeCounter = counter; }

    bool readSectors(uint64_t first, uint32_t count, void* buffer,
                     ErrorCallback callback) override;
    bool writeSectors(uint64_t first, uint32_t count, const void* buffer,
                      ErrorCallback callback) override;
    bool retrySingleSectors() const override { return retry; }
    bool usesSupport(const Support_Bloc* other) const override;
    const char* open() override;
    void close() override;

    std::vector<Transfer> transfers;
    int openCalls = 0;
    int closeCalls = 0;

private:
    bool touches(const std::set<uint64_t>& bad, uint64_t first, uint32_t count) const;

    std::vector<unsigned char> data;
    std::set<uint64_t> badReads;
    std::set<uint64_t> badWrites;
    bool retry = true;
    const Support_Bloc* parent = nullptr;
    const char* openResult = nullptr;
    bool* deleted = nullptr;
    int* closeCounter = nullptr;
};

// An error callback that keeps every text it is given, for the checks.
struct ErrorLog
{
    static std::vector<std::string>& texts();
    static void record(const char* text);
};

#endif
