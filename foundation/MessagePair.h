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

// 0 English, 1 French (Language.h sets it).
extern int languageIndex;

inline const char* pairText(const MessagePair& pair)
{
    return languageIndex == 1 ? pair.french : pair.english;
}

// The two kinds of table, each converted by its own call: the messages by
// setLanguage, the long help texts by convertHelpTexts.
enum MessageTableKind
{
    kMessageTexts,
    kHelpTexts
};

// One table of pairs converted as a block, with its own code-page state:
// 2 while its French texts are ISO-8859-1, 1 once in the DOS code page.
// Each message list registers one at static initialisation.
struct MessageTable
{
    // listName is the list's definition file (a literal), for checks.
    MessageTable(MessagePair* pairs, size_t count, MessageTableKind kind = kMessageTexts,
                 const char* listName = nullptr);

    MessagePair* pairs;
    size_t count;
    MessageTableKind kind;
    const char* listName;
    int codePageState;
    MessageTable* next;
};

// The registered tables, in a list headed by a zero-initialised pointer, so
// registration order across files does not matter.
MessageTable* firstMessageTable();

#endif
