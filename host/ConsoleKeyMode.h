// ConsoleKeyMode.h -- the key input of the line-mode console: on a terminal
// raw 8-bit keys without echo, read without waiting; on a console that
// hands keys over as records of its own, those records.
#ifndef TARVELKIT_HOST_CONSOLE_KEY_MODE_H
#define TARVELKIT_HOST_CONSOLE_KEY_MODE_H

// Key codes of the key input besides the plain character codes.
enum ConsoleKey {
    kKeyNone = -1,        // nothing there (pollKey) or input ended (waitKey)
    kKeyCtrlN = 14,
    kKeyCtrlP = 16,
    kKeyReturn = 13,
    kKeyEscape = 27,
    kKeyBackspace = 127,
    kKeyHelp = 256        // F1, read as Escape 'O' 'P' from a terminal
};

// Puts standard input in that mode (Return arrives as 13, every key at
// once), remembering what it was; parts the system refuses stay as they are.
// Where keys are records and there is no console, the run stops.
void enterConsoleKeyMode();

// True while standard input is a terminal in the raw mode set above, or a
// console of key records; a pipe or a file is never raw.
bool isConsoleKeyModeRaw();

// Puts back each part that enterConsoleKeyMode changed, once; keys typed
// on the terminal and not read are dropped first. Only makes system calls,
// so it may run inside a signal handler.
void leaveConsoleKeyMode();

// True where keys come as records of the console (Windows) rather than as
// bytes of standard input, which readChar then reads.
bool consoleKeysAreRecords();

// Where keys are records: the key of the next key press in the codes above
// (characters 0..255 as they are), waiting for one when asked; kKeyNone when
// none is waiting. Other records and keys without a code here are taken and
// dropped. Where keys are bytes: kKeyNone.
int readConsoleKeyRecord(bool wait);

#endif
