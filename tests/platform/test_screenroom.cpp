// A window's frame put within the screen's area for windows: what fits
// stays as it is, what is too large takes the area's width or height, and
// what reaches past an edge is moved back onto the area.

#include "platform/widgets/ScreenRoom.h"

#include <gtest/gtest.h>

#include <QRect>

using platform::FrameWithin;

TEST(FrameWithin, KeepsTheWholeFrameOnTheArea)
{
    struct Case {
        const char *what;
        QRect frame;
        QRect area;
        QRect expected;
    };
    const QRect screen(0, 0, 1024, 768);
    // An area that starts below a panel at the top and ends left of one
    // at the right.
    const QRect panels(0, 30, 1300, 994);
    const Case cases[] = {
        {"fits", {40, 30, 802, 625}, screen, {40, 30, 802, 625}},
        {"fills it exactly", screen, screen, screen},
        {"wider and higher, at the corner", {0, 0, 1202, 925}, screen, screen},
        {"wider and higher, in the middle", {300, 200, 1202, 925}, {0, 0, 1366, 768}, {164, 0, 1202, 768}},
        {"far larger", {0, 0, 5002, 5025}, {0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
        {"below and right of the screen", {900, 900, 802, 625}, {0, 0, 1280, 1024}, {478, 399, 802, 625}},
        {"above and left of the screen", {-50, -10, 802, 625}, screen, {0, 0, 802, 625}},
        {"higher only, its left edge kept", {100, 0, 500, 900}, screen, {100, 0, 500, 768}},
        {"under the top panel", {10, 0, 802, 625}, panels, {10, 30, 802, 625}},
        {"too high for the area between the panels", {10, 0, 802, 1049}, panels, {10, 30, 802, 994}},
        {"right of the right panel", {1000, 100, 802, 625}, panels, {498, 100, 802, 625}},
        {"no screen", {900, 900, 802, 625}, QRect(), {900, 900, 802, 625}},
    };
    for (const Case &c : cases) {
        const QRect placed = FrameWithin(c.frame, c.area);
        EXPECT_EQ(placed, c.expected) << c.what;
        if (!c.area.isEmpty()) {
            EXPECT_TRUE(c.area.contains(placed)) << c.what;
        }
    }
}
