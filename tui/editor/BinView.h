// BinView.h -- the hexadecimal viewer and editor: lines of 16 bytes with
// their address, hexadecimal digits and characters, made on demand from a
// content held whole in memory or read in windows of 64 KiB blocks by a
// subclass. The user moves by byte or digit in either area, types over the
// bytes, selects, copies and pastes bytes, and searches.
#ifndef TARVELKIT_TUI_EDITOR_BIN_VIEW_H
#define TARVELKIT_TUI_EDITOR_BIN_VIEW_H

#include <cstddef>
#include <cstdint>

#include "tui/editor/ViewText.h"

class BinView : public ViewText
{
public:
    enum T_WriteContentReason
    {
        kWriteSwapOut = 0,    // another window takes the buffer
        kWriteClosing = 1,    // the view is being closed
        kWriteSave = 2        // the user asked for a save
    };

    enum T_BinFlags
    {
        kBinEnterCommand = 0x001,
        kBinTwinHexColours = 0x002,
        kBinTwinCharColours = 0x004,
        kBinCharacterMode = 0x008,
        kBinBusy = 0x010,
        kBinMouse = 0x020,
        kBinModified = 0x040,
        kBinReadFailed = 0x080,
        kBinWritten = 0x100,
        kBinInMemory = 0x200,
        kBinKeptCharacterMode = 0x400,
        kBinFocusLossUnit = 0x800,    // count of focus losses while busy
        kBinFocusLossMask = 0xF800
    };

    // The largest content shown.
    static const uint64_t kLargestContent = 0x3FF003FF003FEFFull;
    // Contents and byte copies up to this size may be held in memory.
    static const uint64_t kLargestInMemory = 0x7FFFFFBFull;
    static const uint64_t kBlockBytes = 65536;
    static const size_t kLargestPattern = 65536;

    // The data (may be null) are copied when they fit in memory; without
    // them the content is read in windows through internalUpdateContent.
    // The address range gives the number of lines; with an Enter command,
    // Enter issues it.
    BinView(uint64_t addressRange, uint64_t size, const uint8_t* data, uint32_t enterCommand,
            bool editable, const ZoneEcran& zone, CouleursEcran* colours);
    BinView(uint64_t addressRange, uint64_t size, const uint8_t* data, bool editable,
            const ZoneEcran& zone, CouleursEcran* colours);
    BinView(uint64_t size, const uint8_t* data, uint32_t enterCommand, bool editable,
            const ZoneEcran& zone, CouleursEcran* colours);
    BinView(uint64_t size, const uint8_t* data, bool editable, const ZoneEcran& zone,
            CouleursEcran* colours);
    ~BinView() override;

    void takeFocus(int entry) override;
    void loseFocus() override;
    void handleEvent(Evenement* event) override;
    void drawLine(uint64_t line) override;
    void setCursorPosition(uint64_t line, uint32_t column, int mouseColumn) override;
    void showCursor() override;
    const char* getLine(uint64_t line) override;

    virtual void positionToCell(uint64_t offset, uint64_t* line, uint32_t* column);
    virtual uint64_t cellToPosition(uint64_t line, uint32_t column);
    // Fills length bytes of the buffer from the content's offset. Returns
    // null, or an owned error text to show.
    virtual char* internalUpdateContent(uint8_t* buffer, uint64_t offset, size_t length);
    // Writes a modified window back. Returns null (written, or the changes
    // dropped on purpose), or an owned error text to show.
    virtual char* internalWriteContentBack(const uint8_t* buffer, uint64_t offset, size_t length,
                                           T_WriteContentReason reason);

    // Makes the loaded window hold the offset's 64 KiB block.
    void loadWindow(uint64_t offset);
    void writeBackWindow(T_WriteContentReason reason);
    void gotoOffset(uint64_t offset);
    uint64_t getCursorOffset();
    // Owned bytes (C allocator) from `from` up to `to`, or null when the
    // range is empty, too big or memory is short.
    uint8_t* readBytes(uint64_t from, uint64_t to, size_t* length);
    // Owned bytes of the selection, null without a non-empty one.
    uint8_t* getSelectedBytes(size_t* length);
    // The selected bytes to the clipboard; rings without a selection.
    bool copySelection();
    // Overwrites content bytes from the offset, never past the end.
    void writeBytes(uint64_t offset, size_t length, const uint8_t* bytes, bool moveCursor);
    void paste();
    // Puts the cursor on the next match. With a cancelled output, Escape
    // read between windows stops the search.
    bool searchBytes(const uint8_t* bytes, size_t length, bool ignoreCase, bool fromStart,
                     bool next, bool* cancelled);
    // The in-memory content, or with includeWindow the loaded window.
    uint8_t* getContentData(uint64_t* length, bool includeWindow);

    uint64_t getContentSize() const { return contentSize; }
    uint16_t getBinFlags() const { return binFlags; }
    bool isCharacterMode() const { return (binFlags & kBinCharacterMode) != 0; }
    bool isModified() const { return (binFlags & kBinModified) != 0; }
    bool wasWritten() const { return (binFlags & kBinWritten) != 0; }
    uint8_t getHexStart() const { return hexStart; }
    uint64_t getWindowPosition() const { return windowPosition; }
    uint64_t getWindowLength() const { return windowLength; }
    uint32_t getWindowCapacity() const { return windowCapacity; }

protected:
    void setBinFlags(uint16_t bits) { binFlags = (uint16_t)(binFlags | bits); }
    void clearBinFlags(uint16_t bits) { binFlags = (uint16_t)(binFlags & ~bits); }

private:
    void buildBinView(uint64_t addressRange, const uint8_t* data);
    void setCharacterMode(bool on);
    bool isInWindow(uint64_t offset, uint64_t count) const;
    // The byte at the offset in the loaded window, loading it first; null
    // when it cannot be had.
    uint8_t* byteAt(uint64_t offset);
    void markModified();
    // Shows an error box with the focus taken away, then frees the text.
    void showFailure(char* error);
    bool handleKey(Evenement* event);
    bool typeByte(Evenement* event, int32_t key);
    void moveToCell(Evenement* event, uint64_t line, uint32_t column);
    // The earlier selection end on its byte's first digit, the later one
    // on the next byte's first digit when it stood inside a byte.
    void normalizeSelection();
    bool hasSelection() const;
    void eraseTwin();
    uint32_t characterColumn(uint32_t hexColumn) const;

    uint64_t contentSize;
    uint64_t windowPosition;
    char* lineBuffer;
    size_t lineBufferSize;
    uint64_t windowLength;
    uint8_t* data;
    uint32_t windowCapacity;
    uint32_t enterCommand;
    uint64_t twinLine;
    uint32_t twinColumn;
    int savedCursorColumn;
    int savedCursorLine;
    uint16_t binFlags;
    uint8_t hexStart;
    int savedCursorShape;
    char twinCharacter;
};

#endif
