// DriverManagerSupportsStub.cpp -- stand-in until block supports exist:
// drivers work on no support and no support is recorded. Removed once
// supports land.
#include "imaging/io/DriverManager.h"

Support_Bloc* DriverManager::supportOf(IO_Driver* /*driver*/)
{
    return nullptr;
}

bool DriverManager::openForDetection(Support_Bloc* /*support*/)
{
    return true;
}

void DriverManager::endDetection(Support_Bloc* /*support*/)
{
}

size_t DriverManager::getSupportCount()
{
    return 0;
}

bool DriverManager::pickSupport(size_t* /*index*/, int* /*uses*/)
{
    return false;
}

void DriverManager::releaseSupport(size_t /*index*/)
{
}
