// ExploreCallbackParts.h -- what the explorer's callbacks share: the
// window's driver, the interface that shows it and the checks of a
// destination that must be written.
#ifndef TARVELKIT_INTERFACE_EXPLORE_CALLBACK_PARTS_H
#define TARVELKIT_INTERFACE_EXPLORE_CALLBACK_PARTS_H

class Driver;
class FenetreExplorer;
class TextUserInterface;

// The explored filesystem's driver, or null for a window over anything
// else (which the callbacks then leave alone).
Driver* explorerDriver(FenetreExplorer* window);
// The current interface: the explorer runs only in the full-screen one.
TextUserInterface* exploringInterface();
// True, after showing why, when the driver may not be written.
bool refuseReadOnlyDriver(const Driver* driver);
// Whether the drive of path offers a way to write; false is shown.
bool acceptsWriting(const char* path);

#endif
