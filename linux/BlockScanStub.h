// BlockScanStub.h -- stand-in for the block-device scan until it lands;
// removed then.
#ifndef TARVELKIT_LINUX_BLOCK_SCAN_STUB_H
#define TARVELKIT_LINUX_BLOCK_SCAN_STUB_H

class StringArray;

// Appends nothing for now.
void scanBlockDevices(int kind, StringArray& list);

#endif
