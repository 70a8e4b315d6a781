// HiveImages.h -- registry hive files for tests, written and read back by
// the python3 oracle beside the program's tests, which knows the format on
// its own.
#ifndef TARVELKIT_TESTS_SUPPORT_HIVE_IMAGES_H
#define TARVELKIT_TESTS_SUPPORT_HIVE_IMAGES_H

#include <string>

// Writes the hive of a JSON description (see the oracle's usage) to path;
// false when the oracle failed.
bool buildHive(const std::string& description, const std::string& path);

// The data of the value, in hex, as the oracle reads it; "missing" when the
// key or the value is not there.
std::string oracleValue(const std::string& hive, const std::string& keyPath,
                        const std::string& valueName);

// Where the oracle finds the value: file offsets of its record and of its
// data cell (-1 for inline data), and its length.
struct HiveValuePlace
{
    long long record = -1;
    long long data = -1;
    long long length = -1;
};
HiveValuePlace oracleValuePlace(const std::string& hive, const std::string& keyPath,
                                const std::string& valueName);

// The file offset of the key's record, or -1 when it is missing.
long long oracleKeyRecord(const std::string& hive, const std::string& keyPath);

// JSON pieces for descriptions. Names and texts may hold backslashes.
std::string jsonText(const std::string& text);
std::string hiveValue(const std::string& name, int type, const std::string& hex);
std::string hiveTextValue(const std::string& name, const std::string& text);
// subkeys and values are comma-separated pieces; extra adds fields ("list").
std::string hiveKey(const std::string& name, const std::string& subkeys,
                    const std::string& values, const std::string& extra = "");
// A whole description around its root key.
std::string hiveDescription(const std::string& root, const std::string& extra = "");

#endif
