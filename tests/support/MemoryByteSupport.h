// MemoryByteSupport.h -- a byte support held in memory, under the byte
// streams in tests. cutReadsAt() makes reads stop short at chosen offsets,
// as reads that end anywhere in the data would.
#ifndef TARVELKIT_TESTS_SUPPORT_MEMORY_BYTE_SUPPORT_H
#define TARVELKIT_TESTS_SUPPORT_MEMORY_BYTE_SUPPORT_H

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "imaging/backup/Support_Octet.h"

class MemoryByteSupport : public Support_Octet
{
public:
    MemoryByteSupport();
    explicit MemoryByteSupport(const std::vector<uint8_t>& data);

    // A read that would pass one of these offsets stops there.
    void cutReadsAt(uint64_t offset) { cuts.insert(offset); }

    bool isAtEnd() override;
    bool readHeader(EnTete::T_Header* header, EnTete::T_RestoreLimits* record) override;
    uint64_t getFileDataSize() override;
    uint64_t getFilePosition() override;
    void fillHeader(EnTete::T_Header* header) override;
    char* startRead() override;
    char* startWrite() override;
    uint64_t read(void* buffer, size_t length) override;
    uint64_t write(const void* data, size_t length) override;
    char* endRead() override;
    char* endWrite() override;
    int prepareRandomAccess(bool recordFiles) override;
    void setSequentialMode() override;
    void closeAll() override;
    char* seek(uint64_t offset) override;
    uint64_t getPosition() override;
    uint64_t getDataSize() override;
    bool copyState(Support_Octet* destination, Support_Octet* source) override;

    std::vector<uint8_t> bytes;
    uint64_t position = 0;
    std::set<uint64_t> cuts;
    // What the stream asked of the support.
    int seeks = 0;
    int prepareCalls = 0;
    bool sequentialMode = false;
    bool closedAll = false;
};

#endif
