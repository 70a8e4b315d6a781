// StreamOptions.h -- an options object for tests of streams and stream
// choice: the settings they read are fields, the settings they record are
// kept. It is the global options object while it lives.
#ifndef TARVELKIT_TESTS_SUPPORT_STREAM_OPTIONS_H
#define TARVELKIT_TESTS_SUPPORT_STREAM_OPTIONS_H

#include <cstdint>
#include <string>

#include "foundation/Options.h"
#include "imaging/streams/OptionsFluxBloc.h"
#include "imaging/backup/OptionsFluxOctet.h"
#include "imaging/supports/OptionsSupportBloc.h"

class StreamOptions : public Options,
                      public OptionsFluxBloc,
                      public OptionsFluxOctet,
                      public OptionsSupportBloc
{
public:
    StreamOptions() { currentOptions = this; }

    // Read by the streams and the stream choice.
    bool force = false;
    bool noCrc = false;
    int filesystem = -1;   // "filesystem=": -1 when not given

    // Recorded by applyOptions.
    int recordedType = -1;
    int recordedSetting = -1;
    int onItself = -1;
    int withoutSwap = -1;
    std::string swapDirectory;

    void setOfferOptionsFile() override {}

    bool getFilesystem(int* type) override;
    void setFilesystem(int type, int setting) override;
    void setOnItself(bool on) override { onItself = on ? 1 : 0; }
    void setWithoutSwap(bool on, const char* directory) override;
    char* getSwapDir() override { return nullptr; }

    bool getNoCrc() override { return noCrc; }
    void setCurrentFileName(const char*) override {}
    void setMaxSize(uint32_t) override {}
    bool getCompressionLevel(int*) override { return false; }
    void setCompressionLevel(int) override {}

    bool getDisk(uint8_t*) override { return false; }
    void setDisk(uint8_t) override {}
    bool getFloppy(uint8_t*) override { return false; }
    void setFloppy(uint8_t) override {}
    bool getDevice(const char**) override { return false; }
    void setDevice(const char*) override {}
    bool getMainPart(uint32_t*) override { return false; }
    bool getExtPart(uint8_t*) override { return false; }
    void setMainPart(uint32_t) override {}
    void setExtPart(uint8_t) override {}
    bool getTestDiskSize(uint8_t) override { return false; }
    bool getUsePartitionDevices() override { return true; }
    bool getForce() override { return force; }
    bool getHeadsSectors(int*, uint32_t*, uint32_t*) override { return false; }
    bool getFixFirstSector(int*, uint32_t*) override { return false; }
    bool getFixDiskNumber(int*, uint8_t*) override { return false; }
    bool getRawFile(char** name, bool*) override;
    void setRawFile(const char*, bool) override {}
};

#endif
