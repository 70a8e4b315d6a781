// FenetreBinView.h -- the window of the hexadecimal viewer: a title line,
// the file's hexadecimal view, and a bottom row of function-key buttons
// with a status text. The file viewer acts on the buttons' commands.
#ifndef TARVELKIT_TUI_EDITOR_FENETRE_BIN_VIEW_H
#define TARVELKIT_TUI_EDITOR_FENETRE_BIN_VIEW_H

#include <cstddef>
#include <cstdint>

#include "tui/editor/FileBinView.h"
#include "tui/toolkit/Fenetre.h"

class Ligne;
class Texte;

// Commands of the buttons; the button mask has one bit per row, in this
// order.
enum T_BinViewCommand
{
    kBinCommandHelp = 10,
    kBinCommandSave = 11,
    kBinCommandPosition = 12,
    kBinCommandSearch = 13,
    kBinCommandNext = 14,
    kBinCommandSearchBytes = 15,
    kBinCommandClose = 16
};

const uint32_t kBinButtonSave = 0x02;
const uint32_t kBinButtonsAll = 0x7F;

class FenetreBinView : public Fenetre
{
public:
    // Data, when given, is the whole content of size bytes; the file stays
    // the caller's to close after the window is gone.
    FenetreBinView(const char* title, IO_File* file, uint64_t size, const uint8_t* data, bool editable,
                   uint32_t buttonMask, const ZoneEcran& zone);
    // Over a ready view, which the window then owns; the title is the
    // window's own.
    FenetreBinView(const char* title, FileBinView* view, uint32_t buttonMask, const ZoneEcran& zone);
    ~FenetreBinView() override;

    void takeFocus(int entry) override;
    void loseFocus() override;
    void enable() override;
    void disable() override;

    void gotoPosition(uint64_t offset);
    // The view's search with "Searching ..." shown while it runs.
    bool searchBytes(const uint8_t* bytes, size_t length, bool ignoreCase, bool fromStart, bool next,
                     bool* cancelled);

    FileBinView* getView() const { return view; }
    Texte* getStatus() const { return status; }

private:
    void buildCommonPart(uint32_t buttonMask, const ZoneEcran& zone);

    Ligne* titleLine;
    FileBinView* view;
    Texte* status;
};

#endif
