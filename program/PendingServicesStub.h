// PendingServicesStub.h -- stand-ins for services of the runtime and the
// Linux layer that the options use, until those land; removed then.
#ifndef TARVELKIT_PROGRAM_PENDING_SERVICES_STUB_H
#define TARVELKIT_PROGRAM_PENDING_SERVICES_STUB_H

void markLanguageChosen(bool chosen);

#endif
