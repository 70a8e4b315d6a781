// ArrayListe.h -- a table: rows of texts in columns, each column a list
// under an optional title, all kept on one current row, with one vertical
// bar shared by the columns in a narrow last column. ArraySimpleListe and
// ArrayMultiListe say what a change of the current row does.
#ifndef TARVELKIT_TUI_WIDGETS_ARRAY_LISTE_H
#define TARVELKIT_TUI_WIDGETS_ARRAY_LISTE_H

#include <cstddef>
#include <cstdint>

#include "foundation/BasicArray.h"
#include "foundation/StringArray.h"
#include "tui/toolkit/InFenetreGroupe.h"
#include "tui/widgets/Liste.h"
#include "tui/widgets/VertScrollBar.h"

class ArrayListe : public InFenetreGroupe
{
public:
    ~ArrayListe() override;

    // The group's placement, then the shared bar set up again.
    void placeHorizontally(int column, int width) override;
    void placeVertically(int line, int height) override;
    // The columns, then the separators between them.
    void draw() override;
    // The columns scrolled to the shared bar and drawn.
    void drawContent() override;

    // These six keep their order. Every row operation changes all columns;
    // texts holds one text per column.
    virtual void insertRow(size_t row, const char* const* texts);
    virtual void setCell(size_t column, size_t row, const char* text);
    virtual void removeAllRows();
    // A column list's move of its current item, applied to every column;
    // source is the column it came from, or null.
    virtual void setCurrentRow(size_t row, Liste* source) = 0;

    // Inserts the row where the sort columns keep the rows sorted.
    void addRow(const char* const* texts);
    size_t findRowPosition(const char* const* texts);
    void reserveRows(size_t count);

    // Null past the last column.
    Liste* getColumnList(size_t column);
    // Null when the column or the row does not exist.
    const char* getCell(size_t column, size_t row);
    size_t getRowCount();
    size_t getColumnCount() const { return columnCount; }
    // The present width of each column's list.
    BasicArray<unsigned int, unsigned int const> getColumnWidths();
    // A count above the column count is cut to it; a column past the last
    // stands for the column of its rank.
    void setSortColumns(size_t count, const size_t* columns);
    const size_t* getSortColumns() const { return sortColumns; }
    size_t getSortColumnCount() const { return sortColumnCount; }
    // One byte per column for each direction: 0 fixes the column's size.
    void setColumnStretch(const uint8_t* horizontal, const uint8_t* vertical);
    void setSharedBarPosition(uintptr_t position);
    // The bar's length and total from the rows and the lines that show
    // them; when one column shows its horizontal bar, all show one.
    void updateSharedBar();
    VertScrollBar* getSharedBar() const { return sharedBar; }

protected:
    // Kinds of column lists.
    enum T_ColumnKind { kSingleChoiceColumns, kManyChoiceColumns };

    // widths holds one width per column; titles may be null.
    ArrayListe(size_t columnCount, const uint32_t* widths, const StringArray* titles, T_ColumnKind kind,
               bool withCommand, int32_t command, const ZoneEcran& zone, CouleursEcran* colours);

    // Places the shared bar at the first line column 0 shows.
    void followColumnZero();

    size_t columnCount;
    size_t sortColumnCount;
    size_t* sortColumns;
    VertScrollBar* sharedBar;
    bool hasTitles;
    BasicArray<Liste*, Liste* const> lists;

private:
    void buildColumns(const uint32_t* widths, const StringArray* titles, T_ColumnKind kind, bool withCommand,
                      int32_t command, const ZoneEcran& givenZone);
    // Hides a shown table around a change and draws it after.
    bool hideForChange();
    void endChange(bool wasShown);
    void resetHorizontalBars();
};

#endif
