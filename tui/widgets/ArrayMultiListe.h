// ArrayMultiListe.h -- the table of many choices: a key, a click or a range
// made in one column selects the same rows in every column.
#ifndef TARVELKIT_TUI_WIDGETS_ARRAY_MULTI_LISTE_H
#define TARVELKIT_TUI_WIDGETS_ARRAY_MULTI_LISTE_H

#include "tui/widgets/ArrayListe.h"
#include "tui/widgets/MultiListe.h"
#include "tui/widgets/TableColumn.h"

class ArrayMultiListe : public ArrayListe
{
public:
    typedef TableColumn<MultiListe> MultiListeIntoArray;

    ArrayMultiListe(int32_t command, size_t columnCount, const uint32_t* widths, const StringArray* titles,
                    const ZoneEcran& zone, CouleursEcran* colours);
    ArrayMultiListe(size_t columnCount, const uint32_t* widths, const StringArray* titles, const ZoneEcran& zone,
                    CouleursEcran* colours);
    ~ArrayMultiListe() override;

    void setCurrentRow(size_t row, Liste* source) override;

    // Column 0's selection stands for the table's.
    BasicArray<unsigned long, unsigned long const> getSelectedRows();
    size_t getSelectedCount();
    void setSelectedRows(const VirtualArray<unsigned long, unsigned long const>& rows);

private:
    MultiListeIntoArray* column(size_t index) { return static_cast<MultiListeIntoArray*>(lists[index]); }
};

#endif
