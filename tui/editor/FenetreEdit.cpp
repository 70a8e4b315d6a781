// FenetreEdit.cpp -- building the editor window and keeping its bottom line
// up to date.
#include "tui/editor/FenetreEdit.h"

#include <cstring>

#include "foundation/FormatString.h"
#include "tui/editor/EditorMessages.h"
#include "tui/editor/FullEditWithCursorSetting.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/toolkit/ColumnLayout.h"
#include "tui/toolkit/InFenetreGroupe.h"
#include "tui/toolkit/LineLayout.h"
#include "tui/widgets/Bouton.h"
#include "tui/widgets/Ligne.h"
#include "tui/widgets/Texte.h"

namespace {

// Builds the editor window as a column of a title line, the editor and a bottom line, and keeps
// that bottom line current. The bottom line holds the function-key buttons chosen by the mask,
// four one-letter indicators, and the cursor position text. The code running the window calls
// setPositionText, setIndicators and setModeIndicator. setSaved, setModified and setText change
// the editor's state and refresh the modified, undo and redo letters from the editor's stack
// counts. kAutomaticZone, {1, 1, 0, 0}, leaves a widget to the layout.
const ZoneEcran kAutomaticZone = { 1, 1, 0, 0 };
const size_t kNoHotLetter = (size_t)-1;
// The longest position text, "L18446744073709551615:C4294967295", is 33 characters, so 80 bytes
// always hold it.
const size_t kPositionBytes = 80;

// The buttons, one per bit of the mask, in bit order.
const struct {
    // Row n is mask bit n: Save as is bit 1 (0x02, kEditButtonSaveAs) and Close is bit 5, six rows
    // in all, which kEditAllButtons, 0x3F, covers.
    EditorMessage label;
    // Added to kKeyF0, so 10 gives F10.
    int functionKey;
    int32_t command;
} kButtons[] = {
    { msgEditButtonHelp, 1, kEditCommandHelp },
    { msgEditButtonSaveAs, 2, kEditCommandSaveAs },
    { msgEditButtonLine, 3, kEditCommandLine },
    { msgEditButtonSearch, 4, kEditCommandSearch },
    { msgEditButtonNext, 5, kEditCommandNext },
    { msgEditButtonClose, 10, kEditCommandClose },
};

// True only for the exact rectangle {1, 1, 0, 0}; any other zone places the window explicitly.
bool isAutomaticZone(const ZoneEcran& zone)
{
    return zone.x1 == 1 && zone.y1 == 1 && zone.x2 == 0 && zone.y2 == 0;
}

// A group of the bottom line: it grows across only and keeps to its line.
InFenetreGroupe* newLineGroup()
{
    InFenetreGroupe* group = new InFenetreGroupe(new LineLayout(), kAutomaticZone, nullptr);
    // With centring and right and bottom alignment cleared, the children pack from the left.
    group->clearFlags(kFlagCentreHorizontally | kFlagCentreVertically | kFlagAlignRight | kFlagAlignBottom);
    group->setGrowWeights(kWeightNormal, kWeightFixed);
    group->setMargins(0, 0, 0, 0);
    return group;
}

// A one-letter indicator: its own colours, drawn in colour 0 while off.
Texte* newIndicator(const char* text, uint8_t left, uint8_t right)
{
    CouleursEcran* scheme = new CouleursEcran();
    scheme->set(kColourStaticTextDisabled, 0);
    Texte* indicator = new Texte(text, kAutomaticZone, scheme);
    indicator->setMargins(0, left, 0, right);
    // Each indicator starts disabled, and setIndicator reads the enabled flag to learn what the
    // indicator currently shows.
    indicator->disable();
    return indicator;
}

void setIndicator(Texte* indicator, bool on, const char* letter)
{
    // The enabled flag stands for the state on show, so an unchanged state returns before the text
    // is touched; calling twice with on true sets "M" only once.
    if (on == ((indicator->getFlags() & kFlagEnabled) != 0))
        return;
    indicator->setText(on ? letter : "-");
    if (on)
        indicator->enable();
    else
        indicator->disable();
}

}  // namespace

FenetreEdit::FenetreEdit(const char* title, const char* text, const char* lineEnd, size_t capacityHint,
                         bool editable, uint32_t buttonMask, const ZoneEcran& givenZone)
    : Fenetre(nullptr, new InFenetreGroupe(new ColumnLayout(), kAutomaticZone, nullptr), kAutomaticZone,
              new CouleursEcran())
{
    // getContent is the column group passed to Fenetre above, so the cast holds.
    InFenetreGroupe* group = static_cast<InFenetreGroupe*>(getContent());
    group->setMargins(0, 0, 0, 0);

    // The title line's entry colours are copied from the window text and title backgrounds, so it
    // reads as part of the frame.
    CouleursEcran* titleColours = new CouleursEcran();
    titleColours->set(kColourEntryText, titleColours->get(kColourWindowText));
    titleColours->set(kColourEntryBackground, titleColours->get(kColourTitleBackground));
    titleColours->set(kColourEntryBackgroundDisabled, titleColours->get(kColourTitleDisabledBackground));
    titleLine = new Ligne(false, kAutomaticZone, titleColours);
    titleLine->setMargins(0, 0, 0, 0);
    titleLine->setText(title);

    editor = new FullEditWithCursorSetting(this, text, lineEnd, capacityHint, editable);

    InFenetreGroupe* buttons = newLineGroup();
    buttons->setMargins(1, 0, 1, 0);
    // A read-only text never gets Save as: its bit is cleared before the loop reads the mask.
    if (!editable)
        buttonMask &= ~kEditButtonSaveAs;
    for (size_t row = 0; row < sizeof(kButtons) / sizeof(kButtons[0]); ++row) {
        if ((buttonMask & (1u << row)) == 0)
            continue;
        const char* label = messageText(kButtons[row].label);
        Bouton* button = new Bouton(kButtons[row].command, label, true, kKeyF0 + kButtons[row].functionKey,
                                    kNoHotLetter, kAutomaticZone, nullptr);
        // Each button is pinned to its label's width and its preferred height, e.g. a four-letter
        // label gives a button exactly 4 wide.
        button->setPreferredWidth((uint32_t)strlen(label));
        button->setMinWidth(button->getPreferredWidth());
        button->setMaxWidth(button->getPreferredWidth());
        button->setMinHeight(button->getPreferredHeight());
        button->setMaxHeight(button->getPreferredHeight());
        button->setMargins(1, 0, 1, 0);
        buttons->addChild(button);
    }

    // The mode letter starts as "I" and the other three start as "-", their off text.
    modeIndicator = newIndicator("I", 1, 0);
    modifiedIndicator = newIndicator("-", 0, 0);
    undoIndicator = newIndicator("-", 0, 0);
    redoIndicator = newIndicator("-", 0, 1);
    char position[kPositionBytes];
    formatString(position, sizeof(position), "L%lu:C%u", formatWord(1), 1u);
    positionText = new Texte(position, kAutomaticZone, new CouleursEcran());
    positionText->setGrowWeights(kWeightNormal, kWeightFixed);
    // The position text asks for the whole screen width and grows across, so it takes what the
    // buttons and letters leave at the right.
    positionText->setMaxWidth(kSizeOfScreen);
    ZoneEcran screen = ::getScreenZone();
    positionText->setPreferredWidth((uint32_t)(screen.x2 - screen.x1 + 1));

    InFenetreGroupe* bottom = newLineGroup();
    // Left to right: the buttons, then the mode, modified, undo and redo letters, then the
    // position.
    bottom->addChild(buttons);
    bottom->addChild(modeIndicator);
    bottom->addChild(modifiedIndicator);
    bottom->addChild(undoIndicator);
    bottom->addChild(redoIndicator);
    bottom->addChild(positionText);

    group->addChild(titleLine);
    group->addChild(editor);
    group->addChild(bottom);
    // Inside the column the editor holds the focus, so keys reach it rather than a button.
    group->giveFocusToChild(editor, kFocusThisOnly);

    // An explicit zone gives position and size, e.g. {0, 1, 79, 24} places the window at column 0,
    // row 1, 80 wide and 24 high.
    if (!isAutomaticZone(givenZone)) {
        placeHorizontally(givenZone.x1, givenZone.x2 - givenZone.x1 + 1);
        placeVertically(givenZone.y1, givenZone.y2 - givenZone.y1 + 1);
    }
}

FenetreEdit::~FenetreEdit()
{
    if (isShown())
        hide();
}

// The title line is enabled with the focus and disabled without it; enable and disable below do
// the same.
void FenetreEdit::takeFocus(int entry)
{
    titleLine->enable();
    Fenetre::takeFocus(entry);
}

void FenetreEdit::enable()
{
    titleLine->enable();
    Fenetre::enable();
}

void FenetreEdit::loseFocus()
{
    titleLine->disable();
    Fenetre::loseFocus();
}

void FenetreEdit::disable()
{
    titleLine->disable();
    Fenetre::disable();
}

void FenetreEdit::setTitleText(const char* text)
{
    titleLine->setText(text);
}

void FenetreEdit::setPositionText(uint64_t line, uint32_t column)
{
    if (positionText == nullptr)
        return;
    char position[kPositionBytes];
    formatString(position, sizeof(position), "L%llu:C%u", (unsigned long long)(line + 1), column + 1);
    positionText->setText(position);
}

// Each of the three letters changes only when its state differs from the one on show.
void FenetreEdit::setIndicators(bool modified, bool undoPossible, bool redoPossible)
{
    setIndicator(modifiedIndicator, modified, "M");
    setIndicator(undoIndicator, undoPossible, "U");
    setIndicator(redoIndicator, redoPossible, "R");
}

void FenetreEdit::setModeIndicator(bool insert)
{
    modeIndicator->setText(insert ? "I" : "O");
}

// The undo and redo letters show whether the editor's stacks are non-empty; the modified state
// comes from the caller.
void FenetreEdit::updateIndicatorsFromEditor(bool modified)
{
    setIndicators(modified, editor->getUndoCount() != 0, editor->getRedoCount() != 0);
}

// The refresh may run before the editor's update, because setSaved leaves both stacks alone, so
// the undo and redo letters come out the same.
void FenetreEdit::setSaved()
{
    updateIndicatorsFromEditor(false);
    editor->setSaved();
}

void FenetreEdit::setModified()
{
    updateIndicatorsFromEditor(true);
    editor->setModified();
}

// The refresh follows setText so that it reads the editor's counts and modified state for the new
// text.
void FenetreEdit::setText(const char* text, size_t capacityHint)
{
    editor->setText(text, capacityHint);
    updateIndicatorsFromEditor(editor->isModified());
}

// The position text shows the searching message during the search, then is rewritten with the
// cursor's position whether the text was found or not.
bool FenetreEdit::searchText(const char* text, bool ignoreCase, bool fromStart, bool* cancelled)
{
    positionText->setText(messageText(msgEditSearching));
    bool found = editor->findText(text, ignoreCase, fromStart, cancelled);
    setPositionText(editor->getCursorLine(), editor->getCursorColumn());
    return found;
}
