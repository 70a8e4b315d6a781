// ArraySimpleListe.cpp -- one current row for every column.
#include "tui/widgets/ArraySimpleListe.h"

ArraySimpleListe::ArraySimpleListe(int32_t givenCommand, size_t count, const uint32_t* widths,
                                   const StringArray* titles, const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : ArrayListe(count, widths, titles, kSingleChoiceColumns, true, givenCommand, givenZone, givenColours)
{
}

ArraySimpleListe::ArraySimpleListe(size_t count, const uint32_t* widths, const StringArray* titles,
                                   const ZoneEcran& givenZone, CouleursEcran* givenColours)
    : ArrayListe(count, widths, titles, kSingleChoiceColumns, false, 0, givenZone, givenColours)
{
}

ArraySimpleListe::~ArraySimpleListe() {}

long ArraySimpleListe::getCurrentIndex()
{
    // Column 0 answers for the table because every column stands on the same row; with no columns
    // the answer is 0.
    return columnCount == 0 ? 0 : (long)lists[0]->getCurrentIndex();
}

// The source column is not needed here: every column, the source included, is set to the row.
void ArraySimpleListe::setCurrentRow(size_t row, Liste*)
{
    if (columnCount == 0)
        return;
    for (size_t c = 0; c < columnCount; ++c) {
        SimpleListeIntoArray* column = static_cast<SimpleListeIntoArray*>(lists[c]);
        // forwardingOff is held only for this one column's move and dropped right after it.
        column->forwardingOff = true;
        column->setCurrentItem(row);
        column->forwardingOff = false;
    }
    // This is done last, so the shared bar matches column 0 after every column has moved.
    followColumnZero();
}
