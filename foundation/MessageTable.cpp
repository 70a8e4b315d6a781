// MessageTable.cpp -- the list of registered message tables.
#include "foundation/MessagePair.h"

int languageIndex = 0;

// Zero-initialised before any constructor runs, so tables may register in
// any order during static initialisation.
static MessageTable* tableList;

MessageTable::MessageTable(MessagePair* pairs_, size_t count_)
    : pairs(pairs_), count(count_), codePageState(2), next(tableList)
{
    tableList = this;
}

MessageTable* firstMessageTable()
{
    return tableList;
}
