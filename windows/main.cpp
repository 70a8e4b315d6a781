// main.cpp -- start of the program on Windows. The console's code page and
// the standard streams stay as the system gives them: the texts are bytes
// of the DOS code page already.
#include "program/start/ProgramStart.h"

int main(int argc, char** argv)
{
    runProgram(argc, argv);
}
