// ExploreCommands.h -- the command table of the explore language, the
// splitting of a command's arguments and the running of one command line.
#ifndef TARVELKIT_EXPLORE_SCRIPT_EXPLORE_COMMANDS_H
#define TARVELKIT_EXPLORE_SCRIPT_EXPLORE_COMMANDS_H

#include <cstddef>
#include <cstdint>

class ScriptContext;
class StringArray;

// The commands, by their index in the table; the order is fixed.
enum ExploreCommand {
    kCmdHelp, kCmdExit, kCmdQuit, kCmdEnd, kCmdReturn, kCmdGoto, kCmdPrintcmd, kCmdIf,
    kCmdExpr, kCmdEcho, kCmdAsfilename, kCmdAsstring, kCmdDir, kCmdEdir, kCmdSdir, kCmdCd,
    kCmdEcd, kCmdScd, kCmdMount, kCmdEmount, kCmdSmount, kCmdMkdir, kCmdEmkdir, kCmdSmkdir,
    kCmdCat, kCmdEcat, kCmdScat, kCmdMore, kCmdEmore, kCmdSmore, kCmdCp, kCmdEcp, kCmdScp,
    kCmdRm, kCmdErm, kCmdSrm, kCmdOnerror, kCmdCall, kCmdEcall, kCmdScall, kCmdSet, kCmdUnset,
    kCmdLocal, kCmdShift, kCmdShiftvar, kCmdDispsize, kCmdEtofile, kCmdStofile, kCmdFunc,
    kCmdFcall,
    kCommandCount
};

// The command words, indexed by ExploreCommand.
extern const char* const kCommandWords[kCommandCount];

// Index of a command word (exact, case matters), or kCommandCount.
int findCommand(const char* word);

// One row of an option table: the option text, the int it changes, the
// value, and whether the value is ORed in (else stored).
struct ExploreOption
{
    const char* text;
    int* target;
    int32_t value;
    bool orFlag;
};

// Cuts text at blanks and tabs into words. Until a word is kept, pieces
// that are options of the table are applied and dropped, "--" ends the
// options and is dropped; every later piece is a word. No quoting: blanks
// inside names are written "<20>".
void parseCommandWords(StringArray& words, const char* text, size_t optionCount,
                       const ExploreOption* options);

// Runs one command line whose variables were already replaced; true for
// success. Every message goes through the context's showScriptError.
bool executeCommand(ScriptContext* context, const char* line);

// One expression of one, two or three words; name ("expr" or "if") is
// only used in messages.
bool evaluateExpression(ScriptContext* context, const char* name, const StringArray& words,
                        int64_t* result);

// The help of the explore language: the general text without a word.
bool showExploreHelp(ScriptContext* context, const char* title, const char* word);

// The general help text, the help context of the exploration prompt.
const char* exploreGeneralHelp();

#endif
