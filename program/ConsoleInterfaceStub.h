// ConsoleInterfaceStub.h -- stand-in for the making of the line-mode
// console interface until it lands; removed then.
#ifndef TARVELKIT_PROGRAM_CONSOLE_INTERFACE_STUB_H
#define TARVELKIT_PROGRAM_CONSOLE_INTERFACE_STUB_H

class UserInterface;

// Null: no interface can be made yet.
UserInterface* newConsoleInterface();

#endif
