// OptionsLogFile.h -- the options of the log file's name ("log_file=").
#ifndef TARVELKIT_PROGRAM_OPTIONS_OPTIONS_LOG_FILE_H
#define TARVELKIT_PROGRAM_OPTIONS_OPTIONS_LOG_FILE_H

class OptionsLogFile
{
public:
    virtual ~OptionsLogFile() {}

    // Whether a name is set; *copy (when copy is not null) receives an
    // owned copy.
    virtual bool getLogFileName(char** copy) = 0;
    // Replaces the stored copy; null clears it.
    virtual void setLogFileName(const char* name) = 0;
};

#endif
