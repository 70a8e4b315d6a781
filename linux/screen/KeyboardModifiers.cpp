// KeyboardModifiers.cpp -- modifier state from TIOCLINUX or XKB.
#include "linux/screen/KeyboardModifiers.h"

#include <cstdlib>
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "foundation/ExitFunctions.h"
#include "linux/screen/KeyDecoding.h"
#include "tui/screen/ScreenConstants.h"

namespace {

// The X keyboard state record, as the X keyboard extension lays it out.
struct T_XkbState
{
    // The library fills this record, so the fields must keep this order and these sizes; only mods
    // is read.
    unsigned char group;
    unsigned char lockedGroup;
    unsigned short baseGroup;
    unsigned short latchedGroup;
    unsigned char mods;
    unsigned char baseMods;
    unsigned char latchedMods;
    unsigned char lockedMods;
    unsigned char compatState;
    unsigned char grabMods;
    unsigned char compatGrabMods;
    unsigned char lookupMods;
    unsigned char compatLookupMods;
    unsigned short ptrButtons;
};

// The shapes of XkbOpenDisplay, XkbGetState and XCloseDisplay, which are looked up by those names
// below.
typedef void* (*OpenDisplayFunction)(const char*, int*, int*, int*, int*, int*);
typedef int (*GetStateFunction)(void*, unsigned, T_XkbState*);
typedef int (*CloseDisplayFunction)(void*);

// The device value that asks XkbGetState for the core keyboard.
const unsigned kXkbCoreKeyboard = 0x100;
// The TIOCLINUX subcode that reads the console's shift state back into the same byte that carried
// it.
const int kLinuxShiftState = 6;

void* library = nullptr;
OpenDisplayFunction openDisplay = nullptr;
GetStateFunction getState = nullptr;
CloseDisplayFunction closeDisplay = nullptr;
void* display = nullptr;

void forgetLibrary()
{
    // Everything is reset so a later openXKeyboard can try again; display is dropped here without
    // being closed.
    if (library != nullptr)
        dlclose(library);
    library = nullptr;
    openDisplay = nullptr;
    getState = nullptr;
    closeDisplay = nullptr;
    display = nullptr;
}

}  // namespace

void openXKeyboard()
{
    // Without DISPLAY there is no X to ask, and a library already loaded is kept as it is.
    if (getenv("DISPLAY") == nullptr || library != nullptr)
        return;
    library = dlopen("libX11.so", RTLD_LAZY);
    if (library == nullptr)
        library = dlopen("/usr/X11R6/lib/libX11.so", RTLD_LAZY);
    // Without the development files only the versioned name exists.
    if (library == nullptr)
        library = dlopen("libX11.so.6", RTLD_LAZY);
    if (library == nullptr)
        return;
    openDisplay = (OpenDisplayFunction)dlsym(library, "XkbOpenDisplay");
    getState = (GetStateFunction)dlsym(library, "XkbGetState");
    closeDisplay = (CloseDisplayFunction)dlsym(library, "XCloseDisplay");
    // When any of the three names is missing, display stays null and the library is unloaded just
    // below.
    if (openDisplay != nullptr && getState != nullptr && closeDisplay != nullptr)
        display = openDisplay(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (display == nullptr)
        forgetLibrary();
}

void closeXKeyboard()
{
    // After a segmentation fault nothing is closed or unloaded.
    if (inSegmentationFault())
        return;
    if (display != nullptr)
        closeDisplay(display);
    display = nullptr;
    forgetLibrary();
}

bool readKeyboardModifiers(int32_t* modifiers)
{
    char state = kLinuxShiftState;
    // The console answers first; where the ioctl fails, as in a terminal emulator, the X keyboard
    // is asked instead.
    if (ioctl(STDIN_FILENO, TIOCLINUX, &state) == 0) {
        *modifiers = modifiersFromShiftState((unsigned char)state);
        return true;
    }
    T_XkbState xkb;
    if (display != nullptr && getState(display, kXkbCoreKeyboard, &xkb) == 0) {
        int32_t result = 0;
        if ((xkb.mods & 0x01) != 0)
            result |= kModifierShift;
        if ((xkb.mods & 0x04) != 0)
            result |= kModifierCtrl;
        // Either of the two bits in 0x88 counts as Alt.
        if ((xkb.mods & 0x88) != 0)
            result |= kModifierAlt;
        *modifiers = result;
        return true;
    }
    // Neither source answered, and *modifiers is left unchanged.
    return false;
}
