// IO_StandardStub.cpp -- stand-in until the driver manager's driver-type
// table lands: the creator of kind 0 is not registered yet.
#include "linux/IO_Standard.h"

void registerStandardDriver()
{
}
