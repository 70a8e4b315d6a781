// XtermEntry.h -- the choice of terminal description for a plain xterm.
#ifndef TARVELKIT_LINUX_SCREEN_XTERM_ENTRY_H
#define TARVELKIT_LINUX_SCREEN_XTERM_ENTRY_H

// TERM exactly "xterm" becomes "xterm-1002" when that description loads,
// and stays "xterm" when it does not; any other TERM is left alone.
void preferDragReportingXterm();

#endif
