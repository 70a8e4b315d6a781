// MessagePair.h -- every text shown to the user is one {English, French}
// pair; the language index picks the member shown.
#ifndef TARVELKIT_FOUNDATION_MESSAGE_PAIR_H
#define TARVELKIT_FOUNDATION_MESSAGE_PAIR_H

#include <cstddef>

// Both texts live in writable storage: "fr_2" converts the French ones in
// place to the DOS code page, so pointers into a table stay valid.
struct MessagePair
{
    char* english;
    char* french;
};

// 0 English, 1 French.
extern int languageIndex;

inline const char* pairText(const MessagePair& pair)
{
    return languageIndex == 1 ? pair.french : pair.english;
}

// One table of pairs converted as a block, with its own code-page state:
// 2 while its French texts are ISO-8859-1, 1 once in the DOS code page.
// Each message list registers one at static initialisation.
struct MessageTable
{
    MessageTable(MessagePair* pairs, size_t count);

    MessagePair* pairs;
    size_t count;
    int codePageState;
    MessageTable* next;
};

// The registered tables, in a list headed by a zero-initialised pointer, so
// registration order across files does not matter.
MessageTable* firstMessageTable();

#endif
