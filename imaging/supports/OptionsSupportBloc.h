// OptionsSupportBloc.h -- the options that name the element of the running
// action (disk, floppy, device, partition, raw file) and the supports'
// settings; the setters record the element the user chose.
#ifndef TARVELKIT_IMAGING_SUPPORTS_OPTIONS_SUPPORT_BLOC_H
#define TARVELKIT_IMAGING_SUPPORTS_OPTIONS_SUPPORT_BLOC_H

#include <cstdint>

#include "foundation/Options.h"

// Each getter answers whether the setting is given and, when it is, fills
// its out arguments.
class OptionsSupportBloc
{
public:
    virtual ~OptionsSupportBloc() {}

    virtual bool getDisk(uint8_t* number) = 0;
    virtual void setDisk(uint8_t number) = 0;
    virtual bool getFloppy(uint8_t* number) = 0;
    virtual void setFloppy(uint8_t number) = 0;
    // The options keep the text; callers copy it.
    virtual bool getDevice(const char** path) = 0;
    virtual void setDevice(const char* path) = 0;
    virtual bool getMainPart(uint32_t* number) = 0;
    // The extended number that goes with the main one.
    virtual bool getExtPart(uint8_t* number) = 0;
    // A partition records its numbers after its disk recorded its own.
    virtual void setMainPart(uint32_t number) = 0;
    virtual void setExtPart(uint8_t number) = 0;
    // Whether the size test is asked for that disk (-tds,
    // "test_disk_size=").
    virtual bool getTestDiskSize(uint8_t diskNumber) = 0;
    // Always true.
    virtual bool getUsePartitionDevices() = 0;
    // -force: every filesystem is tried, a different physical definition
    // or a support too large is accepted, partition types are not checked.
    virtual bool getForce() = 0;
    // "heads_sectors=".
    virtual bool getHeadsSectors(int* mode, uint32_t* heads, uint32_t* sectorsPerTrack) = 0;
    // "fix_first_sector="; mode 2 means that value is to be used.
    virtual bool getFixFirstSector(int* mode, uint32_t* value) = 0;
    // "fix_disk_number="; mode 2 means that value is to be used.
    virtual bool getFixDiskNumber(int* mode, uint8_t* value) = 0;
    // A raw file named for the element being chosen: an owned copy of the
    // name and whether it is a file to create. Either out may be null; a
    // false answer leaves a null name.
    virtual bool getRawFile(char** name, bool* isNew) = 0;
    virtual void setRawFile(const char* name, bool isNew) = 0;
};

// The -force switch; false without options.
inline bool forceOption()
{
    OptionsSupportBloc* options = optionsAs<OptionsSupportBloc>();
    return options != nullptr && options->getForce();
}

#endif
