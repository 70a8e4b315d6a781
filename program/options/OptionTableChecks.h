// OptionTableChecks.h -- compile-time checks of the tables that drive the
// options file and the command line, so that a row cannot go missing or
// stand twice.
#ifndef TARVELKIT_PROGRAM_OPTIONS_OPTION_TABLE_CHECKS_H
#define TARVELKIT_PROGRAM_OPTIONS_OPTION_TABLE_CHECKS_H

#include <cstddef>

// True when the table has one row per value of its enum, in the enum's
// order: the row of value v is rows[v].
template <typename Row, size_t N>
constexpr bool rowsFollowTheirIndex(const Row (&rows)[N], int Row::*index, int count)
{
    if ((int)N != count)
        return false;
    for (int i = 0; i < count; i++)
        if (rows[i].*index != i)
            return false;
    return true;
}

// True when every row names a value below count, and no value twice.
template <typename Row, size_t N>
constexpr bool rowsNameEachOnce(const Row (&rows)[N], int Row::*index, int count)
{
    for (size_t i = 0; i < N; i++) {
        if (rows[i].*index < 0 || rows[i].*index >= count)
            return false;
        for (size_t j = i + 1; j < N; j++)
            if (rows[j].*index == rows[i].*index)
                return false;
    }
    return true;
}

#endif
