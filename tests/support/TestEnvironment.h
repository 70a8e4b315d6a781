// TestEnvironment.h -- sets and clears the process's environment variables
// in the tests of every build (the Windows C runtime has no setenv).
#ifndef TARVELKIT_TESTS_SUPPORT_TEST_ENVIRONMENT_H
#define TARVELKIT_TESTS_SUPPORT_TEST_ENVIRONMENT_H

#include <cstdlib>

// True when the variable holds value afterwards. The Windows runtime
// cannot hold an empty value: there "" removes the variable.
inline bool setTestVariable(const char* name, const char* value)
{
#if defined(_WIN32)
    return _putenv_s(name, value) == 0;
#else
    return setenv(name, value, 1) == 0;
#endif
}

inline void clearTestVariable(const char* name)
{
#if defined(_WIN32)
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

#endif
