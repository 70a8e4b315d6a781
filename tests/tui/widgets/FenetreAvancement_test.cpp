// The progress window: what it shows with and without a destination, the
// bars following the streams, spent and remaining times on a clock the test
// moves (first estimate after ten seconds, none without progress, pauses
// not counted, terabytes after hours), a restarted bar, and the end state.
#include "tui/widgets/FenetreAvancement.h"

#include <string>

#include "support/ProgressStream.h"
#include "support/ToolkitScreen.h"
#include "tui/widgets/LigneAvancement.h"
#include "tui/widgets/ListErrors.h"

namespace {

class FenetreAvancementTest : public ClockedToolkitScreenTest<ManualClock>
{
protected:
    // A window over the streams in the whole screen, drawn and focused.
    FenetreAvancement* open(Flux* destination, bool estimateFromSource = false)
    {
        FenetreAvancement* window =
            new FenetreAvancement("Saving", &source_, destination, estimateFromSource, getScreenZone());
        window->draw();
        window->takeFocus(kFocusLastFocused);
        return window;
    }
    // The value after a label on its screen line, up to two blanks.
    std::string valueAfter(const std::string& label)
    {
        for (int y = 1; y <= 24; ++y) {
            std::string text = line(y);
            size_t at = text.find(label);
            if (at == std::string::npos)
                continue;
            size_t start = text.find_first_not_of(' ', at + label.size());
            if (start == std::string::npos)
                return std::string();
            size_t end = text.find("  ", start);
            return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        }
        return "(no " + label + ")";
    }
    std::string spent() { return valueAfter("Spent time:"); }
    std::string remaining() { return valueAfter("Remaining time:"); }
    void elapse(uint64_t milliseconds) { clock_.now += milliseconds; }

    ProgressStream source_{ "Disk 1\nsize 2 GB", 1000 };
    ProgressStream destination_{ "File n 1", 1000 };
};

TEST_F(FenetreAvancementTest, ShowsTimesStateStreamsRulerErrorsAndButtons)
{
    FenetreAvancement* window = open(&destination_);
    EXPECT_TRUE(shows("Saving"));
    EXPECT_EQ("--:--:--", spent());
    EXPECT_EQ("--:--:--", remaining());
    EXPECT_TRUE(shows("State: running..."));
    EXPECT_EQ("Disk 1", valueAfter("Source:"));
    EXPECT_TRUE(shows("size 2 GB"));
    EXPECT_TRUE(shows("0%  |    |    |    |   50%   |    |    |    |   100%"));
    EXPECT_EQ("File n 1", valueAfter("Destination:"));
    EXPECT_EQ("0", valueAfter("Errors list:"));
    EXPECT_TRUE(shows("Ok"));
    EXPECT_EQ("Cancel", focusedButton());
    ASSERT_NE(nullptr, window->getDestinationBar());
    EXPECT_EQ(1000u, window->getDestinationBar()->getTotal());
    delete window;
}

TEST_F(FenetreAvancementTest, WithoutDestinationOneBarFollowedByTheEstimate)
{
    ProgressStream quiet(nullptr, 400);
    FenetreAvancement* window =
        new FenetreAvancement("Check", &quiet, nullptr, false, getScreenZone());
    window->draw();
    EXPECT_EQ(nullptr, window->getDestinationBar());
    EXPECT_FALSE(shows("Destination:"));
    // A stream without description leaves the text empty.
    EXPECT_EQ("", valueAfter("Source:"));

    quiet.position = 100;
    window->update();
    uint64_t done;
    uint64_t total;
    window->getEstimateBarProgress(&done, &total);
    EXPECT_EQ(100u, done);
    EXPECT_EQ(400u, total);
    delete window;
}

TEST_F(FenetreAvancementTest, BarsFollowTheStreamsAndTheirSizes)
{
    FenetreAvancement* window = open(&destination_, true);
    source_.position = 250;
    destination_.position = 100;
    window->update();
    EXPECT_EQ(250u, window->getSourceBar()->getDone());
    EXPECT_EQ(100u, window->getDestinationBar()->getDone());
    uint64_t done;
    uint64_t total;
    window->getEstimateBarProgress(&done, &total);
    EXPECT_EQ(250u, done);

    // A stream that learns its size: the bar starts again on it.
    destination_.size = 4000;
    destination_.position = 300;
    window->update();
    EXPECT_EQ(4000u, window->getDestinationBar()->getTotal());
    EXPECT_EQ(300u, window->getDestinationBar()->getDone());
    delete window;
}

TEST_F(FenetreAvancementTest, RemainingTimeWaitsTenSecondsAndForProgress)
{
    FenetreAvancement* window = open(&destination_);
    elapse(500);
    window->update();
    EXPECT_EQ("--:--:--", spent());      // not yet a second since the start

    elapse(4500);
    destination_.position = 200;
    window->update();
    EXPECT_EQ("00:00:05", spent());
    EXPECT_EQ("--:--:--", remaining());

    elapse(6000);
    destination_.position = 500;
    window->update();
    EXPECT_EQ("00:00:11", spent());
    EXPECT_EQ("00:00:11", remaining());   // 500 more at 500 per 11 s

    // No progress since the previous update: the estimate stays.
    elapse(2000);
    window->update();
    EXPECT_EQ("00:00:13", spent());
    EXPECT_EQ("00:00:11", remaining());

    // Within a second of the last estimate nothing is written.
    destination_.position = 600;
    elapse(2000);
    window->update();
    EXPECT_EQ("00:00:10", remaining());
    elapse(500);
    destination_.position = 900;
    window->update();
    EXPECT_EQ("00:00:15", spent());
    EXPECT_EQ("00:00:10", remaining());
    delete window;
}

TEST_F(FenetreAvancementTest, PausesAreLeftOutOfSpentAndEstimatedTimes)
{
    FenetreAvancement* window = open(&destination_);
    elapse(5000);
    window->pauseTimer();
    elapse(30000);                        // a question to the user
    window->resumeTimer();
    elapse(6000);
    destination_.position = 500;
    window->update();
    EXPECT_EQ("00:00:11", spent());
    EXPECT_EQ("00:00:11", remaining());

    // While paused, updates count up to the pause only.
    window->pauseTimer();
    elapse(60000);
    destination_.position = 600;
    window->update();
    EXPECT_EQ("00:00:11", spent());
    window->resumeTimer();
    delete window;
}

TEST_F(FenetreAvancementTest, TerabytesAfterHoursGiveASaneEstimate)
{
    ProgressStream big("Disk 2", 4ull << 40);
    FenetreAvancement* window = new FenetreAvancement("Copy", &big, nullptr, false, getScreenZone());
    window->draw();
    elapse(3ull * 3600 * 1000);
    big.position = 1ull << 40;
    window->update();
    EXPECT_EQ("03:00:00", spent());
    EXPECT_EQ("09:00:00", remaining());

    // Past 99 hours every hour digit shows.
    elapse(98ull * 3600 * 1000);
    big.position = 2ull << 40;
    window->update();
    EXPECT_EQ("101:00:00", spent());
    delete window;
}

TEST_F(FenetreAvancementTest, RestartedBarTakesTheNextFileAndStartsTheEstimateAgain)
{
    FenetreAvancement* window = open(&destination_);
    elapse(11000);
    destination_.position = 500;
    window->update();
    EXPECT_EQ("00:00:11", remaining());

    window->pauseTimer();
    destination_.description = "File n 2";
    destination_.size = 2000;
    destination_.position = 0;
    window->restartBar(false);
    EXPECT_EQ("File n 2", valueAfter("Destination:"));
    EXPECT_EQ(2000u, window->getDestinationBar()->getTotal());
    EXPECT_EQ(0u, window->getDestinationBar()->getDone());
    EXPECT_EQ("--:--:--", remaining());
    elapse(20000);
    window->resumeTimer();

    // The estimate counts from the moment the run went on.
    elapse(5000);
    destination_.position = 1000;
    window->update();
    EXPECT_EQ("--:--:--", remaining());
    elapse(5000);
    destination_.position = 1000 + 1;
    window->update();
    EXPECT_EQ("00:00:09", remaining());

    // The source side restarted: the estimate follows the destination and
    // goes on.
    window->pauseTimer();
    source_.description = "Disk 9";
    window->restartBar(true);
    window->resumeTimer();
    EXPECT_EQ("Disk 9", valueAfter("Source:"));
    EXPECT_EQ("00:00:09", remaining());
    delete window;
}

TEST_F(FenetreAvancementTest, EscapeCancelsWhileRunningAndOnlyOkIsLeftAtTheEnd)
{
    FenetreAvancement* window = open(&destination_);
    EXPECT_EQ(4, commandOfKey(*window, kKeyEscape));

    elapse(7000);
    window->end();
    EXPECT_TRUE(shows("State: ended."));
    EXPECT_EQ("00:00:07", spent());
    EXPECT_EQ("00:00:00", remaining());
    EXPECT_EQ("Ok", focusedButton());

    EXPECT_EQ(0, commandOfKey(*window, kKeyEscape));
    EXPECT_EQ(3, commandOfKey(*window, kKeyEnter));
    delete window;
}

TEST_F(FenetreAvancementTest, ErrorsGoToTheListWithTheirCount)
{
    FenetreAvancement* window = open(&destination_);
    window->getErrorList()->addError("Read error at sector 12");
    window->getErrorList()->addError("Read error at sector 13");
    EXPECT_EQ("2", valueAfter("Errors list:"));
    EXPECT_TRUE(shows("Read error at sector 13"));
    delete window;
}

}  // namespace
