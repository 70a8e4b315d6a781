// RegistryActions.h -- the two actions that change a Windows installation's
// registry hives in place: its drive letters (6) and its boot entries (7).
#ifndef TARVELKIT_PROGRAM_REGISTRY_REGISTRY_ACTIONS_H
#define TARVELKIT_PROGRAM_REGISTRY_REGISTRY_ACTIONS_H

// Puts both actions in the dispatch table.
void registerRegistryActions();

#endif
