// The date and time of the log lines, and the log calls made while no log
// is attached.
#include "foundation/LogFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "foundation/FoundationMessages.h"
#include "foundation/MessagePair.h"

TEST(LogDateTime, CalendarFieldsInTheLanguageOrder)
{
    static const struct {
        uint64_t seconds;
        int language;
        const char* expected;
    } cases[] = {
        { 1299333729, 0, "Start of execution on 03/05/2011 at 14:02:09." },
        { 1299333729, 1, "D\xe9" "but d'ex\xe9" "cution le 05/03/2011 \xe0 14:02:09." },
        { 946684799, 0, "Start of execution on 12/31/1999 at 23:59:59." },
        { 0, 0, "Start of execution on 01/01/1970 at 00:00:00." },
        // Too far for the calendar: the stand-ins.
        { UINT64_MAX, 0, "Start of execution on ?\?/?\?/?\??\? at ?\?:?\?:?\?." },
        { (uint64_t)INT64_MAX, 0, "Start of execution on ?\?/?\?/?\??\? at ?\?:?\?:?\?." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        languageIndex = c.language;
        char* line = buildDateTimeLine(messageText(msgLogStart), c.seconds);
        EXPECT_STREQ(line, c.expected);
        free(line);
    }
    languageIndex = 0;
}

TEST(LogFile, WithoutLogNothingHappens)
{
    ASSERT_EQ(logStream, nullptr);
    openLog(nullptr);
    logText("an error");
    logWithDateTime(messageText(msgLogStart));
    logEndOfExecution(kLogSuccess);
    EXPECT_EQ(logStream, nullptr);
    EXPECT_FALSE(isLogFileOpened());
}
