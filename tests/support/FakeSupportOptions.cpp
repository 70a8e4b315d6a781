// FakeSupportOptions.cpp -- the supports' test options.
#include "support/FakeSupportOptions.h"

FakeSupportOptions::FakeSupportOptions()
{
    // The pointer to any earlier options is overwritten and not saved.
    currentOptions = this;
}

FakeSupportOptions::~FakeSupportOptions()
{
    // The base destructor clears the global pointer.
}

bool FakeSupportOptions::named(int value, uint8_t* number)
{
    if (value < 0)
        return false;
    *number = (uint8_t)value;
    return true;
}

bool FakeSupportOptions::getDevice(const char** path)
{
    if (device.empty())
        return false;
    *path = device.c_str();
    return true;
}

bool FakeSupportOptions::getMainPart(uint32_t* number)
{
    if (mainPart < 0)
        return false;
    *number = (uint32_t)mainPart;
    return true;
}

bool FakeSupportOptions::getExtPart(uint8_t* number)
{
    *number = (uint8_t)extPart;
    return mainPart >= 0;
}

bool FakeSupportOptions::getHeadsSectors(int* mode, uint32_t* h, uint32_t* s)
{
    if (heads < 0 || sectors < 0)
        return false;
    *mode = 2;
    *h = (uint32_t)heads;
    *s = (uint32_t)sectors;
    return true;
}

bool FakeSupportOptions::getRawFile(char** name, bool* isNew)
{
    // None is always reported, whatever rawFile holds; either output pointer may be null.
    if (name != nullptr)
        *name = nullptr;
    if (isNew != nullptr)
        *isNew = false;
    return false;
}

static std::string mountText(char sign, const OptionsIowrap::T_DescriptionMount& d)
{
    // For mount 1, kind 2, disk 0, main 3, extended 0 and no device path, an add records "+1 2 0 3
    // 0 -".
    return sign + std::to_string(d.mountNumber) + " " + std::to_string(d.kind) + " " +
           std::to_string(d.diskNumber) + " " + std::to_string(d.mainNumber) + " " +
           std::to_string(d.extendedNumber) + " " + (d.devicePath ? d.devicePath : "-");
}

void FakeSupportOptions::addMount(const T_DescriptionMount& description)
{
    mounts.push_back(mountText('+', description));
}

void FakeSupportOptions::removeMount(const T_DescriptionMount& description)
{
    mounts.push_back(mountText('-', description));
}

bool FakeSupportOptions::getFilesystem(int* type)
{
    // A negative filesystem means none was named.
    if (filesystem < 0)
        return false;
    *type = filesystem;
    return true;
}
