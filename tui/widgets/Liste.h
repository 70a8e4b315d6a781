// Liste.h -- a scrolling list of one-line texts with a current item: moved
// by keys and the mouse, found by typing its first letters, copied to the
// clipboard, and turned into a command by Enter or a double click.
// SimpleListe and MultiListe say what the current item means for the
// selection.
#ifndef TARVELKIT_TUI_WIDGETS_LISTE_H
#define TARVELKIT_TUI_WIDGETS_LISTE_H

#include <cstddef>
#include <cstdint>

#include "foundation/StringArray.h"
#include "tui/widgets/ScrollObject.h"

// What an item is, for its colours.
enum T_ItemState
{
    kItemPlain = 0,
    kItemSelected = 1,
    kItemCurrent = 2,
    kItemCurrentSelected = 3
};

// Where a press of the mouse in the items has gone so far; one lives for
// the events of one press.
struct T_ListDrag
{
    bool started;              // an event of the press was followed
    size_t previousItem;       // the item under the pointer last time
    uintptr_t previousColumn;  // the text column under the pointer last time
    int vertical;              // 1 down, -1 up, 0 not yet known
    int horizontal;            // 1 right, -1 left, 0 not yet known
};

class Liste : public ScrollObject
{
public:
    // The items are copied (null: none). A list built with a command
    // issues it on Enter and on a double click.
    Liste(int32_t command, const StringArray* items, const ZoneEcran& zone, CouleursEcran* colours);
    Liste(const StringArray* items, const ZoneEcran& zone, CouleursEcran* colours);
    ~Liste() override;

    void placeVertically(int line, int height) override;
    void takeFocus(int entry) override;
    void loseFocus() override;
    // An empty list cannot take the focus.
    bool isEnabled() override;
    void enable() override;
    void disable() override;
    void drawContent() override;
    void handleEvent(Evenement* event) override;
    void handleContentMouse(Evenement* event) override;
    T_ColourRole getContentColour() override;

    // These seven keep their order: derived lists override them by place.
    // An index out of range does nothing.
    virtual void insertItem(size_t index, const char* text);
    virtual void removeItem(size_t index);
    virtual void setItemText(size_t index, const char* text);
    virtual void setItems(size_t count, const char* const* texts);
    virtual void setCurrentItem(size_t index) = 0;
    virtual int getItemState(size_t index) = 0;
    // Brings the current item into view; true when the view moved (and
    // was redrawn).
    virtual bool scrollToCurrentItem();

    // Inserts where the text keeps sorted items sorted; returns the index.
    size_t insertItemSorted(const char* text);
    // Null past the end.
    const char* getItem(size_t index) const;
    // From *start on (0 without a pointer); the index found goes to *start.
    bool findItem(const char* text, bool ignoreCase, size_t* start) const;
    // A non-zero hint widens the content to at least that width; 0 measures
    // every item again. Returns what setContentSize returned.
    int updateContentSize(uint32_t widthHint);
    void setCommand(int32_t newCommand);

    size_t getItemCount() const { return items.getSize(); }
    size_t getCurrentIndex() const { return current; }
    const StringArray& getItems() const { return items; }
    void reserveItems(size_t count) { items.reserve(count); }
    int32_t getCommand() const { return command; }
    void setTypeAhead(bool enabled) { typeAhead = enabled; }

    // One event of a press in the items; false when it became the list's
    // command. The press loop calls it for each event of the held button.
    bool followMouse(Evenement* event, T_ListDrag* drag);

protected:
    // Draws one item where it shows; alone: on its own, with mouse input
    // suspended and the cursor kept.
    void drawItem(size_t index, bool alone);
    // Draws the old and the new current item when the view did not move.
    void drawMovedCurrent(size_t former, bool scrolled);

    StringArray items;
    size_t current;
    int32_t command;
    bool commandOnEnter;
    bool typeAhead;

private:
    void setUpSizes(const ZoneEcran& givenZone);
    void handleKey(Evenement* event);
    void searchTypedText(char character);
    // The parent moves the focus away from a list that became empty.
    void giveUpFocusWhenEmpty();
    void drawContentUnlessRedrawn(int sizeResult);
    // Whether an item other than index is width wide or wider.
    bool otherItemAtLeast(size_t index, uintptr_t width) const;
};

#endif
