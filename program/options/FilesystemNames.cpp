// FilesystemNames.cpp -- the 24 values of "filesystem=".
#include "program/options/FilesystemNames.h"

#include "program/options/OptionsFull.h"

namespace {

// Ordered exactly as kNameList, since findFilesystemName uses the list index as the row index. The
// first 11 rows have a type equal to their index, which filesystemTypeName relies on.
const T_FilesystemName kNames[] = {
    { "no", 0, false, false },          { "fat12", 1, false, false },
    { "fat16", 2, false, false },       { "fat32", 3, false, false },
    { "ext2", 4, false, false },        { "ntfs", 5, false, false },
    { "MBR", 6, false, false },         { "firstsect", 7, false, false },
    { "parttable", 8, false, false },   { "bootsector", 9, false, false },
    { "superbloc", 10, false, false },  { "fat12mem", 1, true, false },
    { "fat16mem", 2, true, false },     { "fat32mem", 3, true, false },
    { "ntfsmem", 5, true, false },      { "ext2mem", 4, true, false },
    { "fat12swap", 1, false, true },    { "fat16swap", 2, false, true },
    { "fat32swap", 3, false, true },    { "ntfsswap", 5, false, true },
    { "fat12memswap", 1, true, true },  { "fat16memswap", 2, true, true },
    { "fat32memswap", 3, true, true },  { "ntfsmemswap", 5, true, true },
};

const char kNameList[] =
    "no|fat12|fat16|fat32|ext2|ntfs|MBR|firstsect|parttable|bootsector|superbloc|"
    "fat12mem|fat16mem|fat32mem|ntfsmem|ext2mem|fat12swap|fat16swap|fat32swap|ntfsswap|"
    "fat12memswap|fat16memswap|fat32memswap|ntfsmemswap";

}  // namespace

const T_FilesystemName* findFilesystemName(const char* key, const char* value, char** error)
{
    // For "fat32memswap" the list index is 22. That gives the row of type 3 with both choices set,
    // which the key writer turns back into the same name.
    int index = OptionsFull::checkList(kNameList, key, value, error, 0, nullptr);
    return index < 0 ? nullptr : &kNames[index];
}

const char* filesystemTypeName(int type)
{
    if (type == 11)
        return "parttable";
    // Negative types and types above 11 fall back to the first name.
    if (type < 0 || type > 10)
        return "no";
    // Rows 0 to 10 hold types 0 to 10, so the type is the row index here.
    return kNames[type].name;
}
