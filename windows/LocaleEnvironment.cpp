// LocaleEnvironment.cpp -- the language the user's settings ask for.
// Placeholder for the link: English, no UTF-8, until the reading of the
// user's language settings replaces this body.
#include "host/LocaleEnvironment.h"

void readLocaleEnvironment(bool& french, bool& utf8)
{
    french = false;
    utf8 = false;
}
