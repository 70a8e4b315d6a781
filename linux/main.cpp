// main.cpp -- start of the program.
#include <clocale>

#include "linux/StandardDescriptors.h"
#include "program/start/ProgramStart.h"

int main(int argc, char** argv)
{
    reserveStandardDescriptors();
    // Wide console output converts through the locale taken from the
    // environment.
    setlocale(LC_CTYPE, "");
    runProgram(argc, argv);
}
