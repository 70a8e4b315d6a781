// IO_DirStd.cpp -- Windows host directories: lookups and walks.
#include "windows/host/IO_DirStd.h"

#include <cstdlib>

#include "foundation/Allocation.h"
#include "foundation/EscapedName.h"
#include "foundation/NameCompare.h"
#include "imaging/io/IO_Standard.h"
#include "windows/host/HostFileCalls.h"
#include "windows/host/IO_DirIteratorStd.h"

// The path is built in the driver's mode and the host path copied in by append, since HostPath
// cannot be copy-constructed.
IO_DirStd::IO_DirStd(IO_Standard* driver_, bool wide_, const HostPath& hostPath)
    : IO_Dir(driver_), host(driver_), wide(wide_), path(wide_)
{
    path.append(hostPath);
}

IO_DirStd::~IO_DirStd()
{
}

void IO_DirStd::childPath(HostPath* out, const char* text) const
{
    out->append(path);
    // "C:\" with "*.*" gives "C:\*.*" and "C:\dir" gives "C:\dir\*.*"; an empty path gives "\*.*".
    if (path.length() == 0 || path.at(path.length() - 1) != '\\')
        out->appendText("\\");
    out->appendText(text);
}

void IO_DirStd::childPath(HostPath* out, const HostPath& name) const
{
    // Uses the text form with "" to add the separator, then appends the decoded name.
    childPath(out, "");
    out->append(name);
}

IO_DirIterator* IO_DirStd::openIterator()
{
    driver->clearError();
    return new IO_DirIteratorStd(this, wide);
}

bool IO_DirStd::writeBack()
{
    driver->clearError();
    return true;
}

IO_DirEntry* IO_DirStd::findEntry(const char* name)
{
    driver->clearError();
    if (name == nullptr)
        return nullptr;
    // The normalized form is used both to decode the name and to compare it with the name the
    // system sends back.
    size_t normalizedSize = normalizedNameSize(name);
    char* normalized = (char*)allocMemory(normalizedSize);
    normalizeEscapedName(name, normalized, normalizedSize);
    IO_DirEntry* entry = nullptr;
    HostPath decoded(wide);
    // The decoding refuses separators and wildcards: the search names this
    // one entry and nothing below, beside or matching it.
    if (decoded.decode(driver, normalized)) {
        HostPath full(wide);
        childPath(&full, decoded);
        T_FindRecord record;
        HANDLE search = findFirstHostFile(full, &record);
        if (search != INVALID_HANDLE_VALUE) {
            // Only the first record is needed, so the search is closed straight away.
            FindClose(search);
            char* found = escapedNameOf(record);
            // The system may answer with a name other than the one asked for, as for an 8.3 alias;
            // an entry is made only when the returned name matches the requested one.
            if (compareNames(found, normalized, true))
                entry = makeFindEntry(record, found);
            free(found);
        }
    }
    free(normalized);
    return entry;
}

bool IO_DirStd::close()
{
    driver->clearError();
    return true;
}
