// IO_DirEntry.cpp -- directory entries.
#include "imaging/io/IO_DirEntry.h"

#include <cstdlib>

#include "foundation/Allocation.h"

// The name is duplicated, so the entry owns its own text, which the destructor frees, while the
// caller keeps its own name.
IO_DirEntry::IO_DirEntry(uint64_t identifier_, uint64_t size_, uint64_t modificationTime_,
                         T_FileType type_, const IO_FileRights& rights_, const char* name_,
                         int longName_)
    : identifier(identifier_), size(size_), name(duplicateString(name_)),
      modificationTime(modificationTime_), type(type_), rights(rights_), longName(longName_)
{
}

// The name is duplicated rather than shared, so deleting either entry leaves the other's name
// valid.
IO_DirEntry::IO_DirEntry(const IO_DirEntry& other)
    : identifier(other.identifier), size(other.size), name(duplicateString(other.name)),
      modificationTime(other.modificationTime), type(other.type), rights(other.rights),
      longName(other.longName)
{
}

IO_DirEntry::~IO_DirEntry()
{
    free(name);
}

// This goes through the copy constructor, so a derived entry that does not override clone comes
// back as a plain IO_DirEntry without its own fields.
IO_DirEntry* IO_DirEntry::clone() const
{
    return new IO_DirEntry(*this);
}

uint64_t IO_DirEntry::getIdentifier() const
{
    return identifier;
}
