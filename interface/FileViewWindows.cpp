// FileViewWindows.cpp -- showing and removing the file view's windows.
// Exploration declares them; the interface, whose screen group holds the
// windows, defines them.
#include "explore/files/FileViewWindows.h"

#include "interface/TextUserInterface.h"
#include "tui/toolkit/Container.h"
#include "tui/toolkit/Fenetre.h"

void showViewWindow(Fenetre* window)
{
    static_cast<TextUserInterface*>(currentUserInterface)->showWindow(window);
}

void removeViewWindow(Fenetre* window)
{
    // The screen group deletes what it lets go of.
    Container* parent = static_cast<Container*>(window->getParent());
    if (parent == nullptr || !parent->removeChild(window))
        delete window;
}
