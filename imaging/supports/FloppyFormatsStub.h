// FloppyFormatsStub.h -- stand-in for the floppy format table until the
// floppies land; removed then.
#ifndef TARVELKIT_IMAGING_SUPPORTS_FLOPPY_FORMATS_STUB_H
#define TARVELKIT_IMAGING_SUPPORTS_FLOPPY_FORMATS_STUB_H

#include <cstdint>

// The row 0-7 of the standard formats whose 512-byte sector count is
// sectors, or -1.
int floppyFormatOfSize(uint64_t sectors);
void floppyFormatGeometry(int row, uint32_t* sectorsPerTrack, uint32_t* heads, uint32_t* tracks,
                          uint8_t* mediaDescriptor);

#endif
