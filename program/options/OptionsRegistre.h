// OptionsRegistre.h -- the options of the registry and boot-configuration
// actions: which support target the support options answer for, and the
// Windows directory, partition letter and boot entry.
#ifndef TARVELKIT_PROGRAM_OPTIONS_OPTIONS_REGISTRE_H
#define TARVELKIT_PROGRAM_OPTIONS_OPTIONS_REGISTRE_H

class OptionsRegistre
{
public:
    virtual ~OptionsRegistre() {}

    // 0 plain, 1 windows, 2 boot, 3 source, 4 dest.
    virtual void selectSupportTarget(int target) = 0;
    // Owned copies, or null (outside the actions that use them too).
    virtual char* getBootBcdFile() = 0;
    virtual char* getWindowsDir() = 0;
    // Whether "part_letter=" is given; the letter, 'A' when it is not.
    virtual bool getPartLetter(char* letter) = 0;
    virtual char* getBootEntry() = 0;
};

#endif
