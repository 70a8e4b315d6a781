// UserMessages.h -- the shortcuts every module uses to show an error, an
// information or a warning during an operation; errors are also logged.
#ifndef TARVELKIT_FOUNDATION_USER_MESSAGES_H
#define TARVELKIT_FOUNDATION_USER_MESSAGES_H

// Set once a warning line was added to a running operation; the copy loop
// then reports the operation as ended with a warning.
extern bool warningShown;

// Shows an error in a dialog (beeping first when beep is true or the -beep
// option is on), then logs it. An empty text, or no interface, stops the
// program instead.
void showErrorMessage(const char* text, bool beep);

// showErrorMessage without the beep: the error call-back handed to files,
// streams and drivers.
void showError(const char* text);

// An information dialog that waits for the user, without help.
void showInformation(const char* title, const char* text);

// A warning line on the running operation's progress display, logged too.
void showProgressWarning(const char* text);

#endif
