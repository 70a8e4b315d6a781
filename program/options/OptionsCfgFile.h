// OptionsCfgFile.h -- the options of the configuration file's name.
#ifndef TARVELKIT_PROGRAM_OPTIONS_OPTIONS_CFG_FILE_H
#define TARVELKIT_PROGRAM_OPTIONS_OPTIONS_CFG_FILE_H

class OptionsCfgFile
{
public:
    virtual ~OptionsCfgFile() {}

    // Whether a name is set; *copy (when copy is not null) receives an
    // owned copy.
    virtual bool getCfgFileName(char** copy) = 0;
    // Replaces the stored copy; null clears it.
    virtual void setCfgFileName(const char* name) = 0;
};

#endif
