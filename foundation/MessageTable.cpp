// MessageTable.cpp -- the list of registered message tables.
#include "foundation/MessagePair.h"

// Zero-initialised before any constructor runs, so tables may register in
// any order during static initialisation.
static MessageTable* tableList;

MessageTable::MessageTable(MessagePair* pairs_, size_t count_, MessageTableKind kind_,
                           const char* listName_)
    : pairs(pairs_), count(count_), kind(kind_), listName(listName_), codePageState(2),
      next(tableList)
{
    tableList = this;
}

MessageTable* firstMessageTable()
{
    return tableList;
}
