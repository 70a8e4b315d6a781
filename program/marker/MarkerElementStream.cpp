// MarkerElementStream.cpp -- the save stream of the element a marker file
// names, written into the options as if the user had chosen it.
#include "program/marker/MarkerSearch.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Allocation.h"
#include "foundation/RunStops.h"
#include "imaging/io/IO_Driver.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/Flux_Bloc.h"
#include "imaging/supports/Support_Bloc.h"
#include "program/base/ProgramMessages.h"
#include "program/options/OptionsFull.h"

namespace {

// Where Windows keeps its swap files, in the order they are tried.
const char* const kWindowsDirectories[] = { "WINDOWS", "WINNT", "WINXP", "VISTA", "SEVEN",
                                            "WIN98" };

// True when the options name any plain support target: disk, floppy, main or extended partition,
// device or raw file. applyMarkedElementStream refuses these, since the marker already names the
// element.
bool supportSettingsGiven(OptionsFull* options)
{
    const OptionsFull::T_SupportTarget& t = options->getSettings().targets[kTargetPlain];
    return t.diskGiven || t.floppyGiven || t.mainPartGiven || t.extPartGiven || t.deviceGiven
           || t.rawFileGiven;
}

// "swap_dir=", else the first Windows directory of the element, else "WIN".
char* swapDirectory(OptionsFull* options, IO_Driver* driver)
{
    // Returns an owned string in every case: the option's value, a copy of the first directory
    // found, or a copy of "WIN".
    char* directory = options->getSwapDir();
    if (directory != nullptr)
        return directory;
    for (const char* name : kWindowsDirectories) {
        // path is "/" plus the name, cut to fit 16 bytes with its terminator. strncat adds at most
        // 14 characters. Example: "WINNT" gives "/WINNT".
        char path[16] = "/";
        strncat(path, name, sizeof(path) - 2);
        if (driver->checkAccess(path, kAccessExists))
            return duplicateString(name);
    }
    return duplicateString("WIN");
}

// The filesystem stream (types 1-5) when there is one, else the whole
// support (type 0); the others are deleted.
Flux_Bloc* pickStream(Support_Bloc::T_FluxList& streams)
{
    Flux_Bloc* chosen = nullptr;
    for (size_t i = 0; i < streams.getSize(); ++i) {
        int type = streams[i]->getFilesystemType();
        // A filesystem stream replaces a chosen whole-support stream but not an earlier filesystem
        // stream, so the first of types 1-5 wins. A type 0 stream is taken only while nothing is
        // chosen. Example: types 0, 3, 2 choose the type-3 stream.
        if (type >= 1 && type <= 5 && (chosen == nullptr || chosen->getFilesystemType() == 0))
            chosen = streams[i];
        else if (type == 0 && chosen == nullptr)
            chosen = streams[i];
    }
    for (size_t i = 0; i < streams.getSize(); ++i)
        if (streams[i] != chosen)
            delete streams[i];
    // The list is emptied so it no longer points to deleted streams. The chosen stream, null when
    // none qualified, is left for the caller to delete.
    streams.removeAll();
    return chosen;
}

}  // namespace

// Builds the element's save streams and keeps one. It sets that stream's swap and save-onto-itself
// flags, writes it into the options through applyOptions, then deletes it. Without full options or
// a support it does nothing.
void applyMarkedElementStream(IO_Driver* elementDriver, bool driveMarkerOnElement)
{
    OptionsFull* options = optionsAs<OptionsFull>();
    Support_Bloc* support = elementDriver->getSupport();
    if (options == nullptr || support == nullptr)
        return;
    bool byOptions = false;
    Support_Bloc::T_FluxList streams = support->buildSaveStreams(&byOptions);
    int type = 0;
    // With a filesystem given in the options, the first stream of exactly that type is kept, and
    // the options decide about swap and saving onto itself. Otherwise pickStream chooses, and the
    // stream's own abilities decide.
    bool filesystemGiven = options->getFilesystem(&type);
    Flux_Bloc* stream = nullptr;
    if (filesystemGiven) {
        for (size_t i = 0; i < streams.getSize(); ++i) {
            if (stream == nullptr && streams[i]->getFilesystemType() == type)
                stream = streams[i];
            else
                delete streams[i];
        }
        streams.removeAll();
    } else {
        stream = pickStream(streams);
    }
    if (stream == nullptr)
        stopWithMessage(messageText(msgChoiceNoneFromOptions), 0);

    bool withoutSwap = filesystemGiven ? options->getWithoutSwap() : stream->canLeaveOutSwap();
    // Without a filesystem in the options, saving onto itself is chosen only when the drive marker
    // lies on this element and the stream allows it.
    bool onItself = filesystemGiven ? options->getOnItself()
                                    : driveMarkerOnElement && stream->canSaveOnItself();
    uint8_t flags = stream->getFlags();
    // The flags are read, extended and written back, so flags the stream already had are kept.
    if (withoutSwap) {
        char* directory = swapDirectory(options, elementDriver);
        stream->setSwapDirectory(directory);
        free(directory);
        flags |= Flux_Bloc::kFlagWithoutSwap;
    }
    if (onItself)
        flags |= Flux_Bloc::kFlagOnItself;
    stream->setFlags(flags);

    // The support options are checked after the stream is built and flagged. The stream is deleted
    // before the run stops.
    if (supportSettingsGiven(options)) {
        delete stream;
        stopWithMessage(messageText(msgMarkerSupportOptions), 0);
    }
    stream->applyOptions();
    delete stream;
}
