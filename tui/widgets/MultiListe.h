// MultiListe.h -- the list of many choices: each item has a selection flag,
// set by single, toggle and range selection from the keyboard and the
// mouse.
#ifndef TARVELKIT_TUI_WIDGETS_MULTI_LISTE_H
#define TARVELKIT_TUI_WIDGETS_MULTI_LISTE_H

#include "foundation/BasicArray.h"
#include "tui/widgets/Liste.h"

// How the next move of the current item changes the selection.
enum T_SelectionMode
{
    kSelectSingle = 0,        // only the new current item is selected
    kSelectMove = 1,          // the current item moves, the selection stays
    kSelectToggle = 2,        // the item's flag is inverted, nothing moves
    kSelectToggleMove = 3,    // the item's flag is inverted and it becomes current
    kSelectRange = 4          // the items from the anchor to the new current one
};

class MultiListe : public Liste
{
public:
    // The first item, when there is one, starts selected.
    MultiListe(int32_t command, const StringArray* items, const ZoneEcran& zone, CouleursEcran* colours);
    MultiListe(const StringArray* items, const ZoneEcran& zone, CouleursEcran* colours);
    ~MultiListe() override;

    // Ctrl+A and Space, then the mode the event's modifiers ask for.
    void handleEvent(Evenement* event) override;
    void insertItem(size_t index, const char* text) override;
    void removeItem(size_t index) override;
    void setItems(size_t count, const char* const* texts) override;
    // Applies the pending mode (T_SelectionMode).
    void setCurrentItem(size_t index) override;
    int getItemState(size_t index) override;

    // In increasing order.
    BasicArray<unsigned long, unsigned long const> getSelectedIndexes() const;
    size_t getSelectedCount() const;
    bool isSelected(size_t index) const { return index < selection.getSize() && selection[index]; }
    // Exactly the given items (those past the end ignored); the last valid
    // one becomes current.
    void setSelection(const VirtualArray<unsigned long, unsigned long const>& indexes);

    int getPendingMode() const { return pendingMode; }
    void setPendingMode(int mode) { pendingMode = mode; }

private:
    void resetSelection(size_t count);
    // Clears every flag; true when one outside low .. high was set.
    bool clearSelection(size_t low, size_t high);
    void selectRange(size_t index);

    BasicArray<bool, bool const> selection;
    int32_t pendingMode;
    int32_t lastMode;
};

#endif
