// Locale names built from the environment and the run's language, and the
// locale that is set and exported.
#include "foundation/LocaleCandidates.h"
#include "host/TerminalLocale.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// Accepts only the names it was given, and records every call.
class ListedLocales : public LocaleHost
{
public:
    // Padding both ends with spaces makes find match whole names only, so accepting "fr_FR@euro"
    // does not accept "fr_FR". Every call is recorded before the check.
    explicit ListedLocales(std::string accepted) : accepted_(" " + accepted + " ") {}
    bool setLocale(const char* name) override
    {
        calls += std::string(calls.empty() ? "" : " ") + "[" + name + "]";
        // An empty name is always accepted.
        return name[0] == '\0' || accepted_.find(" " + std::string(name) + " ") != std::string::npos;
    }
    std::string calls;

private:
    std::string accepted_;
};

// Saves the three locale variables and puts them back.
class LocaleVariables : public ::testing::Test
{
protected:
    // All three variables are unset first, so each test starts with none set. TearDown restores
    // them and clears the locale host.
    void SetUp() override
    {
        for (size_t i = 0; i < 3; ++i) {
            const char* value = getenv(kNames[i]);
            saved_[i] = value != nullptr ? value : "";
            wasSet_[i] = value != nullptr;
            unsetenv(kNames[i]);
        }
    }
    void TearDown() override
    {
        for (size_t i = 0; i < 3; ++i) {
            if (wasSet_[i])
                setenv(kNames[i], saved_[i].c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
        setLocaleHost(nullptr);
    }
    static std::string variable(const char* name)
    {
        const char* value = getenv(name);
        return value != nullptr ? value : "(unset)";
    }

    static constexpr const char* kNames[3] = { "LC_ALL", "LC_CTYPE", "LANG" };

private:
    std::string saved_[3];
    bool wasSet_[3];
};

// The out-of-class definition is needed before C++17 because the array is odr-used through
// indexing.
constexpr const char* LocaleVariables::kNames[3];

}  // namespace

TEST(TerminalLocale, CandidateNames)
{
    // "C", "POSIX" and "C@x" count as the C locale. It gives fr_FR names when French, otherwise
    // "UTF-8" or "C". "Cx" and "POSIXLY" do not count. Other names keep language and modifier, and
    // take UTF-8 or both ISO-8859 codesets, then the bare name. Text after the modifier, like
    // ".cut", is dropped.
    static const struct { const char* environment; bool french, utf8; const char* names; } cases[] = {
        { "fr_FR.UTF-8@euro", true, true, "fr_FR.UTF-8@euro fr_FR@euro" },
        { "C", false, false, "C" },
        { "C", false, true, "UTF-8" },
        { "C.UTF-8", true, true, "fr_FR.UTF-8 fr_FR" },
        { "POSIX", true, false, "fr_FR.ISO-8859-1 fr_FR.ISO-8859-15 fr_FR" },
        { "C@x", false, false, "C" },
        { nullptr, true, true, "fr_FR.UTF-8 fr_FR" },
        { nullptr, false, false, "C" },
        { "en_US.UTF-8", true, false, "en_US.ISO-8859-1 en_US.ISO-8859-15 en_US" },
        { "de_DE@euro.cut", false, true, "de_DE.UTF-8@euro de_DE@euro" },
        { "Cx", false, false, "Cx.ISO-8859-1 Cx.ISO-8859-15 Cx" },   // not the C locale
        { "POSIXLY", false, true, "POSIXLY.UTF-8 POSIXLY" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment ? c.environment : "(none)");
        LocaleCandidates candidates(c.environment, c.french, c.utf8);
        std::string names;
        for (size_t i = 0; i < candidates.count(); ++i)
            names += std::string(i ? " " : "") + candidates.name(i);
        EXPECT_EQ(names, c.names);
    }
}

// LC_ALL wins over LC_CTYPE, which wins over LANG. An empty value is passed over as if unset.
TEST_F(LocaleVariables, EnvironmentValueOrder)
{
    EXPECT_EQ(localeEnvironmentValue(), nullptr);
    setenv("LANG", "fr_FR", 1);
    EXPECT_STREQ(localeEnvironmentValue(), "fr_FR");
    setenv("LC_CTYPE", "de_DE", 1);
    EXPECT_STREQ(localeEnvironmentValue(), "de_DE");
    setenv("LC_ALL", "", 1);   // empty counts as unset
    EXPECT_STREQ(localeEnvironmentValue(), "de_DE");
    setenv("LC_ALL", "C", 1);
    EXPECT_STREQ(localeEnvironmentValue(), "C");
}

// Names are tried in order until one is accepted. The chosen name, or the first if none is
// accepted, is set once more and exported to all three variables. The empty last name of ".x" is
// never tried, though ListedLocales would accept it.
TEST_F(LocaleVariables, TriesEachNameAndExportsTheResult)
{
    static const struct {
        const char* lang; bool french, utf8; const char* accepted; const char* calls; const char* result;
    } cases[] = {
        { "fr_FR.UTF-8@euro", true, true, "",
          "[fr_FR.UTF-8@euro] [fr_FR@euro] [fr_FR.UTF-8@euro]", "fr_FR.UTF-8@euro" },
        { "fr_FR.UTF-8@euro", true, true, "fr_FR@euro",
          "[fr_FR.UTF-8@euro] [fr_FR@euro] [fr_FR@euro]", "fr_FR@euro" },
        { "C", false, false, "C", "[C] [C]", "C" },
        { nullptr, true, false, "fr_FR.ISO-8859-15",
          "[fr_FR.ISO-8859-1] [fr_FR.ISO-8859-15] [fr_FR.ISO-8859-15]", "fr_FR.ISO-8859-15" },
        // The last name is empty here: never tried, never exported.
        { ".x", false, false, "",
          "[.ISO-8859-1] [.ISO-8859-15] [.ISO-8859-1]", ".ISO-8859-1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang ? c.lang : "(none)");
        if (c.lang)
            setenv("LANG", c.lang, 1);
        else
            unsetenv("LANG");
        ListedLocales locales(c.accepted);
        setLocaleHost(&locales);
        setTerminalLocale(true, c.french, c.utf8);
        EXPECT_EQ(locales.calls, c.calls);
        EXPECT_EQ(variable("LC_CTYPE"), c.result);
        EXPECT_EQ(variable("LC_ALL"), c.result);
        EXPECT_EQ(variable("LANG"), c.result);
        // Any set, even of a name that was never accepted, counts as the locale having been set.
        EXPECT_FALSE(isTerminalLocaleNeverSet());
        // Clearing these lets the next case's LANG decide, since LC_ALL and LC_CTYPE take
        // precedence over it.
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
    }
}

// Without a choice only the empty name is set, and nothing is exported: LANG keeps its value and
// LC_ALL stays unset.
TEST_F(LocaleVariables, WithoutAChoiceTheEnvironmentDecides)
{
    setenv("LANG", "fr_FR.UTF-8", 1);
    ListedLocales locales("");
    setLocaleHost(&locales);
    setTerminalLocale(false, true, true);
    EXPECT_EQ(locales.calls, "[]");
    EXPECT_EQ(variable("LANG"), "fr_FR.UTF-8");
    EXPECT_EQ(variable("LC_ALL"), "(unset)");
}
