// RegistryValue.h -- one value of a registry hive key: its name, type and
// data, and the rewriting of its data in place.
#ifndef TARVELKIT_PROGRAM_REGISTRY_REGISTRY_VALUE_H
#define TARVELKIT_PROGRAM_REGISTRY_REGISTRY_VALUE_H

#include <cstddef>
#include <cstdint>

class IO_File;

// A plain record, made by HiveKey and freed with delete.
struct RegistryValue
{
    // Size of the fixed part of a value record; the name follows it.
    static const size_t kRecordSize = 20;
    // Data of this many bytes or fewer lies in the record itself.
    static const uint32_t kInlineData = 4;

    // Registry value types the program reads.
    enum { kTypeText = 1, kTypeBinary = 3, kTypeDword = 4 };

    // Reads and checks the value record at recordOffset; *error is cleared
    // when it is a value record.
    void read(IO_File* file, uint64_t recordOffset, uint64_t binBase, bool* error);

    // Returns the owned name; "Default" for an unnamed value; null when
    // the name cannot be read.
    char* getName();
    uint32_t getType() const;
    uint32_t getDataLength() const;
    // Returns an owned copy of the data (getDataLength() bytes), or null for
    // empty data or a failed read.
    unsigned char* readData();
    // Replaces the data with getDataLength() bytes of data, in place: the
    // record for inline data, else the data cell. False when nothing or
    // not everything was written.
    bool writeData(const unsigned char* data);

    IO_File* file;   // not owned
    uint64_t recordOffset;
    uint64_t binBase;
    unsigned char record[kRecordSize];

private:
    // File offset of data kept outside the record, or false when it does
    // not lie inside the file as a plain data cell.
    bool dataCellOffset(uint64_t* offset);
};

#endif
