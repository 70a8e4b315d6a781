// OptionsFileOffer.h -- after a save that the user steered, the offer of
// an options file that repeats it in batch mode.
#ifndef TARVELKIT_PROGRAM_ACTIONS_OPTIONS_FILE_OFFER_H
#define TARVELKIT_PROGRAM_ACTIONS_OPTIONS_FILE_OFFER_H

#include "imaging/backup/EnTete.h"

class Flux_Bloc;

// source is the save stream, record its restore limits. Write failures
// are shown, never fatal.
void offerOptionsFile(Flux_Bloc* source, const EnTete::T_RestoreLimits* record);

#endif
