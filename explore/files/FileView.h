// FileView.h -- viewing and editing a file of an explored filesystem: a
// text that fits in memory goes to the editor window, anything else to the
// hexadecimal window; the commands of both windows, saving under another
// name, and the search and position dialogs.
#ifndef TARVELKIT_EXPLORE_FILES_FILE_VIEW_H
#define TARVELKIT_EXPLORE_FILES_FILE_VIEW_H

#include <cstddef>
#include <cstdint>

#include "foundation/UserInterface.h"

class Driver;
class FenetreBinView;
class FenetreEdit;
class FileViewState;
class IO_File;

// The button masks of the whole file view: every button of each window.
const uint32_t kFileViewHexButtons = 127;
const uint32_t kFileViewEditButtons = 63;

// Shows the file name of directory on driver until the user closes it.
// mountNumber is the driver's number in the mount table, or
// IO_Wrapper::kNotMounted. Returns true when the explored support was
// written, so that the caller lists it again.
bool viewOrEditFile(Driver* driver, uint32_t mountNumber, const char* directory, const char* name,
                    bool editable, const ZoneEcran& zone);

// Opens the file and builds one of the two windows into *hexWindow or
// *editWindow (both null after a failure, which was shown). The state takes
// the driver, the path and stream, and the file while the hexadecimal
// window reads it.
void openFileWindow(Driver* driver, uint32_t mountNumber, const char* directory, const char* name,
                    bool editable, const ZoneEcran& zone, uint32_t hexButtonMask, FenetreBinView** hexWindow,
                    uint32_t editButtonMask, FenetreEdit** editWindow, FileViewState* state);

// Lets the user choose the stream of a file with several and reads it whole
// when it may be held in memory. *stream receives the owned name of the
// chosen stream (null: the default one), *size its size; *text the owned
// content (C allocator), null when it was not loaded; *lineEnd the line end
// the text uses most (a constant text); *lineCount its lines; *notText tells
// binary or unloaded content. False after a refusal or a failure (shown),
// with nothing left to free.
bool loadFileText(const char* name, IO_File* file, char** stream, uint64_t* size, char** text,
                  const char** lineEnd, uint64_t* lineCount, bool* notText);

// Asks which stream to use when the file has two or more and selects it;
// *stream receives the owned name, null for the default one. False when
// the user cancelled or the stream could not be selected (shown).
bool chooseFileStream(const char* name, IO_File* file, char** stream);

// Writes the editor's text to a file the user chooses. True once written
// and closed; the window and the state then name the new file.
bool saveFileAs(FenetreEdit* window, FileViewState* state);

// Carry out the command that ended the window's run, then reset it to 0.
// True when the window must close.
bool handleEditCommand(int32_t* command, FenetreEdit* window, FileViewState* state);
bool handleBinViewCommand(int32_t* command, FenetreBinView* window, FileViewState* state);

// The search and position dialogs; each gives true when confirmed. *text
// and *bytes are owned (C allocator) and replaced on confirmation.
bool askSearchText(char** text, bool* ignoreCase, bool* fromStart);
bool askSearchBytes(uint8_t** bytes, size_t* length, bool* ignoreCase, bool* fromStart);
// defaultOffset may be null.
bool askByteOffset(const uint64_t* defaultOffset, uint64_t maximum, uint64_t* offset);

#endif
