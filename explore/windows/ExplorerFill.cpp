// ExplorerFill.cpp -- filling the explorer's files table from the shown
// directory, and reading its rows back.
#include "explore/windows/FenetreExplorer.h"

#include <cstdlib>
#include <cstring>

#include "explore/files/FileMessages.h"
#include "explore/script/DirListing.h"
#include "filesystems/driver/Repertoire_Driver.h"
#include "foundation/FormatAllocated.h"
#include "imaging/io/IO_Dir.h"
#include "imaging/io/IO_DirEntry.h"
#include "imaging/io/IO_DirIterator.h"
#include "imaging/io/IO_Driver.h"
#include "tui/widgets/ArrayMultiListe.h"
#include "tui/widgets/Ligne.h"

// The tree is first brought back to the item the table lists, so an item that was only browsed to
// does not decide the listing. Without a driver or a table, nothing happens.
void FenetreExplorer::fillFiles()
{
    if (driver == nullptr || files == nullptr)
        return;
    bool wasShown = isShown();
    // The table is hidden while its rows change and drawn once at the end, and only if the window
    // was showing.
    if (wasShown)
        files->hide();
    bool tableFocused = files->hasFocus();
    // The focus leaves the table before its rows are removed and is offered back below if the
    // table had it.
    if (tableFocused)
        removeFocusFromChild(files, true);
    files->removeAllRows();
    // The path line stays empty unless the directory opens, so a failed listing leaves it blank.
    pathLine->setText("");

    tree->returnToShown();
    char* path = tree->getCurrentPath();
    if (path != nullptr) {
        // Starts from the size column's current width; the listing may widen it as longer size
        // texts appear.
        size_t maxWidth = sizeColumnWidth;
        listDirectory(path, &maxWidth);
        finishSizeAndDateCells(maxWidth, kSortableWidth);
        free(path);
    }

    if (files->getRowCount() > 0)
        files->setCurrentRow(0, nullptr);
    // An empty table cannot hold the focus; the tree takes it then.
    if (tableFocused && !giveFocusToChild(files, kFocusLastFocused))
        giveFocusToChild(tree, kFocusThisOnly);
    if (wasShown)
        files->draw();
    writeCounter();
}

void FenetreExplorer::listDirectory(const char* path, size_t* maxWidth)
{
    IO_Dir* directory = driver->openDirectory(path);
    if (directory == nullptr) {
        showEnterError(path);
        return;
    }
    pathLine->setText(path);
    // Only a directory of this driver type reports its entry count, which lets the table reserve
    // that many rows before filling. For any other type the cast gives null and nothing is
    // reserved.
    Repertoire_Driver* counted = dynamic_cast<Repertoire_Driver*>(directory);
    if (counted != nullptr)
        files->reserveRows((size_t)counted->getEntryCount());

    // Only an error of this listing may say that it was cut short.
    driver->errorCode = 0;
    char sizeText[kSizeTextBytes];
    IO_DirIterator* iterator = directory->openIterator();
    if (iterator != nullptr) {
        for (IO_DirEntry* entry = iterator->next(); entry != nullptr; entry = iterator->next()) {
            // Every entry except a directory named "." becomes a row, so ".." stays listed.
            if (entry->type != IO_DirEntry::kFileDirectory || strcmp(entry->name, ".") != 0) {
                char* row[kRowColumns];
                formatDirEntry(*entry, (uint32_t)sortOrder, row, sizeText, maxWidth);
                files->addRow(row);
                freeDirEntryRow(row);
            }
            // Each entry is deleted here once its row has been copied into the table.
            delete entry;
        }
    }
    // The rows read before the error stay in the table, and the message names the path.
    if (driver->errorCode != 0)
        showDriverError(messageText(msgFilesNotFullyAnalyzed), path);
    delete iterator;
    driver->closeDirectory(&directory);
}

void FenetreExplorer::finishSizeAndDateCells(size_t maxWidth, size_t sizeField)
{
    // Sizes sorted as texts were written in the whole field; the others
    // at the width reached so far, which grew on the way.
    if ((sortOrder == kSortSize && maxWidth != sizeField) || maxWidth > kInitialSizeWidth)
        rewriteSizeCells(maxWidth);

    // Only under date sort are the date cells in their sortable form; each one is turned into its
    // display form here.
    if (sortOrder != kSortDate)
        return;
    size_t rows = files->getRowCount();
    for (size_t row = 0; row < rows; ++row) {
        const char* cell = files->getCell(kRowDate, row);
        if (cell == nullptr)
            continue;
        char* date = sortableDateToDisplay(cell);
        files->setCell(kRowDate, row, date);
        free(date);
    }
}

void FenetreExplorer::rewriteSizeCells(size_t length)
{
    size_t rows = files->getRowCount();
    for (size_t row = 0; row < rows; ++row) {
        const char* cell = files->getCell(kRowSize, row);
        // Missing cells are skipped, and so are type tags such as a directory's, which start with
        // '<'.
        if (cell == nullptr || cell[0] == '<')
            continue;
        size_t cellLength = strlen(cell);
        if (cellLength == length)
            continue;
        // Longer cells lose leading characters and shorter ones are right-aligned with spaces. For
        // example, "      1234" cut to 6 gives "  1234", and "1234" padded to 6 also gives "
        // 1234".
        char* text = cellLength > length ? formatAllocated("%s", cell + (cellLength - length))
                                         : formatAllocated("%*s", (int)length, cell);
        files->setCell(kRowSize, row, text);
        free(text);
    }
}

char* FenetreExplorer::rowFileName(size_t row)
{
    const char* name = files->getCell(kRowName, row);
    const char* extension = files->getCell(kRowExtension, row);
    // A missing or empty extension gives the bare name with no trailing dot. So "readme" with ""
    // gives "readme", and "a" with "txt" gives "a.txt". A missing name counts as empty.
    if (extension == nullptr || extension[0] == '\0')
        return formatAllocated("%s", name != nullptr ? name : "");
    return formatAllocated("%s.%s", name != nullptr ? name : "", extension);
}

StringArray FenetreExplorer::getSelectedFileNames()
{
    StringArray names;
    BasicArray<unsigned long, unsigned long const> selected = files->getSelectedRows();
    for (size_t i = 0; i < selected.getSize(); ++i) {
        char* name = rowFileName((size_t)selected[i]);
        names.add(name);
        free(name);
    }
    return names;
}

BasicArray<IO_DirEntry::T_FileType, IO_DirEntry::T_FileType const> FenetreExplorer::getSelectedFileTypes()
{
    BasicArray<IO_DirEntry::T_FileType, IO_DirEntry::T_FileType const> types;
    BasicArray<unsigned long, unsigned long const> selected = files->getSelectedRows();
    // The kind of each selected row is read back from its size cell, in selection order.
    for (size_t i = 0; i < selected.getSize(); ++i)
        types.add(typeOfSizeCell(files->getCell(kRowSize, (size_t)selected[i])));
    return types;
}

IO_DirEntry::T_FileType FenetreExplorer::typeOfSizeCell(const char* cell)
{
    if (cell == nullptr)
        return IO_DirEntry::kFileOther;
    // A size cell that does not start with '<' holds a number, so the row is a regular file. Tags
    // are compared against each type from directory through socket, and an unknown tag or a
    // missing cell gives kFileOther.
    if (cell[0] != '<')
        return IO_DirEntry::kFileRegular;
    for (int type = IO_DirEntry::kFileDirectory; type <= IO_DirEntry::kFileSocket; ++type)
        if (strcmp(cell, fileTypeTag(type)) == 0)
            return (IO_DirEntry::T_FileType)type;
    return IO_DirEntry::kFileOther;
}
