// HiveKey.h -- one key of a registry hive: its name, its values and its
// subkeys, read on demand.
#ifndef TARVELKIT_PROGRAM_REGISTRY_HIVE_KEY_H
#define TARVELKIT_PROGRAM_REGISTRY_HIVE_KEY_H

#include <cstddef>
#include <cstdint>

class IO_File;
struct RegistryValue;

class HiveKey
{
public:
    // Size of the fixed part of a key record; the name follows it.
    static const size_t kRecordSize = 76;

    // Reads the key record at recordOffset; *error is cleared when it is a
    // key record. On failure the record stays zero, so its counts read 0.
    HiveKey(IO_File* file, uint64_t recordOffset, uint64_t binBase, bool* error);
    ~HiveKey();
    HiveKey(const HiveKey&) = delete;
    HiveKey& operator=(const HiveKey&) = delete;

    // Returns the owned name, or null when it cannot be read.
    char* getName();

    uint32_t getValueCount() const;
    uint32_t getSubkeyCount() const;

    // Loads the value offsets once; false when the key has no value or the
    // list cannot be read.
    bool loadValueList();
    // Each returns a value owned by the caller (free it with delete), or
    // null. findValue compares names byte for byte, case included.
    RegistryValue* getValue(uint32_t index);
    RegistryValue* findValue(const char* name);

    // Loads the subkey offsets once from the "lf", "lh", "li" or "ri" list;
    // false when there is none or the list fails a check, and then nothing
    // stays loaded.
    bool loadSubkeyList();
    // Owned by the caller, or null.
    HiveKey* getSubkey(uint32_t index);
    HiveKey* findSubkey(const char* name);

private:
    // Appends the entries of one list cell to subkeys; a "ri" cell only
    // when nested is false (its sub-lists must be "li").
    bool readSubkeyCell(uint32_t storedOffset, bool nested);
    // Whether the name at nameOffset (length bytes) equals name.
    bool nameEquals(uint64_t nameOffset, uint32_t length, const char* name);

    IO_File* file;   // not owned
    uint64_t recordOffset;
    uint64_t binBase;
    unsigned char record[kRecordSize];
    uint32_t* values;    // owned, or null until loaded
    uint32_t* subkeys;   // owned, or null until loaded
    uint32_t subkeysFilled;
};

#endif
