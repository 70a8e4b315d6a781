// FakeSupportOptions.h -- an options object for the supports' tests: the
// element named, -force, the size test, heads_sectors= and filesystem=,
// and a record of what the supports set and mount.
#ifndef TARVELKIT_TESTS_SUPPORT_FAKE_SUPPORT_OPTIONS_H
#define TARVELKIT_TESTS_SUPPORT_FAKE_SUPPORT_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Options.h"
#include "imaging/io/OptionsIowrap.h"
#include "imaging/streams/OptionsFluxBloc.h"
#include "imaging/supports/OptionsSupportBloc.h"

// Publishes itself as the options of the run while it lives. A negative
// number names nothing.
class FakeSupportOptions : public Options,
                           public OptionsSupportBloc,
                           public OptionsIowrap,
                           public OptionsFluxBloc
{
public:
    FakeSupportOptions();
    ~FakeSupportOptions() override;

    void setOfferOptionsFile() override { ++offers; }

    bool getDisk(uint8_t* number) override { return named(disk, number); }
    void setDisk(uint8_t number) override { setDiskCalls.push_back(number); }
    bool getFloppy(uint8_t* number) override { return named(floppy, number); }
    void setFloppy(uint8_t number) override { setFloppyCalls.push_back(number); }
    bool getDevice(const char** path) override;
    void setDevice(const char* path) override { setDeviceCalls.push_back(path); }
    bool getMainPart(uint32_t* number) override;
    bool getExtPart(uint8_t* number) override;
    void setMainPart(uint32_t number) override { setMainCalls.push_back(number); }
    void setExtPart(uint8_t number) override { setExtCalls.push_back(number); }
    bool getTestDiskSize(uint8_t) override { return testDiskSize; }
    bool getUsePartitionDevices() override { return true; }
    bool getForce() override { return force; }
    bool getHeadsSectors(int* mode, uint32_t* heads, uint32_t* sectors) override;
    bool getFixFirstSector(int*, uint32_t*) override { return false; }
    bool getFixDiskNumber(int*, uint8_t*) override { return false; }
    bool getRawFile(char** name, bool* isNew) override;
    void setRawFile(const char* name, bool isNew) override;

    void addMount(const T_DescriptionMount& description) override;
    void removeMount(const T_DescriptionMount& description) override;
    bool getVerifyFreeSize() override { return verifyFreeSize; }

    bool getFilesystem(int* type) override;
    void setFilesystem(int, int) override {}
    void setOnItself(bool) override {}
    void setWithoutSwap(bool, const char*) override {}
    char* getSwapDir() override { return nullptr; }

    int disk = -1;
    int floppy = -1;
    std::string device;              // empty: none named
    int mainPart = -1;
    int extPart = 0;
    bool force = false;
    bool testDiskSize = false;
    int heads = -1;                  // heads_sectors= when both set
    int sectors = -1;
    int filesystem = -1;
    std::string rawFile;             // empty: none named
    bool rawFileIsNew = false;
    bool verifyFreeSize = false;
    int offers = 0;                  // calls of setOfferOptionsFile

    std::vector<int> setDiskCalls, setFloppyCalls, setMainCalls, setExtCalls;
    std::vector<std::string> setDeviceCalls;
    // "name new" or "name old" per setRawFile call.
    std::vector<std::string> setRawFileCalls;
    // "+n kind disk main ext path" or "-..." per mount call.
    std::vector<std::string> mounts;

private:
    static bool named(int value, uint8_t* number);
};

#endif
