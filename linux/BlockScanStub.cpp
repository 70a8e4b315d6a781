// BlockScanStub.cpp -- stand-in until the block-device scan lands.
#include "linux/BlockScanStub.h"

void scanBlockDevices(int kind, StringArray& list)
{
}
