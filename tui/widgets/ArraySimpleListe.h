// ArraySimpleListe.h -- the table of one choice: its current row is the
// choice, the same in every column.
#ifndef TARVELKIT_TUI_WIDGETS_ARRAY_SIMPLE_LISTE_H
#define TARVELKIT_TUI_WIDGETS_ARRAY_SIMPLE_LISTE_H

#include "tui/widgets/ArrayListe.h"
#include "tui/widgets/SimpleListe.h"
#include "tui/widgets/TableColumn.h"

class ArraySimpleListe : public ArrayListe
{
public:
    typedef TableColumn<SimpleListe> SimpleListeIntoArray;

    // Enter and a double click in a column issue the command.
    ArraySimpleListe(int32_t command, size_t columnCount, const uint32_t* widths, const StringArray* titles,
                     const ZoneEcran& zone, CouleursEcran* colours);
    ArraySimpleListe(size_t columnCount, const uint32_t* widths, const StringArray* titles, const ZoneEcran& zone,
                     CouleursEcran* colours);
    ~ArraySimpleListe() override;

    // The current row (0 without columns), not a child's index.
    long getCurrentIndex() override;
    void setCurrentRow(size_t row, Liste* source) override;
};

#endif
