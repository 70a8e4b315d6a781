// The user-interface language follows the user's language settings, which
// Wine takes from the locale variables the program starts with.
#include "host/LocaleEnvironment.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>

// Wine takes the user's languages from the locale variables its process
// starts with (LC_ALL where the locale is not generated on the machine), so
// the build runs this test once per locale with TARVELKIT_EXPECTED_FRENCH
// "1" or "0"; elsewhere it has nothing to check.
TEST(LanguageProbe, LanguageMatchesTheLocale)
{
    const char* expected = getenv("TARVELKIT_EXPECTED_FRENCH");
    if (expected == nullptr)
        GTEST_SKIP() << "run by the locale runs of the build only";
    bool french = !(expected[0] == '1'), utf8 = true;
    readLocaleEnvironment(french, utf8);
    EXPECT_EQ(french, expected[0] == '1');
    EXPECT_FALSE(utf8);   // never UTF-8 on Windows
}
