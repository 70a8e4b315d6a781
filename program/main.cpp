// main.cpp -- start of the program.
#include <clocale>
#include <cstdlib>

#include "foundation/Clock.h"
#include "foundation/CrashHandlers.h"
#include "foundation/Language.h"

int main(int argc, char** argv)
{
    // Wide console output converts through the locale taken from the
    // environment.
    setlocale(LC_CTYPE, "");
    installCrashHandlers();
    detectLanguage();
    initLocalTimeOffset();
    exit(0);
}
