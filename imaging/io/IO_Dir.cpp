// IO_Dir.cpp -- what every open directory shares.
#include "imaging/io/IO_Dir.h"

IO_Dir::IO_Dir(IO_Driver* driver_) : driver(driver_)
{
}

char* IO_Dir::getShortName(const IO_DirEntry* /*entry*/)
{
    return nullptr;
}

uint64_t IO_Dir::getIdentifier()
{
    return 0;
}

IO_Dir::~IO_Dir()
{
}
