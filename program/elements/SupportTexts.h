// SupportTexts.h -- texts of supports and streams joined for the choice
// windows.
#ifndef TARVELKIT_PROGRAM_ELEMENTS_SUPPORT_TEXTS_H
#define TARVELKIT_PROGRAM_ELEMENTS_SUPPORT_TEXTS_H

class Support_Bloc;

// Returns the owned texts of kinds first and second of support joined by a
// line feed; a missing text is left out (both missing: an empty text).
char* joinedSupportTexts(Support_Bloc* support, int first, int second);

#endif
