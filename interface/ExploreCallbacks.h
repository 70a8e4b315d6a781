// ExploreCallbacks.h -- what the full-screen interface's explorer window
// does on its function keys: help, view, edit, copy out, copy in, make a
// directory and delete, all over the window's driver.
#ifndef TARVELKIT_INTERFACE_EXPLORE_CALLBACKS_H
#define TARVELKIT_INTERFACE_EXPLORE_CALLBACKS_H

class FenetreExplorer;

// Each runs with the current interface, the full-screen one that shows
// the window.
void exploreHelpCallback(FenetreExplorer* window);
void exploreViewCallback(FenetreExplorer* window);
void exploreEditCallback(FenetreExplorer* window);
void exploreCopyCallback(FenetreExplorer* window);
void exploreAddCallback(FenetreExplorer* window);
void exploreMakeDirectoryCallback(FenetreExplorer* window);
void exploreDeleteCallback(FenetreExplorer* window);

// The file question of the copies over the mount layer. With a name: the
// destination of that file, proposed under the host's current directory,
// refused (shown) when its drive cannot be written. Without: the host file
// to copy in. Returns the owned path, or null.
char* askCopyFileName(const char* name);

#endif
