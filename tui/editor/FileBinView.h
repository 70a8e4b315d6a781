// FileBinView.h -- the hexadecimal view of an open file of a driver: its
// windows are read from the file and written back in place after asking.
#ifndef TARVELKIT_TUI_EDITOR_FILE_BIN_VIEW_H
#define TARVELKIT_TUI_EDITOR_FILE_BIN_VIEW_H

#include "tui/editor/BinView.h"

class IO_File;

class FileBinView : public BinView
{
public:
    // The file is not owned: whoever opened it closes it, after the view
    // is gone. Data, when given, is the whole content of size bytes.
    FileBinView(IO_File* file, uint64_t size, const uint8_t* data, bool editable, const ZoneEcran& zone,
                CouleursEcran* colours);
    ~FileBinView() override;

    char* internalUpdateContent(uint8_t* buffer, uint64_t offset, size_t length) override;
    // Swap-out and close ask first; No drops the window's changes.
    char* internalWriteContentBack(const uint8_t* buffer, uint64_t offset, size_t length,
                                   T_WriteContentReason reason) override;

private:
    // An owned error text: the format completed with the driver's error.
    char* fileError(const char* format);

    IO_File* file;
};

#endif
