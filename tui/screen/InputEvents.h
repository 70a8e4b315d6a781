// InputEvents.h -- keyboard and mouse input as Evenement records, and the
// relay of terminal size changes to the interface. The platform folder
// defines these.
#ifndef TARVELKIT_TUI_SCREEN_INPUT_EVENTS_H
#define TARVELKIT_TUI_SCREEN_INPUT_EVENTS_H

#include <cstdint>

#include "tui/screen/Evenement.h"
#include "tui/screen/ScreenBackEnd.h"

class InputSource;

// Once per run: the modifier source, the mouse when wanted, the resize
// relay to the interface's callback (null: none).
void initInput(bool useMouse, bool useGpm, bool wideInput, ScreenResizeCallback resizeCallback);
void closeInput();

// The next event without waiting; true when the record holds a key or
// mouse event.
bool readEvent(Evenement* event);
// readEvent until it gives an event, 50 ms between tries. An input that
// has ended for good ends the run with status 2.
void waitEvent(Evenement* event);
// The key code of a read, or -1.
int32_t filterKeyCode(int32_t status, int32_t code);

bool initMouse(bool useGpm, bool wideInput);
void closeMouse();
// Drawing brackets its output with these two.
void suspendMouseInput();
void resumeMouseInput();
bool isMouseAvailable();
bool isMouseInputOn();
// 1-based; 0 and 0 without a mouse.
void getLastMousePosition(int* column, int* line);

// The resize callback the input layer gives the screen: records the size
// for the next readEvent.
int onResizeSignal(int columns, int lines);

// Reads from another source (given bytes in the tests); null gives the
// terminal back. Returns the source in use before.
InputSource* useInputSource(InputSource* source);

#endif
