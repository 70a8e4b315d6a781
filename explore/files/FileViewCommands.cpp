// FileViewCommands.cpp -- what the buttons of the file editor and of the
// hexadecimal window do: help, save, go to a line or byte, searches, close.
#include "explore/files/FileView.h"

#include <cstdlib>
#include <cstring>

#include "explore/files/FileMessages.h"
#include "explore/files/FileViewMessages.h"
#include "explore/files/FileViewState.h"
#include "foundation/Allocation.h"
#include "tui/editor/FenetreBinView.h"
#include "tui/editor/FenetreEdit.h"
#include "tui/editor/FullEditWithCursorSetting.h"

namespace {

// Asks for a line from 1 to the editor's line count, passing the last line entered when there is
// one. A cancel or a 0 leaves both the cursor and lastPosition as they were.
void gotoLine(FenetreEdit* window, FileViewState* state)
{
    UserInterface* ui = currentUserInterface;
    uint64_t lineCount = window->getEditor()->getLineCount();
    const uint64_t* lastLine = state->lastPosition != 0 ? &state->lastPosition : nullptr;
    ui->openNumberInput(messageText(msgViewLineTitle), messageText(msgViewLineText), 1, lineCount, lastLine,
                        nullptr, nullptr, nullptr);
    bool cancelled = false;
    uint64_t line = ui->getNumberInput(&cancelled);
    ui->closeNumberInput();
    if (cancelled || line == 0)
        return;
    // Lines are entered from 1 but the editor counts from 0: entering 12 moves to row 11, column
    // 0, and 12 itself is kept for the next dialog.
    window->getEditor()->gotoPosition(line - 1, 0);
    state->lastPosition = line;
}

// Closing a modified text asks first; Yes closes only once it is saved.
bool closeEditor(FenetreEdit* window, FileViewState* state)
{
    if (!window->getEditor()->isModified())
        return true;
    // A No answer closes at once, and the changes are dropped.
    if (!currentUserInterface->askQuestion(messageText(msgFilesConfirmation), messageText(msgViewModified),
                                           nullptr, true))
        return true;
    // A cancelled or failed save returns false, so the window stays open with its text.
    return saveFileAs(window, state);
}

// Offsets count from 0, so the largest allowed is size - 1: 4096 bytes allow 0 to 4095. Empty
// content gives 0 rather than wrapping round.
void gotoOffset(FenetreBinView* window, FileViewState* state)
{
    uint64_t size = window->getView()->getContentSize();
    const uint64_t* lastOffset = state->lastPosition != 0 ? &state->lastPosition : nullptr;
    uint64_t offset = 0;
    if (!askByteOffset(lastOffset, size != 0 ? size - 1 : 0, &offset))
        return;
    window->gotoPosition(offset);
    state->lastPosition = offset;
}

// The text searched becomes the bytes that F5 looks for next.
void searchTextBytes(FenetreBinView* window, FileViewState* state)
{
    if (!askSearchText(&state->searchText, &state->ignoreCase, &state->fromStart))
        return;
    // The terminating NUL is not copied, so the bytes searched are exactly the text's characters.
    size_t length = strlen(state->searchText);
    uint8_t* bytes = (uint8_t*)malloc(length);
    if (bytes == nullptr)
        return;
    memcpy(bytes, state->searchText, length);
    // The old bytes are freed only after the copy succeeded, so a failed allocation keeps the
    // previous search for the next F5.
    free(state->searchBytes);
    state->searchBytes = bytes;
    state->searchLength = length;
    bool cancelled = false;
    window->searchBytes(bytes, length, state->ignoreCase, state->fromStart, false, &cancelled);
}

}  // namespace

// Only the close command can return true. A save, a search or a cancelled dialog always leaves the
// window running.
bool handleEditCommand(int32_t* command, FenetreEdit* window, FileViewState* state)
{
    bool closing = false;
    bool cancelled = false;
    switch (*command) {
    case kEditCommandHelp:
        currentUserInterface->showHelp(messageText(helpFileEditor));
        break;
    case kEditCommandSaveAs:
        // The result is ignored: whether the save succeeded or not, the window stays open.
        saveFileAs(window, state);
        break;
    case kEditCommandLine:
        gotoLine(window, state);
        break;
    case kEditCommandSearch:
        // The stored text and options change only when the dialog is confirmed, so a cancel keeps
        // the last search for Next.
        if (askSearchText(&state->searchText, &state->ignoreCase, &state->fromStart))
            window->searchText(state->searchText, state->ignoreCase, state->fromStart, &cancelled);
        break;
    case kEditCommandNext:
        // Next searches on from the current place, never from the start. Before any search the
        // text is null and nothing happens.
        if (state->searchText != nullptr)
            window->searchText(state->searchText, state->ignoreCase, false, &cancelled);
        break;
    case kEditCommandClose:
        closing = closeEditor(window, state);
        break;
    default:
        break;
    }
    *command = 0;
    return closing;
}

bool handleBinViewCommand(int32_t* command, FenetreBinView* window, FileViewState* state)
{
    bool closing = false;
    bool cancelled = false;
    switch (*command) {
    case kBinCommandHelp:
        currentUserInterface->showHelp(messageText(helpFileViewer));
        break;
    case kBinCommandSave:
        // Writes the hexadecimal view's changes back without closing the window.
        window->getView()->writeBackWindow(BinView::kWriteSave);
        break;
    case kBinCommandPosition:
        gotoOffset(window, state);
        break;
    case kBinCommandSearch:
        searchTextBytes(window, state);
        break;
    case kBinCommandNext:
        if (state->searchBytes != nullptr)
            window->searchBytes(state->searchBytes, state->searchLength, state->ignoreCase, false, true,
                                &cancelled);
        break;
    case kBinCommandSearchBytes:
        // The bytes entered here replace those kept by a text search, so Next then looks for them.
        if (askSearchBytes(&state->searchBytes, &state->searchLength, &state->ignoreCase, &state->fromStart))
            window->searchBytes(state->searchBytes, state->searchLength, state->ignoreCase, state->fromStart,
                                false, &cancelled);
        break;
    case kBinCommandClose:
        // The view writes back first; the written flag set here is what viewOrEditFile returns.
        // The window closes whether or not anything was written.
        window->getView()->writeBackWindow(BinView::kWriteClosing);
        if (window->getView()->wasWritten())
            state->written = true;
        closing = true;
        break;
    default:
        break;
    }
    *command = 0;
    return closing;
}
