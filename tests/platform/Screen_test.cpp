// A stored window rectangle brought onto the screens there are now.
#include "Screen.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

const QSize Minimum(760, 430);
const QMargins Frame(4, 30, 4, 4);  // a title bar 30 high, thin edges
const int Title = 24;               // the style's, used where the frame's is not known

// One 1920 x 1080 monitor with a 40-pixel panel at the bottom.
const QList<QRect> OneScreen = {QRect(0, 0, 1920, 1040)};
// A 1280 x 1024 monitor left of the primary 1920 x 1080 one.
const QList<QRect> TwoScreens = {QRect(0, 0, 1920, 1040), QRect(-1280, 0, 1280, 1024)};

TEST(FitWindowOnScreens, OddStoredValuesEndOnTheScreen)
{
    struct Case {
        const char* name;
        QPoint pos;
        QSize size;
        QRect expected;  // frame corner and client size
    };
    const int big = 0x7fffffff;
    const Case cases[] = {
        {"fits: kept", {100, 50}, {900, 600}, {100, 50, 900, 600}},
        {"all zero: the minimum size in the corner", {0, 0}, {0, 0}, {0, 0, 760, 430}},
        {"negative size", {10, 10}, {-1, -500}, {10, 10, 760, 430}},
        {"32767 x 32767 at 0, 0", {0, 0}, {32767, 32767}, {0, 0, 1912, 1006}},
        {"everything 32767", {32767, 32767}, {32767, 32767}, {0, 0, 1912, 1006}},
        {"everything 0x7fffffff", {big, big}, {big, big}, {0, 0, 1912, 1006}},
        {"everything INT_MIN", {INT_MIN, INT_MIN}, {INT_MIN, INT_MIN}, {0, 0, 760, 430}},
        {"far right, on no screen", {5000, 200}, {800, 600}, {1920 - 808, 200, 800, 600}},
        {"minimised on Windows (-32000)", {-32000, -32000}, {800, 600}, {0, 0, 800, 600}},
        {"title bar above the top edge", {100, -10}, {800, 600}, {100, 0, 800, 600}},
        {"title bar below the bottom edge", {100, 1030}, {800, 600}, {100, 1040 - 634, 800, 600}},
        {"half off the right edge", {1500, 100}, {800, 600}, {1920 - 808, 100, 800, 600}},
        // Only the title bar needs to be on the screen: the rest may hang below.
        {"body below the bottom edge", {100, 800}, {800, 600}, {100, 800, 800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitWindowOnScreens(c.pos, c.size, Frame, Minimum, Title, OneScreen), c.expected);
    }
}

TEST(FitWindowOnScreens, SeveralScreensAndAnUnpluggedOne)
{
    struct Case {
        const char* name;
        QList<QRect> screens;
        QPoint pos;
        QSize size;
        QRect expected;
    };
    const Case cases[] = {
        {"on the left monitor: kept", TwoScreens, {-1200, 100}, {900, 600}, {-1200, 100, 900, 600}},
        {"across both monitors: kept", TwoScreens, {-400, 100}, {900, 600}, {-400, 100, 900, 600}},
        {"the left monitor unplugged", OneScreen, {-1200, 100}, {900, 600}, {0, 100, 900, 600}},
        {"taller than the left monitor it stood on", TwoScreens, {-1200, 0}, {1000, 1500}, {-1200, 0, 1000, 1024 - 34}},
        // The second monitor starts lower: above it there is no screen.
        {"a screen of another height",
         QList<QRect>{QRect(0, 0, 1920, 1040), QRect(1920, 300, 1280, 724)},
         {1950, 100},
         {800, 600},
         {1950, 300, 800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitWindowOnScreens(c.pos, c.size, Frame, Minimum, Title, c.screens), c.expected);
    }
}

TEST(FitWindowOnScreens, AScreenSmallerThanTheMinimumKeepsTheMinimum)
{
    // 640 x 480: the window cannot be narrower than its minimum, so it
    // starts in the corner and hangs over the right edge.
    EXPECT_EQ(FitWindowOnScreens({300, 300}, {900, 700}, Frame, Minimum, Title, {QRect(0, 0, 640, 480)}),
              QRect(0, 0, 760, 480 - 34));
}

TEST(FitWindowOnScreens, BeforeTheFrameIsKnownTheStylesTitleHeightCounts)
{
    // No margins yet: the title bar is taken as Title high.
    EXPECT_EQ(FitWindowOnScreens({100, 1030}, {800, 600}, QMargins(), Minimum, Title, OneScreen),
              QRect(100, 1040 - 600, 800, 600));
    EXPECT_EQ(FitWindowOnScreens({100, 1040 - Title}, {800, 600}, QMargins(), Minimum, Title, OneScreen),
              QRect(100, 1040 - Title, 800, 600));
}

}  // namespace
