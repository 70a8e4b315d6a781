// FileViewOpen.cpp -- opening a file of an explored filesystem in the
// editor or the hexadecimal window, and the file view that runs it.
#include "explore/files/FileView.h"

#include <cstdlib>
#include <cstring>

#include "explore/files/FileMessages.h"
#include "explore/files/FileViewErrors.h"
#include "explore/files/FileViewMessages.h"
#include "explore/files/FileViewState.h"
#include "explore/files/FileViewWindows.h"
#include "filesystems/driver/Driver.h"
#include "filesystems/driver/Fichier_Driver.h"
#include "foundation/FormatAllocated.h"
#include "foundation/JoinPath.h"
#include "foundation/UserMessages.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_File.h"
#include "imaging/io/IO_Wrapper.h"
#include "imaging/io/IoCodes.h"
#include "imaging/supports/Support_Bloc.h"
#include "tui/editor/BinView.h"
#include "tui/editor/FenetreBinView.h"
#include "tui/editor/FenetreEdit.h"

namespace {

// The driver may change its files: not read-only, on a support that may be
// written (a driver on no support has nothing that forbids it).
bool driverWritable(Driver* driver)
{
    return !driver->readOnly && (driver->support == nullptr || driver->support->isWritable());
}

// Only regular files and links hold what the editor shows; any other entry
// shows its raw content.
bool isPlainFile(IO_DirEntry::T_FileType type)
{
    return type == IO_DirEntry::kFileRegular || type == IO_DirEntry::kFileSymLink;
}

// The path the user sees: the mount path first when the driver is mounted.
char* makeViewPath(uint32_t mountNumber, const char* directory, const char* name, bool* hasMount)
{
    // The mount path is put directly in front of the joined path with no separator added. Both
    // pieces are freed, and only the combined text is returned.
    char* path = joinPath(directory, name, false);
    *hasMount = mountNumber != IO_Wrapper::kNotMounted;
    if (!*hasMount)
        return path;
    char* mountPath = IO_Wrapper::makeMountPath(mountNumber);
    char* full = formatAllocated("%s%s", mountPath, path);
    free(mountPath);
    free(path);
    return full;
}

// Everything the opening holds until it hands the file on.
struct T_Opening
{
    // Each field stays null until it is obtained, and it is set back to null once handed to the
    // state, so releaseOpening frees only what is still held here.
    IO_Dir* directory;
    IO_DirEntry* entry;
    IO_File* file;
    char* stream;
    char* text;
};

// Any field may be null. The file and the directory are closed only when open; free and delete do
// nothing on null.
void releaseOpening(Driver* driver, T_Opening* opening)
{
    if (opening->file != nullptr)
        driver->closeFile(&opening->file);
    free(opening->stream);
    free(opening->text);
    delete opening->entry;
    if (opening->directory != nullptr)
        driver->closeDirectory(&opening->directory);
}

}  // namespace

void openFileWindow(Driver* driver, uint32_t mountNumber, const char* directory, const char* name,
                    bool editable, const ZoneEcran& zone, uint32_t hexButtonMask, FenetreBinView** hexWindow,
                    uint32_t editButtonMask, FenetreEdit** editWindow, FileViewState* state)
{
    *hexWindow = nullptr;
    *editWindow = nullptr;
    // The state is reset before anything can fail: any earlier file is closed and the path, stream
    // and position are cleared. A failed opening therefore leaves written false.
    state->closeFile();
    state->driver = driver;
    state->written = false;
    state->setPath(nullptr, false);
    state->setStream(nullptr);
    state->lastPosition = 0;

    T_Opening opening = { nullptr, nullptr, nullptr, nullptr, nullptr };
    opening.directory = driver->openDirectory(directory);
    if (opening.directory == nullptr) {
        showDriverError(driver, messageText(msgFilesEnterDirectory), directory);
        return;
    }
    opening.entry = opening.directory->findEntry(name);
    if (opening.entry == nullptr) {
        showDriverError(driver, messageText(msgFilesOpen), name);
        releaseOpening(driver, &opening);
        return;
    }
    // The file is opened for rewriting only when the caller allows editing and the driver may
    // write; otherwise it is opened read-only.
    bool writable = editable && driverWritable(driver);
    const IO_DirEntry* entry = opening.entry;
    opening.file = driver->openFileById(entry->identifier, entry->size, writable ? kOpenRewrite : kOpenRead,
                                        entry->getIdentifier(), entry->type);
    if (opening.file == nullptr) {
        showDriverError(driver, messageText(msgFilesOpen), name);
        releaseOpening(driver, &opening);
        return;
    }
    state->entryType = entry->type;

    uint64_t size = 0;
    const char* lineEnd = nullptr;
    uint64_t lineCount = 0;
    bool notText = false;
    // On false, loadFileText has already shown the error and freed the stream it chose.
    if (!loadFileText(name, opening.file, &opening.stream, &size, &opening.text, &lineEnd, &lineCount,
                      &notText)) {
        releaseOpening(driver, &opening);
        return;
    }
    // Entries other than regular files and links always go to the read-only hexadecimal window,
    // even when their content loaded as text.
    if (!isPlainFile(entry->type)) {
        notText = true;
        editable = false;
    }
    bool hasMount = false;
    char* path = makeViewPath(mountNumber, directory, name, &hasMount);
    state->setPath(path, hasMount);
    // The state now owns the stream name; nulling it here keeps releaseOpening from freeing it a
    // second time.
    state->setStream(opening.stream);
    opening.stream = nullptr;
    state->size = size;
    // With path "/a/b.txt" and stream "x" the title is "/a/b.txt{x}".
    char* title = state->makeTitle();

    if (notText) {
        // Content too large for the hexadecimal view only shows an error, and no window is built.
        if (size > BinView::kLargestContent) {
            showError(messageText(msgViewTooBig));
        } else {
            *hexWindow = new FenetreBinView(title, opening.file, size, (const uint8_t*)opening.text,
                                            editable && writable, hexButtonMask, zone);
            // The hexadecimal window keeps reading the file, so the state takes it and
            // viewOrEditFile closes it after the run.
            state->file = opening.file;
            opening.file = nullptr;
        }
    } else if (driver->closeFile(&opening.file)) {
        *editWindow = new FenetreEdit(title, opening.text, lineEnd, (size_t)lineCount, editable, editButtonMask,
                                      zone);
    } else {
        // For text, the file is closed before the editor window is built. If that close fails, an
        // error is shown and no window opens.
        showDriverError(driver, messageText(msgFilesCloseFile), name);
    }
    free(title);
    // This frees the loaded text, the entry and the directory, and closes any file that was not
    // handed to the state.
    releaseOpening(driver, &opening);
}

bool viewOrEditFile(Driver* driver, uint32_t mountNumber, const char* directory, const char* name,
                    bool editable, const ZoneEcran& zone)
{
    FileViewState state;
    FenetreBinView* hexWindow = nullptr;
    FenetreEdit* editWindow = nullptr;
    openFileWindow(driver, mountNumber, directory, name, editable, zone, kFileViewHexButtons, &hexWindow,
                   kFileViewEditButtons, &editWindow, &state);
    Fenetre* window = hexWindow != nullptr ? static_cast<Fenetre*>(hexWindow) : editWindow;
    // When the opening failed, written is still false from the reset.
    if (window == nullptr)
        return state.written;

    showViewWindow(window);
    bool closing = false;
    while (!closing) {
        int32_t command = window->runModal();
        // Only one of the two windows exists, so each command goes to that window's handler until
        // it asks to close.
        closing = hexWindow != nullptr ? handleBinViewCommand(&command, hexWindow, &state)
                                       : handleEditCommand(&command, editWindow, &state);
    }
    removeViewWindow(window);

    if (state.file != nullptr) {
        // The driver is read before closing, because its error text is what the failure shows.
        IO_Driver* fileDriver = state.file->driver;
        if (!state.closeFile()) {
            ZoneEcran area = currentUserInterface->getScreenArea();
            // A screen from column 0 to 79 gives a width of 80, so 79 is passed; a width of 1 or
            // less passes 0.
            unsigned width = (unsigned)(area.x2 - area.x1 + 1);
            char* text = fileDriver->formatErrorMessage(messageText(msgFilesCloseFile), state.path, false,
                                                        width > 1 ? width - 1 : 0);
            showError(text);
            free(text);
        }
    }
    return state.written;
}
