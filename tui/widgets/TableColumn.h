// TableColumn.h -- a list used as a column of a table: a move of its
// current item goes to the table, which applies it to every column, this
// one included, with forwarding held off.
#ifndef TARVELKIT_TUI_WIDGETS_TABLE_COLUMN_H
#define TARVELKIT_TUI_WIDGETS_TABLE_COLUMN_H

#include "tui/widgets/ArrayListe.h"

// L is the list kind: SimpleListe or MultiListe.
template <class L>
class TableColumn : public L
{
public:
    // Built empty; a command of 0 leaves Enter to the window.
    TableColumn(ArrayListe* owner, int32_t command, const ZoneEcran& zone)
        : L(command, nullptr, zone, nullptr), forwardingOff(false), table(owner)
    {
        this->setCommand(command);
    }
    ~TableColumn() override {}

    void setCurrentItem(size_t index) override
    {
        if (forwardingOff)
            L::setCurrentItem(index);
        else
            table->setCurrentRow(index, this);
    }

    // Set by the table only while it applies a change to this column.
    bool forwardingOff;
    ArrayListe* table;
};

#endif
