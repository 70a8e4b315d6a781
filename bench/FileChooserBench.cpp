// FileChooserBench.cpp -- the file chooser of the mount layer over a host
// directory of many files, on an 80 x 24 screen in memory: opening it,
// Page Down through the files to the end, typing a file's name and Enter
// (which ends with Ok), and typing a pattern and Enter (which reads the
// directory again); prints how long each step took. None should take long
// enough for a user to see a pause.
//     bench_file_chooser DIRECTORY NAME PATTERN
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "explore/windows/FenetreFichier.h"
#include "support/HostMountLayer.h"
#include "tui/screen/ScreenBackEnd.h"
#include "tui/screen/ScreenConstants.h"
#include "tui/widgets/Ligne.h"
#include "tui/widgets/SimpleListe.h"
#include "tui/widgets/StandardButtons.h"

#include "BenchClock.h"
#include "BenchKeys.h"
#include "BenchScreen.h"

namespace {

// Types text into the emptied name line, then Enter.
int32_t typeLine(FenetreFichier& window, const char* text)
{
    window.giveFocusToChild(window.getNameLine(), kFocusThisOnly);
    window.getNameLine()->setText("");
    for (const char* c = text; *c != '\0'; ++c)
        pressKey(window, (unsigned char)*c);
    return pressKey(window, kKeyEnter);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s DIRECTORY NAME PATTERN\n", argv[0]);
        return 1;
    }
    const char* directory = argv[1];
    const char* name = argv[2];
    const char* listPattern = argv[3];
    installHostMountLayer();
    BenchScreen screen;

    auto start = std::chrono::steady_clock::now();
    bool failed = false;
    FenetreFichier* window = new FenetreFichier(&failed, "bench", directory, nullptr, true, true, true, true, nullptr);
    ZoneEcran zone = { 1, 1, 80, 24 };
    window->setZone(zone);
    window->draw();
    window->takeFocus(kFocusLastFocused);
    double opened = millisecondsSince(start);
    SimpleListe* files = window->getFileList();
    size_t count = files->getItemCount();
    if (failed || count == 0) {
        fprintf(stderr, "%s: no files listed\n", directory);
        return 1;
    }

    window->giveFocusToChild(files, kFocusThisOnly);
    start = std::chrono::steady_clock::now();
    long pages = 0;
    while (files->getCurrentIndex() + 1 < files->getItemCount()) {
        pressKey(*window, kKeyPageDown);
        ++pages;
    }
    double paged = millisecondsSince(start);
    bool lastInLine = strcmp(window->getNameLine()->getText(), files->getItem(count - 1)) == 0;

    start = std::chrono::steady_clock::now();
    int32_t nameCommand = typeLine(*window, name);
    double typedName = millisecondsSince(start);

    start = std::chrono::steady_clock::now();
    int32_t patternCommand = typeLine(*window, listPattern);
    double typedPattern = millisecondsSince(start);
    size_t matching = files->getItemCount();

    delete window;
    bool ok = lastInLine && nameCommand == kCommandOk && patternCommand == 0;
    printf("%zu files: opened %.1f ms; %ld Page Down to the end %.1f ms (%.3f ms each)%s;\n"
           "  name of %zu characters and Enter %.1f ms (%s); pattern %s and Enter %.1f ms, %zu files listed\n",
           count, opened, pages, paged, pages != 0 ? paged / (double)pages : 0.0,
           lastInLine ? "" : " (LAST FILE NOT IN THE NAME LINE)", strlen(name), typedName,
           nameCommand == kCommandOk ? "Ok" : "NOT Ok", listPattern, typedPattern, matching);
    return ok ? 0 : 1;
}
