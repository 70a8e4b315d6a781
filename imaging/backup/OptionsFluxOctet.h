// OptionsFluxOctet.h -- the options of the byte stream and of the backup
// files: CRC checks, file names, sizes and compression.
#ifndef TARVELKIT_IMAGING_BACKUP_OPTIONS_FLUX_OCTET_H
#define TARVELKIT_IMAGING_BACKUP_OPTIONS_FLUX_OCTET_H

#include <cstdint>

class OptionsFluxOctet
{
public:
    virtual ~OptionsFluxOctet() {}

    // True when CRC errors of backup data are ignored ("no_crc=", -nocrc):
    // a restore then goes on after a bad CRC.
    virtual bool getNoCrc() = 0;
    // Replaces the current "file=" name, or adds it (the options copy it).
    virtual void setCurrentFileName(const char* name) = 0;
    // The "max_size=" of the current file, in bytes.
    virtual void setMaxSize(uint32_t bytes) = 0;
    // Whether the user gave a compression level; the level.
    virtual bool getCompressionLevel(int* level) = 0;
    // Records the level for the options file unless the user gave one.
    virtual void setCompressionLevel(int level) = 0;
};

#endif
