// Dialogs: the button row chosen by the mask and its order, the default
// button focused when the dialog takes the focus, the hot keys of each
// language, the size fixed to the preferred one and centred, and the entry
// line dialog.
#include "tui/widgets/Dialogue.h"

#include <string>
#include <vector>

#include "foundation/Language.h"
#include "support/ToolkitScreen.h"
#include "tui/widgets/Bouton.h"
#include "tui/widgets/FenetreLigne.h"
#include "tui/widgets/Ligne.h"
#include "tui/widgets/LigneNum.h"
#include "tui/widgets/Texte.h"

namespace {

class DialogueTest : public ToolkitScreenTest
{
protected:
    // setLanguage changes a setting shared by every test, so English is restored before the base
    // teardown; otherwise a test that switched to French would change the labels seen by the tests
    // after it.
    void TearDown() override
    {
        setLanguage(kLanguageEnglish);
        ToolkitScreenTest::TearDown();
    }
    // The button row: the column's last child.
    static Container* buttonRow(Dialogue& dialog)
    {
        // Only meaningful when the dialog has a button row; with no mask and no own buttons, the
        // last child is the content itself.
        return static_cast<Container*>(dialog.getChild(dialog.getChildCount() - 1));
    }
    // Reads each button's label in row order, so a whole row can be compared as one vector.
    static std::vector<std::string> rowLabels(Dialogue& dialog)
    {
        std::vector<std::string> labels;
        Container* row = buttonRow(dialog);
        for (size_t i = 0; i < row->getChildCount(); ++i)
            labels.push_back(static_cast<Bouton*>(row->getChild(i))->getLabel());
        return labels;
    }
    // Builds a heap button with the given command and label; the dialog that receives it is
    // expected to own it, so a test deletes only the buttons it does not pass.
    static Bouton* ownButton(int32_t command, const char* label)
    {
        return new Bouton(command, label, false, 0, 0, emptyZone(), nullptr);
    }
};

TEST_F(DialogueTest, MaskChoosesTheButtonsInRowOrderWithHelpLast)
{
    // Each case gives a mask, whether the own button "Mine" is passed, and the expected labels:
    // own buttons come after the standard ones, and Help stays last.
    static const struct {
        uint32_t mask;
        bool own;
        std::vector<std::string> labels;
    } cases[] = {
        { 134, false, { "Yes", "No", "Help" } },
        { 0xFF, false, { "Ok", "Yes", "No", "All", "None", "Cancel", "Back", "Help" } },
        { kMaskHelp | kMaskCancel | kMaskOk, true, { "Ok", "Cancel", "Mine", "Help" } },
        { 0, true, { "Mine" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        Bouton* own[] = { ownButton(20, "Mine") };
        // The own count is 1 only when the case passes "Mine"; otherwise the dialog never receives
        // the button, so it is deleted here.
        Dialogue dialog("Title", 0, nullptr, c.mask, c.own ? 1 : 0, own, 0, nullptr, emptyZone());
        if (!c.own)
            delete own[0];
        EXPECT_EQ(c.labels, rowLabels(dialog));
    }
}

TEST_F(DialogueTest, NoMaskAndNoOwnButtonsGiveNoButtonRow)
{
    ObjetEcran* objects[] = { new Texte("Just a text", emptyZone(), nullptr) };
    // A mask of 0 and no own buttons add no button row, so the given text is the only child.
    Dialogue dialog("Title", 1, objects, 0, 0, nullptr, 0, nullptr, emptyZone());
    EXPECT_EQ(1u, dialog.getChildCount());
    EXPECT_EQ(objects[0], dialog.getChild(0));
}

TEST_F(DialogueTest, DefaultButtonTakesTheFocusWithTheDialog)
{
    // The default is either a standard button's mask bit or kDefaultOwnButton combined with an own
    // button's index; a default absent from the dialog leaves the focus on the first enabled
    // child.
    static const struct {
        const char* name;
        uint32_t mask;
        size_t own;
        uint32_t defaultButton;
        const char* focused;   // null: the entry line, first enabled
    } cases[] = {
        { "mask 134, default No", 134, 0, kMaskNo, "No" },
        { "default Help", 134, 0, kMaskHelp, "Help" },
        { "default not in the mask", kMaskOk, 0, kMaskNo, nullptr },
        { "second of two own buttons", 0, 2, kDefaultOwnButton | 1, "Second" },
        { "own index past the own buttons", 0, 1, kDefaultOwnButton | 1, nullptr },
        { "no default", kMaskOk | kMaskCancel, 0, 0, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ligne* line = new Ligne(true, emptyZone(), nullptr);
        ObjetEcran* objects[] = { line };
        Bouton* own[] = { ownButton(20, "First"), ownButton(21, "Second") };
        // Deletes the buttons the case does not pass: with one own button only "First" reaches the
        // dialog, with none both are deleted.
        for (size_t i = c.own; i < 2; ++i)
            delete own[i];
        Dialogue dialog("Title", 1, objects, c.mask, c.own, own, c.defaultButton, nullptr, getScreenZone());
        // A freshly built dialog has no focus and no focused leaf until it takes the focus.
        EXPECT_FALSE(dialog.hasFocus());
        EXPECT_EQ(nullptr, dialog.getFocusedLeaf());
        dialog.takeFocus(kFocusLastFocused);
        ObjetEcran* leaf = dialog.getFocusedLeaf();
        if (c.focused == nullptr)
            EXPECT_EQ(line, leaf);
        else
            EXPECT_EQ(std::string(c.focused), static_cast<Bouton*>(leaf)->getLabel());
    }
}

// Each maker's command, label and hot key, in both languages; the hot
// letter is drawn at its position.
TEST_F(DialogueTest, StandardButtonsCarryTheLabelsAndHotKeysOfTheLanguage)
{
    // Each maker's command, English and French labels, hot letters and the letters' indices within
    // their labels.
    static const struct {
        Bouton* (*make)();
        int32_t command;
        const char* english;
        char englishKey;
        int englishAt;
        const char* french;
        char frenchKey;
        int frenchAt;
    } cases[] = {
        { makeOkButton, 3, "Ok", 'O', 0, "Ok", 'O', 0 },
        { makeYesButton, 1, "Yes", 'Y', 0, "Oui", 'O', 0 },
        { makeNoButton, 2, "No", 'N', 0, "Non", 'N', 0 },
        { makeAllButton, 6, "All", 'A', 0, "Tous", 'T', 0 },
        { makeNoneButton, 7, "None", 'O', 1, "Aucun", 'U', 1 },
        { makeCancelButton, 4, "Cancel", 'C', 0, "Annuler", 'A', 0 },
        { makeBackButton, 5, "Back", 'B', 0, "Retour", 'R', 0 },
        { makeHelpButton, 8, "Help", 'H', 0, "Aide", 'I', 1 },
    };
    const CouleursEcran& scheme = CouleursEcran::defaults();
    for (int language : { kLanguageEnglish, kLanguageFrench }) {
        setLanguage(language);
        bool french = language == kLanguageFrench;
        for (const auto& c : cases) {
            const char* label = french ? c.french : c.english;
            SCOPED_TRACE(label);
            // Each maker returns a new button, deleted at the end of this loop.
            Bouton* button = c.make();
            EXPECT_STREQ(label, button->getLabel());
            EXPECT_EQ(c.command, button->getCommand());
            // Standard buttons take a normal horizontal weight and no colours of their own.
            EXPECT_EQ(kWeightNormal, button->getHorizontalWeight());
            EXPECT_EQ(nullptr, button->getColours());

            // Drawn at column 11: one cell for the focus mark first.
            button->placeHorizontally(11, button->getPreferredWidth());
            button->placeVertically(5, 1);
            button->draw();
            int at = 12 + (french ? c.frenchAt : c.englishAt);
            EXPECT_EQ((int)scheme.get(kColourButtonHotLetter), foregroundAt(at, 5));

            // Alt plus the hot letter of the current language turns the key event into the
            // button's command.
            Evenement hot = keyEvent(kKeyAltBase + (french ? c.frenchKey : c.englishKey));
            button->handleEvent(&hot);
            EXPECT_EQ(c.command, hot.getCommand());
            delete button;
        }
    }
}

TEST_F(DialogueTest, OtherButtonKindsKeepTheirHotLetterPerLanguage)
{
    static const struct {
        T_ButtonKind kind;
        const char* english;
        char englishKey;
        const char* french;
        char frenchKey;
    } cases[] = {
        { kButtonStopSimulating, "Stop simulating element", 'S', "Arr\xeater de simuler l'\xe9l\xe9ment", 'A' },
        { kButtonMount, "Mount", 'M', "Montage", 'M' },
        { kButtonCreateDir, "Create dir", 'D', "Cr\xe9" "er rep", 'C' },
        { kButtonViewFile, "View file", 'V', "Voir fichier", 'V' },
    };
    for (int language : { kLanguageEnglish, kLanguageFrench }) {
        setLanguage(language);
        bool french = language == kLanguageFrench;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.english);
            // Builds the button of the given kind with 40 as the command its hot key issues.
            Bouton* button = makeStandardButton(c.kind, 40);
            EXPECT_STREQ(french ? c.french : c.english, button->getLabel());
            Evenement hot = keyEvent(kKeyAltBase + (french ? c.frenchKey : c.englishKey));
            button->handleEvent(&hot);
            EXPECT_EQ(40, hot.getCommand());
            delete button;
        }
    }
}

TEST_F(DialogueTest, FrenchHelpButtonAnswersAltI)
{
    setLanguage(kLanguageFrench);
    // A French dialog with Ok and Help, Ok being the default.
    Dialogue dialog("Titre", 0, nullptr, kMaskOk | kMaskHelp, 0, nullptr, kMaskOk, nullptr, getScreenZone());
    dialog.takeFocus(kFocusLastFocused);
    dialog.draw();
    // The button row is on the line just above the dialog's bottom edge.
    EXPECT_NE(std::string::npos, line(dialog.getZone().y2 - 1).find("Aide"));
    Evenement hot = keyEvent(kKeyAltBase + 'I');
    dialog.handleEvent(&hot);
    EXPECT_EQ(kCommandHelp, hot.getCommand());
    // Once French is set, Alt+H, the English hot key, gives no command.
    Evenement english = keyEvent(kKeyAltBase + 'H');
    dialog.handleEvent(&english);
    EXPECT_NE(Evenement::kCommand, english.kind);
}

TEST_F(DialogueTest, SizeIsThePreferredOneAndTheScreenCentresIt)
{
    ObjetEcran* objects[] = { new Texte("A text of some width\nover two lines", emptyZone(), nullptr) };
    Dialogue dialog("Question", 1, objects, kMaskYes | kMaskNo, 0, nullptr, kMaskYes, nullptr, getScreenZone());
    uint32_t width = dialog.getPreferredWidth();
    uint32_t height = dialog.getPreferredHeight();
    // Minimum, maximum and preferred sizes are equal and both weights are fixed, so no layout can
    // stretch or shrink the dialog.
    EXPECT_EQ(width, dialog.getMinWidth());
    EXPECT_EQ(width, dialog.getMaxWidth());
    EXPECT_EQ(height, dialog.getMinHeight());
    EXPECT_EQ(height, dialog.getMaxHeight());
    EXPECT_EQ(kWeightFixed, dialog.getHorizontalWeight());
    EXPECT_EQ(kWeightFixed, dialog.getVerticalWeight());
    // The title line, the text and the button row within the column's
    // margins of one cell.
    EXPECT_EQ(7u, height);
    // The text's widest line, "A text of some width", has 20 columns; one margin cell on each side
    // makes 22.
    EXPECT_EQ(22u, width);

    ZoneEcran zone = dialog.getZone();
    EXPECT_EQ((int)width, zone.x2 - zone.x1 + 1);
    EXPECT_EQ((int)height, zone.y2 - zone.y1 + 1);
    // Centred on the 80-column screen: (80 - 22) / 2 + 1 = 30 is the first column; lines are
    // centred the same way on the smallest screen's line count.
    EXPECT_EQ((80 - (int)width) / 2 + 1, zone.x1);
    EXPECT_EQ((kSmallestScreenLines - (int)height) / 2 + 1, zone.y1);

    dialog.takeFocus(kFocusLastFocused);
    dialog.draw();
    // The title is on the top line and the text starts two lines below it.
    EXPECT_NE(std::string::npos, line(zone.y1).find("Question"));
    EXPECT_NE(std::string::npos, line(zone.y1 + 2).find("A text of some width"));
    std::string row = line(zone.y2 - 1);
    // The default button, holding the focus, is drawn between > and <.
    EXPECT_NE(std::string::npos, row.find(">Yes<")) << row;
    EXPECT_NE(std::string::npos, row.find("No")) << row;
}

// A dialog may be as wide as the screen, its content a column in from each
// side: a path of 78 columns shows whole on its line, a longer line of
// words breaks at its blanks, and a word wider than the content is never
// broken: its line is cut at the edge.
TEST_F(DialogueTest, TakesTheScreenWidthAndBreaksNoWord)
{
    // A 78-character path, the content width of an 80-column dialog less one column on each side.
    std::string path = "/" + std::string(77, 'p');
    std::string words;
    // Each word is "word", a digit and "xxxxx", ten columns; seven words and six blanks take 76
    // columns, while eight would need 87, so the line breaks before " word7".
    for (int i = 0; i < 12; ++i)
        words += (i > 0 ? " word" : "word") + std::to_string(i) + "xxxxx";
    // Ninety columns, more than the 78 of the content, so this word is cut rather than broken.
    std::string longWord(90, 'w');
    std::string text = path + "\n" + words + "\n" + longWord;
    ObjetEcran* objects[] = { new Texte(text.c_str(), emptyZone(), nullptr) };
    Dialogue dialog("Error", 1, objects, kMaskOk, 0, nullptr, kMaskOk, nullptr, getScreenZone());
    ZoneEcran zone = dialog.getZone();
    EXPECT_EQ(1, zone.x1);
    EXPECT_EQ(80, zone.x2);

    dialog.takeFocus(kFocusLastFocused);
    dialog.draw();
    // The leading blank is the dialog's left margin column.
    EXPECT_EQ(" " + path, line(zone.y1 + 2)) << screenText();
    // Seven words of ten columns and their blanks fit in 78 columns.
    size_t seventh = words.find(" word7");
    EXPECT_EQ(" " + words.substr(0, seventh), line(zone.y1 + 3)) << screenText();
    // The five remaining words, 50 columns and four blanks, fill the next line.
    EXPECT_EQ(" " + words.substr(seventh + 1), line(zone.y1 + 4)) << screenText();
    EXPECT_EQ(" " + longWord.substr(0, 78), line(zone.y1 + 5)) << screenText();
    // The 12 columns cut from the long word do not carry over onto the next line.
    EXPECT_EQ(std::string::npos, line(zone.y1 + 6).find('w')) << screenText();
}

TEST_F(DialogueTest, EntryLineDialogTakesTextDigitsAndAFieldWidth)
{
    // Text entry with a field width of 0: the line is a plain Ligne with normal weight, placed
    // between the prompt and the buttons.
    FenetreLigne plain("Name", "Give a name:", false, kMaskOk | kMaskCancel, 0, nullptr, nullptr, emptyZone(), 0);
    ASSERT_EQ(3u, plain.getChildCount());
    EXPECT_EQ(plain.getLine(), plain.getChild(1));
    EXPECT_EQ(kWeightNormal, plain.getLine()->getHorizontalWeight());
    plain.takeFocus(kFocusLastFocused);
    EXPECT_EQ(plain.getLine(), plain.getFocusedLeaf());

    // Without a prompt only the line and the buttons remain; asking for digits gives a LigneNum
    // whose width is fixed at its preferred one.
    FenetreLigne digits("Number", nullptr, true, kMaskOk, 0, nullptr, nullptr, emptyZone(), 0);
    ASSERT_EQ(2u, digits.getChildCount());
    Ligne* number = digits.getLine();
    EXPECT_NE(nullptr, dynamic_cast<LigneNum*>(number));
    EXPECT_EQ(kWeightFixed, number->getHorizontalWeight());
    EXPECT_EQ(number->getPreferredWidth(), number->getMinWidth());
    EXPECT_EQ(number->getPreferredWidth(), number->getMaxWidth());

    // A field width of 40 sets the line's minimum and preferred widths; for a digit line, 8 sets
    // both its minimum and maximum.
    FenetreLigne wide("Path", nullptr, false, kMaskOk, 0, nullptr, nullptr, emptyZone(), 40);
    EXPECT_EQ(40u, wide.getLine()->getMinWidth());
    EXPECT_EQ(40u, wide.getLine()->getPreferredWidth());
    FenetreLigne fixedDigits("Number", nullptr, true, kMaskOk, 0, nullptr, nullptr, emptyZone(), 8);
    EXPECT_EQ(8u, fixedDigits.getLine()->getMinWidth());
    EXPECT_EQ(8u, fixedDigits.getLine()->getMaxWidth());
}

}  // namespace
