// FileViewWindows.h -- the windows of the file view live in the full-screen
// interface's screen group while they run.
#ifndef TARVELKIT_EXPLORE_FILES_FILE_VIEW_WINDOWS_H
#define TARVELKIT_EXPLORE_FILES_FILE_VIEW_WINDOWS_H

class Fenetre;

// Adds the window to the screen of the current interface, which must be the
// full-screen one, focused and drawn.
void showViewWindow(Fenetre* window);
// Takes the window off the screen and deletes it.
void removeViewWindow(Fenetre* window);

#endif
