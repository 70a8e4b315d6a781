// FullEditWithCursorSetting.h -- the full editor of the editor window: it
// tells its window the cursor position, the insert mode, and what a change
// is about to make of the modified, undo and redo indicators.
#ifndef TARVELKIT_TUI_EDITOR_FULL_EDIT_WITH_CURSOR_SETTING_H
#define TARVELKIT_TUI_EDITOR_FULL_EDIT_WITH_CURSOR_SETTING_H

#include <cstddef>
#include <cstdint>

#include "tui/editor/FullEdit.h"

class FenetreEdit;

class FullEditWithCursorSetting : public FullEdit
{
public:
    // owner is not owned and outlives the editor; tabs are accepted.
    FullEditWithCursorSetting(FenetreEdit* owner, const char* text, const char* lineEnd, size_t capacityHint,
                              bool editable);
    ~FullEditWithCursorSetting() override;

    void handleEvent(Evenement* event) override;
    void setCursorPosition(uint64_t line, uint32_t column, int mouseColumn) override;
    void removeText(uint32_t startLine, uint32_t startColumn, uint32_t endLine, uint32_t endColumn) override;
    void insertText(const char* text, uint32_t line, uint32_t column) override;

private:
    // Sets the owner's indicators to the state the coming change leaves.
    void predictIndicators();

    // Start apart from any real position, so that the first placement is
    // always reported.
    uint64_t lastLine;
    FenetreEdit* owner;
    uint32_t lastColumn;
};

#endif
