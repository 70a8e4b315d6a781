// OptionsTestSetup.h -- options objects for the tests, set up as the program
// sets up its own (every switch and key but the configuration file).
#ifndef TARVELKIT_TESTS_PROGRAM_OPTIONS_TEST_SETUP_H
#define TARVELKIT_TESTS_PROGRAM_OPTIONS_TEST_SETUP_H

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "program/options/OptionsFull.h"

inline OptionsFull::T_Setup testSetup()
{
    OptionsFull::T_Setup setup;
    memset(&setup, 0, sizeof(setup));
    for (bool& flag : setup.switchEnabled)
        flag = true;
    for (bool& flag : setup.keyEnabled)
        flag = true;
    for (bool& flag : setup.interfaceEnabled)
        flag = true;
    setup.switchEnabled[kSwitchCfg] = false;
    setup.keyEnabled[kKeyCfgFile] = false;
    setup.defaultInterface = kInterfaceText;
    return setup;
}

inline std::unique_ptr<OptionsFull> newTestOptions()
{
    return std::unique_ptr<OptionsFull>(new OptionsFull(testSetup()));
}

// Applies text; returns "" or the error text.
inline std::string applyText(OptionsFull& options, const std::string& text)
{
    std::string buffer = text;
    char* error = options.applyOptionsText(&buffer[0]);
    std::string result = error != nullptr ? error : "";
    free(error);
    return result;
}

#endif
