// ListeBench.cpp -- a list of COUNT items (100,000 by default) shown on an
// 80 x 24 screen in memory: filling it, Page Down to its end, then typing
// the last item's text to find it; prints how long each step took. None
// should take long enough for a user to see a pause.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/StringArray.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/widgets/SimpleListe.h"
#include "tui/widgets/TypeAhead.h"

#include "BenchClock.h"
#include "BenchKeys.h"
#include "BenchScreen.h"

int main(int argc, char** argv)
{
    long count = argc > 1 ? strtol(argv[1], nullptr, 10) : 100000;
    if (count < 1) {
        fprintf(stderr, "usage: %s [COUNT]\n", argv[0]);
        return 1;
    }
    BenchScreen screen;

    ZoneEcran zone = { 1, 1, 60, 22 };
    SimpleListe list(nullptr, zone, nullptr);
    list.takeFocus(kFocusThisOnly);
    list.draw();
    auto start = std::chrono::steady_clock::now();
    StringArray items;
    items.reserve((size_t)count);
    char text[32];
    for (long k = 0; k < count; ++k) {
        snprintf(text, sizeof text, "file %07ld.dat", k);
        items.add(text);
    }
    list.setItems(items.getSize(), items.getItems());
    double filled = millisecondsSince(start);

    start = std::chrono::steady_clock::now();
    long pages = 0;
    while (list.getCurrentIndex() + 1 < list.getItemCount()) {
        pressKey(list, kKeyPageDown);
        ++pages;
    }
    double paged = millisecondsSince(start);

    // Back to the top, then the last item found by its whole text.
    list.setCurrentItem(0);
    clearTypeAhead();
    snprintf(text, sizeof text, "file %07ld.dat", count - 1);
    start = std::chrono::steady_clock::now();
    for (const char* c = text; *c != '\0'; ++c)
        pressKey(list, (unsigned char)*c);
    double typed = millisecondsSince(start);
    bool found = list.getCurrentIndex() + 1 == list.getItemCount();

    list.hide();
    printf("%ld items: filled %.1f ms, %ld Page Down to the end %.1f ms (%.3f ms each), "
           "type-ahead of %zu characters to the last %.1f ms%s\n",
           count, filled, pages, paged, pages != 0 ? paged / (double)pages : 0.0, strlen(text), typed,
           found ? "" : " (NOT FOUND)");
    return found ? 0 : 1;
}
