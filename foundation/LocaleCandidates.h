// LocaleCandidates.h -- the locale names to try for the terminal, from the
// environment's value; the same rules on every system.
#ifndef TARVELKIT_FOUNDATION_LOCALE_CANDIDATES_H
#define TARVELKIT_FOUNDATION_LOCALE_CANDIDATES_H

#include <cstddef>

// The locale names to try, best first, for the environment's value (or
// null), the language and the character set.
class LocaleCandidates
{
public:
    LocaleCandidates(const char* environmentValue, bool french, bool utf8);
    ~LocaleCandidates();

    size_t count() const { return count_; }
    const char* name(size_t index) const { return names_[index]; }

private:
    LocaleCandidates(const LocaleCandidates&) = delete;
    LocaleCandidates& operator=(const LocaleCandidates&) = delete;

    char* names_[3];
    size_t count_;
};

#endif
