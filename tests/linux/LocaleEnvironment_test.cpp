// Which locale variable decides, and how French and UTF-8 are recognised.
#include "host/LocaleEnvironment.h"

#include <cstdlib>
#include <string>
#include <gtest/gtest.h>

// Each row sets LC_ALL, LC_CTYPE and LANG, then checks the two flags. The rows expect only the
// first variable that is set to be read, in the order LC_ALL, LC_CTYPE, LANG, even when its value
// is empty. French is expected when the value starts with "fr" in any case, so "f" alone is not
// French. UTF-8 is expected when the value starts with "UTF-8", or its part from the first '.'
// starts with ".UTF-8", in any case.
TEST(LocaleEnvironment, FirstSetVariableDecides)
{
    const struct
    {
        // A null pointer means the variable is removed for that row; an empty string means it is
        // set to "".
        const char* lcAll;   // null: unset
        const char* lcCtype;
        const char* lang;
        bool french;
        bool utf8;
    } cases[] = {
        { nullptr, nullptr, "fr_FR.UTF-8", true, true },
        { "C", nullptr, "fr_FR", false, false },        // LC_ALL is set: LANG is not read
        { nullptr, nullptr, "UTF-8", false, true },
        { nullptr, nullptr, nullptr, false, false },
        { nullptr, "fr_CA.utf-8", "en_US", true, true },
        { nullptr, "en_US", "fr_FR.UTF-8", false, false },
        { "FR_be.Utf-8@euro", "en_US", nullptr, true, true },
        { nullptr, nullptr, "fr", true, false },
        { nullptr, nullptr, "f", false, false },
        { nullptr, nullptr, "fr_FR.ISO-8859-1", true, false },
        { nullptr, nullptr, "fr_FR.utf8", true, false },    // the part from '.' must read ".UTF-8"
        { nullptr, nullptr, "de_DE.UTF-8.x", false, true },
        { nullptr, nullptr, "en.x.UTF-8", false, false },   // only the first '.' counts
        { nullptr, nullptr, "utf-8x", false, true },
        { "", nullptr, "fr_FR.UTF-8", false, false },       // set, though empty
    };
    // This order matches the fields lcAll, lcCtype and lang. The caller's values are saved here so
    // that later tests see the environment unchanged.
    static const char* const names[] = { "LC_ALL", "LC_CTYPE", "LANG" };
    std::string saved[3];
    bool wasSet[3];
    for (int i = 0; i < 3; ++i) {
        const char* value = getenv(names[i]);
        wasSet[i] = value != nullptr;
        saved[i] = wasSet[i] ? value : "";
    }
    for (const auto& c : cases) {
        const char* values[3] = { c.lcAll, c.lcCtype, c.lang };
        std::string trace;
        for (int i = 0; i < 3; ++i) {
            // The trace names all three values, so a failure points to its row.
            trace += std::string(names[i]) + "=" + (values[i] ? values[i] : "(unset)") + " ";
            if (values[i] != nullptr)
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
        SCOPED_TRACE(trace);
        // Each flag starts as the opposite of its expected value, so a row fails if
        // readLocaleEnvironment leaves a flag untouched.
        bool french = !c.french;
        bool utf8 = !c.utf8;
        readLocaleEnvironment(french, utf8);
        EXPECT_EQ(french, c.french);
        EXPECT_EQ(utf8, c.utf8);
    }
    // A variable that was unset is removed again, not set to "": the last row shows that an empty
    // value still counts as set.
    for (int i = 0; i < 3; ++i) {
        if (wasSet[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}
