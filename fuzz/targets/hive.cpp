// A registry hive: the header checks, the walk of its keys (names, subkey
// lists of every kind, value lists) and each value's data read and written
// back in place, as the editor does. The hive is a memory file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzStop.h"
#include "imaging/io/IO_File.h"
#include "program/registry/HiveFile.h"
#include "program/registry/HiveKey.h"
#include "program/registry/RegistryValue.h"
#include "support/MemoryDriver.h"

namespace {

const int kMaxDepth = 12;
const unsigned kMaxKeys = 400;
const uint32_t kMaxListed = 64;

// Walks one key: its name, up to 64 values (each value's data written back unchanged), then up to
// 64 subkeys recursively. The count behind keys is shared by the whole walk, so once 400 subkeys
// have been opened, no further subkey is opened anywhere.
void walkKey(HiveKey* key, int depth, unsigned* keys)
{
    free(key->getName());
    if (key->loadValueList()) {
        uint32_t count = key->getValueCount();
        for (uint32_t i = 0; i < count && i < kMaxListed; ++i) {
            RegistryValue* value = key->getValue(i);
            if (value == nullptr)
                continue;
            free(value->getName());
            unsigned char* bytes = value->readData();
            if (bytes != nullptr)
                value->writeData(bytes);
            free(bytes);
            delete value;
        }
        delete key->findValue("BootExecute");
    }
    // The depth test comes before loading the list, so a key at depth 12 still has its values
    // read, but its subkeys are never opened.
    if (depth >= kMaxDepth || !key->loadSubkeyList())
        return;
    uint32_t count = key->getSubkeyCount();
    for (uint32_t i = 0; i < count && i < kMaxListed && *keys < kMaxKeys; ++i) {
        HiveKey* subkey = key->getSubkey(i);
        if (subkey == nullptr)
            continue;
        // Counted before the recursion, so a subkey's own subtree draws on the same total.
        ++*keys;
        walkKey(subkey, depth + 1, keys);
        delete subkey;
    }
    delete key->findSubkey("Select");
}

void readHive(void* context)
{
    IO_File* file = static_cast<IO_File*>(context);
    bool error = true;
    HiveFile hive(file, &error);
    if (error)
        return;
    unsigned keys = 0;
    // The key opened by an empty path is walked from depth 0.
    HiveKey* root = hive.openKey("");
    if (root != nullptr)
        walkKey(root, 0, &keys);
    delete root;
    delete hive.openKey("ControlSet001\\Control\\Session Manager");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4 * 1024 * 1024)
        return 0;
    MemoryDriver* driver = new MemoryDriver(3);
    driver->addFile("SYSTEM", std::string(reinterpret_cast<const char*>(data), size));
    IO_File* file = driver->openFile("SYSTEM", 1, nullptr, nullptr);
    if (file != nullptr) {
        // A fatal stop ends readHive early, and the file is still closed here afterwards.
        runUntilStop(readHive, file);
        driver->closeFile(&file);
    }
    driver->release();
    return 0;
}
