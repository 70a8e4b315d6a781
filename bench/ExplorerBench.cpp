// ExplorerBench.cpp -- the explorer window over a big directory of an
// ext2/3/4 image (bench/explorer.sh makes one of 100,000 entries), on an
// 80 x 24 screen in memory: opening the window, going to the directory,
// each of the four sort orders, Page Down through the table to the end
// and back with Home, and a selection by pattern; prints how long each
// step took. None should take long enough for a user to see a pause.
//     bench_explorer IMAGE DIRECTORY PATTERN
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "explore/windows/FenetreExplorer.h"
#include "support/Ext2FileImage.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/widgets/ArrayMultiListe.h"
#include "tui/widgets/Liste.h"

#include "BenchClock.h"
#include "BenchKeys.h"
#include "BenchScreen.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s IMAGE DIRECTORY PATTERN\n", argv[0]);
        return 1;
    }
    const char* directory = argv[2];
    const char* pattern = argv[3];
    Mount mount(argv[1]);
    if (mount.failed) {
        fprintf(stderr, "cannot mount %s: %s\n", argv[1], mount.driver->getErrorText());
        return 1;
    }
    BenchScreen screen;

    auto start = std::chrono::steady_clock::now();
    bool failed = false;
    ZoneEcran zone = { 1, 1, 80, 24 };
    FenetreExplorer* window = new FenetreExplorer(mount.driver, FenetreExplorer::kAllButtons, nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr, zone, &failed);
    window->draw();
    window->takeFocus(kFocusLastFocused);
    double opened = millisecondsSince(start);
    if (failed) {
        fprintf(stderr, "the explorer could not be built\n");
        return 1;
    }

    start = std::chrono::steady_clock::now();
    bool reached = window->goToPath(directory);
    double entered = millisecondsSince(start);
    ArrayMultiListe* table = window->getFilesTable();
    size_t rows = table->getRowCount();
    if (!reached || rows < 2) {
        fprintf(stderr, "%s: not listed\n", directory);
        return 1;
    }
    printf("%zu rows: window opened %.1f ms; directory listed by name %.1f ms\n", rows, opened, entered);

    static const char* const kOrders[] = { "extension", "size", "modification time", "name" };
    static const int kOrderValues[] = { 1, 2, 3, 0 };
    bool sameRows = true;
    for (size_t i = 0; i < sizeof kOrderValues / sizeof kOrderValues[0]; ++i) {
        start = std::chrono::steady_clock::now();
        window->setSortOrder(kOrderValues[i]);
        printf("  sorted by %s %.1f ms\n", kOrders[i], millisecondsSince(start));
        sameRows = sameRows && table->getRowCount() == rows;
    }

    window->giveFocusToChild(table, kFocusLastFocused);
    start = std::chrono::steady_clock::now();
    long pages = 0;
    while (table->getColumnList(0)->getCurrentIndex() + 1 < rows && pages <= (long)rows) {
        pressKey(*window, kKeyPageDown);
        ++pages;
    }
    double paged = millisecondsSince(start);
    bool atEnd = table->getColumnList(0)->getCurrentIndex() + 1 == rows;
    start = std::chrono::steady_clock::now();
    pressKey(*window, kKeyHome);
    double home = millisecondsSince(start);
    printf("  %ld Page Down to the end %.1f ms (%.3f ms each)%s; Home %.1f ms\n", pages, paged,
           pages != 0 ? paged / (double)pages : 0.0, atEnd ? "" : " (LAST ROW NOT REACHED)", home);

    start = std::chrono::steady_clock::now();
    window->selectByPattern(pattern, true, false);
    double selected = millisecondsSince(start);
    size_t matching = table->getSelectedCount();
    printf("  selection of %s %.1f ms, %zu rows selected\n", pattern, selected, matching);

    delete window;
    return atEnd && sameRows ? 0 : 1;
}
