// FenetreEdit.h -- the full-screen editor window: a title line, the editor,
// and a bottom line of function-key buttons and status indicators (insert
// mode, modified, undo, redo, cursor position). Its buttons turn F1-F5 and
// F10 into commands that the code running the window acts on.
#ifndef TARVELKIT_TUI_EDITOR_FENETRE_EDIT_H
#define TARVELKIT_TUI_EDITOR_FENETRE_EDIT_H

#include <cstddef>
#include <cstdint>

#include "tui/toolkit/Fenetre.h"

class FullEditWithCursorSetting;
class Ligne;
class Texte;

// The commands of the buttons, and the button mask bit of each.
enum T_EditCommand
{
    kEditCommandHelp = 10,
    kEditCommandSaveAs = 11,
    kEditCommandLine = 12,
    kEditCommandSearch = 13,
    kEditCommandNext = 14,
    kEditCommandClose = 15
};
const uint32_t kEditButtonSaveAs = 0x02;
const uint32_t kEditAllButtons = 0x3F;

class FenetreEdit : public Fenetre
{
public:
    // The text and the line end are copied; the hint is a number of lines
    // to make room for. Bit n of buttonMask shows the button of command
    // 10 + n (F10 for bit 5); a read-only text has no save-as button. A
    // rectangle other than {1, 1, 0, 0} places the window in it.
    FenetreEdit(const char* title, const char* text, const char* lineEnd, size_t capacityHint, bool editable,
                uint32_t buttonMask, const ZoneEcran& zone);
    ~FenetreEdit() override;

    void takeFocus(int entry) override;
    void loseFocus() override;
    void enable() override;
    void disable() override;

    void setTitleText(const char* text);
    void setPositionText(uint64_t line, uint32_t column);
    // Each indicator whose state changes shows its letter (enabled) or "-".
    void setIndicators(bool modified, bool undoPossible, bool redoPossible);
    void setModeIndicator(bool insert);
    // After a successful save.
    void setSaved();
    void setModified();
    void setText(const char* text, size_t capacityHint);
    // The editor's search with "Searching ..." in place of the position
    // while it runs.
    bool searchText(const char* text, bool ignoreCase, bool fromStart, bool* cancelled);

    FullEditWithCursorSetting* getEditor() const { return editor; }
    Texte* getModeIndicator() const { return modeIndicator; }
    Texte* getModifiedIndicator() const { return modifiedIndicator; }
    Texte* getUndoIndicator() const { return undoIndicator; }
    Texte* getRedoIndicator() const { return redoIndicator; }
    Texte* getPositionText() const { return positionText; }

private:
    void updateIndicatorsFromEditor(bool modified);

    Ligne* titleLine;
    FullEditWithCursorSetting* editor;
    Texte* modeIndicator;
    Texte* modifiedIndicator;
    Texte* undoIndicator;
    Texte* redoIndicator;
    Texte* positionText;
};

#endif
