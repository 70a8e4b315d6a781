// HexViewBench.cpp -- the hexadecimal view of a big host file (a sparse
// file of 4 GiB made by bench/hex_view.sh) on an 80 x 24 screen in memory:
// opening it, the jump to its last line and End, Page Up and Page Down by
// the thousand, and a byte search from the start for a mark written at its
// end; prints how long each step took and the window it read through.
// The search also counts the blocks it read past the window already loaded.
// None should take long enough for a user to see a pause, and memory must
// stay bounded by one window whatever the file's size.
//     bench_hex_view FILE MARK
#include <chrono>
#include <cstdio>
#include <cstring>

#include "imaging/io/IO_File.h"
#include "imaging/io/IoCodes.h"
#include "support/HostMountLayer.h"
#include "tui/editor/FileBinView.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"

#include "BenchClock.h"
#include "BenchKeys.h"
#include "BenchScreen.h"

namespace {

const int kPages = 1000;

// The view, counting what it reads.
class CountingFileBinView : public FileBinView
{
public:
    using FileBinView::FileBinView;
    char* internalUpdateContent(uint8_t* buffer, uint64_t offset, size_t length) override
    {
        bytesRead += length;
        return FileBinView::internalUpdateContent(buffer, offset, length);
    }
    uint64_t bytesRead = 0;
};

// Milliseconds taken by count presses of the key.
double pressTimes(BinView& view, int32_t key, int count)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        pressKey(view, key);
    return millisecondsSince(start);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || argv[2][0] == '\0') {
        fprintf(stderr, "usage: %s FILE MARK\n", argv[0]);
        return 1;
    }
    const char* mark = argv[2];
    size_t markLength = strlen(mark);
    installHostMountLayer();
    IO_Driver* host = IO_Wrapper::getHostDriver();
    IO_File* file = host != nullptr ? host->openFile(argv[1], kOpenRead, nullptr, nullptr) : nullptr;
    if (file == nullptr) {
        fprintf(stderr, "%s: cannot be opened\n", argv[1]);
        return 1;
    }
    uint64_t size = file->getSize();
    if (size < 2 * BinView::kBlockBytes) {
        fprintf(stderr, "%s: too small to be read in windows\n", argv[1]);
        return 1;
    }
    BenchScreen screen;

    auto start = std::chrono::steady_clock::now();
    ZoneEcran zone = { 1, 1, 80, 24 };
    CountingFileBinView* view = new CountingFileBinView(file, size, nullptr, false, zone, nullptr);
    view->takeFocus(kFocusThisOnly);
    view->draw();
    double opened = millisecondsSince(start);

    // The position command's jump to the last line, then End on it.
    uint64_t lastLine = (size - 1) / 16 * 16;
    start = std::chrono::steady_clock::now();
    view->gotoOffset(lastLine);
    double jumped = millisecondsSince(start);
    double ended = pressTimes(*view, kKeyEnd, 1);
    bool atEnd = view->getCursorOffset() == size - 1;

    double pagedUp = pressTimes(*view, kKeyPageUp, kPages);
    uint64_t upTo = view->getCursorOffset();
    double pagedDown = pressTimes(*view, kKeyPageDown, kPages);
    bool backAtEnd = view->getCursorOffset() >= lastLine;

    view->gotoOffset(0);
    view->bytesRead = 0;
    start = std::chrono::steady_clock::now();
    bool found = view->searchBytes(reinterpret_cast<const uint8_t*>(mark), markLength, false, true, false, nullptr);
    double searched = millisecondsSince(start);
    bool foundAtEnd = found && view->getCursorOffset() == size - markLength;
    uint32_t capacity = view->getWindowCapacity();
    uint64_t searchRead = view->bytesRead;

    delete view;
    host->closeFile(&file);
    printf("%llu bytes in windows of %u bytes: opened %.1f ms; jump to the last line %.1f ms, End %.3f ms%s;\n"
           "  %d Page Up %.1f ms (%.3f ms each, %llu bytes back), %d Page Down %.1f ms (%.3f ms each)%s;\n"
           "  search from the start for %zu bytes at the end %.1f ms (%.2f GB/s)%s;\n"
           "  the search read %llu blocks of 64 KiB for the %llu past its first window (each once: equal)\n",
           (unsigned long long)size, capacity, opened, jumped, ended, atEnd ? "" : " (NOT ON THE LAST BYTE)",
           kPages, pagedUp, pagedUp / kPages, (unsigned long long)(size - 1 - upTo), kPages, pagedDown,
           pagedDown / kPages, backAtEnd ? "" : " (NOT BACK AT THE END)", markLength, searched,
           searched > 0 ? (double)size / searched / 1e6 : 0.0, foundAtEnd ? "" : " (NOT FOUND AT THE END)",
           (unsigned long long)((searchRead + BinView::kBlockBytes - 1) / BinView::kBlockBytes),
           (unsigned long long)((size - capacity + BinView::kBlockBytes - 1) / BinView::kBlockBytes));
    return atEnd && backAtEnd && foundAtEnd ? 0 : 1;
}
