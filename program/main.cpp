// main.cpp -- start of the program.
#include <clocale>

#include "foundation/Clock.h"

int main(int argc, char** argv)
{
    // Wide console output converts through the locale taken from the
    // environment.
    setlocale(LC_CTYPE, "");
    initLocalTimeOffset();
    return 0;
}
