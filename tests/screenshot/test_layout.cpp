// Where the controls go at single and double size, and how a long file
// name is shortened for the label.

#include <gtest/gtest.h>

#include "screenshot/ScreenshotLayout.h"

#include <string>
#include <utility>
#include <vector>

using namespace screenshot;

TEST(ScreenshotLayout, SingleAndDoubleSize)
{
    const struct {
        bool doubleSize;
        QSize client;
        QRect image;
        int fileNameTop;
        QRect getPicture, close, fileType, autoCopy, autoSave, autoInc;
    } cases[] = {
        {false, {276, 574}, {16, 16, 244, 324}, 345, {52, 405, 172, 25}, {52, 533, 172, 25}, {168, 363, 56, 21},
         {179, 473, 48, 17}, {179, 505, 48, 17}, {52, 381, 143, 17}},
        {true, {520, 898}, {16, 16, 488, 648}, 669, {174, 729, 172, 25}, {174, 857, 172, 25}, {290, 687, 56, 21},
         {301, 797, 48, 17}, {301, 829, 48, 17}, {174, 705, 143, 17}},
    };
    for (const auto &c : cases) {
        const FormLayout l = ComputeFormLayout(c.doubleSize);
        EXPECT_EQ(l.Client, c.client) << c.doubleSize;
        EXPECT_EQ(l.Image, c.image) << c.doubleSize;
        EXPECT_EQ(l.FileNameTop, c.fileNameTop) << c.doubleSize;
        EXPECT_EQ(l.GetPicture, c.getPicture) << c.doubleSize;
        EXPECT_EQ(l.Close, c.close) << c.doubleSize;
        EXPECT_EQ(l.FileType, c.fileType) << c.doubleSize;
        EXPECT_EQ(l.CheckAutoCopy, c.autoCopy) << c.doubleSize;
        EXPECT_EQ(l.CheckAutoSave, c.autoSave) << c.doubleSize;
        EXPECT_EQ(l.CheckAutoInc, c.autoInc) << c.doubleSize;
        // The column under the capture button.
        for (const QRect &r : {l.CheckDouble, l.Delete, l.Copy, l.Save})
            EXPECT_EQ(r.left(), c.getPicture.left()) << c.doubleSize;
        EXPECT_EQ(l.Delete.top(), l.GetPicture.top() + 32);
        EXPECT_EQ(l.Copy.top(), l.Delete.top() + 32);
        EXPECT_EQ(l.Save.top(), l.Copy.top() + 32);
    }
}

TEST(ScreenshotLayout, LongNamesKeepTheirStartAndEnd)
{
    // One unit per character.
    const auto chars = [](const QString &s) { return int(s.size()); };
    const QString name = QStringLiteral("/home/user/Documents/Tavrolix/VELOR41TFT/Screenshot000042.png");

    EXPECT_EQ(ShortenFileName(name, 10, 200, chars), name); // fits whole
    EXPECT_EQ(ShortenFileName(name, 10, int(name.size()), chars), name);

    const QString single = ShortenFileName(name, 10, 30, chars);
    EXPECT_EQ(single, name.left(9) + " ..." + name.right(30 - 13));
    const QString twice = ShortenFileName(name, 20, 40, chars);
    EXPECT_EQ(twice, name.left(19) + " ..." + name.right(40 - 23));

    // Too narrow for even the start and the ellipsis: the shortening stops
    // once nothing follows the ellipsis.
    EXPECT_EQ(ShortenFileName(name, 10, 5, chars), name.left(9) + " ...");
    // A name shorter than the part that is kept is left as it is.
    EXPECT_EQ(ShortenFileName(QStringLiteral("abc"), 10, 1, chars), QStringLiteral("abc"));
}

// Texts wider than the design: the column takes the widest of its
// buttons, the size box and the file-type box beside each other; the
// window grows until everything keeps the picture's margin, and the
// picture is centred above.
TEST(ScreenshotLayout, WideTextsWidenTheColumnAndTheWindow)
{
    ControlSizes needed;
    needed.CheckDouble = {130, 19};
    needed.FileType = {70, 24};
    needed.CheckAutoInc = {150, 19};
    needed.GetPicture = {160, 27};
    needed.Delete = {230, 27};
    needed.Close = {80, 27};
    needed.Copy = {190, 27};
    needed.Save = {140, 27};
    needed.CheckAutoCopy = {60, 19};
    needed.CheckAutoSave = {60, 19};
    const ControlSizes fitted = FitControlSizes(needed);
    EXPECT_EQ(fitted.GetPicture, QSize(230, 25));
    EXPECT_EQ(fitted.Delete, QSize(230, 25));
    EXPECT_EQ(fitted.Close, QSize(230, 25));
    EXPECT_EQ(fitted.Copy, QSize(190, 25));
    EXPECT_EQ(fitted.Save, QSize(190, 25));
    EXPECT_EQ(fitted.CheckDouble, QSize(130, 17));
    EXPECT_EQ(fitted.FileType, QSize(70, 21));
    EXPECT_EQ(fitted.CheckAutoCopy, QSize(60, 17));
    // Narrow needs keep the design.
    EXPECT_EQ(FitControlSizes(ControlSizes{}).GetPicture, QSize(172, 25));
    EXPECT_EQ(FitControlSizes(ControlSizes{}).Copy, QSize(122, 25));

    for (const bool doubleSize : {false, true}) {
        const FormLayout l = ComputeFormLayout(doubleSize, fitted);
        const int pictureWidth = doubleSize ? 488 : 244;
        EXPECT_GE(l.Client.width(), pictureWidth + 32);
        EXPECT_EQ(l.Client.height(), doubleSize ? 898 : 574);
        EXPECT_EQ(l.Image.left(), (l.Client.width() - pictureWidth) / 2);
        EXPECT_EQ(l.GetPicture.left(), l.Client.width() / 2 - 230 / 2);
        EXPECT_GE(l.GetPicture.left(), 16);
        EXPECT_LE(l.CheckAutoCopy.left() + l.CheckAutoCopy.width(), l.Client.width() - 16);
        EXPECT_EQ(l.CheckAutoCopy.left(), l.Copy.left() + 190 + 5);
        EXPECT_EQ(l.FileType.left() + 70, l.GetPicture.left() + 230);
        EXPECT_LT(l.CheckDouble.left() + 130, l.FileType.left());
        // No wider than it needs.
        if (l.Client.width() > pictureWidth + 32) {
            EXPECT_EQ(l.CheckAutoCopy.left() + l.CheckAutoCopy.width(), l.Client.width() - 16);
        }
    }
}

namespace {

// Every control of the layout: name and place.
std::vector<std::pair<const char *, QRect>> Controls(const FormLayout &l)
{
    return {{"CheckDouble", l.CheckDouble}, {"FileType", l.FileType},   {"CheckAutoInc", l.CheckAutoInc},
            {"GetPicture", l.GetPicture},   {"Delete", l.Delete},       {"Copy", l.Copy},
            {"CheckAutoCopy", l.CheckAutoCopy}, {"Save", l.Save},       {"CheckAutoSave", l.CheckAutoSave},
            {"Close", l.Close}};
}

// Texts as wide as the Russian ones on a large font.
ControlSizes WideTexts()
{
    ControlSizes needed;
    needed.CheckDouble = {150, 19};
    needed.FileType = {70, 24};
    needed.CheckAutoInc = {190, 19};
    needed.GetPicture = {210, 27};
    needed.Delete = {240, 27};
    needed.Close = {90, 27};
    needed.Copy = {200, 27};
    needed.Save = {170, 27};
    needed.CheckAutoCopy = {60, 19};
    needed.CheckAutoSave = {60, 19};
    return FitControlSizes(needed);
}

} // namespace

// On a screen too low for the design the column stands beside the picture,
// which keeps its size where that fits and scrolls where even that does
// not; the design stays wherever it fits. The rooms: the screens less a
// title bar of 30 pixels, and whole screens (no window manager).
TEST(ScreenshotLayout, ControlsStayWithinTheRoomTheScreenLeaves)
{
    const struct {
        QSize room;
        bool doubleSize;
        ControlsPlace place;
        bool scrolls;
    } cases[] = {
        {{1280, 994}, true, ControlsPlace::Below, false},   {{1920, 1050}, true, ControlsPlace::Below, false},
        {{1366, 738}, true, ControlsPlace::Beside, false},  {{1366, 768}, true, ControlsPlace::Beside, false},
        {{1024, 738}, true, ControlsPlace::Beside, false},  {{1024, 768}, true, ControlsPlace::Beside, false},
        {{1366, 738}, false, ControlsPlace::Below, false},  {{1024, 738}, false, ControlsPlace::Below, false},
        {{800, 570}, false, ControlsPlace::Beside, false},  {{800, 600}, false, ControlsPlace::Below, false},
        {{800, 570}, true, ControlsPlace::Beside, true},    {{800, 600}, true, ControlsPlace::Beside, true},
        {{640, 450}, true, ControlsPlace::Beside, true},
    };
    const int scrollBar = 16;
    for (const ControlSizes &sizes : {ControlSizes{}, WideTexts()}) {
        for (const auto &c : cases) {
            const std::string where = std::to_string(c.room.width()) + "x" + std::to_string(c.room.height()) +
                                      (c.doubleSize ? " double" : " single") +
                                      (sizes.GetPicture.width() > 172 ? ", wide texts" : "");
            const FormLayout l = ComputeFormLayout(c.doubleSize, sizes, c.room, scrollBar);
            const QSize picture = c.doubleSize ? QSize(488, 648) : QSize(244, 324);
            EXPECT_EQ(l.Controls, c.place) << where;
            EXPECT_EQ(l.Scrolls, c.scrolls) << where;
            EXPECT_EQ(l.Picture, picture) << where;
            EXPECT_LE(l.Client.width(), c.room.width()) << where;
            EXPECT_LE(l.Client.height(), c.room.height()) << where;
            if (c.place == ControlsPlace::Below) {
                // The design, exactly as without a limit.
                const FormLayout design = ComputeFormLayout(c.doubleSize, sizes);
                EXPECT_EQ(l.Client, design.Client) << where;
                EXPECT_EQ(l.Image, design.Image) << where;
                EXPECT_EQ(l.Close, design.Close) << where;
                continue;
            }
            // The picture whole where it is not scrolled; scrolled, a part
            // of it with its bars, never larger than the picture and its bars.
            if (!c.scrolls) {
                EXPECT_EQ(l.Image, QRect(QPoint(16, 16), picture)) << where;
            } else {
                EXPECT_EQ(l.Image.topLeft(), QPoint(16, 16)) << where;
                EXPECT_LT(l.Image.height(), picture.height()) << where;
                EXPECT_LE(l.Image.width(), picture.width() + scrollBar) << where;
                EXPECT_GE(l.Image.width(), 2 * scrollBar) << where;
            }
            // The design's column, right of the picture, its file-type box
            // level with the picture's top; the file name under the picture.
            EXPECT_EQ(l.GetPicture.left(), l.Image.right() + 1 + 16) << where;
            EXPECT_EQ(l.FileType.top(), l.Image.top()) << where;
            EXPECT_EQ(l.Close.top(), l.GetPicture.top() + 128) << where;
            EXPECT_EQ(l.FileNameTop, l.Image.bottom() + 1 + 5) << where;
            EXPECT_GE(l.Client.height(), l.FileNameTop + 20 + 16) << where;
            const auto controls = Controls(l);
            for (const auto &[name, r] : controls) {
                EXPECT_TRUE(QRect(QPoint(16, 16), l.Client - QSize(32, 32)).contains(r)) << where << " " << name;
                EXPECT_FALSE(r.intersects(l.Image)) << where << " " << name;
                // The design lets the file-type box reach into the counter
                // box's row; the buttons are clear of everything.
                for (const auto &[otherName, other] : controls) {
                    if (name != otherName && r.height() == 25) {
                        EXPECT_FALSE(r.intersects(other)) << where << " " << name << " / " << otherName;
                    }
                }
            }
        }
    }
}
