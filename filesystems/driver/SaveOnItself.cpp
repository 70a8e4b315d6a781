// SaveOnItself.cpp -- the rule every filesystem stream applies alike.
#include "filesystems/driver/SaveOnItself.h"

#include "imaging/io/IO_Driver.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/Support_Bloc.h"

bool driverCanSaveOnItself(const Support_Bloc* support, IO_Driver* driver)
{
    return support->isWritable() && driver != nullptr &&
           (driver->getCapabilities() & kCapModify) != 0;
}
