// FileCommands.h -- the bodies of the commands that work on files,
// directories, drives and names; executeCommand calls them with the
// command line (the title of their output) and its argument text.
#ifndef TARVELKIT_EXPLORE_SCRIPT_FILE_COMMANDS_H
#define TARVELKIT_EXPLORE_SCRIPT_FILE_COMMANDS_H

#include <cstddef>
#include <cstdint>

class ScriptContext;

// onDriver: the explored driver (the "e" commands), else the host tree
// through the mount table (the "s" commands).
bool listCommand(ScriptContext* context, bool onDriver, const char* title, const char* arguments);
bool changeDirectoryCommand(ScriptContext* context, bool onDriver, const char* title,
                            const char* arguments);
bool makeDirectoryCommand(ScriptContext* context, bool onDriver, const char* arguments);
// command: kCmdMount, kCmdEmount or kCmdSmount.
bool mountCommand(ScriptContext* context, int command, const char* title, const char* arguments);
bool asFilenameCommand(ScriptContext* context, const char* title, const char* arguments);
bool asStringCommand(ScriptContext* context, const char* title, const char* arguments);
// onDriver as above; paged for the two more commands.
bool printCommand(ScriptContext* context, bool onDriver, bool paged, const char* arguments);
bool dispsizeCommand(ScriptContext* context, const char* arguments);

// The hexadecimal dump: the address digits a file of this size needs (at
// least 3), and the bytes a line shows on a screen this wide.
int dumpAddressDigits(uint64_t size);
size_t dumpBytesPerLine(int addressDigits, int screenWidth);

#endif
