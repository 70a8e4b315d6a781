// DirectoryCommands.cpp -- edir/sdir's options, ecd/scd, emkdir/smkdir and
// the three mount commands.
#include "explore/script/FileCommands.h"

#include <cstdlib>

#include "explore/script/DirListing.h"
#include "explore/script/ExploreCommands.h"
#include "explore/ScriptHooks.h"
#include "explore/script/ExploreMessages.h"
#include "explore/script/ScriptContext.h"
#include "filesystems/driver/Driver.h"
#include "foundation/Allocation.h"
#include "foundation/NumberText.h"
#include "foundation/StringArray.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"

namespace {

// Shows the message with the path and the error of the explored driver or
// of the mount table; false.
bool showPathError(ScriptContext* context, bool onDriver, ExploreMessage id, const char* path)
{
    const char* format = messageText(id);
    // The explored driver or the wrapper fills the catalogued format with the path and its own
    // last error. The returned text is owned, so it is freed once shown.
    char* message = onDriver ? context->driver->formatErrorMessage(format, path, false, 0)
                             : IO_Wrapper::formatErrorMessage(format, path, false, 0);
    context->showScriptError(message);
    free(message);
    // Always false, so that a caller can end with `return showPathError(...)` after a failed call.
    return false;
}

}  // namespace

bool listCommand(ScriptContext* context, bool onDriver, const char* title, const char* arguments)
{
    Driver* driver = context->driver;
    // For sdir the host side is asked about ".", its current directory. When the file system
    // reports kCapNoCase, patterns match ignoring case unless -c is given.
    unsigned capabilities = onDriver ? driver->getCapabilities() : IO_Wrapper::getCapabilities(".");
    int ignoreCase = (capabilities & kCapNoCase) ? 1 : 0;
    // With no -o or +o option the rows keep directory order.
    int sortKey = kSortNone;
    int typeMask = 0;
    int paged = 0;
    int shortForm = 0;
    // The -o and +o options assign, so the last one given wins; a + form adds the reverse bit. The
    // -t options have orFlag set and OR into one mask, so "-td -tf" gives 0x3. A mask left at 0
    // lists every type.
    const ExploreOption table[] = {
        { "-on", &sortKey, kSortName, false }, { "-oe", &sortKey, kSortExtension, false },
        { "-os", &sortKey, kSortSize, false }, { "-od", &sortKey, kSortDate, false },
        { "+on", &sortKey, (int32_t)(kSortReverse | kSortName), false },
        { "+oe", &sortKey, (int32_t)(kSortReverse | kSortExtension), false },
        { "+os", &sortKey, (int32_t)(kSortReverse | kSortSize), false },
        { "+od", &sortKey, (int32_t)(kSortReverse | kSortDate), false },
        { "-tb", &typeMask, 0x8, true }, { "-tc", &typeMask, 0x10, true },
        { "-td", &typeMask, 0x2, true }, { "-tf", &typeMask, 0x1, true },
        { "-tl", &typeMask, 0x4, true }, { "-tp", &typeMask, 0x20, true },
        { "-ts", &typeMask, 0x40, true }, { "-i", &ignoreCase, 1, false },
        { "-c", &ignoreCase, 0, false }, { "-p", &paged, 1, false }, { "-s", &shortForm, 1, false } };
    StringArray paths;
    parseCommandWords(paths, arguments, sizeof(table) / sizeof(table[0]), table);
    // A null driver tells listDirectory to list on the host side. Every word left after the
    // options is a path to list.
    return context->listDirectory(onDriver ? driver : nullptr, (uint32_t)sortKey, paged != 0,
                                  ignoreCase != 0, shortForm != 0, (uint32_t)typeMask, paths, title);
}

bool printCommand(ScriptContext* context, bool onDriver, bool paged, const char* arguments)
{
    Driver* driver = context->driver;
    unsigned capabilities = onDriver ? driver->getCapabilities() : IO_Wrapper::getCapabilities(".");
    int ignoreCase = (capabilities & kCapNoCase) ? 1 : 0;
    const ExploreOption table[] = { { "-c", &ignoreCase, 0, false }, { "-i", &ignoreCase, 1, false } };
    StringArray words;
    parseCommandWords(words, arguments, sizeof(table) / sizeof(table[0]), table);
    // Paging comes from the command (the more forms) and not from an option; the only options here
    // choose case matching.
    return context->showFiles(onDriver ? driver : nullptr, words, ignoreCase != 0, paged);
}

bool changeDirectoryCommand(ScriptContext* context, bool onDriver, const char* title,
                            const char* arguments)
{
    Driver* driver = context->driver;
    // With no argument the command prints the current directory. getCurrentDirectory returns an
    // owned text, or null when it fails.
    if (*arguments == '\0') {
        char* directory = onDriver ? driver->getCurrentDirectory() : IO_Wrapper::getCurrentDirectory();
        if (directory == nullptr) {
            context->showScriptError(messageText(msgExploreNoCurrentDirectory));
            return false;
        }
        bool ok = context->output(title, directory, false, true);
        free(directory);
        return ok;
    }
    // The whole argument text is one path, so a name with inner blanks needs no quoting. Only
    // trailing blanks were trimmed, by executeCommand.
    if (onDriver ? driver->changeDirectory(arguments) : IO_Wrapper::changeDirectory(arguments))
        return true;
    return showPathError(context, onDriver, msgExploreEnterDirectory, arguments);
}

bool makeDirectoryCommand(ScriptContext* context, bool onDriver, const char* arguments)
{
    if (*arguments == '\0') {
        context->showScriptError(messageText(msgExploreMakeDirectorySyntax));
        return false;
    }
    Driver* driver = context->driver;
    // As with cd, the whole argument text is taken as the one directory to make.
    if (onDriver ? driver->makeDirectory(arguments, nullptr)
                 : IO_Wrapper::makeDirectory(arguments, nullptr))
        return true;
    return showPathError(context, onDriver, msgExploreMakeDirectory, arguments);
}

bool mountCommand(ScriptContext* context, int command, const char* title, const char* arguments)
{
    int paged = 0;
    const ExploreOption table[] = { { "-p", &paged, 1, false } };
    StringArray words;
    // Only smount gets its one option. For mount and emount the option count is 0, so "-p" is a
    // word and fails the command with the argument message.
    parseCommandWords(words, arguments, command == kCmdSmount ? 1 : 0, table);
    if (words.getSize() != 0) {
        context->showScriptError(messageText(msgExploreMountArgument));
        return false;
    }
    if (command == kCmdMount) {
        // mount needs the partition chooser hook. Without it the command fails and shows no
        // message; a negative result from the chooser also fails.
        if (scriptHooks.choosePartitionToMount == nullptr)
            return false;
        return scriptHooks.choosePartitionToMount() >= 0;
    }
    if (command == kCmdEmount) {
        // The explored driver's mount number is turned into its mount path, which is what gets
        // printed.
        uint32_t number = IO_Wrapper::getMountValue(context->driver);
        if (number == IO_Wrapper::kNotMounted) {
            context->showScriptError(messageText(msgExploreNotMounted));
            return false;
        }
        char* path = IO_Wrapper::makeMountPath(number);
        bool ok = context->output(title, path, false, true);
        free(path);
        return ok;
    }
    // smount prints each root of the host side on a line of its own. With no roots the text
    // printed is empty.
    StringArray roots = IO_Wrapper::listRoots();
    char* text = duplicateString("");
    for (size_t i = 0; i < roots.getSize(); ++i) {
        appendString(&text, roots[i]);
        appendString(&text, "\n");
    }
    bool ok = context->output(title, text, paged != 0, true);
    free(text);
    return ok;
}
