// FenetreBinView.cpp -- building the hexadecimal view window and its
// button row.
#include "tui/editor/FenetreBinView.h"

#include <cstring>

#include "tui/editor/HexViewMessages.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/toolkit/ColumnLayout.h"
#include "tui/toolkit/InFenetreGroupe.h"
#include "tui/toolkit/LineLayout.h"
#include "tui/widgets/Bouton.h"
#include "tui/widgets/Ligne.h"
#include "tui/widgets/Texte.h"

namespace {

// Builds the hexadecimal viewer's window as a column: an optional title line, the file's view, and
// a bottom row of function-key buttons followed by a status text. Both constructors make the view
// or take a ready one, then call buildCommonPart, which lays out the row and the column and gives
// the view the focus. Only the first constructor makes a title line, so every later use of
// titleLine checks it for null. The focus and enable overrides keep the title line's state in step
// with the window's, and gotoPosition and searchBytes act on the view, then hand the focus back to
// it.
const ZoneEcran kNotPlaced = { 1, 1, 0, 0 };

// True only for the exact rectangle {1, 1, 0, 0}; any other zone, even {1, 1, 1, 0}, counts as an
// explicit placement.
bool isAutomaticZone(const ZoneEcran& zone)
{
    return zone.x1 == 1 && zone.y1 == 1 && zone.x2 == 0 && zone.y2 == 0;
}

// One row per bit of the button mask.
struct T_BinButton
{
    HexViewMessage label;
    // Added to kKeyF0 to give the key, so 10 gives F10.
    int functionKey;
    int32_t command;
};

// Row i is mask bit i: Save is bit 1 (0x02, kBinButtonSave) and Close is bit 6, seven rows in all,
// which kBinButtonsAll, 0x7F, covers.
const T_BinButton kButtons[] = {
    { msgHexButtonHelp, 1, kBinCommandHelp },
    { msgHexButtonSave, 2, kBinCommandSave },
    { msgHexButtonPosition, 3, kBinCommandPosition },
    { msgHexButtonSearch, 4, kBinCommandSearch },
    { msgHexButtonNext, 5, kBinCommandNext },
    { msgHexButtonSearchBytes, 6, kBinCommandSearchBytes },
    { msgHexButtonClose, 10, kBinCommandClose },
};

// The title line reads as part of the window's frame.
CouleursEcran* titleColours()
{
    // A fresh scheme on each call; the line's entry colours are copied from the same scheme's
    // window text and title backgrounds, so the line is drawn like the frame rather than like an
    // input field.
    CouleursEcran* scheme = new CouleursEcran();
    scheme->set(kColourEntryText, scheme->get(kColourWindowText));
    scheme->set(kColourEntryBackground, scheme->get(kColourTitleBackground));
    scheme->set(kColourEntryBackgroundDisabled, scheme->get(kColourTitleDisabledBackground));
    return scheme;
}

}  // namespace

// Makes a new view over the file; the frame gets no title, because the title text goes into the
// title line.
FenetreBinView::FenetreBinView(const char* title, IO_File* file, uint64_t size, const uint8_t* data,
                               bool editable, uint32_t buttonMask, const ZoneEcran& zone)
    : Fenetre(nullptr, new InFenetreGroupe(new ColumnLayout(), kNotPlaced, nullptr), kNotPlaced,
              new CouleursEcran()),
      titleLine(nullptr), view(nullptr), status(nullptr)
{
    titleLine = new Ligne(false, kNotPlaced, titleColours());
    titleLine->setText(title);
    view = new FileBinView(file, size, data, editable, kNotPlaced, nullptr);
    buildCommonPart(buttonMask, zone);
}

// Uses the ready view as it is and hands the title to the frame; no title line is made, so
// titleLine stays null.
FenetreBinView::FenetreBinView(const char* title, FileBinView* readyView, uint32_t buttonMask,
                               const ZoneEcran& zone)
    : Fenetre(title, new InFenetreGroupe(new ColumnLayout(), kNotPlaced, nullptr), kNotPlaced,
              new CouleursEcran()),
      titleLine(nullptr), view(readyView), status(nullptr)
{
    buildCommonPart(buttonMask, zone);
}

FenetreBinView::~FenetreBinView()
{
}

void FenetreBinView::buildCommonPart(uint32_t buttonMask, const ZoneEcran& zone)
{
    InFenetreGroupe* row = new InFenetreGroupe(new LineLayout(), kNotPlaced, nullptr);
    // With centring and right and bottom alignment cleared, the buttons pack from the row's left
    // edge.
    row->clearFlags(kFlagCentreHorizontally | kFlagCentreVertically | kFlagAlignRight | kFlagAlignBottom);
    // The row grows across but keeps its height.
    row->setGrowWeights(kWeightNormal, kWeightFixed);
    row->setMargins(1, 0, 1, 0);
    // A read-only view never shows Save, whatever the mask: clearing bit 1 here makes the loop
    // skip that row.
    if (!view->isEditable())
        buttonMask &= ~kBinButtonSave;
    for (size_t i = 0; i < sizeof(kButtons) / sizeof(kButtons[0]); ++i) {
        // Bits past the seventh are ignored, since the loop stops at the table's end.
        if ((buttonMask & (1u << i)) == 0)
            continue;
        const char* label = messageText(kButtons[i].label);
        Bouton* button = new Bouton(kButtons[i].command, label, true, kKeyF0 + kButtons[i].functionKey,
                                    (size_t)-1, kNotPlaced, nullptr);
        // Each button is pinned to its label's width and its preferred height, e.g. a six-letter
        // label gives a button exactly 6 wide, so the buttons never stretch.
        uint32_t width = (uint32_t)strlen(label);
        uint32_t height = button->getPreferredHeight();
        button->setGrowWeights(kWeightFixed, kWeightFixed);
        button->setMinWidth(width);
        button->setMinHeight(height);
        button->setMaxWidth(width);
        button->setMaxHeight(height);
        button->setPreferredWidth(width);
        button->setMargins(1, 0, 1, 0);
        row->addChild(button);
    }
    status = new Texte("", kNotPlaced, nullptr);
    status->setGrowWeights(kWeightNormal, kWeightFixed);
    ZoneEcran screen = ::getScreenZone();
    // The status text asks for the full screen width and grows across, so it takes what the
    // buttons leave of the row.
    status->setPreferredWidth((uint32_t)(screen.x2 - screen.x1 + 1));
    row->addChild(status);

    // The view runs to the window's edges, as the editor's text does.
    Container* column = contentContainer();
    column->setMargins(0, 0, 0, 0);
    // Only the first constructor makes a title line; when there is one it goes above the view.
    if (titleLine != nullptr) {
        titleLine->setMargins(0, 0, 0, 0);
        column->addChild(titleLine);
    }
    view->setMargins(0, 0, 0, 0);
    column->addChild(view);
    column->addChild(row);
    // Inside the column the view holds the focus, so keys reach it rather than a button when the
    // window is focused.
    column->giveFocusToChild(view, kFocusThisOnly);
    // An explicit zone gives both position and size, e.g. {0, 2, 79, 23} places the window at
    // column 0, row 2, 80 wide and 22 high.
    if (!isAutomaticZone(zone)) {
        placeHorizontally(zone.x1, zone.x2 - zone.x1 + 1);
        placeVertically(zone.y1, zone.y2 - zone.y1 + 1);
    }
}

// The title line is enabled while the window has the focus and disabled without it, which switches
// between the title and disabled title backgrounds; enable and disable below do the same.
void FenetreBinView::takeFocus(int entry)
{
    if (titleLine != nullptr)
        titleLine->enable();
    Fenetre::takeFocus(entry);
}

void FenetreBinView::loseFocus()
{
    if (titleLine != nullptr)
        titleLine->disable();
    Fenetre::loseFocus();
}

void FenetreBinView::enable()
{
    if (titleLine != nullptr)
        titleLine->enable();
    Fenetre::enable();
}

void FenetreBinView::disable()
{
    if (titleLine != nullptr)
        titleLine->disable();
    Fenetre::disable();
}

// When the window has the focus, it is given back to the view, so the view and not a button holds
// it afterward.
void FenetreBinView::gotoPosition(uint64_t offset)
{
    view->gotoOffset(offset);
    if (hasFocus())
        contentContainer()->giveFocusToChild(view, kFocusThisOnly);
}

bool FenetreBinView::searchBytes(const uint8_t* bytes, size_t length, bool ignoreCase, bool fromStart,
                                 bool next, bool* cancelled)
{
    // The message shows while the view's search runs and is cleared afterward, whether the search
    // found, missed or was cancelled.
    status->setText(messageText(msgHexSearching));
    bool found = view->searchBytes(bytes, length, ignoreCase, fromStart, next, cancelled);
    status->setText("");
    if (hasFocus())
        contentContainer()->giveFocusToChild(view, kFocusThisOnly);
    return found;
}
