// PendingServicesStub.h -- stand-ins for services of the Linux layer and
// the imaging core that the command line uses, until those land; removed
// then.
#ifndef TARVELKIT_PROGRAM_PENDING_SERVICES_STUB_H
#define TARVELKIT_PROGRAM_PENDING_SERVICES_STUB_H

void markLanguageChosen(bool chosen);
void setTerminalLocale(bool chosen, bool french, bool utf8);
bool mouseNeedsPolling();
// Returns: the stand-in never relaunches.
void launchInTerminal(const char* terminal, int argumentCount, const char* const* arguments,
                      int switchPosition, int wordCount, const char* const* words);
bool isResidentDriverLoaded();

#endif
