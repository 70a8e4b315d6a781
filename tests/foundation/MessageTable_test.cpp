// Every French text may use only the eleven non-ASCII characters that the
// DOS code-page conversion knows, or "fr_2" would show it wrongly.
#include "foundation/MessagePair.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(MessageTables, FrenchTextsUseOnlyConvertibleCharacters)
{
    static const unsigned char allowed[] = {
        0xE0, 0xE2, 0xE7, 0xE8, 0xE9, 0xEA, 0xEE, 0xF4, 0xF9, 0xFB, 0xB0 };
    size_t tables = 0;
    for (MessageTable* table = firstMessageTable(); table != nullptr; table = table->next) {
        ++tables;
        for (size_t i = 0; i < table->count; ++i) {
            const MessagePair& pair = table->pairs[i];
            ASSERT_NE(pair.english, nullptr);
            ASSERT_NE(pair.french, nullptr);
            for (const unsigned char* p = (const unsigned char*)pair.english; *p; ++p)
                EXPECT_LT(*p, 0x80) << pair.english;
            for (const unsigned char* p = (const unsigned char*)pair.french; *p; ++p) {
                if (*p >= 0x80) {
                    EXPECT_NE(memchr(allowed, *p, sizeof(allowed)), nullptr)
                        << pair.english << " has French byte " << (int)*p;
                }
            }
        }
    }
    EXPECT_GT(tables, 0u);
}
