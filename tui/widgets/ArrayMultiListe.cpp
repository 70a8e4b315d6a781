// ArrayMultiListe.cpp -- one selection of rows for every column.
#include "tui/widgets/ArrayMultiListe.h"

ArrayMultiListe::ArrayMultiListe(int32_t givenCommand, size_t count, const uint32_t* widths,
                                 const StringArray* titles, const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : ArrayListe(count, widths, titles, kManyChoiceColumns, true, givenCommand, givenZone, givenColours)
{
}

ArrayMultiListe::ArrayMultiListe(size_t count, const uint32_t* widths, const StringArray* titles,
                                 const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : ArrayListe(count, widths, titles, kManyChoiceColumns, false, 0, givenZone, givenColours)
{
}

ArrayMultiListe::~ArrayMultiListe() {}

// Every column applies the source column's selection mode, so all keep the
// same selection and the same anchor.
void ArrayMultiListe::setCurrentRow(size_t row, Liste* source)
{
    // Without columns there is nothing to move, and followColumnZero is not reached.
    if (columnCount == 0)
        return;
    // The mode comes from the column the move started in; a move with no source column uses
    // kSelectSingle.
    int mode = source != nullptr ? static_cast<MultiListe*>(source)->getPendingMode() : kSelectSingle;
    for (size_t c = 0; c < columnCount; ++c) {
        MultiListeIntoArray* list = column(c);
        // forwardingOff is raised only around each column's own change and is always lowered right
        // after it.
        list->forwardingOff = true;
        list->setPendingMode(mode);
        list->setCurrentItem(row);
        list->forwardingOff = false;
    }
    // This runs once every column stands on the row, so the shared bar follows column 0 in its
    // final place.
    followColumnZero();
}

BasicArray<unsigned long, unsigned long const> ArrayMultiListe::getSelectedRows()
{
    // With no columns the answer is an empty array.
    if (columnCount == 0)
        return BasicArray<unsigned long, unsigned long const>();
    return column(0)->getSelectedIndexes();
}

size_t ArrayMultiListe::getSelectedCount()
{
    // Zero when the table has no columns.
    return columnCount == 0 ? 0 : column(0)->getSelectedCount();
}

void ArrayMultiListe::setSelectedRows(const VirtualArray<unsigned long, unsigned long const>& rows)
{
    if (columnCount == 0)
        return;
    // The same rows go to every column, so all of them keep one selection.
    for (size_t c = 0; c < columnCount; ++c) {
        column(c)->forwardingOff = true;
        column(c)->setSelection(rows);
        column(c)->forwardingOff = false;
    }
    followColumnZero();
}
