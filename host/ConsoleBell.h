// ConsoleBell.h -- the bell of the line-mode interface.
#ifndef TARVELKIT_HOST_CONSOLE_BELL_H
#define TARVELKIT_HOST_CONSOLE_BELL_H

// Rings once: the terminal's bell character on Linux, the system's beep on
// Windows.
void ringConsoleBell();

#endif
