// ShortenedText.h -- a path shown in a text of fixed width: cut in the
// middle so that its beginning and its end both stay in sight.
#ifndef TARVELKIT_EXPLORE_FILES_SHORTENED_TEXT_H
#define TARVELKIT_EXPLORE_FILES_SHORTENED_TEXT_H

class Texte;

// Sets the text into target, as it is when it fits the target's width (or
// the width is 2 or less), else as its beginning, "..." and its end within
// that width. A null text leaves the target alone.
void setShortenedText(const char* text, Texte* target);

#endif
